#include "PictureLoader.h"
#include "PrintFixture.h"
#include "SpinEdit.h"
#include "U_print.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kEnterFiveOrMore = "5以上の数値を入力してください。";
const std::string kWidthTooSmall = "幅の値が小さすぎます。";
const std::string kHeightTooSmall = "高さの値が小さすぎます。";

}  // namespace

TEST(PrintDialog, ControlsAsLaidOut)
{
    TPrintFixture f;
    TF_Print& d = f.Dialog;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("F_Print"));
    EXPECT_EQ(d.size(), QSize(319, 278));
    EXPECT_TRUE(d.isModal());
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.font().family(), QStringLiteral("IPAPGothic"));
    EXPECT_EQ(d.font().pixelSize(), 12);

    struct TControl {
        QWidget* Widget;
        const char* Name;
        QRect Geometry;
        const char* Text;
    };
    const TControl controls[] = {
        {d.Label1, "Label1", {184, 104, 18, 12}, "幅："},
        {d.Label2, "Label2", {184, 124, 18, 12}, "高："},
        {d.Label3, "Label3", {268, 104, 18, 12}, "mm"},
        {d.Label4, "Label4", {268, 128, 18, 12}, "mm"},
        {d.B_Setup, "B_Setup", {12, 192, 61, 25}, "ﾌﾟﾘﾝﾀ設定"},
        {d.B_Print, "B_Print", {88, 192, 65, 25}, "印刷"},
        {d.ScrollBox1, "ScrollBox1", {4, 0, 170, 180}, nullptr},
        {d.S_Paper, "S_Paper", {0, 0, 160, 160}, nullptr},
        {d.S_Print, "S_Print", {8, 8, 65, 65}, nullptr},
        {d.Shape1, "Shape1", {16, 80, 81, 73}, nullptr},
        {d.S_Width, "S_Width", {204, 100, 61, 21}, nullptr},
        {d.S_Height, "S_Height", {204, 124, 61, 21}, nullptr},
        {d.RadioButton1, "RadioButton1", {188, 8, 113, 17}, "指定"},
        {d.RadioButton2, "RadioButton2", {188, 24, 113, 17}, "幅に合わせる"},
        {d.RadioButton3, "RadioButton3", {188, 40, 113, 17}, "高さに合わせる"},
        {d.RadioButton4, "RadioButton4", {188, 56, 113, 17}, "用紙に合わせる"},
        {d.Button1, "Button1", {168, 192, 65, 25}, "キャンセル"},
    };
    for (const TControl& c : controls) {
        ASSERT_NE(c.Widget, nullptr) << c.Name;
        EXPECT_EQ(c.Widget->objectName().toStdString(), c.Name);
        if (!c.Text) {
            EXPECT_EQ(c.Widget->geometry(), c.Geometry) << c.Name;
            continue;
        }
        // Labels grow to their text where the font needs more than the width given.
        EXPECT_EQ(c.Widget->pos(), c.Geometry.topLeft()) << c.Name;
        EXPECT_EQ(c.Widget->height(), c.Geometry.height()) << c.Name;
        if (qobject_cast<QLabel*>(c.Widget))
            EXPECT_GE(c.Widget->width(), c.Geometry.width()) << c.Name;
        else
            EXPECT_EQ(c.Widget->width(), c.Geometry.width()) << c.Name;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(c.Widget))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(c.Widget))
            text = button->text();
        EXPECT_EQ(text.toStdString(), c.Text) << c.Name;
    }
    for (QWidget* shape :
         {static_cast<QWidget*>(d.S_Paper), static_cast<QWidget*>(d.S_Print), static_cast<QWidget*>(d.Shape1)})
        EXPECT_EQ(shape->parentWidget(), d.ScrollBox1->widget());

    EXPECT_EQ(d.S_Width->Text(), QStringLiteral("128"));
    EXPECT_EQ(d.S_Height->Text(), QStringLiteral("100"));
    EXPECT_EQ(d.S_Width->MinValue(), 1);
    EXPECT_EQ(d.S_Width->MaxValue(), 500);
    EXPECT_EQ(d.S_Height->MaxValue(), 500);
    EXPECT_TRUE(d.RadioButton1->isChecked());
    EXPECT_TRUE(d.PrintBitmap().isNull());
    EXPECT_TRUE(f.Desktop.Messages.empty());

    // The tab order, the scroll box (which takes no focus) included.
    const std::vector<QWidget*> order = {d.B_Setup,          d.B_Print,      d.ScrollBox1,   d.S_Width->Edit(),
                                         d.S_Height->Edit(), d.RadioButton1, d.RadioButton2, d.RadioButton3,
                                         d.RadioButton4,     d.Button1};
    std::vector<QWidget*> chain;
    QWidget* w = d.B_Setup;
    do {
        if (std::find(order.begin(), order.end(), w) != order.end())
            chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w != d.B_Setup && chain.size() < order.size());
    EXPECT_EQ(chain, order);
}

