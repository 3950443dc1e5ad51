#include "PictureLoader.h"

#include "Fixtures.h"
#include "PixelChecks.h"

#include <QImage>

#include <gtest/gtest.h>

#include <jerror.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <system_error>

namespace {

constexpr std::uint32_t DarkRgb = 0x402010;

using ::Near;

// The tolerance these tests allow a decoded pixel unless they say otherwise.
testing::AssertionResult Near(QRgb pixel, std::uint32_t rgb)
{
    return ::Near(pixel, rgb, 6);
}

QImage DecodeFile(const std::string& path, int scaleDenom)
{
    TJpegPicture jpeg;
    if (!jpeg.ReadHeader(path))
        return {};
    return jpeg.Decode(scaleDenom);
}

std::string OpenErrorText(const std::string& shownPath, int error)
{
    return "ファイル \"" + shownPath + "\". " + std::generic_category().message(error) + " は開けません";
}

class PictureLoaderTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Folder = std::make_unique<TTempFolder>();
        const TPattern quadrants = QuadrantPattern(64, 48, RedRgb, GreenRgb, BlueRgb, WhiteRgb);
        TJpegOptions sharp;
        sharp.Quality = 98;
        sharp.FullChroma = true;
        WriteJpeg(File("quadrants.jpg"), 64, 48, quadrants, sharp);
        TJpegOptions progressive = sharp;
        progressive.Progressive = true;
        WriteJpeg(File("progressive.jpg"), 64, 48, quadrants, progressive);
        TJpegOptions gray = sharp;
        gray.Grayscale = true;
        WriteJpeg(File("gray.jpg"), 64, 48, QuadrantPattern(64, 48, Gray(40), Gray(200), Gray(40), Gray(200)), gray);
        WriteJpeg(File("odd.jpg"), 1001, 751, SolidPattern(DarkRgb));
        WriteExifJpeg(File("exif.jpg"), 32, 24, SolidPattern(BlueRgb), "Maker", "Model 1");

        const TBytes solid = JpegBytes(256, 256, SolidPattern(DarkRgb));
        WriteBytes(File("truncated.jpg"), TruncatedJpeg(solid, 0.5));
        WriteBytes(File("no-soi.jpg"), DamagedHeaderJpeg(solid));
        WriteBytes(File("zero-width.jpg"), ZeroWidthJpeg(solid));
        WriteBytes(File("header-cut.jpg"), TBytes(solid.begin(), solid.begin() + 40));
        WriteEmptyFile(File("empty.jpg"));
        std::filesystem::create_directory(File("folder.jpg"));

        WriteImage(File("quadrants.bmp"), 30, 20, QuadrantPattern(30, 20, RedRgb, GreenRgb, BlueRgb, WhiteRgb));
        WriteNotBitmap(File("text.bmp"));
        WriteImage(File("png.bmp"), 30, 20, SolidPattern(RedRgb), "PNG");
        WriteEmptyFile(File("empty.bmp"));
        WriteJpeg(File("picture.JPG"), 16, 16, SolidPattern(RedRgb));
    }

    static void TearDownTestSuite() { Folder.reset(); }

    static std::string File(const std::string& name) { return Folder->File(name); }

    static std::unique_ptr<TTempFolder> Folder;
};

std::unique_ptr<TTempFolder> PictureLoaderTest::Folder;

TEST_F(PictureLoaderTest, DecodesColoursAtFullAndEighthScale)
{
    for (const char* name : {"quadrants.jpg", "progressive.jpg"}) {
        SCOPED_TRACE(name);
        TJpegPicture jpeg;
        ASSERT_TRUE(jpeg.ReadHeader(File(name)));
        EXPECT_EQ(jpeg.Width(), 64);
        EXPECT_EQ(jpeg.Height(), 48);
        const QImage full = jpeg.Decode(1);
        ASSERT_EQ(full.size(), QSize(64, 48));
        EXPECT_EQ(full.format(), QImage::Format_RGB32);
        EXPECT_TRUE(Near(full.pixel(16, 12), RedRgb));
        EXPECT_TRUE(Near(full.pixel(48, 12), GreenRgb));
        EXPECT_TRUE(Near(full.pixel(16, 36), BlueRgb));
        EXPECT_TRUE(Near(full.pixel(48, 36), WhiteRgb));

        const QImage small = DecodeFile(File(name), 8);
        ASSERT_EQ(small.size(), QSize(8, 6));
        EXPECT_EQ(small.format(), QImage::Format_RGB32);
        EXPECT_TRUE(Near(small.pixel(1, 1), RedRgb));
        EXPECT_TRUE(Near(small.pixel(6, 1), GreenRgb));
        EXPECT_TRUE(Near(small.pixel(1, 4), BlueRgb));
        EXPECT_TRUE(Near(small.pixel(6, 4), WhiteRgb));
    }
}

