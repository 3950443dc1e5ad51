#include "Fitting.h"
#include "Geometry.h"
#include "Orientation.h"

#include <QImage>
#include <QSize>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Green = 0xFF00FF00;
constexpr QRgb Blue = 0xFF0000FF;
constexpr QRgb Yellow = 0xFFFFFF00;
constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Background = 0xFF123456;

// The asymmetric fixture: 8 × 6 (4:3) in quadrants red, green / blue,
// yellow, with its first stored pixel white so that a mirror within a
// quadrant shows too.
QImage QuadrantPicture()
{
    QImage image(8, 6, QImage::Format_RGB32);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, y < 3 ? (x < 4 ? Red : Green) : (x < 4 ? Blue : Yellow));
    image.setPixel(0, 0, White);
    return image;
}

// Every pixel names its position: blue the column, green the row.
QImage PositionPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(0x80, y, x));
    return image;
}

enum TCorner { TopLeft, TopRight, BottomLeft, BottomRight };

struct TUprightCase {
    int Orientation;
    QRgb Quadrants[4];   // upright top left, top right, bottom left, bottom right
    TCorner FirstPixel;  // where the first stored pixel ends up
};

// From the standard's words, "the 0th row is the visual ... side, the 0th
// column the visual ... side": the first stored pixel lies where both meet.
const TUprightCase UprightCases[] = {
    {1, {Red, Green, Blue, Yellow}, TopLeft},      // top, left
    {2, {Green, Red, Yellow, Blue}, TopRight},     // top, right
    {3, {Yellow, Blue, Green, Red}, BottomRight},  // bottom, right
    {4, {Blue, Yellow, Red, Green}, BottomLeft},   // bottom, left
    {5, {Red, Blue, Green, Yellow}, TopLeft},      // left, top
    {6, {Blue, Red, Yellow, Green}, TopRight},     // right, top
    {7, {Yellow, Green, Blue, Red}, BottomRight},  // right, bottom
    {8, {Green, Yellow, Red, Blue}, BottomLeft},   // left, bottom
};

QImage Expected(const TUprightCase& c, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, c.Quadrants[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)]);
    const int cx = (c.FirstPixel == TopRight || c.FirstPixel == BottomRight) ? width - 1 : 0;
    const int cy = (c.FirstPixel == BottomLeft || c.FirstPixel == BottomRight) ? height - 1 : 0;
    image.setPixel(cx, cy, White);
    return image;
}