TEST(PrintDialog, WorkedExample)
{
    TPrintFixture f;
    TF_Print& d = f.Dialog;
    // First use: the width is already 128, so only the height is set; its
    // change recomputes the width from 97.
    f.LoadJpeg(1600, 1200);
    EXPECT_EQ(Size(d), "130 x 97");
    // A later use sets the width from 130 to 128, which sets the height.
    f.LoadJpeg(1600, 1200);
    EXPECT_EQ(Size(d), "128 x 97");

    EXPECT_EQ(d.S_Paper->geometry(), QRect(0, 0, 113, 160));
    EXPECT_EQ(d.PreviewScale(), 43);
    EXPECT_EQ(d.S_Print->geometry(), QRect(2, 2, 110, 158));
    EXPECT_EQ(d.Shape1->geometry(), QRect(21, 53, 70, 53));
    EXPECT_EQ(d.PrintBitmap().size(), QSize(1600, 1200));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    d.show();
    d.B_Print->click();
    EXPECT_EQ(f.Platform.Log, (std::vector<std::string>{"print-dialog", "title:Pexaro.", "begin", "draw", "end"}));
    ASSERT_EQ(f.Platform.Draws.size(), 1u);
    // (968, 2362, 3991, 4653) as left, top, width, height.
    EXPECT_EQ(f.Platform.Draws[0].Target, QRect(968, 2362, 3991 - 968, 4653 - 2362));
    EXPECT_EQ(f.Platform.Draws[0].BitmapSize, QSize(1600, 1200));
    EXPECT_FALSE(d.isVisible()) << "printing closes the dialog";
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(f.Desktop.Messages.empty());
}

TEST(PrintDialog, InitialSizeByTheLongerSide)
{
    struct TCase {
        int Width, Height;
        const char* FirstUse;  // after a 1600 × 1200 picture
    };
    const TCase cases[] = {
        {1000, 1000, "128 x 129"},  // a square takes the landscape branch
        {1200, 1600, "97 x 128"},
        {1600, 1200, "128 x 97"},
    };
    for (const TCase& c : cases) {
        TPrintFixture f;
        f.LoadJpeg(1600, 1200);
        f.LoadBitmap(c.Width, c.Height);
        EXPECT_EQ(Size(f.Dialog), c.FirstUse) << c.Width << "x" << c.Height;
    }
}