TEST_F(PictureLoaderTest, EighthScaleRoundsUp)
{
    EXPECT_EQ(DecodeFile(File("odd.jpg"), 8).size(), QSize(126, 94));
}

TEST_F(PictureLoaderTest, GrayscaleShowsItsGrays)
{
    const QImage image = DecodeFile(File("gray.jpg"), 1);
    ASSERT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_TRUE(Near(image.pixel(10, 10), Gray(40), 2));
    EXPECT_TRUE(Near(image.pixel(50, 40), Gray(200), 2));
}

TEST_F(PictureLoaderTest, ExifSegmentDoesNotDisturbTheDecode)
{
    const QImage image = DecodeFile(File("exif.jpg"), 1);
    ASSERT_EQ(image.size(), QSize(32, 24));
    EXPECT_TRUE(Near(image.pixel(16, 12), BlueRgb));
}

TEST_F(PictureLoaderTest, TruncatedJpegShowsMidGrayWhereDataIsMissing)
{
    const QImage image = DecodeFile(File("truncated.jpg"), 1);
    ASSERT_EQ(image.size(), QSize(256, 256));
    EXPECT_TRUE(Near(image.pixel(128, 4), DarkRgb));
    for (int x : {0, 128, 255})
        EXPECT_TRUE(Near(image.pixel(x, 250), Gray(128), 3)) << x;
}

TEST_F(PictureLoaderTest, GuardedReadFailsQuietly)
{
    for (const char* name : {"no-soi.jpg", "zero-width.jpg", "header-cut.jpg", "missing.jpg", "folder.jpg"}) {
        TJpegPicture jpeg;
        EXPECT_FALSE(jpeg.ReadHeader(File(name))) << name;
        EXPECT_EQ(jpeg.Width(), 0) << name;
    }
}

TEST_F(PictureLoaderTest, UnguardedReadReportsWhy)
{
    TJpegPicture jpeg;
    try {
        jpeg.LoadHeader("/shown/missing.jpg", File("missing.jpg"));
        ADD_FAILURE() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), OpenErrorText("/shown/missing.jpg", ENOENT));
    }
    try {
        jpeg.LoadHeader("no-soi.jpg", File("no-soi.jpg"));
        ADD_FAILURE() << "no error";
    } catch (const EJpegError& e) {
        EXPECT_EQ(e.Code(), JERR_NO_SOI);
        EXPECT_EQ(std::string(e.what()), "JPEG エラー #" + std::to_string(JERR_NO_SOI));
    }
}

TEST_F(PictureLoaderTest, EmptyFilePassesTheHeaderAndFailsInTheDecode)
{
    TJpegPicture jpeg;
    ASSERT_TRUE(jpeg.ReadHeader(File("empty.jpg")));
    try {
        jpeg.Decode(1);
        ADD_FAILURE() << "no error";
    } catch (const EJpegError& e) {
        EXPECT_EQ(e.Code(), JERR_INPUT_EMPTY);
        EXPECT_EQ(std::string(e.what()), "JPEG エラー #" + std::to_string(JERR_INPUT_EMPTY));
    }
}

TEST_F(PictureLoaderTest, PixelBufferIsReusedAcrossPictures)
{
    TPixelBuffer buffer;
    TJpegPicture first;
    ASSERT_TRUE(first.ReadHeader(File("odd.jpg")));
    const QImage large = first.Decode(1, &buffer);
    const uchar* storage = large.constBits();
    TJpegPicture second;
    ASSERT_TRUE(second.ReadHeader(File("quadrants.jpg")));
    const QImage small = second.Decode(1, &buffer);
    EXPECT_EQ(small.constBits(), storage);
    ASSERT_EQ(small.size(), QSize(64, 48));
    EXPECT_TRUE(Near(small.pixel(48, 36), WhiteRgb));
}

