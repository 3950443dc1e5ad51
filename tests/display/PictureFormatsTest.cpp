#include "ExifLine.h"
#include "Fitting.h"
#include "PictureLoader.h"
#include "PictureWriters.h"
#include "PixelChecks.h"
#include "ShowStep.h"
#include "U_Thread.h"

#include "PictureList.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// One kind beyond JPEG and BMP: its extension, how a test picture of it is
// written, and how far its coding may move a colour.
struct TKind {
    const char* Extension;
    std::function<TBytes(int, int, const TPattern&, const TPictureExtras&)> Write;
    int Tolerance;
    bool NeedsHeifEncoder = false;
    bool Av1 = false;
};

const std::vector<TKind>& Kinds()
{
    static const std::vector<TKind> kinds = {
        {".png", PngBytes, 0},
        {".webp", WebpBytes, 12},
        {".heic", HeifBytes, 14, true},
        {".avif",
         [](int width, int height, const TPattern& pattern, const TPictureExtras& extras) {
             TPictureExtras av1 = extras;
             av1.Av1 = true;
             return HeifBytes(width, height, pattern, av1);
         },
         14, true, true},
        {".tif", TiffBytes, 0},
    };
    return kinds;
}

bool Skipped(const TKind& kind)
{
    if (!kind.NeedsHeifEncoder || CanWriteHeif(kind.Av1))
        return false;
    // Without libheif's HEVC or AV1 encoder there are no such pictures to
    // read; on the CI machine that is a fault of the machine's packages.
    if (std::getenv("CI"))
        ADD_FAILURE() << "libheif has no encoder for " << kind.Extension;
    return true;
}

TPattern Quadrants()
{
    return QuadrantPattern(64, 48, RedRgb, GreenRgb, BlueRgb, WhiteRgb);
}

// The colours of the four quadrants of picture, sampled in their middles.
void ExpectQuadrants(const QImage& picture, const TRect& r, const std::uint32_t (&colours)[4], int tolerance)
{
    const int left = r.Left + r.Width() / 4;
    const int right = r.Left + 3 * r.Width() / 4;
    const int top = r.Top + r.Height() / 4;
    const int bottom = r.Top + 3 * r.Height() / 4;
    EXPECT_TRUE(Near(picture.pixel(left, top), colours[0], tolerance)) << "top left";
    EXPECT_TRUE(Near(picture.pixel(right, top), colours[1], tolerance)) << "top right";
    EXPECT_TRUE(Near(picture.pixel(left, bottom), colours[2], tolerance)) << "bottom left";
    EXPECT_TRUE(Near(picture.pixel(right, bottom), colours[3], tolerance)) << "bottom right";
}

constexpr std::uint32_t kStored[4] = {RedRgb, GreenRgb, BlueRgb, WhiteRgb};

// Loads or refuses: a picture, or one of the program's own errors.
testing::AssertionResult LoadsOrFailsCleanly(const std::string& path)
{
    try {
        const QImage picture = LoadPicture(path, path, false, true);
        if (picture.isNull() || picture.format() != QImage::Format_RGB32)
            return testing::AssertionFailure() << "a picture that is no RGB32 picture";
        return testing::AssertionSuccess();
    } catch (const EPexaroError&) {
        return testing::AssertionSuccess();
    }
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBig32(TBytes& bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = std::uint8_t(value >> 24);
    bytes[at + 1] = std::uint8_t(value >> 16);
    bytes[at + 2] = std::uint8_t(value >> 8);
    bytes[at + 3] = std::uint8_t(value);
}

std::size_t Find(const TBytes& bytes, const char* text, std::size_t from)
{
    const std::string needle(text);
    const auto at =
        std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), needle.begin(), needle.end());
    return at == bytes.end() ? std::string::npos : std::size_t(at - bytes.begin());
}

