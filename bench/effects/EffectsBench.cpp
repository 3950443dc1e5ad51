// Drawing time of every transition at 1920 x 1080 (or the WIDTH x HEIGHT
// given: effects_bench [WIDTH HEIGHT], 3840 2160 for a 4K screen's device
// pixels) on the image canvas, with presenting and pausing switched off so
// that only drawing is timed; then again with each present copying the whole
// area through QPainter into a bitmap of the same size, as the picture area's
// paint does into the window's backing store.

#include "EffectCanvas.h"
#include "Effects.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

int Width = 1920;
int Height = 1080;
constexpr int Runs = 5;

double Ms(TClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

QImage Picture(unsigned salt)
{
    QImage image(Width, Height, QImage::Format_RGB32);
    for (int y = 0; y < Height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < Width; ++x)
            row[x] = 0xFF000000u |
                     ((static_cast<unsigned>(x) * 2654435761u + static_cast<unsigned>(y) * 40503u + salt) & 0xFFFFFFu);
    }
    return image;
}

// Times each frame from the end of the previous one (or the start) to its
// present; the no-op pauses are stepped over.
struct TFrameClock {
    TClock::time_point Mark;
    std::vector<double> FrameMs;

    void Present()
    {
        const auto now = TClock::now();
        FrameMs.push_back(Ms(now - Mark));
        Mark = TClock::now();
    }
    void Pause() { Mark = TClock::now(); }
};

struct TResult {
    int Frames = 0;
    double TotalMs = 0;     // mean over the runs
    double MaxFrameMs = 0;  // worst over the runs
    double CellsMs = 0;     // effect 12: its 15 cell frames, mean over the runs
};

TResult Measure(int number, const QImage& source, const QImage& old, bool paint = false)
{
    TResult result;
    TEffectRandom random(1);
    QImage backing(paint ? source.size() : QSize(1, 1), QImage::Format_RGB32);
    for (int run = 0; run < Runs; ++run) {
        QImage area = old.copy();
        TFrameClock clock;
        const auto present = [&] {
            if (paint) {
                QPainter painter(&backing);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.drawImage(0, 0, area);
            }
            clock.Present();
        };
        TImageCanvas canvas(source, area, present, [&](int) { clock.Pause(); });
        clock.Mark = TClock::now();
        RunEffect(number, Width, Height, canvas, random);
        result.Frames = static_cast<int>(clock.FrameMs.size());
        for (double ms : clock.FrameMs) {
            result.TotalMs += ms / Runs;
            result.MaxFrameMs = std::max(result.MaxFrameMs, ms);
        }
        if (number == 12)
            for (int f = 0; f < 15; ++f)
                result.CellsMs += clock.FrameMs[f] / Runs;
    }
    return result;
}

// The copies alone, without drawing the random cells, for comparison.
double CellCopiesOnlyMs(const QImage& source, const QImage& old)
{
    TEffectRandom random(1);
    std::vector<TCellCorner> cells(15 * 20001);
    for (TCellCorner& c : cells) {
        const int cx = random.Next(Width / 3 + 1);
        const int cy = random.Next(Height / 3 + 1);
        c = {3 * cx, 3 * cy};
    }
    double total = 0;
    for (int run = 0; run < Runs; ++run) {
        QImage area = old.copy();
        TImageCanvas canvas(
            source, area, [] {}, [](int) {});
        const auto start = TClock::now();
        canvas.CopyCells(cells, 3);
        total += Ms(TClock::now() - start) / Runs;
    }
    return total;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3) {
        Width = std::max(16, std::atoi(argv[1]));
        Height = std::max(16, std::atoi(argv[2]));
    }
    const QImage source = Picture(0);
    const QImage old = Picture(12345);

    std::printf("Transitions at %d x %d, drawing only (present and pause are no-ops), %d runs each\n\n", Width, Height,
                Runs);
    std::printf("%6s %7s %10s %12s %13s\n", "effect", "frames", "total ms", "max ms/frame", "mean ms/frame");
    TResult dissolve;
    int slowest = 0;
    double slowestMs = 0;
    for (int number = 0; number < kEffectCount; ++number) {
        const TResult r = Measure(number, source, old);
        std::printf("%6d %7d %10.2f %12.3f %13.3f\n", number, r.Frames, r.TotalMs, r.MaxFrameMs,
                    r.Frames ? r.TotalMs / r.Frames : 0.0);
        if (number == 12)
            dissolve = r;
        if (r.MaxFrameMs > slowestMs) {
            slowest = number;
            slowestMs = r.MaxFrameMs;
        }
    }
    std::printf("slowest frame: effect %d, %.3f ms\n", slowest, slowestMs);
    slowestMs = 0;
    for (int number = 0; number < kEffectCount; ++number) {
        const TResult r = Measure(number, source, old, true);
        if (r.MaxFrameMs > slowestMs) {
            slowest = number;
            slowestMs = r.MaxFrameMs;
        }
    }
    std::printf("slowest frame with the whole area painted at each present: effect %d, %.3f ms\n", slowest, slowestMs);
    {
        QImage area = old.copy();
        TImageCanvas canvas(
            source, area, [] {}, [](int) {});
        TEffectRandom random(1);
        double total = 0;
        for (int run = 0; run < Runs; ++run) {
            const auto start = TClock::now();
            RunEffect(kOneStepCopyEffect, Width, Height, canvas, random);
            total += Ms(TClock::now() - start) / Runs;
        }
        std::printf("%6s %7d %10.2f\n", "copy", 1, total);
    }

    std::printf(
        "\nEffect 12, 300015 cell copies (15 frames x 20001): %.2f ms with drawing the cells, %.2f ms copies only\n",
        dissolve.CellsMs, CellCopiesOnlyMs(source, old));
    std::printf("Targets: every frame of effects 0-11 <= 3 ms; effect 12's cell copies <= 60 ms in all\n");
    return 0;
}