TEST(PrintDialog, FitModes)
{
    struct TCase {
        QRadioButton* TF_Print::*Button;
        const char* Size;
        TPageMetrics Metrics = A4At600();
    };
    const TCase cases[] = {
        {&TF_Print::RadioButton2, "201 x 151"},
        {&TF_Print::RadioButton3, "385 x 288"},
        {&TF_Print::RadioButton4, "201 x 151"},  // 4760 ÷ 6816 is below 1600 ÷ 1200: fits the width
        // A printable width of 1176 mm: the width edit stores its largest
        // value, and the height follows 500.
        {&TF_Print::RadioButton2, "500 x 376", {28000, 20000, 100, 100, 27800, 19800, 600, 600}},
    };
    for (const TCase& c : cases) {
        TPrintFixture f;
        f.Platform.Metrics = c.Metrics;
        f.LoadJpeg(1600, 1200);
        (f.Dialog.*c.Button)->click();
        EXPECT_EQ(Size(f.Dialog), c.Size);
        EXPECT_FALSE(f.Dialog.S_Width->isEnabled());
        EXPECT_FALSE(f.Dialog.S_Height->isEnabled());
        // "指定" gives the edits back without recomputing.
        f.Dialog.RadioButton1->click();
        EXPECT_EQ(Size(f.Dialog), c.Size);
        EXPECT_TRUE(f.Dialog.S_Width->isEnabled());
        EXPECT_TRUE(f.Dialog.S_Height->isEnabled());
    }
}

TEST(PrintDialog, TheCheckedModeDoesNothingAndPersistsToTheNextUse)
{
    TPrintFixture f;
    TF_Print& d = f.Dialog;
    f.LoadJpeg(1600, 1200);
    d.RadioButton2->click();
    EXPECT_EQ(Size(d), "201 x 151");

    // A new picture is sized by the initial rule, the mode stays checked and
    // the edits disabled; clicking the checked mode does not fit again.
    f.LoadJpeg(1600, 1200);
    EXPECT_EQ(Size(d), "128 x 97");
    EXPECT_TRUE(d.RadioButton2->isChecked());
    EXPECT_FALSE(d.S_Width->isEnabled());
    d.RadioButton2->click();
    EXPECT_EQ(Size(d), "128 x 97");
    EXPECT_TRUE(d.RadioButton2->isChecked());
    // Another mode first, then this one again: fitted anew.
    d.RadioButton1->click();
    d.RadioButton2->click();
    EXPECT_EQ(Size(d), "201 x 151");
}

TEST(PrintDialog, TypedSizes)
{
    struct TCase {
        const char* Typed;
        const char* WhileTyping;
        std::vector<std::string> Messages;  // on leaving the width
        const char* AfterLeaving;
        const char* OnPrint;  // the message printing shows; nullptr: it prints
    };
    const std::vector<TCase> cases = {
        // 0: the height does not follow; leaving clamps to 1, which it follows.
        {"0", "0 x 97", {kEnterFiveOrMore}, "1 x 1", kWidthTooSmall.c_str()},
        // Above 500: used as typed, the height clamped by its own edit.
        {"700", "700 x 500", {}, "500 x 376", nullptr},
        // No number reads as 1.
        {"abc", "abc x 1", {kEnterFiveOrMore}, "abc x 1", kWidthTooSmall.c_str()},
        {"4", "4 x 4", {kEnterFiveOrMore}, "4 x 4", kWidthTooSmall.c_str()},
        {"150", "150 x 113", {}, "150 x 113", nullptr},
    };
    for (const TCase& c : cases) {
        TPrintFixture f;
        TF_Print& d = f.Dialog;
        f.LoadJpeg(1600, 1200);
        f.LoadJpeg(1600, 1200);
        ASSERT_TRUE(f.FocusEdit(d.S_Width));
        TPrintFixture::Type(d.S_Width, QString::fromUtf8(c.Typed));
        EXPECT_EQ(Size(d), c.WhileTyping) << c.Typed;

        d.S_Height->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(f.MessageTexts(), c.Messages) << c.Typed;
        for (const auto& message : f.Desktop.Messages) {
            EXPECT_EQ(message.Caption, kApplicationTitle);
            EXPECT_EQ(message.Icon, TDesktop::TIcon::None);
        }
        // A refused size takes the focus back into the edit.
        EXPECT_EQ(d.S_Width->Edit()->hasFocus(), !c.Messages.empty()) << c.Typed;
        EXPECT_EQ(Size(d), c.AfterLeaving) << c.Typed;

        f.Desktop.Messages.clear();
        d.B_Print->click();
        if (c.OnPrint) {
            EXPECT_EQ(f.MessageTexts(), std::vector<std::string>{c.OnPrint}) << c.Typed;
            EXPECT_TRUE(f.Platform.Log.empty()) << "nothing is printed";
            EXPECT_TRUE(d.isVisible());
        } else {
            EXPECT_TRUE(f.Desktop.Messages.empty()) << c.Typed;
            EXPECT_EQ(f.Platform.Draws.size(), 1u);
        }
        d.hide();
    }
}