// The picture of kind with its header's size replaced by 65535 × 65535: a
// tiny file declaring a picture of 4 gigapixels.
TBytes HugeHeader(const TKind& kind, TBytes bytes)
{
    const std::string extension = kind.Extension;
    if (extension == ".png") {
        PutBig32(bytes, 16, 65535);
        PutBig32(bytes, 20, 65535);
        PutBig32(bytes, 29, Crc32(bytes.data() + 12, 17));
    } else if (extension == ".webp") {
        // An extended header whose canvas is 65535 × 65535, before the picture.
        TBytes file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E',  'B',  'P', 'V',  'P',  '8',
                       'X', 10,  0,   0,   0, 0, 0, 0, 0,   0xFE, 0xFF, 0,   0xFE, 0xFF, 0};
        file.insert(file.end(), bytes.begin() + 12, bytes.end());
        const std::uint32_t riff = std::uint32_t(file.size() - 8);
        for (int i = 0; i < 4; ++i)
            file[4 + std::size_t(i)] = std::uint8_t(riff >> (8 * i));
        return file;
    } else if (extension == ".heic" || extension == ".avif") {
        // Every size property the file holds.
        for (std::size_t ispe = Find(bytes, "ispe", 0); ispe != std::string::npos;
             ispe = Find(bytes, "ispe", ispe + 1)) {
            PutBig32(bytes, ispe + 8, 65535);
            PutBig32(bytes, ispe + 12, 65535);
        }
    } else {
        // A directory of its own: 65535 × 65535 RGB, one strip of one byte.
        const std::uint16_t tags[][3] = {{256, 4, 65535}, {257, 4, 65535}, {258, 3, 8},     {259, 3, 1}, {262, 3, 2},
                                         {273, 4, 8},     {277, 3, 3},     {278, 4, 65535}, {279, 4, 1}};
        TBytes file = {'I', 'I', 42, 0, 8, 0, 0, 0, 9, 0};
        for (const auto& tag : tags) {
            const std::uint8_t entry[12] = {std::uint8_t(tag[0]),
                                            std::uint8_t(tag[0] >> 8),
                                            std::uint8_t(tag[1]),
                                            0,
                                            1,
                                            0,
                                            0,
                                            0,
                                            std::uint8_t(tag[2]),
                                            std::uint8_t(tag[2] >> 8),
                                            0,
                                            0};
            file.insert(file.end(), entry, entry + 12);
        }
        file.insert(file.end(), {0, 0, 0, 0});
        return file;
    }
    return bytes;
}

class PictureFormatsTest : public testing::Test {
protected:
    TTempFolder Folder;

    std::string Write(const TKind& kind, const std::string& name, const TBytes& bytes) const
    {
        const std::string path = Folder.File(name + kind.Extension);
        WriteBytes(path, bytes);
        return path;
    }
};

TEST_F(PictureFormatsTest, QuadrantsComeThroughTheLoaderTheFitAndThePreview)
{
    for (const TKind& kind : Kinds()) {
        SCOPED_TRACE(kind.Extension);
        if (Skipped(kind))
            continue;
        const std::string path = Write(kind, "quadrants", kind.Write(64, 48, Quadrants(), {}));
        ASSERT_NE(PictureLoaderOf(path, true), nullptr);
        EXPECT_EQ(PictureLoaderOf(path), nullptr);

        const QImage picture = LoadPicture(path, path, false, true);
        ASSERT_EQ(picture.size(), QSize(64, 48));
        ASSERT_EQ(picture.format(), QImage::Format_RGB32);
        ExpectQuadrants(picture, {0, 0, 64, 48}, kStored, kind.Tolerance);

        // 64 × 48 into 80 × 60: the same ratio, stretched to (0, 0, 80, 59).
        const std::optional<TShowPicture> shown = LoadShowPicture(path, path, 80, 60, 0, QImage(), {}, false, true);
        ASSERT_TRUE(shown);
        EXPECT_FALSE(shown->PictureError);
        EXPECT_EQ(FitPicture(80, 60, 64, 48, 0).Rect, (TRect{0, 0, 80, 59}));
        ExpectQuadrants(shown->Composed, {0, 0, 80, 59}, kStored, kind.Tolerance);

        TPixelBuffer buffer;
        const TShowPreview preview = LoadShowPreview(path, path, false, &buffer, true);
        EXPECT_FALSE(preview.Failed);
        ASSERT_TRUE(preview.Picture);
        QImage offscreen(1000, 750, QImage::Format_RGB32);
        offscreen.fill(Qt::black);
        PlayOutPreview(preview, offscreen, 66, 50);
        const TRect box = PreviewRect(66, 50, preview.Picture->width(), preview.Picture->height());
        ExpectQuadrants(offscreen, box, kStored, kind.Tolerance);
        EXPECT_TRUE(Near(offscreen.pixel(200, 200), 0x000000, 0));
    }
}

