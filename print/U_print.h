#pragma once

#include "PrintLayout.h"

#include <QColor>
#include <QDialog>
#include <QImage>

#include <memory>
#include <string>

class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class TDesktop;
class TRvPrintDialog;
class TRvPrinter;
class TRvPrinterSetupDialog;
class TShape;
class TSpinEdit;

// The print-layout dialog: prints the picture on show on one page, centred,
// at a size in whole millimetres, with a to-scale preview of the page, its
// printable area and the picture's rectangle. One instance is made hidden at
// start-up and reused for every print; the size mode, the edits' enabled
// state and their values persist from one use to the next. Handlers carry
// the names of the events they answer; each runs guarded, so an error ends it
// and goes to the default error report.
class TF_Print : public QDialog {
    Q_OBJECT
public:
    // Creates the controls; the dialog stays hidden. The desktop and the
    // printer must outlive the dialog.
    TF_Print(TDesktop& desktop, TRvPrinter& printer, QWidget* parent = nullptr);
    ~TF_Print() override;

    // Loads the picture to print (its kind from the shown path's extension,
    // the file opened by its disk path), measures the current printer's page
    // and sets the initial size. Throws what the loader or the printer layer
    // throws (EFOpenError, EJpegError, EInvalidGraphic, ERvPrinterNoPrinter);
    // the caller then does not show the dialog. The busy cursor is restored
    // on every path.
    void LoadPicture(const std::string& shownPath, const std::string& diskPath);

    // With on, LoadPicture turns a JPEG the right way up as its EXIF
    // orientation tag says, so that the page shows the picture as the show
    // does and the sizes follow its upright proportions. Off (the default)
    // prints every picture as stored. Takes effect at the next LoadPicture.
    void SetOrientation(bool on) { FOrientation = on; }
    // With FORMATS=ALL, the kinds beyond ".jpg" and ".bmp" are printed too.
    void SetAllFormats(bool on) { FAllFormats = on; }

    // Shows the dialog modally, centred on the screen; returns when it closes.
    void ShowModal();

    // Controls, in creation order (later ones lie on top).
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* B_Setup = nullptr;
    QPushButton* B_Print = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    TShape* S_Paper = nullptr;
    TShape* S_Print = nullptr;
    TShape* Shape1 = nullptr;
    TSpinEdit* S_Width = nullptr;
    TSpinEdit* S_Height = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QRadioButton* RadioButton4 = nullptr;
    QPushButton* Button1 = nullptr;
    std::unique_ptr<TRvPrintDialog> RvPrintDialog1;
    std::unique_ptr<TRvPrinterSetupDialog> RvPrinterSetupDialog1;

    // Handlers, bound as the controls' events. Public so that tests can
    // drive them as the event loop would (each runs guarded).
    void FormCreate();
    void FormDestroy();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void RadioButton4Click();
    void S_WidthChange();
    void S_HeightChange();
    void S_WidthExit();
    void S_HeightExit();
    void B_SetupClick();
    void B_PrintClick();
    void Button1Click();

    // Read-only views of the dialog's state. The bitmap is empty once the
    // dialog has closed.
    const QImage& PrintBitmap() const { return FPrintBitmap; }
    const TPageMetrics& Metrics() const { return FMetrics; }
    int PreviewScale() const { return FPreviewScale; }

    // Closes the dialog, however it is closed (printing, "キャンセル", the
    // window frame), and lets the picture go: a full-size bitmap can take a
    // gigabyte, and the next use loads its own.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    template <class F>
    void Guarded(F&& handler);

    // The dialog's internal steps.
    void MeasurePage();
    void SetInitialSize();
    void HeightFromWidth();
    void WidthFromHeight();
    void UpdatePictureRect();
    void FitToWidth();
    void FitToHeight();
    void LeaveSizeEdit(TSpinEdit* edit);
    void ResizePreviewContents();
    void PlaceOnScreen();

    TDesktop& FDesktop;
    TRvPrinter& FPrinter;
    QImage FPrintBitmap;
    TPageMetrics FMetrics;
    int FPreviewScale = 1;
    bool FCoupling = false;
    bool FOrientation = false;
    bool FAllFormats = false;
    // Handlers running now: only the outermost one reports an error, so that
    // an error raised in a change notification ends the handler that set the
    // value, as it would when the event loop had called that handler alone.
    int FHandlerDepth = 0;
    QWidget* FPreviewContents = nullptr;
};

// A rectangle shape: a filled rectangle with a one-pixel black outline.
class TShape : public QWidget {
public:
    TShape(QWidget* parent, const QColor& fill, Qt::BrushStyle style);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor FFill;
    Qt::BrushStyle FStyle;
};