TEST(PrintDialog, FiveMillimetresPrintFourAreRefused)
{
    // 1000 × 900: a width of w gives a height of Trunc(0.9 w) + 1.
    struct TCase {
        TSpinEdit* TF_Print::*Edit;
        int Value;
        const char* Size;
        const std::string* Message;  // nullptr: printed
    };
    const TCase cases[] = {
        {&TF_Print::S_Width, 5, "5 x 5", nullptr},
        {&TF_Print::S_Width, 4, "4 x 4", &kWidthTooSmall},
        {&TF_Print::S_Height, 4, "5 x 4", &kHeightTooSmall},
    };
    for (const TCase& c : cases) {
        TPrintFixture f;
        f.LoadBitmap(1000, 900);
        (f.Dialog.*c.Edit)->SetValue(c.Value);
        ASSERT_EQ(Size(f.Dialog), c.Size);
        f.Dialog.B_Print->click();
        if (c.Message) {
            EXPECT_EQ(f.MessageTexts(), std::vector<std::string>{*c.Message}) << c.Size;
            EXPECT_TRUE(f.Platform.Draws.empty()) << c.Size;
        } else {
            EXPECT_TRUE(f.Desktop.Messages.empty());
            ASSERT_EQ(f.Platform.Draws.size(), 1u);
            EXPECT_EQ(f.Platform.Draws[0].Target, QRect(2421, 3449, 118, 118));
        }
    }
}

TEST(PrintDialog, NoPrinterFailsLoadPictureWithTheCursorRestored)
{
    const std::vector<std::vector<TRvPrinterRecord>> printerSets = {{}, {{"hidden", PRINTER_ATTRIBUTE_HIDDEN}}};
    for (const auto& printers : printerSets) {
        TPrintFixture f;
        f.Platform.Printers = printers;
        f.Printer.PrintersMayHaveChanged(printers);
        WriteJpeg(f.Folder.File("photo.jpg"), 160, 120, SolidPattern(Gray(10)));
        try {
            f.Dialog.LoadPicture(f.Folder.File("photo.jpg"), f.Folder.File("photo.jpg"));
            ADD_FAILURE() << "LoadPicture must fail";
        } catch (const ERvPrinterNoPrinter& error) {
            EXPECT_EQ(ErrorReportText(error.what()), "TRvPrinter.CheckNoPrinter: No Printer.");
        }
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(f.Dialog.isVisible());
        EXPECT_TRUE(f.Dialog.PrintBitmap().isNull()) << "the picture is kept for a dialog that is not shown";
    }
}

// However the dialog closes, the full-size picture goes with it: a 256 MP
// photo takes a gigabyte, and the show runs on.
TEST(PrintDialog, ThePictureGoesWhenTheDialogCloses)
{
    const struct {
        const char* Name;
        std::function<void(TF_Print&)> Close;
    } ways[] = {
        {"キャンセル", [](TF_Print& d) { d.Button1->click(); }},
        {"印刷", [](TF_Print& d) { d.B_Print->click(); }},
        {"the window frame", [](TF_Print& d) { d.close(); }},
    };
    for (const auto& way : ways) {
        TPrintFixture f;
        f.LoadJpeg(1600, 1200);
        ASSERT_EQ(f.Dialog.PrintBitmap().size(), QSize(1600, 1200));
        QTimer::singleShot(0, &f.Dialog, [&] { way.Close(f.Dialog); });
        f.Dialog.ShowModal();
        EXPECT_FALSE(f.Dialog.isVisible()) << way.Name;
        EXPECT_TRUE(f.Dialog.PrintBitmap().isNull()) << way.Name;
    }
}

