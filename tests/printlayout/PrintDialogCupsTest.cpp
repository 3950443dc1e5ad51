// The layout dialog printing for real: the Qt/CUPS printer platform against a
// CUPS server of the test's own with a PDF queue whose margins are not zero,
// the print dialog confirmed as a user would, the PDF that comes out measured.

#include "CupsServer.h"
#include "CupsServerTest.h"
#include "Deadline.h"
#include "FakePrinter.h"
#include "Fixtures.h"
#include "PdfPlacement.h"
#include "QtPrinterPlatform.h"
#include "SpinEdit.h"
#include "U_print.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace std::chrono_literals;

// A dark picture of kStripes columns and kBands rows, each cell a colour of
// its own: its red tells the column, its blue the row. Dark enough that all
// of it is ink.
constexpr int kStripes = 8;
constexpr int kBands = 6;

int StripeRed(int stripe)
{
    return 16 * stripe;
}

int BandBlue(int band)
{
    return 20 + 20 * band;
}

TPattern GridPattern(int width, int height)
{
    return [width, height](int x, int y) {
        return static_cast<std::uint32_t>(StripeRed(x * kStripes / width) << 16 | BandBlue(y * kBands / height));
    };
}

// Confirms the print dialog as soon as it is open; records when.
void ConfirmNextPrintDialog(QElapsedTimer* confirmed = nullptr)
{
    QTimer::singleShot(0, [confirmed] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no print dialog is open";
        if (confirmed)
            confirmed->start();
        dialog->accept();
    });
}

class PrintDialogCups : public TCupsServerTest {
protected:
    void SetUp() override
    {
        // 10 × 15 mm margins at 300 dpi: the printable offset shows on paper.
        TPdfQueue queue;
        queue.Name = "LayoutPDF";
        queue.Dpi = 300;
        queue.MarginLeft = 28.35;
        queue.MarginTop = 42.52;
        queue.MarginRight = 28.35;
        queue.MarginBottom = 42.52;
        Start(queue);
    }

    // Starts the server with queue as its default, and the dialog over it.
    void Start(const TPdfQueue& queue)
    {
        StartServer(queue, true);
        if (!Server)
            return;
        Platform = std::make_unique<TQtPrinterPlatform>();
        Printer = std::make_unique<TRvPrinter>(*Platform);
        Dialog = std::make_unique<TF_Print>(Desktop, *Printer);
    }
    // The server goes last.
    void TearDown() override
    {
        Dialog.reset();
        Printer.reset();
        Platform.reset();
        TCupsServerTest::TearDown();
    }

    TTempFolder Folder;
    TRecordingDesktop Desktop;
    std::unique_ptr<TQtPrinterPlatform> Platform;
    std::unique_ptr<TRvPrinter> Printer;
    std::unique_ptr<TF_Print> Dialog;
};

