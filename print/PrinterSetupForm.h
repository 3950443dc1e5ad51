#pragma once

#include <QDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

class QComboBox;
class QRadioButton;

// The printer-setup dialog: the printer, its paper and the orientation. Qt's
// own page-setup dialog offers no choice of printer on Linux, so this one puts
// the three together. It only reports the choice; the caller applies it when
// the dialog was confirmed.
class TPrinterSetupForm : public QDialog {
public:
    // Starts at printer (when it is installed; else the first printer) with
    // the layout's paper and orientation.
    TPrinterSetupForm(const QString& printer, const QPageLayout& layout, QWidget* parent);

    QString ChosenPrinter() const;
    QPageSize ChosenPageSize() const;
    QPageLayout::Orientation ChosenOrientation() const;

    // The controls, for tests that drive the dialog.
    QComboBox* PrinterBox() const { return FPrinterBox; }
    QComboBox* PaperBox() const { return FPaperBox; }
    QRadioButton* Portrait() const { return FPortrait; }
    QRadioButton* Landscape() const { return FLandscape; }

private:
    // Lists the papers of the chosen printer, keeping keep when it has it and
    // falling back to the printer's default paper otherwise.
    void FillPapers(const QPageSize& keep);

    QComboBox* FPrinterBox;
    QComboBox* FPaperBox;
    QRadioButton* FPortrait;
    QRadioButton* FLandscape;
};
