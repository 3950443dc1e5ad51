#include "EffectCanvas.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace {

// One cell as size rows of size pixels. With N known at compile time each row
// becomes a fixed-size move instead of a memcpy call.
template <int N>
void CopyCellRows(const uchar* src, qsizetype srcStride, uchar* dst, qsizetype dstStride, int x, int y)
{
    const uchar* in = src + y * srcStride + x * qsizetype{4};
    uchar* out = dst + y * dstStride + x * qsizetype{4};
    for (int row = 0; row < N; ++row) {
        std::memcpy(out, in, N * 4);
        in += srcStride;
        out += dstStride;
    }
}

void CopyCellRows(const uchar* src, qsizetype srcStride, uchar* dst, qsizetype dstStride, int x, int y, int size)
{
    const uchar* in = src + y * srcStride + x * qsizetype{4};
    uchar* out = dst + y * dstStride + x * qsizetype{4};
    for (int row = 0; row < size; ++row) {
        std::memcpy(out, in, static_cast<std::size_t>(size) * 4);
        in += srcStride;
        out += dstStride;
    }
}

}  // namespace

void TEffectCanvas::CopyCells(std::span<const TCellCorner> corners, int size)
{
    for (const TCellCorner& c : corners)
        Copy({c.X, c.Y, c.X + size, c.Y + size});
}

TImageCanvas::TImageCanvas(const QImage& source, QImage& target, TPresent present, TPauseFn pause)
    : FSource(source), FTarget(target), FPresent(std::move(present)), FPause(std::move(pause))
{
}

void TImageCanvas::Copy(const TRect& r)
{
    CopyRect(FTarget, r, FSource);
}

void TImageCanvas::Stretch(const TRect& r)
{
    StretchDraw(FTarget, r, FSource);
}

void TImageCanvas::Place(int x, int y)
{
    PlaceDraw(FTarget, x, y, FSource);
}

void TImageCanvas::Present()
{
    if (FPresent)
        FPresent();
}

void TImageCanvas::Pause(int ms)
{
    if (FPause)
        FPause(ms);
}

void TImageCanvas::CopyCells(std::span<const TCellCorner> corners, int size)
{
    if (size <= 0 || corners.empty())
        return;
    if (FSource.depth() != 32 || FTarget.depth() != 32) {
        TEffectCanvas::CopyCells(corners, size);
        return;
    }
    // bits() may detach the target; take it once, before any pointer is kept.
    uchar* dst = FTarget.bits();
    const uchar* src = FSource.constBits();
    const qsizetype dstStride = FTarget.bytesPerLine();
    const qsizetype srcStride = FSource.bytesPerLine();
    const int maxX = std::min(FSource.width(), FTarget.width()) - size;
    const int maxY = std::min(FSource.height(), FTarget.height()) - size;

    for (const TCellCorner& c : corners) {
        if (c.X < 0 || c.Y < 0 || c.X > maxX || c.Y > maxY)
            Copy({c.X, c.Y, c.X + size, c.Y + size});
        else if (size == 3)
            CopyCellRows<3>(src, srcStride, dst, dstStride, c.X, c.Y);
        else
            CopyCellRows(src, srcStride, dst, dstStride, c.X, c.Y, size);
    }
}

void TImageCanvas::SleepFor(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace {

std::mt19937 ClockSeededEngine()
{
    const auto ticks = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    std::seed_seq seed{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
    return std::mt19937(seed);
}

}  // namespace

TEffectRandom::TEffectRandom() : FEngine(ClockSeededEngine())
{
}

TEffectRandom::TEffectRandom(std::uint32_t seed) : FEngine(seed)
{
}

int TEffectRandom::Next(int n)
{
    if (n <= 1)
        return 0;
    // Multiply-and-shift maps a 32-bit draw onto 0 .. n-1; rejecting the few
    // low products below 2^32 mod n makes every result equally likely.
    const auto range = static_cast<std::uint32_t>(n);
    std::uint64_t product = static_cast<std::uint64_t>(static_cast<std::uint32_t>(FEngine())) * range;
    auto low = static_cast<std::uint32_t>(product);
    if (low < range) {
        const std::uint32_t threshold = (0u - range) % range;
        while (low < threshold) {
            product = static_cast<std::uint64_t>(static_cast<std::uint32_t>(FEngine())) * range;
            low = static_cast<std::uint32_t>(product);
        }
    }
    return static_cast<int>(product >> 32);
}