TEST_F(PictureLoaderTest, BitmapLoadsExactly)
{
    const QImage image = LoadBitmapPicture("quadrants.bmp", File("quadrants.bmp"));
    ASSERT_EQ(image.size(), QSize(30, 20));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(image.pixel(0, 0), 0xFF000000 | RedRgb);
    EXPECT_EQ(image.pixel(29, 0), 0xFF000000 | GreenRgb);
    EXPECT_EQ(image.pixel(0, 19), 0xFF000000 | BlueRgb);
    EXPECT_EQ(image.pixel(29, 19), 0xFF000000 | WhiteRgb);
}

TEST_F(PictureLoaderTest, FileThatIsNoBitmapIsInvalid)
{
    for (const char* name : {"text.bmp", "png.bmp", "empty.bmp", "quadrants.jpg"}) {
        try {
            LoadBitmapPicture(name, File(name));
            ADD_FAILURE() << name << ": no error";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(std::string(e.what()), "ビットマップイメージが不正です") << name;
        }
    }
}

TEST_F(PictureLoaderTest, BitmapThatCannotBeOpenedNamesPathAndReason)
{
    const struct {
        const char* Name;
        int Error;
    } cases[] = {{"missing.bmp", ENOENT}, {"folder.jpg", EISDIR}};
    for (const auto& c : cases) {
        const std::string shown = "/photos/日本/" + std::string(c.Name);
        try {
            LoadBitmapPicture(shown, File(c.Name));
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(std::string(e.what()), OpenErrorText(shown, c.Error));
        }
    }
}

TEST_F(PictureLoaderTest, PictureKindComesFromTheExactExtension)
{
    const struct {
        const char* Path;
        TPictureKind Kind;
    } cases[] = {
        {"/a/b.jpg", TPictureKind::Jpeg},   {"/a/b.bmp", TPictureKind::Bitmap}, {"/a/b.JPG", TPictureKind::Other},
        {"/a/b.jpeg", TPictureKind::Other}, {"/a/.bmp", TPictureKind::Bitmap},  {"/a/b.jpg.bmp", TPictureKind::Bitmap},
        {"/a.jpg/b", TPictureKind::Other},  {"b.jpg", TPictureKind::Jpeg},      {"/a/b", TPictureKind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictureKindOf(c.Path), c.Kind) << c.Path;
}

TEST(PictureLoaderTable, EachKindHasOneRowFoundByItsKindAndByItsExtension)
{
    for (const TPictureKind kind : {TPictureKind::Jpeg, TPictureKind::Bitmap}) {
        const TPictureLoader* loader = PictureLoaderOf(kind);
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(loader->Kind, kind);
        EXPECT_EQ(PictureLoaderOf("/a/b" + std::string(loader->Extension)), loader) << loader->Extension;
    }
    EXPECT_EQ(PictureLoaderOf(TPictureKind::Other), nullptr);
    EXPECT_EQ(PictureLoaderOf("/a/b.png"), nullptr);
    // Only a JPEG's camera data is read: its EXIF line and orientation tag.
    EXPECT_TRUE(PictureLoaderOf(TPictureKind::Jpeg)->CameraData);
    EXPECT_FALSE(PictureLoaderOf(TPictureKind::Bitmap)->CameraData);
}

TEST_F(PictureLoaderTest, PreviewIsAnEighthOfAJpegAndAWholeBitmap)
{
    const auto jpeg = LoadPreviewPicture(File("quadrants.jpg"), File("quadrants.jpg"));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->size(), QSize(8, 6));
    const auto bitmap = LoadPreviewPicture(File("quadrants.bmp"), File("quadrants.bmp"));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->size(), QSize(30, 20));

    EXPECT_FALSE(LoadPreviewPicture(File("no-soi.jpg"), File("no-soi.jpg")));
    EXPECT_FALSE(LoadPreviewPicture(File("missing.jpg"), File("missing.jpg")));
    EXPECT_FALSE(LoadPreviewPicture(File("picture.JPG"), File("picture.JPG")));
    EXPECT_THROW(LoadPreviewPicture(File("empty.jpg"), File("empty.jpg")), EJpegError);
    EXPECT_THROW(LoadPreviewPicture(File("text.bmp"), File("text.bmp")), EInvalidGraphic);
}

