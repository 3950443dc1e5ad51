#include "NearColour.h"
#include "Orientation.h"
#include "PictureLoader.h"
#include "PrintFixture.h"
#include "SpinEdit.h"
#include "U_print.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

constexpr std::uint32_t RedRgb = 0xE01010;
constexpr std::uint32_t GreenRgb = 0x10C020;
constexpr std::uint32_t BlueRgb = 0x2020E0;
constexpr std::uint32_t YellowRgb = 0xE0E020;

constexpr TNearColour Near{8};

// A phone photo: stored 1600 × 1200 in quadrants red, green / blue, yellow,
// with an orientation tag (or none when orientation is 0).
void WritePhonePhoto(const std::string& path, std::uint16_t orientation)
{
    TJpegOptions options;
    options.Jfif = false;
    options.FullChroma = true;
    if (orientation != 0)
        options.App1 = ExifApp1({AsciiEntry(TagMake, "Phone"), ShortEntry(0x0112, orientation)}, {});
    WriteJpeg(path, 1600, 1200, QuadrantPattern(1600, 1200, RedRgb, GreenRgb, BlueRgb, YellowRgb), options);
}

}  // namespace

// With the option on, a value-6 photo is printed upright: the bitmap is
// 1200 × 1600, the initial size takes the portrait branch (height 128 mm)
// and the page gets the portrait rectangle.
TEST(PrintOrientation, TurnedPhotoIsSizedAndPrintedUpright)
{
    TPrintFixture f;
    const std::string path = f.Folder.File("phone.jpg");
    WritePhonePhoto(path, 6);
    f.Dialog.SetOrientation(true);
    f.Dialog.LoadPicture(path, path);

    const QImage& bitmap = f.Dialog.PrintBitmap();
    ASSERT_EQ(bitmap.size(), QSize(1200, 1600));
    // A quarter turn clockwise: the stored left column becomes the top row.
    EXPECT_TRUE(Near(bitmap.pixel(300, 400), BlueRgb));
    EXPECT_TRUE(Near(bitmap.pixel(900, 400), RedRgb));
    EXPECT_TRUE(Near(bitmap.pixel(300, 1200), YellowRgb));
    EXPECT_TRUE(Near(bitmap.pixel(900, 1200), GreenRgb));
    EXPECT_EQ(bitmap, TurnUpright(LoadPicture(path, path), 6));
    // First use, edits at 128 and 100: the height is set to 128, which sets
    // the width from it.
    EXPECT_EQ(Size(f.Dialog), "97 x 128");
    // 97 × 128 mm at 600 dpi in the worked example's page: Trunc(97 × 600 ÷
    // 25.4) = 2291 by Trunc(128 × 600 ÷ 25.4) = 3023 pixels, centred.
    EXPECT_EQ(f.Dialog.Shape1->geometry(), QRect(30, 45, 53, 70));

    f.Dialog.show();
    f.Dialog.B_Print->click();
    ASSERT_EQ(f.Platform.Draws.size(), 1u);
    EXPECT_EQ(f.Platform.Draws[0].Target, QRect(1334, 1996, 3625 - 1334, 5019 - 1996));
    EXPECT_EQ(f.Platform.Draws[0].BitmapSize, QSize(1200, 1600));
    EXPECT_TRUE(f.Desktop.Messages.empty());
}

// The option off, or nothing to turn: the picture is printed as stored.
TEST(PrintOrientation, OffOrNothingToTurnPrintsAsStored)
{
    struct TCase {
        const char* Name;
        bool On;
        std::uint16_t Orientation;  // 0: no tag
    };
    const TCase cases[] = {
        {"option off", false, 6},
        {"no tag", true, 0},
        {"value 1", true, 1},
        {"value 9", true, 9},
    };
    for (const TCase& c : cases) {
        TPrintFixture f;
        const std::string path = f.Folder.File("phone.jpg");
        WritePhonePhoto(path, c.Orientation);
        f.Dialog.SetOrientation(c.On);
        f.Dialog.LoadPicture(path, path);
        EXPECT_EQ(f.Dialog.PrintBitmap().size(), QSize(1600, 1200)) << c.Name;
        EXPECT_TRUE(Near(f.Dialog.PrintBitmap().pixel(400, 300), RedRgb)) << c.Name;
        EXPECT_EQ(Size(f.Dialog), "130 x 97") << c.Name;
    }
}

// A bitmap has no orientation tag; the option leaves it alone, and a JPEG
// whose file name is capitalised on disk is turned through its shown path.
TEST(PrintOrientation, BitmapsAsStoredCapitalisedJpegTurned)
{
    TPrintFixture f;
    f.Dialog.SetOrientation(true);
    WriteImage(f.Folder.File("picture.bmp"), 160, 120, SolidPattern(Gray(64)));
    f.Dialog.LoadPicture(f.Folder.File("picture.bmp"), f.Folder.File("picture.bmp"));
    EXPECT_EQ(f.Dialog.PrintBitmap().size(), QSize(160, 120));

    WritePhonePhoto(f.Folder.File("IMG_0001.JPG"), 8);
    f.Dialog.LoadPicture(f.Folder.File("img_0001.jpg"), f.Folder.File("IMG_0001.JPG"));
    EXPECT_EQ(f.Dialog.PrintBitmap().size(), QSize(1200, 1600));
    // A quarter turn anticlockwise: the stored right column becomes the top row.
    EXPECT_TRUE(Near(f.Dialog.PrintBitmap().pixel(300, 400), GreenRgb));
}
