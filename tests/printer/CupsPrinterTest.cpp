#include "CupsServer.h"
#include "CupsServerTest.h"
#include "Deadline.h"
#include "PdfPlacement.h"
#include "PrinterSetupForm.h"
#include "QtPrinterPlatform.h"
#include "RvPrinters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <cups/cups.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

bool Lists(const TRvAllPrintersInfo& info, const std::string& name)
{
    for (int i = 0; i < info.Count(); ++i) {
        if (info.PrinterName(i) == name)
            return true;
    }
    return false;
}

// Runs the event loop until done() holds or timeout passes; returns the time
// it took in milliseconds, or -1 on timeout.
template <class F>
long long ProcessEventsUntil(F done, std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count())
            return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return timer.elapsed();
}

QImage BlackPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::black);
    return picture;
}

// Answers the next modal dialog: confirm it after act has set it up, or cancel it.
template <class TDialog, class F>
void AnswerNextDialog(bool confirm, F act)
{
    QTimer::singleShot(0, [confirm, act] {
        auto* dialog = dynamic_cast<TDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no dialog is open";
        act(*dialog);
        if (confirm)
            dialog->accept();
        else
            dialog->reject();
    });
}

class CupsPrinterTest : public TCupsServerTest {
protected:
    void SetUp() override { StartServer(TPdfQueue{}, false); }

    std::unique_ptr<TCupsServer>& FServer = Server;
};

TEST_F(CupsPrinterTest, TheSnapshotListsTheQueueAndHidesOneThatRejectsJobs)
{
    TQtPrinterPlatform platform;
    EXPECT_EQ(platform.EnumeratePrinters(), (std::vector<TRvPrinterRecord>{{"PexaroPDF", 0}}));
    {
        TRvPrinter printer(platform);
        EXPECT_NO_THROW(printer.CheckNoPrinter());
    }

    FServer->SetAccepting("PexaroPDF", false);
    EXPECT_EQ(platform.EnumeratePrinters(), (std::vector<TRvPrinterRecord>{{"PexaroPDF", PRINTER_ATTRIBUTE_HIDDEN}}));
    TRvPrinter printer(platform);
    EXPECT_THROW(printer.CheckNoPrinter(), ERvPrinterNoPrinter);
}

struct TMetricsCase {
    const char* Name;
    TPdfQueue Queue;
};

void PrintTo(const TMetricsCase& c, std::ostream* out)
{
    *out << c.Name;
}

class CupsMetricsTest : public CupsPrinterTest, public testing::WithParamInterface<TMetricsCase> {};

// The queue's default paper is its PPD's A4, 595 x 842 points, and its
// printable area is the PPD's imageable area for it, whatever margins Qt
// would choose of its own; the device's counts are whole pixels, so each
// value may be off by one.
TEST_P(CupsMetricsTest, MetricsAreTheQueuesDefaultPaperAtItsResolution)
{
    TPdfQueue queue = GetParam().Queue;
    if (!queue.Ppd.empty())
        if (const std::string missing = DebianCupsPdfPpdMissing(); !missing.empty())
            PEXARO_SKIP_UNLESS_CI(missing);
    queue.Name = "Metrics";
    FServer->AddPdfQueue(queue);
    FServer->SetDefault("Metrics");

    TQtPrinterPlatform platform;
    TRvPrinter printer(platform);
    const double dotsPerPoint = queue.Dpi / 72.0;
    const auto near = [](int actual, double expected) { return std::abs(actual - expected) <= 1.0; };

    EXPECT_EQ(printer.GetResolution(), (TRvPoint{queue.Dpi, queue.Dpi}));
    const TRvPoint paper = printer.GetPaperSize();
    EXPECT_PRED2(near, paper.X, 595 * dotsPerPoint);
    EXPECT_PRED2(near, paper.Y, 842 * dotsPerPoint);
    const TRvPoint offset = printer.GetPrintableOffset();
    EXPECT_PRED2(near, offset.X, queue.MarginLeft * dotsPerPoint);
    EXPECT_PRED2(near, offset.Y, queue.MarginTop * dotsPerPoint);
    const TRvPoint size = printer.GetPrintableSize();
    EXPECT_PRED2(near, size.X, (595 - queue.MarginLeft - queue.MarginRight) * dotsPerPoint);
    EXPECT_PRED2(near, size.Y, (842 - queue.MarginTop - queue.MarginBottom) * dotsPerPoint);

    printer.ReloadPrinterInfo();
    EXPECT_EQ(printer.PrintersInfo().PrinterName(printer.CachedIndex()), "Metrics");

    // The print dialog leaves the printable area as the device has it.
    TRvPrintDialog dialog(printer);
    AnswerNextDialog<QPrintDialog>(true, [](QPrintDialog&) {});
    ASSERT_TRUE(dialog.Execute(nullptr));
    EXPECT_EQ(printer.GetPrintableOffset(), offset);
    EXPECT_EQ(printer.GetPrintableSize(), size);
}