TEST(PrintDialog, PicturesThatCannotBeReadFailLoadPicture)
{
    TPrintFixture f;
    WriteJpeg(f.Folder.File("IMG_0002.JPG"), 64, 48, SolidPattern(Gray(10)));
    WriteNotBitmap(f.Folder.File("broken.jpg"));
    // A JPEG whose shown extension is not exactly ".jpg" is read as a bitmap.
    EXPECT_THROW(f.Dialog.LoadPicture(f.Folder.File("IMG_0002.JPG"), f.Folder.File("IMG_0002.JPG")), EInvalidGraphic);
    EXPECT_THROW(f.Dialog.LoadPicture(f.Folder.File("broken.jpg"), f.Folder.File("broken.jpg")), EJpegError);
    EXPECT_THROW(f.Dialog.LoadPicture(f.Folder.File("gone.bmp"), f.Folder.File("gone.bmp")), EFOpenError);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(PrintDialog, CapitalisedFileOnDiskPrintsThroughItsLowerCasedShownPath)
{
    TPrintFixture f;
    const std::uint32_t red = 0xff0000, green = 0x00ff00, blue = 0x0000ff, white = 0xffffff;
    WriteJpeg(f.Folder.File("IMG_0001.JPG"), 320, 240, QuadrantPattern(320, 240, red, green, blue, white));
    f.Dialog.LoadPicture(f.Folder.File("img_0001.jpg"), f.Folder.File("IMG_0001.JPG"));
    f.Dialog.B_Print->click();
    ASSERT_EQ(f.Platform.Draws.size(), 1u);
    const QImage& printed = f.Platform.Draws[0].Bitmap;
    ASSERT_EQ(printed.size(), QSize(320, 240));
    // The right way up: red top left, white bottom right.
    EXPECT_GT(qRed(printed.pixel(40, 30)), 200);
    EXPECT_LT(qBlue(printed.pixel(40, 30)), 60);
    EXPECT_GT(qBlue(printed.pixel(280, 210)), 200);
    EXPECT_GT(qGreen(printed.pixel(280, 210)), 200);
    EXPECT_TRUE(f.Desktop.Messages.empty());
}

TEST(PrintDialog, FailureWhileTheDocumentIsOpenAbortsItAndReports)
{
    struct TCase {
        bool FailDraw, FailEnd;
        const char* Message;
        std::vector<std::string> Log;
    };
    const TCase cases[] = {
        {true, false, "描画に失敗しました.", {"print-dialog", "title:Pexaro.", "begin", "abort"}},
        {false, true, "印刷を終えられません.", {"print-dialog", "title:Pexaro.", "begin", "draw", "abort"}},
    };
    for (const TCase& c : cases) {
        TPrintFixture f;
        f.LoadJpeg(1600, 1200);
        f.Dialog.show();
        f.Platform.FailDraw = c.FailDraw;
        f.Platform.FailEnd = c.FailEnd;
        f.Dialog.B_Print->click();
        EXPECT_EQ(f.Platform.Log, c.Log);
        EXPECT_FALSE(f.Platform.DocumentOpen);
        ASSERT_EQ(f.Desktop.Messages.size(), 1u);
        EXPECT_EQ(f.Desktop.Messages[0].Text, c.Message);
        EXPECT_EQ(f.Desktop.Messages[0].Caption, kApplicationTitle);
        EXPECT_EQ(f.Desktop.Messages[0].Icon, TDesktop::TIcon::Error);
        EXPECT_TRUE(f.Dialog.isVisible()) << "the dialog stays open";
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST(PrintDialog, CancelledPrintDialogPrintsNothing)
{
    TPrintFixture f;
    f.LoadJpeg(1600, 1200);
    f.Dialog.show();
    f.Platform.ConfirmPrint = false;
    f.Dialog.B_Print->click();
    EXPECT_EQ(f.Platform.Log, std::vector<std::string>{"print-dialog"});
    EXPECT_TRUE(f.Dialog.isVisible());
    EXPECT_TRUE(f.Desktop.Messages.empty());
}

TEST(PrintDialog, PrinterSetupMeasuresThePageAgainWhateverItsOutcome)
{
    for (const bool confirm : {true, false}) {
        TPrintFixture f;
        TF_Print& d = f.Dialog;
        f.LoadJpeg(1600, 1200);
        f.LoadJpeg(1600, 1200);
        f.Platform.ConfirmSetup = confirm;
        // Landscape A4: on a confirmed dialog by the dialog's choice, on a
        // cancelled one as a change made meanwhile.
        f.Platform.Metrics = {7016, 4960, 100, 100, 6816, 4760, 600, 600};
        d.B_SetupClick();
        EXPECT_EQ(d.S_Paper->geometry(), QRect(0, 0, 160, 113)) << confirm;
        EXPECT_EQ(d.S_Print->geometry(), QRect(2, 2, 158, 110));
        EXPECT_EQ(d.Shape1->geometry(), QRect(45, 30, 70, 53));
        EXPECT_EQ(Size(d), "128 x 97") << "the edits keep their values";
    }
}

TEST(PrintDialog, PrintUsesTheMetricsMeasuredLast)
{
    TPrintFixture f;
    f.LoadJpeg(1600, 1200);
    f.LoadJpeg(1600, 1200);
    // A printer of another resolution chosen in the print dialog.
    f.Platform.PrintConfirmed = [&] { f.Platform.Metrics = {2480, 3508, 50, 50, 2380, 3408, 300, 300}; };
    f.Dialog.B_Print->click();
    ASSERT_EQ(f.Platform.Draws.size(), 1u);
    EXPECT_EQ(f.Platform.Draws[0].Target, QRect(968, 2362, 3023, 2291));
}

TEST(PrintDialog, PreviewScrollsOverAPictureLargerThanThePaper)
{
    TPrintFixture f;
    f.LoadJpeg(1600, 1200);
    f.LoadJpeg(1600, 1200);
    f.Dialog.S_Width->SetValue(500);
    EXPECT_EQ(f.Dialog.Shape1->geometry(), QRect(-80, -23, 274, 206));
    EXPECT_EQ(f.Dialog.ScrollBox1->widget()->size(), QSize(194, 183));
}

TEST(PrintDialog, ModalUseClosesByCancelOrByPrinting)
{
    TPrintFixture f;
    TF_Print& d = f.Dialog;
    f.LoadJpeg(1600, 1200);

    QPoint shownAt;
    QTimer::singleShot(0, &d, [&] {
        shownAt = d.pos();
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(QApplication::activeModalWidget() == &d);
        d.Button1->click();
    });
    d.ShowModal();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(f.Platform.Log.empty());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(shownAt, QPoint((screen.width() - 319) / 2, (screen.height() - 278) / 2));

    QTimer::singleShot(0, &d, [&] { d.B_Print->click(); });
    d.ShowModal();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(f.Platform.Draws.size(), 1u);
}

TEST(PrintDialog, EscapeDoesNotCloseTheDialog)
{
    TPrintFixture f;
    f.LoadJpeg(1600, 1200);
    ASSERT_TRUE(f.FocusEdit(f.Dialog.S_Width));
    QTest::keyClick(f.Dialog.S_Width->Edit(), Qt::Key_Escape);
    QTest::keyClick(f.Dialog.S_Width->Edit(), Qt::Key_Return);
    EXPECT_TRUE(f.Dialog.isVisible());
    EXPECT_TRUE(f.Platform.Log.empty());
}