TEST_F(PictureFormatsTest, WebpPreviewIsDecodedScaled)
{
    const std::string path = Folder.File("big.webp");
    WriteBytes(path, WebpBytes(640, 480, QuadrantPattern(640, 480, RedRgb, GreenRgb, BlueRgb, WhiteRgb)));
    const std::optional<QImage> preview = LoadPreviewPicture(path, path, nullptr, nullptr, false, true);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->size(), QSize(80, 60));
    ExpectQuadrants(*preview, {0, 0, 80, 60}, kStored, 16);
}

TEST_F(PictureFormatsTest, HeifPreviewIsItsThumbnailWhenLargeEnough)
{
    if (!CanWriteHeif())
        GTEST_SKIP() << "libheif has no HEVC encoder";
    const TPattern quadrants = QuadrantPattern(640, 480, RedRgb, GreenRgb, BlueRgb, WhiteRgb);
    for (const int side : {320, 160}) {
        SCOPED_TRACE(side);
        TPictureExtras extras;
        extras.ThumbnailSide = side;
        const std::string path = Folder.File("thumbnail-" + std::to_string(side) + ".heic");
        WriteBytes(path, HeifBytes(640, 480, quadrants, extras));
        const std::optional<QImage> preview = LoadPreviewPicture(path, path, nullptr, nullptr, false, true);
        ASSERT_TRUE(preview);
        // 320 x 240 serves; 160 x 120 is too small for a preview box, so the
        // picture itself is decoded.
        EXPECT_EQ(preview->size(), side == 320 ? QSize(320, 240) : QSize(640, 480));
        ExpectQuadrants(*preview, {0, 0, preview->width(), preview->height()}, kStored, 16);
        EXPECT_EQ(LoadPicture(path, path, false, true).size(), QSize(640, 480));
    }
}

TEST_F(PictureFormatsTest, AnimatedWebpShowsItsFirstFrame)
{
    const std::string path = Folder.File("animated.webp");
    WriteBytes(path, AnimatedWebpBytes(32, 24, SolidPattern(BlueRgb), SolidPattern(RedRgb)));
    const QImage picture = LoadPicture(path, path, false, true);
    ASSERT_EQ(picture.size(), QSize(32, 24));
    EXPECT_TRUE(Near(picture.pixel(16, 12), BlueRgb, 2));
}

TEST_F(PictureFormatsTest, CameraDataReachesTheExifLine)
{
    const std::string expected = BuildExifLine({"Maker", "Model 1", "2005:06:07 08:09:10", "", "", "", "", ""});
    for (const TKind& kind : Kinds()) {
        SCOPED_TRACE(kind.Extension);
        if (Skipped(kind))
            continue;
        TPictureExtras extras;
        extras.Exif = CameraExifTiff("Maker", "Model 1");
        extras.Make = "Maker";
        extras.Model = "Model 1";
        const std::string path = Write(kind, "camera", kind.Write(32, 24, SolidPattern(BlueRgb), extras));
        TShowPictureLoad load(path, path, false, true);
        EXPECT_FALSE(load.Picture().ExifError);
        const std::string line = load.Picture().ExifLine;
        if (std::string(kind.Extension) == ".tif") {
            // A TIFF's own directory holds Make and Model, no Exif directory.
            EXPECT_EQ(line, BuildExifLine({"Maker", "Model 1", "", "", "", "", "", ""}));
        } else {
            EXPECT_EQ(line, expected);
        }
        // Without camera data, no line; a TIFF is its own block, but one
        // without a maker, a model or an Exif directory carries none.
        const std::string plain = Write(kind, "plain", kind.Write(32, 24, SolidPattern(BlueRgb), {}));
        EXPECT_EQ(TShowPictureLoad(plain, plain, false, true).Picture().ExifLine, "");
    }
}

TEST_F(PictureFormatsTest, JpegExifAfterJfifIsFoundOnlyWithEveryFormat)
{
    TJpegOptions options;
    options.Jfif = true;
    options.App1 = CameraExifApp1("Maker", "Model 1");
    const std::string path = Folder.File("jfif-first.jpg");
    WriteJpeg(path, 32, 24, SolidPattern(BlueRgb), options);
    EXPECT_EQ(TShowPictureLoad(path, path, false, false).Picture().ExifLine, "");
    EXPECT_EQ(TShowPictureLoad(path, path, false, true).Picture().ExifLine,
              BuildExifLine({"Maker", "Model 1", "2005:06:07 08:09:10", "", "", "", "", ""}));
    // A .jpeg is the JPEG loader's too.
    const std::string jpeg = Folder.File("jfif-first.jpeg");
    WriteJpeg(jpeg, 32, 24, SolidPattern(BlueRgb), options);
    EXPECT_EQ(PictureKindOf(jpeg, true), TPictureKind::Jpeg);
    EXPECT_EQ(PictureKindOf(jpeg), TPictureKind::Other);
    EXPECT_EQ(TShowPictureLoad(jpeg, jpeg, false, true).Picture().ExifLine,
              BuildExifLine({"Maker", "Model 1", "2005:06:07 08:09:10", "", "", "", "", ""}));
}

