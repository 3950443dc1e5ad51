#include "ExifOrientation.h"
#include "Fitting.h"
#include "Fixtures.h"
#include "NearColour.h"
#include "Orientation.h"
#include "PictureLoader.h"

#include <QImage>
#include <QSize>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr std::uint32_t RedRgb = 0xE01010;
constexpr std::uint32_t GreenRgb = 0x10C020;
constexpr std::uint32_t BlueRgb = 0x2020E0;
constexpr std::uint32_t YellowRgb = 0xE0E020;
constexpr std::uint16_t TagOrientation = 0x0112;

// The stored picture: 64 × 48 (4:3) in quadrants red, green / blue, yellow,
// each quadrant whole 8 × 8 blocks so that the coding keeps it solid.
constexpr int StoredWidth = 64;
constexpr int StoredHeight = 48;

constexpr TNearColour Near{8};

struct TFileCase {
    const char* Name;
    TBytes App1;
    bool Jfif;
    int Orientation;             // what the file should be taken for
    std::uint32_t Quadrants[4];  // upright top left, top right, bottom left, bottom right
};

std::ostream& operator<<(std::ostream& os, const TFileCase& c)
{
    return os << c.Name;
}

TBytes TagApp1(std::uint16_t value)
{
    return ExifApp1({AsciiEntry(TagMake, "Phone"), ShortEntry(TagOrientation, value)}, {});
}

// The tag's entry cut after its count: the segment ends inside the entry.
TBytes CutTagApp1()
{
    TBytes app1 = ExifApp1({ShortEntry(TagOrientation, 6)}, {});
    app1.resize(6 + 8 + 2 + 8);
    return app1;
}

constexpr std::uint32_t R = RedRgb, G = GreenRgb, B = BlueRgb, Y = YellowRgb;

const TFileCase FileCases[] = {
    {"One", TagApp1(1), false, 1, {R, G, B, Y}},
    {"Two", TagApp1(2), false, 2, {G, R, Y, B}},
    {"Three", TagApp1(3), false, 3, {Y, B, G, R}},
    {"Four", TagApp1(4), false, 4, {B, Y, R, G}},
    {"Five", TagApp1(5), false, 5, {R, B, G, Y}},
    {"Six", TagApp1(6), false, 6, {B, R, Y, G}},
    {"Seven", TagApp1(7), false, 7, {Y, G, B, R}},
    {"Eight", TagApp1(8), false, 8, {G, Y, R, B}},
    {"SixAfterJfif", TagApp1(6), true, 6, {B, R, Y, G}},
    {"Zero", TagApp1(0), false, 1, {R, G, B, Y}},
    {"Nine", TagApp1(9), false, 1, {R, G, B, Y}},
    {"MissingTag", ExifApp1({AsciiEntry(TagMake, "Phone")}, {}), false, 1, {R, G, B, Y}},
    {"CutTag", CutTagApp1(), false, 1, {R, G, B, Y}},
    {"NoExif", {}, true, 1, {R, G, B, Y}},
};

// Every pixel of r in offscreen shows the upright picture's quadrant that
// the stretch takes it from; every pixel of the area outside r is black.
std::string CheckFitted(const QImage& offscreen, const TRect& r, QSize upright, const std::uint32_t (&quadrants)[4],
                        const TRect& area)
{
    for (int y = area.Top; y < area.Bottom; ++y) {
        for (int x = area.Left; x < area.Right; ++x) {
            const QRgb pixel = offscreen.pixel(x, y);
            const bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
            std::uint32_t expected = 0x000000;
            if (inside) {
                const int ux = (x - r.Left) * upright.width() / r.Width();
                const int uy = (y - r.Top) * upright.height() / r.Height();
                expected = quadrants[(uy < upright.height() / 2 ? 0 : 2) + (ux < upright.width() / 2 ? 0 : 1)];
            }
            if (!Near(pixel, expected))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
        }
    }
    return "";
}

class TLoadedOrientationTest : public testing::TestWithParam<TFileCase> {};

// The case's file: the stored picture with the case's segments.
void WriteCase(const std::string& path, const TFileCase& c)
{
    TJpegOptions options;
    options.Quality = 98;
    options.FullChroma = true;
    options.Jfif = c.Jfif;
    options.App1 = c.App1;
    WriteJpeg(path, StoredWidth, StoredHeight,
              QuadrantPattern(StoredWidth, StoredHeight, RedRgb, GreenRgb, BlueRgb, YellowRgb), options);
}

// As the show loads a JPEG: header, decode, the tag, then fitting by the
// upright size into a black square area; and the 1/8 preview into its box.
TEST_P(TLoadedOrientationTest, FittedUprightPixelByPixel)
{
    const TFileCase& c = GetParam();
    const TTempFolder folder;
    const std::string path = folder.File("photo.jpg");
    WriteCase(path, c);

    const int orientation = ReadOrientation(path);
    EXPECT_EQ(orientation, c.Orientation);
    const QSize upright = UprightSize(StoredWidth, StoredHeight, orientation);

    TJpegPicture jpeg;
    ASSERT_TRUE(jpeg.ReadHeader(path));
    const QImage picture = jpeg.Decode(1);
    ASSERT_EQ(picture.size(), QSize(StoredWidth, StoredHeight));
    QImage offscreen(100, 100, QImage::Format_RGB32);
    offscreen.fill(0xFF000000u);
    const TFit fit = ComposeUprightPicture(offscreen, picture, 0, orientation);
    // Upright 48 × 64 is taller than the area: (12, 0, 87, 99); 64 × 48 wider: (0, 12, 99, 87).
    const TRect expectedRect = SwapsSides(c.Orientation) ? TRect{12, 0, 87, 99} : TRect{0, 12, 99, 87};
    EXPECT_EQ(fit.Rect, expectedRect);
    EXPECT_EQ(CheckFitted(offscreen, fit.Rect, upright, c.Quadrants, {0, 0, 100, 100}), "");

    const std::optional<QImage> preview = LoadPreviewPicture(path, path);
    ASSERT_TRUE(preview.has_value());
    ASSERT_EQ(preview->size(), QSize(8, 6));
    QImage area(1000, 750, QImage::Format_RGB32);
    area.fill(0xFF000000u);
    ComposeUprightPreview(area, *preview, 66, 50, orientation);
    const TRect box = PreviewRect(66, 50, upright.width(), upright.height());
    EXPECT_EQ(CheckFitted(area, box, upright, c.Quadrants, {0, 55, 80, 115}), "");
}

// As the print dialog loads a JPEG, whole: with orientation on, turned by
// the tag of the file it decodes, each upright quadrant where it belongs;
// off, as stored.
TEST_P(TLoadedOrientationTest, WholePictureUprightFromTheFileItDecodes)
{
    const TFileCase& c = GetParam();
    const TTempFolder folder;
    const std::string path = folder.File("photo.jpg");
    WriteCase(path, c);

    EXPECT_EQ(LoadPicture(path, path).size(), QSize(StoredWidth, StoredHeight));
    const QImage upright = LoadPicture(path, path, true);
    const QSize size = UprightSize(StoredWidth, StoredHeight, c.Orientation);
    ASSERT_EQ(upright.size(), size);
    const int w = size.width(), h = size.height();
    const QPoint centres[4] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Near(upright.pixel(centres[i]), c.Quadrants[i])) << "quadrant " << i;
}

INSTANTIATE_TEST_SUITE_P(Files, TLoadedOrientationTest, testing::ValuesIn(FileCases),
                         [](const testing::TestParamInfo<TFileCase>& param) { return std::string(param.param.Name); });

}  // namespace