INSTANTIATE_TEST_SUITE_P(
    Queues, CupsMetricsTest,
    testing::Values(TMetricsCase{"At300Dpi", {"", 300, 18, 36, 18, 36}},
                    TMetricsCase{"At600DpiUnevenMargins", {"", 600, 12, 24, 30, 10}},
                    TMetricsCase{"NoMarginsAt300Dpi", {"", 300, 0, 0, 0, 0}},
                    TMetricsCase{"NoMarginsAt600Dpi", {"", 600, 0, 0, 0, 0}},
                    // Its ImageableArea for A4 is "0 0 595 842".
                    TMetricsCase{"DebianCupsPdfAt300Dpi", {"", 300, 0, 0, 0, 0, kDebianCupsPdfPpd}},
                    TMetricsCase{"DebianCupsPdfAt600Dpi", {"", 600, 0, 0, 0, 0, kDebianCupsPdfPpd}}),
    [](const auto& p) { return std::string(p.param.Name); });

struct TPlacementCase {
    const char* Name;
    int Dpi;
    int Left, Top, Right, Bottom;  // on the page canvas, device pixels
    int PictureWidth, PictureHeight;
};

void PrintTo(const TPlacementCase& c, std::ostream* out)
{
    *out << c.Name;
}

class CupsPlacementTest : public CupsPrinterTest, public testing::WithParamInterface<TPlacementCase> {};

TEST_P(CupsPlacementTest, APrintedPageHoldsThePictureAtItsRectangle)
{
    const auto& c = GetParam();
    TPdfQueue queue;
    queue.Name = "Placement";
    queue.Dpi = c.Dpi;
    FServer->AddPdfQueue(queue);
    FServer->SetDefault("Placement");
    TQtPrinterPlatform platform;
    TRvPrinter printer(platform);
    const TRvPoint offset = printer.GetPrintableOffset();

    printer.BeginDocument("Pexaro.");
    printer.PageCanvas().StretchDraw(c.Left, c.Top, c.Right, c.Bottom, BlackPicture(c.PictureWidth, c.PictureHeight));
    printer.EndDocument();

    const std::string pdf = FServer->WaitForPdf(0, 20s);
    ASSERT_FALSE(pdf.empty()) << "no job came out";
    const TPdfPlacement placed = MeasurePdf(pdf);
    EXPECT_EQ(placed.Pages, 1);
    EXPECT_NEAR(placed.PageWidthMm, 210, 0.5);
    EXPECT_NEAR(placed.PageHeightMm, 297, 0.5);
    ASSERT_EQ(placed.Images.size(), 1u);
    EXPECT_EQ(placed.Images[0].Width, c.PictureWidth) << "the picture goes in at its own resolution";
    EXPECT_EQ(placed.Images[0].Height, c.PictureHeight);
    EXPECT_FALSE(placed.Images[0].Interpolate) << "no smoothing";
    ASSERT_TRUE(placed.HasInk);
    // The canvas's origin is the printable area's top-left corner.
    const double mm = 25.4 / c.Dpi;
    EXPECT_NEAR(placed.LeftMm, (offset.X + c.Left) * mm, 0.5);
    EXPECT_NEAR(placed.TopMm, (offset.Y + c.Top) * mm, 0.5);
    EXPECT_NEAR(placed.RightMm, (offset.X + c.Right) * mm, 0.5);
    EXPECT_NEAR(placed.BottomMm, (offset.Y + c.Bottom) * mm, 0.5);
    EXPECT_EQ(TCupsServer::JobTitle(pdf), "Pexaro.");
    std::printf("[ figure ] %s: ink at %.2f, %.2f - %.2f, %.2f mm; expected %.2f, %.2f - %.2f, %.2f mm\n", c.Name,
                placed.LeftMm, placed.TopMm, placed.RightMm, placed.BottomMm, (offset.X + c.Left) * mm,
                (offset.Y + c.Top) * mm, (offset.X + c.Right) * mm, (offset.Y + c.Bottom) * mm);
}