TEST_F(PictureFormatsTest, OrientationIsHonoured)
{
    // Value 6, a quarter turn clockwise: upright, the stored bottom-left
    // quadrant is at the top left.
    constexpr std::uint32_t kUpright[4] = {BlueRgb, RedRgb, WhiteRgb, GreenRgb};
    for (const TKind& kind : Kinds()) {
        SCOPED_TRACE(kind.Extension);
        if (Skipped(kind))
            continue;
        TPictureExtras extras;
        extras.Exif = CameraExifTiff("Maker", "Model 1", 6);
        extras.Orientation = 6;
        const std::string path = Write(kind, "turned", kind.Write(64, 48, Quadrants(), extras));

        const std::optional<TShowPicture> asStored = LoadShowPicture(path, path, 80, 60, 0, QImage(), {}, false, true);
        ASSERT_TRUE(asStored);
        ExpectQuadrants(asStored->Composed, {0, 0, 80, 59}, kStored, kind.Tolerance);

        const std::optional<TShowPicture> upright = LoadShowPicture(path, path, 60, 80, 0, QImage(), {}, true, true);
        ASSERT_TRUE(upright);
        EXPECT_FALSE(upright->PictureError);
        ExpectQuadrants(upright->Composed, {0, 0, 60, 79}, kUpright, kind.Tolerance);

        // Printing: the row's decode comes upright, and the preview's
        // orientation is the row's own.
        const QImage printed = LoadPicture(path, path, true, true);
        ASSERT_EQ(printed.size(), QSize(48, 64));
        ExpectQuadrants(printed, {0, 0, 48, 64}, kUpright, kind.Tolerance);
        EXPECT_EQ(PictureOrientation(path, path, true), kind.NeedsHeifEncoder ? 1 : 6);  // HEIF turns itself
    }
}

TEST_F(PictureFormatsTest, AlphaIsComposedOverBlack)
{
    // Left half opaque, right half half-transparent, bottom rows clear.
    const TPattern colour = SolidPattern(0xC86432);
    TPictureExtras extras;
    extras.Alpha = [](int x, int y) { return y >= 20 ? 0 : x < 16 ? 255 : 128; };
    extras.Lossless = true;
    extras.Quality = 100;
    for (const TKind& kind : Kinds()) {
        SCOPED_TRACE(kind.Extension);
        if (Skipped(kind))
            continue;
        const std::string path = Write(kind, "alpha", kind.Write(32, 24, colour, extras));
        const QImage picture = LoadPicture(path, path, false, true);
        ASSERT_EQ(picture.size(), QSize(32, 24));
        const int tolerance = std::max(kind.Tolerance, 3);
        EXPECT_TRUE(Near(picture.pixel(4, 4), 0xC86432, tolerance));
        EXPECT_TRUE(Near(picture.pixel(26, 4), 0x643219, tolerance));
        EXPECT_TRUE(Near(picture.pixel(8, 22), 0x000000, tolerance));
    }
}