TEST_F(PrintDialogCups, OnePageWithThePictureAtTheEnteredSizeAndPlace)
{
    // Dark all over but for a light corner, so that the ink box is the whole
    // picture; named in capitals on disk, lower-cased as the list shows it.
    WriteJpeg(Folder.File("IMG_0001.JPG"), 1600, 1200,
              QuadrantPattern(1600, 1200, Gray(200), Gray(0), Gray(0), Gray(0)));
    const std::string shown = Folder.File("img_0001.jpg");
    Dialog->LoadPicture(shown, Folder.File("IMG_0001.JPG"));
    Dialog->LoadPicture(shown, Folder.File("IMG_0001.JPG"));
    ASSERT_EQ(Dialog->S_Width->Value(), 128);
    ASSERT_EQ(Dialog->S_Height->Value(), 97);
    const TPageMetrics m = Dialog->Metrics();
    ASSERT_GT(m.OffsetX, 0);
    ASSERT_GT(m.OffsetY, 0);

    Dialog->show();
    ConfirmNextPrintDialog();
    Dialog->B_Print->click();
    EXPECT_TRUE(Desktop.Messages.empty()) << Desktop.Messages.front().Text;
    EXPECT_FALSE(Dialog->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    const std::string pdf = Server->WaitForPdf(0, 30s);
    ASSERT_FALSE(pdf.empty()) << "no job came out";
    const TPdfPlacement placed = MeasurePdf(pdf);
    EXPECT_EQ(placed.Pages, 1);
    ASSERT_EQ(placed.Images.size(), 1u);
    EXPECT_EQ(placed.Images[0].Width, 1600);
    EXPECT_EQ(placed.Images[0].Height, 1200);
    ASSERT_TRUE(placed.HasInk);
    EXPECT_NEAR(placed.RightMm - placed.LeftMm, 128, 0.5);
    EXPECT_NEAR(placed.BottomMm - placed.TopMm, 97, 0.5);
    // The printable offset comes on top of the centring within the printable
    // area, whose own corner is the canvas's origin.
    const TPageRect target = PrintRect(m, 128, 97);
    const double mmX = 25.4 / m.ResolutionX;
    const double mmY = 25.4 / m.ResolutionY;
    EXPECT_NEAR(placed.LeftMm, (m.OffsetX + target.Left) * mmX, 0.5);
    EXPECT_NEAR(placed.TopMm, (m.OffsetY + target.Top) * mmY, 0.5);
    EXPECT_NEAR(placed.RightMm, (m.OffsetX + target.Right) * mmX, 0.5);
    EXPECT_NEAR(placed.BottomMm, (m.OffsetY + target.Bottom) * mmY, 0.5);
    EXPECT_EQ(TCupsServer::JobTitle(pdf), "Pexaro.");
}

// The fitted rectangle is as wide as the printable area less 10 device
// pixels; the offset that comes on top of the centring moves it right by the
// left margin, and what then lies past the printable area's right edge is cut.
TEST_F(PrintDialogCups, FitWidthFillsThePrintableWidthFromWhereTheOffsetPutsIt)
{
    WriteJpeg(Folder.File("wide.jpg"), 800, 600, SolidPattern(Gray(0)));
    Dialog->LoadPicture(Folder.File("wide.jpg"), Folder.File("wide.jpg"));
    Dialog->RadioButton2->click();
    const TPageMetrics m = Dialog->Metrics();
    EXPECT_EQ(Dialog->S_Width->Value(), FitWidth(m));
    const TPageRect target = PrintRect(m, Dialog->S_Width->Value(), Dialog->S_Height->Value());
    ASSERT_GT(target.Right, m.PrintableWidth) << "this queue's left margin is wider than the 10 pixels";

    ConfirmNextPrintDialog();
    Dialog->B_Print->click();
    const std::string pdf = Server->WaitForPdf(0, 30s);
    ASSERT_FALSE(pdf.empty()) << "no job came out";
    const TPdfPlacement placed = MeasurePdf(pdf);
    EXPECT_EQ(placed.Pages, 1);
    ASSERT_TRUE(placed.HasInk);
    const double mm = 25.4 / m.ResolutionX;
    EXPECT_NEAR(placed.LeftMm, (m.OffsetX + target.Left) * mm, 0.5);
    EXPECT_NEAR(placed.RightMm, (m.OffsetX + m.PrintableWidth) * mm, 0.5);
    EXPECT_NEAR(placed.BottomMm - placed.TopMm, Dialog->S_Height->Value(), 0.5);
}

// 400 mm on A4: the rectangle begins far left of the printable area and
// reaches past it on every side, and only the part inside the printable area
// reaches the paper: no ink in the margins, and at each place inside the part
// of the picture that the rectangle puts there.
TEST_F(PrintDialogCups, APictureLargerThanThePrintableAreaIsCutAtItsEdges)
{
    constexpr int kWidth = 1600, kHeight = 1200;
    WriteJpeg(Folder.File("grid.jpg"), kWidth, kHeight, GridPattern(kWidth, kHeight));
    Dialog->LoadPicture(Folder.File("grid.jpg"), Folder.File("grid.jpg"));
    Dialog->S_Width->SetValue(400);
    ASSERT_EQ(Dialog->S_Height->Value(), 301);
    const TPageMetrics m = Dialog->Metrics();
    ASSERT_EQ(m.ResolutionX, TPdfPlacement::RenderDpi) << "the page is rendered in device pixels";
    ASSERT_EQ(m.ResolutionY, TPdfPlacement::RenderDpi);
    const TPageRect target = PrintRect(m, 400, 301);
    ASSERT_LT(target.Left, 0);
    ASSERT_LT(target.Top, 0);

    ConfirmNextPrintDialog();
    Dialog->B_Print->click();
    ASSERT_TRUE(Desktop.Messages.empty()) << Desktop.Messages.front().Text;
    const std::string pdf = Server->WaitForPdf(0, 30s);
    ASSERT_FALSE(pdf.empty()) << "no job came out";

    const TPdfPlacement placed = MeasurePdf(pdf);
    ASSERT_TRUE(placed.HasInk);
    const double mm = 25.4 / m.ResolutionX;
    EXPECT_NEAR(placed.LeftMm, m.OffsetX * mm, 0.5);
    EXPECT_NEAR(placed.TopMm, m.OffsetY * mm, 0.5);
    EXPECT_NEAR(placed.RightMm, (m.OffsetX + m.PrintableWidth) * mm, 0.5);
    EXPECT_NEAR(placed.BottomMm, (m.OffsetY + m.PrintableHeight) * mm, 0.5);

    // Page pixel (x, y) shows picture pixel ((x - left) × 1600 ÷ w, ...):
    // samples along the middle row and the middle column, away from the
    // cells' edges, each a cell of the expected colour.
    const QImage page = RenderPdfPage(pdf);
    const double left = m.OffsetX + target.Left;
    const double top = m.OffsetY + target.Top;
    const double cellWidth = double(target.Right - target.Left) / kStripes;
    const double cellHeight = double(target.Bottom - target.Top) / kBands;
    const auto cell = [](double at, double size, int* index) {
        const double position = at / size;
        *index = static_cast<int>(std::floor(position));
        const double within = position - *index;
        return within > 0.05 && within < 0.95;
    };
    std::set<int> stripesSeen, bandsSeen;
    int checked = 0;
    const auto check = [&](int x, int y) {
        int stripe = 0, band = 0;
        if (!cell(x + 0.5 - left, cellWidth, &stripe) || !cell(y + 0.5 - top, cellHeight, &band))
            return;
        const QRgb pixel = page.pixel(x, y);
        EXPECT_NEAR(qRed(pixel), StripeRed(stripe), 8) << "at " << x << ", " << y;
        EXPECT_NEAR(qBlue(pixel), BandBlue(band), 8) << "at " << x << ", " << y;
        stripesSeen.insert(stripe);
        bandsSeen.insert(band);
        ++checked;
    };
    for (int x = m.OffsetX + 2; x < m.OffsetX + m.PrintableWidth - 2; x += 23)
        check(x, m.OffsetY + m.PrintableHeight / 2);
    for (int y = m.OffsetY + 2; y < m.OffsetY + m.PrintableHeight - 2; y += 23)
        check(m.OffsetX + m.PrintableWidth / 2, y);
    EXPECT_GT(checked, 100);
    // The middle of the picture, shifted right by the offset that comes on
    // top of the centring: its first and its last two columns lie outside.
    EXPECT_EQ(stripesSeen, (std::set<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(bandsSeen, (std::set<int>{0, 1, 2, 3, 4, 5}));
}

// A print server that stops answering while the dialog is open: "印刷" gives
// up within seconds with the no-printer report, the dialog stays open, and
// once the server answers again printing works.
TEST_F(PrintDialogCups, AFrozenServerIsReportedAsNoPrinterWithinSeconds)
{
    WriteJpeg(Folder.File("black.jpg"), 1600, 1200, SolidPattern(Gray(0)));
    Dialog->LoadPicture(Folder.File("black.jpg"), Folder.File("black.jpg"));
    Dialog->show();

    Server->Pause();
    const auto began = std::chrono::steady_clock::now();
    Dialog->B_Print->click();
    const auto took = std::chrono::steady_clock::now() - began;
    Server->Resume();
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(Desktop.Messages[0].Text, "TRvPrinter.CheckNoPrinter: No Printer.");
    EXPECT_EQ(Desktop.Messages[0].Icon, TDesktop::TIcon::Error);
    // The answer limit, and room for a loaded machine; libcups alone would
    // wait minutes.
    EXPECT_LT(took, TQtPrinterPlatform::kAnswerLimit + 4s);
    EXPECT_TRUE(Dialog->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // The call the server held ends once it answers; until then the server
    // still counts as silent.
    ASSERT_TRUE(WaitUntil([&] { return !Platform->ServerSilent(); }, 20s)) << "the held call never ended";
    Desktop.Messages.clear();
    ConfirmNextPrintDialog();
    Dialog->B_Print->click();
    EXPECT_TRUE(Desktop.Messages.empty()) << Desktop.Messages.front().Text;
    EXPECT_FALSE(Server->WaitForPdf(0, 30s).empty()) << "printing does not work again";
}

// Runs the event loop until done() holds or limit passes.
bool ProcessEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    return WaitUntil(
        [&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            return done();
        },
        limit);
}

// Every queue gone while the dialog is open: "印刷" reports no printer and
// shows no print dialog, before the watch has noticed and after.
TEST_F(PrintDialogCups, PrintingAfterEveryQueueHasGoneReportsNoPrinter)
{
    WriteJpeg(Folder.File("black.jpg"), 1600, 1200, SolidPattern(Gray(0)));
    Dialog->LoadPicture(Folder.File("black.jpg"), Folder.File("black.jpg"));
    Dialog->show();
    Server->RemoveQueue("LayoutPDF");

    int printDialogs = 0;
    const auto press = [&] {
        Desktop.Messages.clear();
        // A print dialog that opened all the same is counted and closed.
        QTimer::singleShot(0, [&] {
            if (auto* shown = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
                ++printDialogs;
                shown->reject();
            }
        });
        Dialog->B_Print->click();
    };
    press();
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(Desktop.Messages[0].Text, "TRvPrinter.CheckNoPrinter: No Printer.");
    EXPECT_EQ(Desktop.Messages[0].Icon, TDesktop::TIcon::Error);

    ASSERT_TRUE(ProcessEventsUntil([&] { return Printer->PrintersInfo().Count() == 0; },
                                   TQtPrinterPlatform::kWatchPeriod + TQtPrinterPlatform::kAnswerLimit + 5s))
        << "the watch did not notice";
    press();
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(Desktop.Messages[0].Text, "TRvPrinter.CheckNoPrinter: No Printer.");
    EXPECT_EQ(printDialogs, 0);
    EXPECT_TRUE(Dialog->isVisible());
}

// Once the dialog has closed, printed or not, nothing of the program holds
// the full-size picture any more: the one copy left is the test's own.
TEST_F(PrintDialogCups, NothingHoldsThePictureOnceTheDialogHasClosed)
{
    WriteJpeg(Folder.File("photo.jpg"), 1600, 1200, PhotoPattern(1600, 1200));
    for (const bool print : {true, false}) {
        Dialog->LoadPicture(Folder.File("photo.jpg"), Folder.File("photo.jpg"));
        const QImage held = Dialog->PrintBitmap();
        ASSERT_FALSE(held.isDetached()) << "the test's copy shares the dialog's picture";
        QTimer::singleShot(0, Dialog.get(), [&] {
            if (print) {
                ConfirmNextPrintDialog();
                Dialog->B_Print->click();
            } else {
                Dialog->Button1->click();
            }
        });
        Dialog->ShowModal();
        EXPECT_TRUE(Desktop.Messages.empty()) << Desktop.Messages.front().Text;
        EXPECT_TRUE(held.isDetached()) << (print ? "printed" : "cancelled");
    }
    EXPECT_FALSE(Server->WaitForPdf(0, 30s).empty());
}

// Where a queue's PPD puts the printable area: its imageable area for A4
// (595 × 842 points), in device pixels, as the layout dialog should measure it.
TPageMetrics ImageableArea(const TPdfQueue& queue)
{
    const double perPoint = queue.Dpi / 72.0;
    const auto pixels = [perPoint](double points) { return static_cast<int>(std::lround(points * perPoint)); };
    return {pixels(595),
            pixels(842),
            pixels(queue.MarginLeft),
            pixels(queue.MarginTop),
            pixels(595 - queue.MarginLeft - queue.MarginRight),
            pixels(842 - queue.MarginTop - queue.MarginBottom),
            queue.Dpi,
            queue.Dpi};
}

struct TQueueCase {
    const char* Name;
    TPdfQueue Queue;  // its margins those of its PPD's ImageableArea
    bool Centred;     // no margins: the picture lands in the middle of the sheet
};

void PrintTo(const TQueueCase& c, std::ostream* out)
{
    *out << c.Name;
}

class PrintDialogOnQueues : public PrintDialogCups, public testing::WithParamInterface<TQueueCase> {
protected:
    void SetUp() override
    {
        if (!GetParam().Queue.Ppd.empty())
            if (const std::string missing = DebianCupsPdfPpdMissing(); !missing.empty())
                PEXARO_SKIP_UNLESS_CI(missing);
        Start(GetParam().Queue);
    }
};

// The first-use picture at 100 mm and at "用紙に合わせる": the dialog measures
// the queue's own imageable area, and the ink lands where the layout's
// arithmetic puts it over that area (the offset on top of the centring),
// cut to the area; without margins that is the middle of the sheet.
TEST_P(PrintDialogOnQueues, ThePictureLandsWhereTheQueuesImageableAreaPutsIt)
{
    const TQueueCase& c = GetParam();
    const TPageMetrics expected = ImageableArea(c.Queue);
    WriteJpeg(Folder.File("black.jpg"), 1600, 1200, SolidPattern(Gray(0)));
    // Every print begins with the picture loaded, as the print button does it.
    const auto load = [&] { Dialog->LoadPicture(Folder.File("black.jpg"), Folder.File("black.jpg")); };
    load();
    const TPageMetrics m = Dialog->Metrics();
    const auto near = [](int actual, int wanted) { return std::abs(actual - wanted) <= 1; };
    EXPECT_PRED2(near, m.OffsetX, expected.OffsetX);
    EXPECT_PRED2(near, m.OffsetY, expected.OffsetY);
    EXPECT_PRED2(near, m.PrintableWidth, expected.PrintableWidth);
    EXPECT_PRED2(near, m.PrintableHeight, expected.PrintableHeight);

    const struct {
        const char* Name;
        std::function<void()> Choose;
    } sizes[] = {
        {"100 mm",
         [&] {
             Dialog->RadioButton1->click();
             Dialog->S_Width->SetValue(100);
         }},
        {"用紙に合わせる", [&] { Dialog->RadioButton4->click(); }},
    };
    std::size_t jobs = 0;
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.Name);
        load();
        size.Choose();
        const int width = Dialog->S_Width->Value();
        const int height = Dialog->S_Height->Value();
        ConfirmNextPrintDialog();
        Dialog->B_Print->click();
        ASSERT_TRUE(Desktop.Messages.empty()) << Desktop.Messages.front().Text;
        const std::string pdf = Server->WaitForPdf(jobs++, 30s);
        ASSERT_FALSE(pdf.empty()) << "no job came out";
        const TPdfPlacement placed = MeasurePdf(pdf);
        ASSERT_TRUE(placed.HasInk);

        const TPageRect target = PrintRect(expected, width, height);
        const double mm = 25.4 / c.Queue.Dpi;
        const double left = expected.OffsetX + std::max(target.Left, 0);
        const double top = expected.OffsetY + std::max(target.Top, 0);
        const double right = expected.OffsetX + std::min(target.Right, expected.PrintableWidth);
        const double bottom = expected.OffsetY + std::min(target.Bottom, expected.PrintableHeight);
        EXPECT_NEAR(placed.LeftMm, left * mm, 0.5);
        EXPECT_NEAR(placed.TopMm, top * mm, 0.5);
        EXPECT_NEAR(placed.RightMm, right * mm, 0.5);
        EXPECT_NEAR(placed.BottomMm, bottom * mm, 0.5);
        if (c.Centred) {
            EXPECT_NEAR(placed.LeftMm, placed.PageWidthMm - placed.RightMm, 0.25) << "not centred across";
            EXPECT_NEAR(placed.TopMm, placed.PageHeightMm - placed.BottomMm, 0.25) << "not centred down";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Queues, PrintDialogOnQueues,
                         testing::Values(
                             // 10, 15, 5 and 7.5 mm: each margin of its own, so none stands in for another.
                             TQueueCase{"Margins", {"Margins", 300, 28.35, 42.52, 14.17, 21.26}, false},
                             TQueueCase{"NoMargins", {"NoMargins", 300, 0, 0, 0, 0}, true},
                             // Its ImageableArea for A4 is "0 0 595 842".
                             TQueueCase{"DebianCupsPdf", {"DebianCupsPdf", 300, 0, 0, 0, 0, kDebianCupsPdfPpd}, true}),
                         [](const auto& p) { return std::string(p.param.Name); });

// A figure, not a check: from the print dialog's confirmation to the job
// handed to the CUPS server, for a 12 MP and a 24 MP photograph-like JPEG.
TEST_F(PrintDialogCups, FiguresConfirmedToQueued)
{
    const struct {
        const char* Name;
        int Width, Height;
    } pictures[] = {{"12 MP", 4000, 3000}, {"24 MP", 6000, 4000}};
    std::size_t jobs = 0;
    for (const auto& picture : pictures) {
        const std::string path = Folder.File("big.jpg");
        WriteJpeg(path, picture.Width, picture.Height, PhotoPattern(picture.Width, picture.Height));
        Dialog->LoadPicture(path, path);
        QElapsedTimer confirmed;
        ConfirmNextPrintDialog(&confirmed);
        Dialog->B_Print->click();
        const long long queuedMs = confirmed.isValid() ? confirmed.elapsed() : -1;
        EXPECT_TRUE(Desktop.Messages.empty());
        EXPECT_FALSE(Server->WaitForPdf(jobs++, 60s).empty());
        std::printf("[ figure ] %s (%d x %d): confirmed to queued %lld ms\n", picture.Name, picture.Width,
                    picture.Height, queuedMs);
    }
}

}  // namespace