INSTANTIATE_TEST_SUITE_P(Rectangles, CupsPlacementTest,
                         testing::Values(TPlacementCase{"Centred600Dpi", 600, 968, 2362, 3991, 4653, 160, 120},
                                         TPlacementCase{"Stretched300Dpi", 300, 250, 350, 1250, 3000, 300, 400}),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST_F(CupsPrinterTest, ALargePictureIsQueuedQuickly)
{
    TQtPrinterPlatform platform;
    TRvPrinter printer(platform);
    const QImage picture = [] {
        QImage p(6000, 4000, QImage::Format_RGB32);
        for (int y = 0; y < p.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(p.scanLine(y));
            for (int x = 0; x < p.width(); ++x)
                row[x] = qRgb(x * 255 / p.width(), y * 255 / p.height(), (x ^ y) & 0xff);
        }
        return p;
    }();

    QElapsedTimer timer;
    timer.start();
    printer.BeginDocument("Pexaro.");
    printer.PageCanvas().StretchDraw(100, 100, 2100, 1433, picture);
    printer.EndDocument();
    const long long queued = timer.elapsed();
    const std::string pdf = FServer->WaitForPdf(0, 30s);
    std::printf("[ figure ] 24 MP picture: queued in %lld ms, PDF landed after %lld ms (%u cores)\n", queued,
                static_cast<long long>(timer.elapsed()), std::thread::hardware_concurrency());
    ASSERT_FALSE(pdf.empty());
    const TPdfPlacement placed = MeasurePdf(pdf);
    ASSERT_EQ(placed.Images.size(), 1u);
    EXPECT_EQ(placed.Images[0].Width, 6000);
}

TEST_F(CupsPrinterTest, AnAbandonedDocumentLeavesNoJob)
{
    TQtPrinterPlatform platform;
    TRvPrinter printer(platform);
    printer.BeginDocument("abandoned");
    printer.PageCanvas().StretchDraw(0, 0, 100, 100, BlackPicture(10, 10));
    printer.AbortDocument();

    printer.BeginDocument("Pexaro.");
    printer.PageCanvas().StretchDraw(0, 0, 100, 100, BlackPicture(10, 10));
    printer.EndDocument();
    const std::string pdf = FServer->WaitForPdf(0, 20s);
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(TCupsServer::JobTitle(pdf), "Pexaro.");
    // Once the server has done with every job, one sent for the abandoned
    // document would have landed too; and the server numbers its jobs from
    // 1, so the printed one was the first it was given.
    ASSERT_TRUE(WaitUntil([&] { return FServer->ActiveJobs() == 0; }, 20s))
        << "the server still holds " << FServer->ActiveJobs() << " job(s)";
    EXPECT_EQ(FServer->FinishedPdfs(), std::vector<std::string>{pdf});
    EXPECT_EQ(std::filesystem::path(pdf).filename(), "job-1.pdf");
}

TEST_F(CupsPrinterTest, AJobTheQueueRefusesIsReported)
{
    TQtPrinterPlatform platform;
    TRvPrinter printer(platform);
    ASSERT_NO_THROW(printer.GetPaperSize());
    FServer->SetAccepting("PexaroPDF", false);

    printer.BeginDocument("Pexaro.");
    printer.PageCanvas().StretchDraw(0, 0, 100, 100, BlackPicture(10, 10));
    try {
        printer.EndDocument();
        ADD_FAILURE() << "a refused job was reported as printed";
    } catch (const ERvPrinter& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("TRvPrinter.EndDocument: ")) << error.what();
        std::printf("[ note ] refused job: %s\n", error.what());
    }
    EXPECT_TRUE(FServer->FinishedPdfs().empty());
}