// The first pixel that differs, for a readable failure.
std::string Difference(const QImage& actual, const QImage& expected)
{
    if (actual.size() != expected.size())
        return "size " + std::to_string(actual.width()) + "x" + std::to_string(actual.height());
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

TEST(TurnUpright, TheEightValuesPixelByPixel)
{
    const QImage stored = QuadrantPicture();
    for (const TUprightCase& c : UprightCases) {
        const QImage upright = TurnUpright(stored, c.Orientation);
        const QSize size = c.Orientation >= 5 ? QSize(6, 8) : QSize(8, 6);
        EXPECT_EQ(upright.format(), QImage::Format_RGB32) << c.Orientation;
        EXPECT_EQ(Difference(upright, Expected(c, size.width(), size.height())), "") << "value " << c.Orientation;
    }
}

TEST(TurnUpright, ValuesOutsideOneToEightGiveThePictureAsStored)
{
    const QImage stored = QuadrantPicture();
    for (const int orientation : {1, 0, 9, -1, 255, 65535})
        EXPECT_EQ(Difference(TurnUpright(stored, orientation), stored), "") << orientation;
    EXPECT_TRUE(TurnUpright(QImage(), 6).isNull());
    // Another format comes out as 32-bit pixels.
    const QImage rgb888 = stored.convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(TurnUpright(rgb888, 1).format(), QImage::Format_RGB32);
    EXPECT_EQ(Difference(TurnUpright(rgb888, 6), TurnUpright(stored, 6)), "");
}

TEST(UprightSize, QuarterTurnsSwapTheSides)
{
    for (int orientation = -1; orientation <= 10; ++orientation) {
        const bool swaps = orientation >= 5 && orientation <= 8;
        EXPECT_EQ(SwapsSides(orientation), swaps) << orientation;
        EXPECT_EQ(UprightSize(4000, 3000, orientation), swaps ? QSize(3000, 4000) : QSize(4000, 3000)) << orientation;
    }
}

// The turned stretch must give what turning first and stretching then gives,
// pixel for pixel, also where the rectangle is clipped, and must leave the
// rest of the destination alone.
TEST(StretchDrawUpright, EqualsTurningThenStretchDraw)
{
    const TRect rects[] = {
        {0, 0, 40, 30},    // enlarged
        {3, 2, 9, 7},      // reduced, odd sizes
        {-7, -3, 25, 19},  // clipped at the top left
        {10, 5, 60, 80},   // clipped at the bottom right
        {0, 0, 1, 1},      // one pixel
        {5, 5, 5, 9},      // empty
        {0, 0, 13, 7},     // the stored size
        {0, 0, 7, 13},     // the upright size of a quarter turn
    };
    const QImage sources[] = {QuadrantPicture(), PositionPicture(13, 7), PositionPicture(7, 13)};
    for (const QImage& source : sources) {
        for (int orientation = 0; orientation <= 9; ++orientation) {
            for (const TRect& r : rects) {
                QImage turned(40, 30, QImage::Format_RGB32);
                turned.fill(Background);
                QImage reference = turned.copy();
                StretchDrawUpright(turned, r, source, orientation);
                StretchDraw(reference, r, TurnUpright(source, orientation));
                EXPECT_EQ(Difference(turned, reference), "")
                    << source.width() << "x" << source.height() << " value " << orientation << " into (" << r.Left
                    << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
            }
        }
    }
}

TEST(StretchDrawUpright, LargeRectanglesAcrossManyRowBlocks)
{
    const QImage source = PositionPicture(250, 90);
    for (const int orientation : {5, 6, 7, 8, 3}) {
        for (const TRect& r : {TRect{1, 0, 119, 299}, TRect{0, 2, 71, 200}}) {
            QImage turned(120, 300, QImage::Format_RGB32);
            turned.fill(Background);
            QImage reference = turned.copy();
            StretchDrawUpright(turned, r, source, orientation);
            StretchDraw(reference, r, TurnUpright(source, orientation));
            EXPECT_EQ(Difference(turned, reference), "") << orientation;
        }
    }
}

TEST(StretchDrawUpright, OtherFormatsAreReadAsStretchDrawReadsThem)
{
    const QImage source = PositionPicture(13, 7).convertToFormat(QImage::Format_RGB888);
    QImage turned(40, 30, QImage::Format_RGB32);
    turned.fill(Background);
    QImage reference = turned.copy();
    StretchDrawUpright(turned, {2, 1, 30, 29}, source, 6);
    StretchDraw(reference, {2, 1, 30, 29}, TurnUpright(source, 6));
    EXPECT_EQ(Difference(turned, reference), "");

    QImage notThirtyTwoBit(40, 30, QImage::Format_RGB888);
    notThirtyTwoBit.fill(Qt::black);
    const QImage before = notThirtyTwoBit.copy();
    StretchDrawUpright(notThirtyTwoBit, {0, 0, 40, 30}, PositionPicture(13, 7), 6);
    EXPECT_EQ(notThirtyTwoBit, before);
}

// Fitting sees the upright size: a 4:3 picture with a quarter turn is fitted
// as 3:4, and what is drawn is the turned picture fitted so.
TEST(ComposeUprightPicture, FitsAndDrawsTheUprightPicture)
{
    struct TCase {
        int W, H, Width, Height, SizeMode;
    };
    const TCase cases[] = {
        {100, 75, 80, 60, 0},    // enlarged
        {100, 75, 800, 600, 0},  // reduced
        {100, 75, 80, 60, 1},    // a quarter turn keeps it smaller both ways: placed
        {60, 100, 80, 60, 1},    // upright 60 × 80 is as wide as the area: stretched
    };
    for (const TCase& c : cases) {
        const QImage picture = PositionPicture(c.Width, c.Height);
        for (int orientation = 0; orientation <= 9; ++orientation) {
            QImage offscreen(c.W, c.H, QImage::Format_RGB32);
            offscreen.fill(Background);
            QImage reference = offscreen.copy();
            const TFit fit = ComposeUprightPicture(offscreen, picture, c.SizeMode, orientation);
            const QSize upright = UprightSize(c.Width, c.Height, orientation);
            EXPECT_EQ(fit, FitPicture(c.W, c.H, upright.width(), upright.height(), c.SizeMode));
            EXPECT_EQ(fit, ComposePicture(reference, TurnUpright(picture, orientation), c.SizeMode));
            EXPECT_EQ(Difference(offscreen, reference), "")
                << c.Width << "x" << c.Height << " in " << c.W << "x" << c.H << " value " << orientation;
        }
    }
}

TEST(ComposeUprightPicture, AsStoredIsComposePictureItself)
{
    const QImage picture = PositionPicture(80, 60);
    for (const int orientation : {0, 1, 9}) {
        QImage offscreen(100, 75, QImage::Format_RGB32);
        offscreen.fill(Background);
        QImage reference = offscreen.copy();
        EXPECT_EQ(ComposeUprightPicture(offscreen, picture, 0, orientation), ComposePicture(reference, picture, 0));
        EXPECT_EQ(offscreen, reference);
    }
}

TEST(ComposeUprightPreview, TheBoxTakesTheUprightProportions)
{
    // A 4000 × 3000 picture decoded at 1/8 with a quarter turn: 375 × 500
    // upright in the 66 × 50 box of a 1000 × 750 area.
    const QImage preview = PositionPicture(500, 375);
    QImage offscreen(1000, 750, QImage::Format_RGB32);
    offscreen.fill(Background);
    QImage reference = offscreen.copy();
    ComposeUprightPreview(offscreen, preview, 66, 50, 6);
    const TRect box = PreviewRect(66, 50, 375, 500);
    EXPECT_EQ(box, (TRect{(66 - 37) / 2 + 5, 60, (66 + 37) / 2 + 5, 110}));
    StretchDraw(reference, box, TurnUpright(preview, 6));
    EXPECT_EQ(Difference(offscreen, reference), "");

    QImage stored = offscreen.copy();
    stored.fill(Background);
    QImage storedReference = stored.copy();
    ComposeUprightPreview(stored, preview, 66, 50, 1);
    ComposePreview(storedReference, preview, 66, 50);
    EXPECT_EQ(stored, storedReference);
}

// Hands the stored rows of picture to draw in bands of bandRows, top to
// bottom or bottom to top.
void DrawInBands(TUprightBandDraw& draw, const QImage& picture, int bandRows, bool bottomUp)
{
    std::vector<const unsigned char*> rows;
    const int bands = (picture.height() + bandRows - 1) / bandRows;
    for (int b = 0; b < bands; ++b) {
        const int first = (bottomUp ? bands - 1 - b : b) * bandRows;
        const int count = std::min(bandRows, picture.height() - first);
        rows.clear();
        for (int y = first; y < first + count; ++y)
            rows.push_back(picture.constScanLine(y));
        draw.DrawRows(first, count, rows.data());
    }
}

// Bands of any size, in either order, draw what the whole picture draws.
TEST(TUprightBandDraw, BandsDrawWhatTheWholePictureDraws)
{
    const QImage source = PositionPicture(37, 23);
    const TRect rects[] = {{0, 0, 40, 30}, {-5, 3, 17, 50}, {2, 1, 9, 6}, {0, 0, 23, 37}};
    for (int orientation = 0; orientation <= 9; ++orientation) {
        for (const TRect& r : rects) {
            QImage expected(40, 30, QImage::Format_RGB32);
            expected.fill(Background);
            StretchDrawUpright(expected, r, source, orientation);
            for (const int bandRows : {1, 4, 16, 23}) {
                for (const bool bottomUp : {false, true}) {
                    QImage banded(40, 30, QImage::Format_RGB32);
                    banded.fill(Background);
                    TUprightBandDraw draw =
                        TUprightBandDraw::Stretch(banded, r, source.width(), source.height(), orientation);
                    DrawInBands(draw, source, bandRows, bottomUp);
                    EXPECT_EQ(Difference(banded, expected), "")
                        << "value " << orientation << " bands of " << bandRows << (bottomUp ? " bottom up" : "")
                        << " into (" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
                }
            }
        }
    }
}

TEST(FitUprightInBands, DrawsWhatComposeUprightPictureDraws)
{
    struct TCase {
        int W, H, Width, Height, SizeMode;
    };
    const TCase cases[] = {
        {100, 75, 80, 60, 0},
        {100, 75, 800, 600, 0},
        {100, 75, 80, 60, 1},  // placed
        {60, 100, 80, 60, 1},
    };
    for (const TCase& c : cases) {
        const QImage picture = PositionPicture(c.Width, c.Height);
        for (int orientation = 0; orientation <= 9; ++orientation) {
            QImage expected(c.W, c.H, QImage::Format_RGB32);
            expected.fill(Background);
            ComposeUprightPicture(expected, picture, c.SizeMode, orientation);
            QImage banded(c.W, c.H, QImage::Format_RGB32);
            banded.fill(Background);
            TUprightBandDraw draw = FitUprightInBands(banded, c.Width, c.Height, c.SizeMode, orientation);
            DrawInBands(draw, picture, 16, false);
            EXPECT_EQ(Difference(banded, expected), "")
                << c.Width << "x" << c.Height << " in " << c.W << "x" << c.H << " value " << orientation;
        }
    }
    // Nothing to draw: an empty picture, or a destination that is not 32-bit.
    QImage area(10, 10, QImage::Format_RGB32);
    TUprightBandDraw none = FitUprightInBands(area, 0, 0, 0, 6);
    none.DrawRows(0, 0, nullptr);
    QImage notThirtyTwoBit(10, 10, QImage::Format_RGB888);
    notThirtyTwoBit.fill(Qt::black);
    const QImage before = notThirtyTwoBit.copy();
    const QImage picture = PositionPicture(8, 6);
    TUprightBandDraw refused = FitUprightInBands(notThirtyTwoBit, 8, 6, 0, 6);
    DrawInBands(refused, picture, 3, false);
    EXPECT_EQ(notThirtyTwoBit, before);
}

}  // namespace
