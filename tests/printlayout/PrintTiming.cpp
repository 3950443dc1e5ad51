// Prints how long the layout dialog takes from the print dialog's
// confirmation to the job handed over, for a 12 MP and a 24 MP picture drawn
// into a PDF at 600 dpi (the way a PDF printer queue receives it).

#include "FakePrinter.h"
#include "Fixtures.h"
#include "U_print.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TTempFolder folder;
    TRecordingDesktop desktop;
    TFakePrinterPlatform platform;

    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPainter> painter;
    QElapsedTimer clock;
    qint64 queuedMs = 0;
    const std::string pdf = folder.File("job.pdf");
    platform.PrintConfirmed = [&] { clock.start(); };
    platform.DocumentBegun = [&] {
        writer = std::make_unique<QPdfWriter>(QString::fromStdString(pdf));
        writer->setResolution(600);
        writer->setPageSize(QPageSize(QPageSize::A4));
        writer->setPageMargins(QMarginsF(0, 0, 0, 0));
        painter = std::make_unique<QPainter>(writer.get());
    };
    platform.Draw = [&](const QRect& target, const QImage& bitmap) { painter->drawImage(target, bitmap); };
    platform.DocumentEnded = [&] {
        painter->end();
        painter.reset();
        writer.reset();
        queuedMs = clock.elapsed();
    };

    TRvPrinter printer(platform);
    TF_Print dialog(desktop, printer);
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    const struct {
        const char* Name;
        int Width, Height;
    } pictures[] = {{"12 MP", 4000, 3000}, {"24 MP", 6000, 4000}};
    for (const auto& picture : pictures) {
        const std::string path = folder.File("picture.jpg");
        WriteJpeg(path, picture.Width, picture.Height, PhotoPattern(picture.Width, picture.Height));
        QElapsedTimer load;
        load.start();
        dialog.LoadPicture(path, path);
        const qint64 loadMs = load.elapsed();
        dialog.show();
        dialog.B_Print->click();
        std::printf("%s (%d x %d): LoadPicture %lld ms, confirmed to queued %lld ms, PDF %lld KB, messages %zu\n",
                    picture.Name, picture.Width, picture.Height, static_cast<long long>(loadMs),
                    static_cast<long long>(queuedMs), static_cast<long long>(std::filesystem::file_size(pdf) / 1024),
                    desktop.Messages.size());
    }
    return 0;
}