TEST_F(CupsPrinterTest, TheWatchNoticesAQueueAddedAndRemoved)
{
    TQtPrinterPlatform platform;
    TRvPrinter printer(platform);
    const auto period = TQtPrinterPlatform::kWatchPeriod;
    // Give the watch its first round, so that the change falls inside a period.
    ProcessEventsUntil([] { return false; }, 300ms);

    FServer->AddPdfQueue({.Name = "Added"});
    const long long added = ProcessEventsUntil([&] { return Lists(printer.PrintersInfo(), "Added"); }, period + 1s);
    FServer->RemoveQueue("Added");
    const long long removed = ProcessEventsUntil([&] { return !Lists(printer.PrintersInfo(), "Added"); }, period + 1s);
    std::printf("[ figure ] watch period %lld ms: added queue noticed after %lld ms, removed after %lld ms\n",
                static_cast<long long>(period.count()), added, removed);
    EXPECT_GE(added, 0) << "the added queue was not noticed";
    EXPECT_GE(removed, 0) << "the removed queue was not noticed";
    EXPECT_EQ(printer.CachedIndex(), -1);
}

// Runs use, which must fail with no printer; returns how long it took.
template <class F>
std::chrono::milliseconds TimeNoPrinter(const char* what, F use)
{
    const auto began = std::chrono::steady_clock::now();
    try {
        use();
        ADD_FAILURE() << what << ": no error";
    } catch (const ERvPrinterNoPrinter&) {
    } catch (const std::exception& error) {
        ADD_FAILURE() << what << ": " << error.what();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
}

// A server that takes connections but answers nothing, as one stopped with
// SIGSTOP: every use of printing gives up within the answer limit, as no
// printer, whether it asks through Qt or sends a job; the watch empties the
// snapshot; once the server answers again, printing works again.
TEST_F(CupsPrinterTest, AFrozenServerIsNoPrinterWithinTheAnswerLimit)
{
    constexpr auto limit = 1s;
    // The limit, and room for a loaded machine; libcups alone would wait
    // minutes.
    constexpr auto answered = limit + 4s;
    TQtPrinterPlatform platform(TQtPrinterPlatform::kWatchPeriod, limit);
    TRvPrinter printer(platform);
    const TRvPoint paper = printer.GetPaperSize();
    TRvPrintDialog printDialog(printer);
    TRvPrinterSetupDialog setupDialog(printer);

    FServer->Pause();
    EXPECT_EQ(printer.GetPaperSize(), paper) << "the metrics ask the server nothing";
    EXPECT_LT(TimeNoPrinter("print dialog", [&] { printDialog.Execute(nullptr); }), answered);
    EXPECT_LT(TimeNoPrinter("printer setup", [&] { setupDialog.Execute(nullptr); }), answered);
    EXPECT_LT(TimeNoPrinter("a document",
                            [&] {
                                printer.BeginDocument("Pexaro.");
                                printer.PageCanvas().StretchDraw(0, 0, 100, 100, BlackPicture(10, 10));
                                printer.EndDocument();
                            }),
              answered);
    EXPECT_LT(TimeNoPrinter("a program starting now",
                            [&] {
                                TQtPrinterPlatform fresh(TQtPrinterPlatform::kWatchPeriod, limit);
                                TRvPrinter again(fresh);
                                again.GetPaperSize();
                            }),
              answered);
    EXPECT_GE(ProcessEventsUntil([&] { return printer.PrintersInfo().Count() == 0; },
                                 TQtPrinterPlatform::kWatchPeriod + answered),
              0)
        << "the watch did not take the silent server for no printer";

    FServer->Resume();
    EXPECT_GE(ProcessEventsUntil([&] { return Lists(printer.PrintersInfo(), "PexaroPDF"); },
                                 TQtPrinterPlatform::kWatchPeriod + answered),
              0)
        << "the watch did not see the queue again";
    // Once the call the server held has ended, the printer answers again.
    EXPECT_GE(ProcessEventsUntil(
                  [&] {
                      try {
                          return printer.GetPaperSize() == paper;
                      } catch (const ERvPrinterNoPrinter&) {
                          return false;
                      }
                  },
                  20s),
              0);
    printer.BeginDocument("Pexaro.");
    printer.PageCanvas().StretchDraw(0, 0, 100, 100, BlackPicture(10, 10));
    printer.EndDocument();
    EXPECT_FALSE(FServer->WaitForPdf(0, 20s).empty()) << "printing does not work again";
}

TEST_F(CupsPrinterTest, AStoppedServerMeansNoPrinterAndNothingHangs)
{
    auto platform = std::make_unique<TQtPrinterPlatform>();
    auto printer = std::make_unique<TRvPrinter>(*platform);
    ASSERT_NO_THROW(printer->GetPaperSize());

    FServer->Stop();
    const long long noticed =
        ProcessEventsUntil([&] { return printer->PrintersInfo().Count() == 0; }, TQtPrinterPlatform::kWatchPeriod + 1s);
    EXPECT_GE(noticed, 0) << "the vanished server was not noticed";
    EXPECT_THROW(printer->GetPaperSize(), ERvPrinterNoPrinter);

    QElapsedTimer timer;
    timer.start();
    printer.reset();
    platform.reset();
    auto fresh = std::make_unique<TQtPrinterPlatform>();
    auto again = std::make_unique<TRvPrinter>(*fresh);
    EXPECT_THROW(again->GetResolution(), ERvPrinterNoPrinter);
    again.reset();
    fresh.reset();
    std::printf("[ figure ] server stopped: noticed after %lld ms; teardown and a new printer object took %lld ms\n",
                noticed, static_cast<long long>(timer.elapsed()));
}

TEST_F(CupsPrinterTest, AnUnreachableServerMeansNoPrinter)
{
    for (const std::string& server : {FServer->OutputFolder() + "/none.sock", std::string("127.0.0.1:9")}) {
        setenv("CUPS_SERVER", server.c_str(), 1);
        cupsSetServer(nullptr);
        TQtPrinterPlatform platform;
        TRvPrinter printer(platform);
        EXPECT_EQ(printer.PrintersInfo().Count(), 0) << server;
        EXPECT_THROW(printer.CheckNoPrinter(), ERvPrinterNoPrinter) << server;
    }
    FServer->UseForThisProcess();
}

TEST_F(CupsPrinterTest, PrinterSetupChoosesThePrinterPaperAndOrientation)
{
    FServer->AddPdfQueue({.Name = "Second", .Dpi = 600});
    FServer->SetDefault("PexaroPDF");
    TQtPrinterPlatform platform;
    TRvPrinter printer(platform);
    TRvPrinterSetupDialog dialog(printer);
    const TRvPoint paper = printer.GetPaperSize();

    const auto choose = [](TPrinterSetupForm& form) {
        form.PrinterBox()->setCurrentText("Second");
        form.PaperBox()->setCurrentIndex(form.PaperBox()->findText("Letter", Qt::MatchStartsWith));
        form.Landscape()->setChecked(true);
    };
    AnswerNextDialog<TPrinterSetupForm>(false, choose);
    EXPECT_FALSE(dialog.Execute(nullptr));
    EXPECT_EQ(printer.GetPaperSize(), paper) << "cancelling changes nothing";
    EXPECT_EQ(printer.CachedIndex(), -1) << "cancelling refreshes nothing";

    AnswerNextDialog<TPrinterSetupForm>(true, choose);
    EXPECT_TRUE(dialog.Execute(nullptr));
    EXPECT_EQ(printer.PrintersInfo().PrinterName(printer.CachedIndex()), "Second");
    EXPECT_EQ(printer.GetResolution(), (TRvPoint{600, 600}));
    const TRvPoint letter = printer.GetPaperSize();
    EXPECT_NEAR(letter.X, 792 * 600 / 72.0, 1);
    EXPECT_NEAR(letter.Y, 612 * 600 / 72.0, 1);
}

// The job goes with what the user chose: the paper and orientation of the
// printer setup, the copies of the print dialog.
TEST_F(CupsPrinterTest, TheJobCarriesThePaperOrientationAndCopiesChosen)
{
    TQtPrinterPlatform platform;
    TRvPrinter printer(platform);
    const auto printOnePage = [&](std::size_t already) {
        printer.BeginDocument("Pexaro.");
        printer.PageCanvas().StretchDraw(0, 0, 100, 100, BlackPicture(10, 10));
        printer.EndDocument();
        return FServer->WaitForPdf(already, 20s);
    };

    TRvPrinterSetupDialog setup(printer);
    AnswerNextDialog<TPrinterSetupForm>(true, [](TPrinterSetupForm& form) {
        form.PaperBox()->setCurrentIndex(form.PaperBox()->findText("Letter", Qt::MatchStartsWith));
        form.Landscape()->setChecked(true);
    });
    ASSERT_TRUE(setup.Execute(nullptr));
    const std::string letter = printOnePage(0);
    ASSERT_FALSE(letter.empty()) << "no job came out";
    EXPECT_EQ(TCupsServer::JobTitle(letter), "Pexaro.");
    EXPECT_EQ(TCupsServer::JobCopies(letter), "1");
    const std::string options = " " + TCupsServer::JobOptions(letter) + " ";
    EXPECT_NE(options.find(" media=Letter "), std::string::npos) << options;
    const TPdfPlacement page = MeasurePdf(letter);
    EXPECT_NEAR(page.PageWidthMm, 279.4, 0.5) << "the page is landscape Letter";
    EXPECT_NEAR(page.PageHeightMm, 215.9, 0.5);

    TRvPrintDialog print(printer);
    AnswerNextDialog<QPrintDialog>(true, [](QPrintDialog& dialog) {
        auto* copies = dialog.findChild<QSpinBox*>("copies");
        ASSERT_NE(copies, nullptr) << "the print dialog has no copies";
        copies->setValue(2);
    });
    ASSERT_TRUE(print.Execute(nullptr));
    const std::string twice = printOnePage(1);
    ASSERT_FALSE(twice.empty()) << "no job came out";
    EXPECT_EQ(TCupsServer::JobCopies(twice), "2");
}

// A default queue that rejects jobs counts as no printer: printing starts at
// the first queue that accepts them, and the print dialog offers that one.
TEST_F(CupsPrinterTest, ADefaultQueueThatRejectsJobsIsNotWherePrintingStarts)
{
    FServer->AddPdfQueue({.Name = "Rejecting", .Dpi = 600});
    FServer->SetAccepting("Rejecting", false);
    FServer->SetDefault("Rejecting");
    TQtPrinterPlatform platform;
    TRvPrinter printer(platform);
    EXPECT_EQ(printer.GetResolution(), (TRvPoint{300, 300})) << "the metrics are not PexaroPDF's";

    TRvPrintDialog dialog(printer);
    QString preselected, offered;
    AnswerNextDialog<QPrintDialog>(false, [&](QPrintDialog& shown) {
        preselected = shown.printer()->printerName();
        if (const auto* printers = shown.findChild<QComboBox*>("printers"))
            offered = printers->currentText();
    });
    EXPECT_FALSE(dialog.Execute(nullptr));
    EXPECT_EQ(preselected, "PexaroPDF");
    EXPECT_EQ(offered, "PexaroPDF");
}

TEST_F(CupsPrinterTest, ThePrintDialogOffersNoRangeSelectionOrFile)
{
    TQtPrinterPlatform platform;
    TRvPrinter printer(platform);
    TRvPrintDialog dialog(printer);

    bool seen = false;
    AnswerNextDialog<QPrintDialog>(false, [&seen](QPrintDialog& d) {
        seen = true;
        EXPECT_FALSE(d.testOption(QAbstractPrintDialog::PrintPageRange));
        EXPECT_FALSE(d.testOption(QAbstractPrintDialog::PrintSelection));
        EXPECT_FALSE(d.testOption(QAbstractPrintDialog::PrintToFile));
        EXPECT_EQ(d.printRange(), QAbstractPrintDialog::AllPages);
    });
    EXPECT_FALSE(dialog.Execute(nullptr));
    EXPECT_TRUE(seen);
    EXPECT_EQ(printer.CachedIndex(), -1);

    AnswerNextDialog<QPrintDialog>(true, [](QPrintDialog&) {});
    EXPECT_TRUE(dialog.Execute(nullptr));
    EXPECT_EQ(printer.CachedIndex(), 0);
}

}  // namespace
