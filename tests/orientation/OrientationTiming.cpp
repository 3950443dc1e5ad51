#include "ExifOrientation.h"
#include "Fitting.h"
#include "Fixtures.h"
#include "Geometry.h"
#include "Orientation.h"
#include "PictureLoader.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

// The best of a few runs, in milliseconds.
double BestMs(int runs, const std::function<void()>& work)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, std::chrono::duration<double, std::milli>(elapsed).count());
    }
    return best;
}

}  // namespace

int main()
{
    const TTempFolder folder;
    const std::string stored = folder.File("stored.jpg");
    const std::string turned = folder.File("turned.jpg");
    constexpr int Width = 4000;
    constexpr int Height = 3000;
    TJpegOptions options;
    options.Quality = 90;
    options.Jfif = false;
    options.App1 = ExifApp1({ShortEntry(0x0112, 1)}, {});
    WriteJpeg(stored, Width, Height, PhotoPattern(Width, Height), options);
    options.App1 = ExifApp1({ShortEntry(0x0112, 6)}, {});
    WriteJpeg(turned, Width, Height, PhotoPattern(Width, Height), options);

    QImage offscreen(1920, 1080, QImage::Format_RGB32);
    TPixelBuffer buffer;
    const auto show = [&](const std::string& path) {
        offscreen.fill(0xFF000000u);
        const int orientation = ReadOrientation(path);
        TJpegPicture jpeg;
        jpeg.ReadHeader(path);
        const QImage picture = jpeg.Decode(1, &buffer);
        ComposeUprightPicture(offscreen, picture, 0, orientation);
    };
    constexpr int Runs = 7;
    const double showStored = BestMs(Runs, [&] { show(stored); });
    const double showTurned = BestMs(Runs, [&] { show(turned); });

    TJpegPicture jpeg;
    jpeg.ReadHeader(stored);
    const QImage picture = jpeg.Decode(1).copy();
    const double tag = BestMs(Runs, [&] { ReadOrientation(turned); });
    const double fitStored = BestMs(Runs, [&] { ComposePicture(offscreen, picture, 0); });
    const double fitTurned = BestMs(Runs, [&] { ComposeUprightPicture(offscreen, picture, 0, 6); });
    // The same destination rectangle both ways, to compare the cost per pixel.
    const TRect square{420, 0, 1500, 1080};
    const double stretchStored = BestMs(Runs, [&] { StretchDraw(offscreen, square, picture); });
    const double stretchTurned = BestMs(Runs, [&] { StretchDrawUpright(offscreen, square, picture, 6); });
    const double fitCopy = BestMs(Runs, [&] { ComposePicture(offscreen, TurnUpright(picture, 6), 0); });

    std::printf("12 MP (4000 x 3000) into 1920 x 1080, best of %d, %u cores\n", Runs,
                std::thread::hardware_concurrency());
    std::printf("  tag read                          %8.3f ms\n", tag);
    std::printf("  fit as stored (ComposePicture)    %8.2f ms\n", fitStored);
    std::printf("  fit turned, one pass (value 6)    %8.2f ms\n", fitTurned);
    std::printf("  1080 x 1080 stretch, as stored     %8.2f ms\n", stretchStored);
    std::printf("  1080 x 1080 stretch, value 6       %8.2f ms\n", stretchTurned);
    std::printf("  fit turned via a turned copy      %8.2f ms\n", fitCopy);
    std::printf("  tag + decode + fit, as stored     %8.2f ms\n", showStored);
    std::printf("  tag + decode + fit, value 6       %8.2f ms  (%+.1f %%)\n", showTurned,
                (showTurned / showStored - 1) * 100);
    return 0;
}
