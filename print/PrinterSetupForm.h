#pragma once

#include <QDialog>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

#include <vector>

class QComboBox;
class QRadioButton;

// A printer the setup dialog offers, with the papers it takes.
struct TSetupPrinter {
    QString Name;
    QList<QPageSize> Papers;
    QPageSize DefaultPaper;
};

// The printer-setup dialog: the printer, its paper and the orientation. Qt's
// own page-setup dialog offers no choice of printer on Linux, so this one puts
// the three together. It only reports the choice; the caller applies it when
// the dialog was confirmed. It asks the printing system nothing itself: what
// it offers is given, read beforehand where a silent server cannot hold the
// user-interface thread.
class TPrinterSetupForm : public QDialog {
public:
    // Offers printers, starting at printer (when it is among them; else the
    // first) with the layout's paper and orientation.
    TPrinterSetupForm(std::vector<TSetupPrinter> printers, const QString& printer, const QPageLayout& layout,
                      QWidget* parent);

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

    std::vector<TSetupPrinter> FPrinters;
    QComboBox* FPrinterBox;
    QComboBox* FPaperBox;
    QRadioButton* FPortrait;
    QRadioButton* FLandscape;
};
