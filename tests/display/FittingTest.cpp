#include "Fitting.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include <ostream>

std::ostream& operator<<(std::ostream& out, const TRect& r)
{
    return out << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

std::ostream& operator<<(std::ostream& out, const TFit& fit)
{
    switch (fit.Kind) {
    case TFitKind::None: return out << "nothing";
    case TFitKind::Place: return out << "unscaled at (" << fit.X << ", " << fit.Y << ")";
    case TFitKind::Stretch: return out << "stretched into " << fit.Rect;
    }
    return out;
}

namespace {

TFit Place(int x, int y)
{
    return {TFitKind::Place, x, y, {}};
}

TFit Stretch(int left, int top, int right, int bottom)
{
    return {TFitKind::Stretch, 0, 0, {left, top, right, bottom}};
}

// Readable test names from a case's description.
template <class TCase>
std::string CaseName(const testing::TestParamInfo<TCase>& info)
{
    std::string name;
    for (const char* p = info.param.Name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

struct TFitCase {
    const char* Name;
    int W, H, pw, ph, SizeMode;
    TFit Expected;
};

void PrintTo(const TFitCase& c, std::ostream* out)
{
    *out << c.Name;
}

const TFitCase FitCases[] = {
    {"small picture kept unscaled with SIZE mode 1", 1000, 750, 100, 100, 1, Place(450, 325)},
    {"small picture enlarged otherwise", 1000, 750, 100, 100, 0, Stretch(125, 0, 875, 749)},
    {"any mode but 1 enlarges", 1000, 750, 100, 100, 2, Stretch(125, 0, 875, 749)},
    {"wider than the area", 1000, 750, 2000, 1000, 0, Stretch(0, 125, 999, 625)},
    {"same ratio as the area counts as taller", 1000, 750, 800, 600, 0, Stretch(0, 0, 1000, 749)},
    {"as wide as the area is scaled even in mode 1", 1000, 750, 1000, 100, 1, Stretch(0, 325, 999, 425)},
    {"one pixel short both ways stays unscaled", 1000, 750, 999, 749, 1, Place(0, 0)},
    {"as high as the area is scaled in mode 1", 1000, 750, 999, 750, 1, Stretch(0, 0, 999, 749)},
    {"taller than the area", 1000, 750, 100, 1000, 0, Stretch(462, 0, 537, 749)},
    {"products beyond 32 bits", 60000, 40000, 65000, 40000, 0, Stretch(0, 1538, 59999, 38461)},
    {"empty picture draws nothing", 1000, 750, 0, 0, 0, TFit{}},
    {"picture without height draws nothing", 1000, 750, 100, 0, 1, TFit{}},
    {"empty area draws nothing", 0, 0, 100, 100, 0, TFit{}},
};

class FitPictureTest : public testing::TestWithParam<TFitCase> {};

TEST_P(FitPictureTest, PlacesAsTheShowDoes)
{
    const TFitCase& c = GetParam();
    EXPECT_EQ(FitPicture(c.W, c.H, c.pw, c.ph, c.SizeMode), c.Expected) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Cases, FitPictureTest, testing::ValuesIn(FitCases), CaseName<TFitCase>);

struct TPreviewCase {
    const char* Name;
    int Wp, Hp, qw, qh;
    TRect Expected;
};

void PrintTo(const TPreviewCase& c, std::ostream* out)
{
    *out << c.Name;
}

const TPreviewCase PreviewCases[] = {
    {"4000 x 3000 decoded at an eighth in the box of a 1000 x 750 area", 66, 50, 500, 375, {5, 60, 71, 109}},
    {"taller than the box", 66, 50, 100, 200, {25, 60, 50, 110}},
    {"same ratio as the box fills it", 66, 50, 132, 100, {5, 60, 71, 110}},
    {"smaller than the box is enlarged", 66, 50, 10, 5, {5, 68, 71, 101}},
    {"empty preview", 66, 50, 0, 0, {}},
    {"empty box", 0, 0, 500, 375, {}},
};

class PreviewRectTest : public testing::TestWithParam<TPreviewCase> {};

TEST_P(PreviewRectTest, FitsTheBoxAtItsOffset)
{
    const TPreviewCase& c = GetParam();
    EXPECT_EQ(PreviewRect(c.Wp, c.Hp, c.qw, c.qh), c.Expected) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Cases, PreviewRectTest, testing::ValuesIn(PreviewCases), CaseName<TPreviewCase>);

constexpr QRgb Black = 0xFF000000;
constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Blue = 0xFF0000FF;

QImage Solid(int width, int height, QRgb colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(QColor::fromRgb(colour));
    return image;
}

// The bounding box of the pixels that are not black.
TRect Covered(const QImage& image)
{
    TRect box{image.width(), image.height(), 0, 0};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != Black) {
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x + 1);
                box.Bottom = std::max(box.Bottom, y + 1);
            }
    return box;
}

TEST(ComposePictureTest, StretchedPictureLeavesLastRowBlack)
{
    QImage offscreen = Solid(1000, 750, Black);
    ComposePicture(offscreen, Solid(100, 100, Red), 0);
    EXPECT_EQ(Covered(offscreen), (TRect{125, 0, 875, 749}));
    EXPECT_EQ(offscreen.pixel(500, 748), Red);
    EXPECT_EQ(offscreen.pixel(500, 749), Black);
}

TEST(ComposePictureTest, SmallPictureDrawnUnscaledInModeOne)
{
    QImage offscreen = Solid(1000, 750, Black);
    ComposePicture(offscreen, Solid(100, 100, Red), 1);
    EXPECT_EQ(Covered(offscreen), (TRect{450, 325, 550, 425}));
}

TEST(ComposePictureTest, WidePictureLeavesLastColumnBlack)
{
    QImage offscreen = Solid(1000, 750, Black);
    ComposePicture(offscreen, Solid(2000, 1000, Red), 0);
    EXPECT_EQ(Covered(offscreen), (TRect{0, 125, 999, 625}));
}

TEST(ComposePictureTest, EmptyPictureLeavesOffscreenAlone)
{
    QImage offscreen = Solid(40, 30, Black);
    EXPECT_EQ(ComposePicture(offscreen, QImage(), 0).Kind, TFitKind::None);
    EXPECT_EQ(Covered(offscreen), (TRect{40, 30, 0, 0}));
}

TEST(ComposePictureTest, PictureOfAnotherFormatIsConverted)
{
    QImage offscreen = Solid(40, 30, Black);
    QImage gray(20, 15, QImage::Format_Grayscale8);
    gray.fill(200);
    ComposePicture(offscreen, gray, 0);
    EXPECT_EQ(offscreen.pixel(20, 15), qRgb(200, 200, 200));
    EXPECT_EQ(Covered(offscreen), (TRect{0, 0, 40, 29}));
}

TEST(ComposePreviewTest, DrawsOverThePictureInItsBox)
{
    QImage offscreen = Solid(1000, 750, Red);
    ComposePreview(offscreen, Solid(500, 375, Blue), 66, 50);
    for (int y = 55; y < 115; ++y)
        for (int x = 0; x < 80; ++x) {
            const bool inside = x >= 5 && x < 71 && y >= 60 && y < 109;
            ASSERT_EQ(offscreen.pixel(x, y), inside ? Blue : Red) << x << ", " << y;
        }
}

}  // namespace
