#include "EffectCanvas.h"
#include "Effects.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A picture whose every pixel differs from its neighbours and from the same
// pixel of the old picture, so any pixel drawn from the wrong place shows.
QImage NewPicture(int W, int H)
{
    QImage image(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < W; ++x)
            row[x] = 0xFF000000u |
                     ((static_cast<unsigned>(x) * 2654435761u + static_cast<unsigned>(y) * 40503u) & 0xFFFFFFu);
    }
    return image;
}

QImage OldPicture(int W, int H)
{
    QImage image = NewPicture(W, H);
    image.invertPixels();
    return image;
}

struct TPixelCase {
    int Number;
    int W;
    int H;
    std::vector<TRect> KeepOld;  // everything else must show the new picture
};

bool Inside(const std::vector<TRect>& rects, int x, int y)
{
    for (const TRect& r : rects)
        if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)
            return true;
    return false;
}

TEST(EffectPixels, EachEffectLeavesOnlyItsUncopiedPixelsOld)
{
    const TPixelCase cases[] = {
        {kOneStepCopyEffect, 203, 151, {}},
        {0, 203, 151, {{0, 150, 203, 151}}},
        {0, 200, 150, {{0, 149, 200, 150}}},
        {1, 203, 151, {{202, 0, 203, 151}}},
        {1, 200, 150, {{199, 0, 200, 150}}},
        {2, 200, 150, {}},
        {3, 203, 151, {}},
        {4, 203, 151, {}},
        {5, 203, 151, {}},
        {6, 203, 151, {}},
        {7, 200, 151, {}},
        {8, 203, 151, {{0, 150, 203, 151}}},
        {8, 1000, 750, {{0, 749, 1000, 750}}},
        {8, 58, 40, {{0, 39, 58, 40}}},
        {9, 203, 151, {{202, 0, 203, 151}}},
        {9, 40, 58, {{39, 0, 40, 58}}},
        // cw = 12: the grid reaches x = 492 only.
        {10, 512, 384, {{492, 0, 512, 384}}},
        // ch = 12 as well, and 33 rows reach y = 396 only.
        {10, 512, 400, {{492, 0, 512, 400}, {0, 396, 512, 400}}},
        {10, 1000, 750, {}},
        // Too small for a cell: nothing is copied.
        {10, 39, 31, {{0, 0, 39, 31}}},
        {11, 203, 151, {}},
        {11, 1000, 750, {}},
        {12, 203, 151, {}},
    };
    for (const TPixelCase& c : cases) {
        SCOPED_TRACE("effect " + std::to_string(c.Number) + " on " + std::to_string(c.W) + " x " + std::to_string(c.H));
        const QImage source = NewPicture(c.W, c.H);
        const QImage old = OldPicture(c.W, c.H);
        QImage area = old;
        TImageCanvas canvas(
            source, area, [] {}, [](int) {});
        TEffectRandom random(3);
        RunEffect(c.Number, c.W, c.H, canvas, random);

        int wrong = 0;
        for (int y = 0; y < c.H; ++y)
            for (int x = 0; x < c.W; ++x) {
                const QRgb expected = Inside(c.KeepOld, x, y) ? old.pixel(x, y) : source.pixel(x, y);
                if (area.pixel(x, y) != expected && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(EffectPixels, CellBatchesDrawWhatSingleCopiesDraw)
{
    // The area is smaller than the source on purpose: cells near its edge must
    // be clipped to the smaller of the two.
    const QImage source = NewPicture(40, 30);
    const std::vector<TCellCorner> corners{
        {0, 0},  {3, 3},  {36, 21}, {37, 21}, {36, 22}, {38, 5},    {5, 28},
        {-1, 4}, {4, -2}, {-3, -3}, {39, 29}, {40, 0},  {100, 100},
    };
    for (int size : {3, 4}) {
        SCOPED_TRACE("cells of " + std::to_string(size));
        QImage batched = OldPicture(39, 24);
        QImage single = batched;
        TImageCanvas batchCanvas(
            source, batched, [] {}, [](int) {});
        batchCanvas.CopyCells(corners, size);
        for (const TCellCorner& c : corners)
            CopyRect(single, {c.X, c.Y, c.X + size, c.Y + size}, source);
        EXPECT_EQ(batched, single);
    }
}

TEST(EffectPixels, PresentAndPauseGoToTheCallbacks)
{
    const QImage source = NewPicture(12, 9);
    QImage area = OldPicture(12, 9);
    int presents = 0;
    std::vector<int> pauses;
    TImageCanvas canvas(
        source, area, [&] { ++presents; }, [&](int ms) { pauses.push_back(ms); });
    TEffectRandom random(1);
    RunEffect(10, 12, 9, canvas, random);
    EXPECT_EQ(presents, 14);
    EXPECT_EQ(pauses, std::vector<int>(14, 20));
}

}  // namespace
