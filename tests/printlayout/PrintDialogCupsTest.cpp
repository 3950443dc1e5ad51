// The layout dialog printing for real: the Qt/CUPS printer platform against a
// CUPS server of the test's own with a PDF queue whose margins are not zero,
// the print dialog confirmed as a user would, the PDF that comes out measured.

#include "CupsServer.h"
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

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;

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

class PrintDialogCups : public testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string reason = TCupsServer::UnavailableReason(); !reason.empty())
            PEXARO_SKIP_UNLESS_CI("no CUPS server can be started here: " + reason);
        Server = std::make_unique<TCupsServer>();
        Server->UseForThisProcess();
        // 10 × 15 mm margins at 300 dpi: the printable offset shows on paper.
        TPdfQueue queue;
        queue.Name = "LayoutPDF";
        queue.Dpi = 300;
        queue.MarginLeft = 28.35;
        queue.MarginTop = 42.52;
        queue.MarginRight = 28.35;
        queue.MarginBottom = 42.52;
        Server->AddPdfQueue(queue);
        Server->SetDefault(queue.Name);
        Platform = std::make_unique<TQtPrinterPlatform>();
        Printer = std::make_unique<TRvPrinter>(*Platform);
        Dialog = std::make_unique<TF_Print>(Desktop, *Printer);
    }
    // The server goes last, and here rather than in its destructor, so that
    // one that will not stop fails the test.
    void TearDown() override
    {
        Dialog.reset();
        Printer.reset();
        Platform.reset();
        if (Server)
            Server->Stop();
    }

    TTempFolder Folder;
    TRecordingDesktop Desktop;
    std::unique_ptr<TCupsServer> Server;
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

TEST_F(PrintDialogCups, FitWidthFillsThePrintableWidth)
{
    WriteJpeg(Folder.File("wide.jpg"), 800, 600, SolidPattern(Gray(0)));
    Dialog->LoadPicture(Folder.File("wide.jpg"), Folder.File("wide.jpg"));
    Dialog->RadioButton2->click();
    const TPageMetrics m = Dialog->Metrics();
    EXPECT_EQ(Dialog->S_Width->Value(), FitWidth(m));

    ConfirmNextPrintDialog();
    Dialog->B_Print->click();
    const std::string pdf = Server->WaitForPdf(0, 30s);
    ASSERT_FALSE(pdf.empty()) << "no job came out";
    const TPdfPlacement placed = MeasurePdf(pdf);
    EXPECT_EQ(placed.Pages, 1);
    ASSERT_TRUE(placed.HasInk);
    EXPECT_NEAR(placed.RightMm - placed.LeftMm, Dialog->S_Width->Value(), 0.5);
    EXPECT_NEAR(placed.BottomMm - placed.TopMm, Dialog->S_Height->Value(), 0.5);
}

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

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