TEST_F(PictureFormatsTest, HostileFilesFailCleanly)
{
    for (const TKind& kind : Kinds()) {
        SCOPED_TRACE(kind.Extension);
        if (Skipped(kind))
            continue;
        const TBytes good = kind.Write(64, 48, Quadrants(), {});
        for (const std::size_t length : {std::size_t(0), std::size_t(4), std::size_t(12), std::size_t(40),
                                         good.size() / 3, good.size() / 2, good.size() - 5}) {
            SCOPED_TRACE(length);
            const std::string path = Write(kind, "cut", TBytes(good.begin(), good.begin() + length));
            EXPECT_TRUE(LoadsOrFailsCleanly(path));
            EXPECT_NO_THROW(LoadShowPicture(path, path, 80, 60, 0, QImage(), {}, false, true));
            EXPECT_NO_THROW(LoadShowPreview(path, path, true, nullptr, true));
        }
        const std::string huge = Write(kind, "huge", HugeHeader(kind, good));
        EXPECT_THROW(LoadPicture(huge, huge, false, true), EPexaroError);
        EXPECT_THROW(LoadPreviewPicture(huge, huge, nullptr, nullptr, false, true), EPexaroError);

        TBytes garbage(good.begin(), good.begin() + std::min<std::size_t>(good.size(), 16));
        for (int i = 0; i < 4000; ++i)
            garbage.push_back(std::uint8_t((i * 7919) >> 3));
        const std::string damaged = Write(kind, "garbage", garbage);
        EXPECT_THROW(LoadPicture(damaged, damaged, false, true), EPexaroError);

        // A pipe in a picture's place: refused at once, never waited on.
        const std::string fifo = Folder.File(std::string("x") + kind.Extension);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        EXPECT_THROW(LoadPicture(fifo, fifo, false, true), EFOpenError);
        const std::optional<TShowPicture> shown = LoadShowPicture(fifo, fifo, 80, 60, 0, QImage(), {}, false, true);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->PictureError);
    }
}

TEST(PictureFormatsFuzzRegressions, EveryInputLoadsOrFailsCleanly)
{
    const struct {
        const char* Folder;
        const char* Extension;
    } kinds[] = {{"regressions-png", ".png"},
                 {"regressions-webp", ".webp"},
                 {"regressions-heif", ".heic"},
                 {"regressions-tiff", ".tif"}};
    const TTempFolder folder;
    for (const auto& kind : kinds) {
        const std::filesystem::path inputs = std::filesystem::path(PEXARO_FUZZ_REGRESSIONS) / kind.Folder;
        for (const auto& entry : std::filesystem::directory_iterator(inputs)) {
            if (entry.path().filename() == "README.md")
                continue;
            SCOPED_TRACE(entry.path().string());
            // The shown path names the kind; the disk path is the input itself.
            const std::string shown = folder.File(std::string("input") + kind.Extension);
            const std::string disk = entry.path().string();
            try {
                const QImage picture = LoadPicture(shown, disk, true, true);
                EXPECT_EQ(picture.format(), QImage::Format_RGB32);
            } catch (const EPexaroError&) {
            }
            EXPECT_NO_THROW(LoadShowPicture(shown, disk, 80, 60, 0, QImage(), {}, true, true));
            EXPECT_NO_THROW(LoadShowPreview(shown, disk, true, nullptr, true));
        }
    }
}

TEST_F(PictureFormatsTest, TheSearchListsTheNewKindsOnlyWithEveryFormat)
{
    const std::vector<std::string> always = {"a.jpg", "b.BMP"};
    const std::vector<std::string> withAll = {"c.jpeg", "d.JPE",  "e.png", "f.WebP", "g.heic",
                                              "h.HEIF", "i.avif", "j.tif", "k.TIFF"};
    for (const std::string& name : always) {
        EXPECT_TRUE(IsPictureName(name)) << name;
        EXPECT_TRUE(IsPictureName(name, true)) << name;
    }
    for (const std::string& name : withAll) {
        EXPECT_FALSE(IsPictureName(name)) << name;
        EXPECT_TRUE(IsPictureName(name, true)) << name;
    }
    EXPECT_FALSE(IsPictureName("l.gif", true));

    for (const std::string& name : always)
        WriteBytes(Folder.File(name), {1});
    for (const std::string& name : withAll)
        WriteBytes(Folder.File(name), {1});
    // A pipe is never listed, whatever its name.
    ASSERT_EQ(::mkfifo(Folder.File("x.heic").c_str(), 0600), 0);
    for (const bool all : {false, true}) {
        TPictureList list;
        TMyThread search(true, &list, Folder.Text(), all);
        search.Execute();
        ASSERT_TRUE(search.SearchDone());
        std::vector<std::string> found;
        for (int i = 0; i < list.Count(); ++i)
            found.push_back(list.Path(i).substr(Folder.Text().size()));
        std::vector<std::string> expected = {"a.jpg", "b.bmp"};
        if (all)
            expected = {"a.jpg",  "b.bmp",  "c.jpeg", "d.jpe", "e.png", "f.webp",
                        "g.heic", "h.heif", "i.avif", "j.tif", "k.tiff"};
        EXPECT_EQ(found, expected) << all;
    }
}

}  // namespace