TEST_F(PictureLoaderTest, WholePictureLoadIsUnguarded)
{
    EXPECT_EQ(LoadPicture(File("quadrants.jpg"), File("quadrants.jpg")).size(), QSize(64, 48));
    EXPECT_EQ(LoadPicture(File("quadrants.bmp"), File("quadrants.bmp")).size(), QSize(30, 20));
    EXPECT_THROW(LoadPicture(File("no-soi.jpg"), File("no-soi.jpg")), EJpegError);
    EXPECT_THROW(LoadPicture(File("missing.jpg"), File("missing.jpg")), EFOpenError);
    // Only the exact ".jpg" is a JPEG; anything else must be a bitmap.
    EXPECT_THROW(LoadPicture(File("picture.JPG"), File("picture.JPG")), EInvalidGraphic);
}

// Damaged data of every kind must end in a picture or in EJpegError, with
// the file and the decoder released either way (the sanitizer build checks
// the releasing).
TEST_F(PictureLoaderTest, DamagedDataDecodesOrFailsCleanly)
{
    TJpegOptions progressive;
    progressive.Progressive = true;
    const TBytes sources[] = {JpegBytes(48, 32, PhotoPattern(48, 32)),
                              JpegBytes(48, 32, PhotoPattern(48, 32), progressive)};
    const std::string path = File("damaged.jpg");
    int failures = 0;
    for (const TBytes& source : sources) {
        std::vector<TBytes> variants;
        for (double fraction : {0.0, 0.1, 0.5, 0.9})
            variants.push_back(TruncatedJpeg(source, fraction));
        for (std::size_t i = 0; i < 150; ++i) {
            TBytes flipped = source;
            flipped[(i * 37) % flipped.size()] ^= static_cast<std::uint8_t>(0x5A + i);
            variants.push_back(flipped);
        }
        for (std::size_t i = 0; i < variants.size(); ++i) {
            WriteBytes(path, variants[i]);
            for (int scale : {1, 8}) {
                TJpegPicture jpeg;
                if (!jpeg.ReadHeader(path))
                    continue;
                try {
                    const QImage image = jpeg.Decode(scale);
                    EXPECT_EQ(image.format(), QImage::Format_RGB32) << i;
                } catch (const EJpegError&) {
                    ++failures;
                }
            }
        }
    }
    EXPECT_GT(failures, 0);
}

int OpenFileCount()
{
    const std::filesystem::path fds = "/proc/self/fd";
    return static_cast<int>(
        std::distance(std::filesystem::directory_iterator(fds), std::filesystem::directory_iterator()));
}

TEST_F(PictureLoaderTest, FilesAreClosedOnEveryPath)
{
    const int before = OpenFileCount();
    {
        TJpegPicture unused;
        ASSERT_TRUE(unused.ReadHeader(File("quadrants.jpg")));
        TJpegPicture decoded;
        ASSERT_TRUE(decoded.ReadHeader(File("quadrants.jpg")));
        const QImage image = decoded.Decode(1);
        EXPECT_EQ(OpenFileCount(), before + 1);
        TJpegPicture bad;
        EXPECT_FALSE(bad.ReadHeader(File("no-soi.jpg")));
        TJpegPicture empty;
        ASSERT_TRUE(empty.ReadHeader(File("empty.jpg")));
        EXPECT_THROW(empty.Decode(1), EJpegError);
        EXPECT_THROW(LoadBitmapPicture("text.bmp", File("text.bmp")), EInvalidGraphic);
        EXPECT_EQ(OpenFileCount(), before + 1);
    }
    EXPECT_EQ(OpenFileCount(), before);
}

TEST(CameraSamplesTest, EachDecodesOrFailsWithAJpegError)
{
    const std::filesystem::path folder = PEXARO_EXIF_SAMPLES;
    std::error_code error;
    ASSERT_TRUE(std::filesystem::is_directory(folder, error)) << "no camera samples at " << folder;
    int decoded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".jpg")
            continue;
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        for (int scale : {1, 8}) {
            TJpegPicture jpeg;
            if (!jpeg.ReadHeader(path))
                continue;
            const int width = jpeg.Width();
            const int height = jpeg.Height();
            try {
                const QImage image = jpeg.Decode(scale);
                EXPECT_EQ(image.width(), (width + scale - 1) / scale);
                EXPECT_EQ(image.height(), (height + scale - 1) / scale);
                EXPECT_EQ(image.format(), QImage::Format_RGB32);
                ++decoded;
            } catch (const EJpegError& e) {
                EXPECT_EQ(std::string(e.what()).rfind("JPEG エラー #", 0), 0u);
            }
        }
    }
    EXPECT_GT(decoded, 0);
}

}  // namespace
