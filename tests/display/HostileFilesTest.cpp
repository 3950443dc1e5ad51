#include "PictureLoader.h"
#include "ShowController.h"

#include "Fixtures.h"
#include "PixelChecks.h"

#include <QImage>

#include <gtest/gtest.h>

#include <jerror.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ::Near;

// The tolerance these tests allow a decoded pixel unless they say otherwise.
testing::AssertionResult Near(QRgb pixel, std::uint32_t rgb)
{
    return ::Near(pixel, rgb, 8);
}

long PeakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string OpenErrorText(const std::string& shownPath, int error)
{
    return "ファイル \"" + shownPath + "\". " + std::generic_category().message(error) + " は開けません";
}

int JpegErrorOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const EJpegError& e) {
        return e.Code();
    }
    return 0;
}

// A listed picture replaced by a FIFO or re-pointed at a device counts as
// gone, and no loader ever waits on one or reads it without end.
TEST(HostileFiles, FifoAndDeviceCountAsGoneAndNeverBlock)
{
    const TTempFolder folder;
    WriteJpeg(folder.File("real.jpg"), 16, 16, SolidPattern(RedRgb));
    ASSERT_EQ(::symlink("real.jpg", folder.File("link.jpg").c_str()), 0);
    ASSERT_EQ(::mkfifo(folder.File("fifo.jpg").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(folder.File("fifo.bmp").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/urandom", folder.File("random.bmp").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/urandom", folder.File("random.jpg").c_str()), 0);

    EXPECT_TRUE(FileExists(folder.File("real.jpg")));
    EXPECT_TRUE(FileExists(folder.File("link.jpg")));
    for (const char* name : {"fifo.jpg", "fifo.bmp", "random.bmp", "missing.jpg"})
        EXPECT_FALSE(FileExists(folder.File(name))) << name;
    EXPECT_FALSE(FileExists(folder.Path()));

    for (const char* name : {"fifo.jpg", "random.jpg"}) {
        TJpegPicture jpeg;
        EXPECT_FALSE(jpeg.ReadHeader(folder.File(name))) << name;
        EXPECT_FALSE(LoadPreviewPicture(folder.File(name), folder.File(name))) << name;
        EXPECT_THROW(LoadPicture(folder.File(name), folder.File(name)), EFOpenError) << name;
    }
    for (const char* name : {"fifo.bmp", "random.bmp"}) {
        const std::string shown = "/写真/" + std::string(name);
        try {
            LoadBitmapPicture(shown, folder.File(name));
            ADD_FAILURE() << name << ": no error";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(std::string(e.what()), OpenErrorText(shown, ENXIO)) << name;
        }
        EXPECT_THROW(LoadPreviewPicture(folder.File(name), folder.File(name)), EFOpenError) << name;
    }
}

struct THugeJpeg {
    const char* Name;
    int Width;
    int Height;
    TJpegOptions Options;
};

// Tiny files that declare a huge picture are refused at once, at both scales,
// with libjpeg's out-of-memory number, before any buffer is made.
TEST(HostileFiles, JpegDeclaringAHugePictureIsRefusedAtEveryScale)
{
    TJpegOptions progressive;
    progressive.Progressive = true;
    TJpegOptions arithmetic;
    arithmetic.Arithmetic = true;
    const THugeJpeg cases[] = {
        {"progressive-20000", 20000, 20000, progressive},
        {"progressive-65500", 65500, 65500, progressive},
        {"baseline-23000", 23000, 23000, {}},
        {"arithmetic-20000", 20000, 20000, arithmetic},
        {"wide-65500x4100", 65500, 4100, {}},
    };
    const TTempFolder folder;
    const long memoryBefore = PeakResidentMegabytes();
    for (const THugeJpeg& c : cases) {
        const std::string path = folder.File(std::string(c.Name) + ".jpg");
        WriteBytes(path, ResizedHeaderJpeg(JpegBytes(16, 16, SolidPattern(RedRgb), c.Options), c.Width, c.Height));
        for (const int scale : {1, 8}) {
            const auto start = std::chrono::steady_clock::now();
            TPixelBuffer buffer;
            TJpegPicture jpeg;
            ASSERT_TRUE(jpeg.ReadHeader(path)) << c.Name;
            EXPECT_EQ(jpeg.Width(), c.Width);
            EXPECT_EQ(JpegErrorOf([&] { jpeg.Decode(scale, &buffer); }), JERR_OUT_OF_MEMORY)
                << c.Name << " 1/" << scale;
            std::printf("%s at 1/%d: refused in %.4f s\n", c.Name, scale, SecondsSince(start));
        }
    }
    EXPECT_LT(PeakResidentMegabytes() - memoryBefore, 64);
}

// A progressive picture within the pixel limit whose coefficients would
// take more than libjpeg's memory limit fails in the decoder, not the machine.
TEST(HostileFiles, ProgressivePictureBeyondTheDecoderMemoryIsRefused)
{
    TJpegOptions progressive;
    progressive.Progressive = true;
    progressive.FullChroma = true;
    const TTempFolder folder;
    const std::string path = folder.File("coefficients.jpg");
    // 16384 × 16000 × 3 samples × 2 bytes: about 1.5 GiB of coefficients.
    WriteBytes(path, ResizedHeaderJpeg(JpegBytes(16, 16, SolidPattern(RedRgb), progressive), 16384, 16000));
    const long memoryBefore = PeakResidentMegabytes();
    const auto start = std::chrono::steady_clock::now();
    TJpegPicture jpeg;
    ASSERT_TRUE(jpeg.ReadHeader(path));
    EXPECT_EQ(JpegErrorOf([&] { jpeg.Decode(8); }), JERR_OUT_OF_MEMORY);
    std::printf("progressive 16384 x 16000 4:4:4 refused in %.3f s, peak grew by %ld MB\n", SecondsSince(start),
                PeakResidentMegabytes() - memoryBefore);
}

TEST(HostileFiles, BitmapDeclaringMoreThanItHoldsIsInvalid)
{
    const TTempFolder folder;
    TBitmapLayout fourBit{.Width = 7, .Height = 4, .BitCount = 4};
    TBitmapLayout rle8{.Width = 8, .Height = 4, .BitCount = 8, .RunLength = true};
    TBitmapLayout old{.Width = 8, .Height = 4, .BitCount = 24, .HeaderSize = 12};
    const TBytes shortOfARow = [&] {
        TBytes bytes = BitmapBytes(fourBit, SolidPattern(RedRgb));
        bytes.resize(bytes.size() - 4);
        return bytes;
    }();
    const std::pair<const char*, TBytes> cases[] = {
        {"4-bit 7 x 33554400", ResizedHeaderBitmap(BitmapBytes(fourBit, SolidPattern(RedRgb)), 7, 33554400)},
        {"top-down 7 x -33554400", ResizedHeaderBitmap(BitmapBytes(fourBit, SolidPattern(RedRgb)), 7, -33554400)},
        {"one row short", shortOfARow},
        {"RLE8 10000 x 10000", ResizedHeaderBitmap(BitmapBytes(rle8, SolidPattern(RedRgb)), 10000, 10000)},
        {"OS/2 65535 x 65535", ResizedHeaderBitmap(BitmapBytes(old, SolidPattern(RedRgb)), 65535, 65535)},
        {"header beyond the file", TBytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0}},
        {"no magic", TBytes(200, 0)},
    };
    const long memoryBefore = PeakResidentMegabytes();
    for (const auto& [name, bytes] : cases) {
        const std::string path = folder.File("hostile.bmp");
        WriteBytes(path, bytes);
        EXPECT_THROW(LoadBitmapPicture(path, path), EInvalidGraphic) << name;
    }
    EXPECT_LT(PeakResidentMegabytes() - memoryBefore, 64);
}

// Every layout the generator makes loads with its pixels, so the header
// checks refuse none of them.
TEST(HostileFiles, BitmapLayoutsStillLoad)
{
    const TTempFolder folder;
    const TPattern quadrants = QuadrantPattern(8, 6, 0xF80000, 0x00FC00, 0x0000F8, 0xF8FCF8);
    const TBitmapLayout layouts[] = {
        {.BitCount = 1},
        {.BitCount = 4},
        {.BitCount = 8},
        {.BitCount = 4, .RunLength = true},
        {.BitCount = 8, .RunLength = true},
        {.BitCount = 16},
        {.BitCount = 16, .BitFields = true},
        {.BitCount = 24},
        {.BitCount = 24, .TopDown = true},
        {.BitCount = 32},
        {.BitCount = 32, .HeaderSize = 124, .BitFields = true},
        {.BitCount = 24, .HeaderSize = 12},
        {.BitCount = 8, .HeaderSize = 12},
        {.BitCount = 24, .HeaderSize = 108},
    };
    for (const TBitmapLayout& layout : layouts) {
        const std::string name = std::to_string(layout.BitCount) + "-bit header " + std::to_string(layout.HeaderSize) +
                                 (layout.RunLength ? " RLE" : "") + (layout.BitFields ? " bitfields" : "") +
                                 (layout.TopDown ? " top-down" : "");
        const std::string path = folder.File("layout.bmp");
        WriteBytes(path, BitmapBytes(layout, quadrants));
        QImage image;
        try {
            image = LoadBitmapPicture(path, path);
        } catch (const EPexaroError& e) {
            ADD_FAILURE() << name << ": " << e.what();
            continue;
        }
        ASSERT_EQ(image.size(), QSize(8, 6)) << name;
        if (layout.BitCount >= 16) {
            EXPECT_TRUE(Near(image.pixel(0, 0), 0xF80000)) << name;
            EXPECT_TRUE(Near(image.pixel(7, 5), 0xF8FCF8)) << name;
        } else {
            // Index (x + y) % colours into a palette of grays.
            const int colours = 1 << layout.BitCount;
            const int level = 3 % colours * 255 / (colours - 1);
            EXPECT_TRUE(Near(image.pixel(2, 1), Gray(level), 0)) << name;
        }
    }
}

TEST(HostileFiles, PixelBufferGivesBackWhatOnePictureTook)
{
    TPixelBuffer buffer;
    ASSERT_FALSE(buffer.Image(4200, 4200).isNull());
    const std::size_t large = buffer.Capacity();
    EXPECT_GT(large, kPixelBufferKeepBytes);
    // Still within a quarter: kept.
    EXPECT_FALSE(buffer.Image(2200, 2200).isNull());
    EXPECT_EQ(buffer.Capacity(), large);
    // Far below: given back.
    const QImage small = buffer.Image(1000, 1000);
    ASSERT_EQ(small.size(), QSize(1000, 1000));
    EXPECT_EQ(buffer.Capacity(), std::size_t(1000) * 1000 * 4);
}

// Valid pictures followed by a 2.5 GiB hole, and a 2.5 GiB file of zeros
// named .bmp: the tail is never read, the zeros are refused by their magic.
TEST(HostileFiles, HugeSparseFilesCostNeitherTimeNorMemory)
{
    const TTempFolder folder;
    const off_t huge = off_t(5) << 29;
    WriteJpeg(folder.File("tail.jpg"), 64, 48, QuadrantPattern(64, 48, RedRgb, GreenRgb, BlueRgb, WhiteRgb));
    WriteBytes(folder.File("tail.bmp"), BitmapBytes({.BitCount = 24}, SolidPattern(BlueRgb)));
    WriteEmptyFile(folder.File("zeros.bmp"));
    for (const char* name : {"tail.jpg", "tail.bmp", "zeros.bmp"})
        ASSERT_EQ(::truncate(folder.File(name).c_str(), huge), 0) << name;

    const long memoryBefore = PeakResidentMegabytes();
    auto start = std::chrono::steady_clock::now();
    TJpegPicture jpeg;
    ASSERT_TRUE(jpeg.ReadHeader(folder.File("tail.jpg")));
    const QImage picture = jpeg.Decode(1);
    EXPECT_TRUE(Near(picture.pixel(48, 36), WhiteRgb));
    std::printf("JPEG with a 2.5 GiB tail decoded in %.4f s\n", SecondsSince(start));

    start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Near(LoadBitmapPicture("tail.bmp", folder.File("tail.bmp")).pixel(3, 3), BlueRgb, 0));
    EXPECT_THROW(LoadBitmapPicture("zeros.bmp", folder.File("zeros.bmp")), EInvalidGraphic);
    std::printf("bitmaps of 2.5 GiB read or refused in %.4f s\n", SecondsSince(start));
    EXPECT_LT(PeakResidentMegabytes() - memoryBefore, 64);
}

// The bytes this process has read from files so far (read and pread alike).
std::uint64_t BytesReadSoFar()
{
    std::FILE* io = std::fopen("/proc/self/io", "r");
    unsigned long long bytes = 0;
    if (io) {
        if (std::fscanf(io, "rchar: %llu", &bytes) != 1)
            bytes = 0;
        std::fclose(io);
    }
    return bytes;
}

// A picture without its end marker, then 2.5 GiB never written: libjpeg
// would read through the zeros looking for the marker. Each way the show
// decodes (full size, an eighth, in bands) gives the picture after reading
// about as much as the picture holds, baseline and progressive alike. The
// bytes read are counted, not timed.
TEST(HostileFiles, NoEndMarkerBeforeAHugeHoleCostsOnlyThePicture)
{
    const TTempFolder folder;
    const off_t huge = off_t(5) << 29;
    const TPattern quadrants = QuadrantPattern(256, 192, RedRgb, GreenRgb, BlueRgb, WhiteRgb);
    const struct {
        const char* Name;
        bool Progressive;
    } kinds[] = {{"baseline.jpg", false}, {"progressive.jpg", true}};
    const struct {
        const char* Name;
        std::function<QImage(TJpegPicture&)> Decode;
    } ways[] = {
        {"full", [](TJpegPicture& jpeg) { return jpeg.Decode(1); }},
        {"eighth", [](TJpegPicture& jpeg) { return jpeg.Decode(8).scaled(256, 192); }},
        {"bands",
         [](TJpegPicture& jpeg) {
             QImage image;
             jpeg.DecodeInBands([&](int width, int height) { image = QImage(width, height, QImage::Format_RGB32); },
                                [&](int first, int count, const unsigned char* const* rows) {
                                    for (int i = 0; i < count; ++i)
                                        std::memcpy(image.scanLine(first + i), rows[i], image.bytesPerLine());
                                });
             return image;
         }},
    };
    for (const auto& kind : kinds) {
        TJpegOptions options;
        options.Progressive = kind.Progressive;
        TBytes bytes = JpegBytes(256, 192, quadrants, options);
        ASSERT_EQ(bytes[bytes.size() - 2], 0xFF);
        ASSERT_EQ(bytes.back(), 0xD9);  // the end-of-image marker
        bytes.resize(bytes.size() - 2);
        const std::string path = folder.File(kind.Name);
        WriteBytes(path, bytes);
        ASSERT_EQ(::truncate(path.c_str(), huge), 0);
        for (const auto& way : ways) {
            const std::uint64_t before = BytesReadSoFar();
            TJpegPicture jpeg;
            ASSERT_TRUE(jpeg.ReadHeader(path)) << kind.Name;
            const QImage picture = way.Decode(jpeg);
            const std::uint64_t read = BytesReadSoFar() - before;
            ASSERT_EQ(picture.size(), QSize(256, 192)) << kind.Name << " " << way.Name;
            EXPECT_TRUE(Near(picture.pixel(64, 48), RedRgb)) << kind.Name << " " << way.Name;
            EXPECT_TRUE(Near(picture.pixel(192, 144), WhiteRgb)) << kind.Name << " " << way.Name;
            EXPECT_LT(read, bytes.size() + (std::uint64_t(1) << 20)) << kind.Name << " " << way.Name;
        }
    }

    // Written zeros are no hole, but a baseline picture is complete with its
    // last row: what follows it is not read either.
    TBytes bytes = JpegBytes(256, 192, quadrants);
    bytes.resize(bytes.size() - 2 + (std::size_t(16) << 20), 0);
    const std::string path = folder.File("written.jpg");
    WriteBytes(path, bytes);
    const std::uint64_t before = BytesReadSoFar();
    TJpegPicture jpeg;
    ASSERT_TRUE(jpeg.ReadHeader(path));
    EXPECT_TRUE(Near(jpeg.Decode(1).pixel(192, 144), WhiteRgb));
    EXPECT_LT(BytesReadSoFar() - before, std::uint64_t(1) << 20);
}

// A cancel reaches a multi-scan picture while it is still being read in:
// the decode ends before it has read the file.
TEST(HostileFiles, ACancelStopsAProgressiveDecodeBeforeItsFirstRow)
{
    const TTempFolder folder;
    const std::string path = folder.File("large.jpg");
    TJpegOptions progressive;
    progressive.Progressive = true;
    WriteJpeg(path, 3000, 2000, PhotoPattern(3000, 2000), progressive);
    const std::uint64_t size = std::filesystem::file_size(path);
    ASSERT_GT(size, std::uint64_t(1) << 20);
    TJpegPicture jpeg;
    ASSERT_TRUE(jpeg.ReadHeader(path));
    const std::uint64_t before = BytesReadSoFar();
    bool begun = false;
    const bool finished = jpeg.DecodeInBands([&](int, int) { begun = true; },
                                             [](int, int, const unsigned char* const*) {}, [] { return true; });
    EXPECT_FALSE(finished);
    EXPECT_FALSE(begun);
    EXPECT_LT(BytesReadSoFar() - before, size / 2);
}

// Print-ready CMYK pictures show in their colours, whichever way the inks
// are stored.
TEST(HostileFiles, CmykAndYcckJpegsShowInTheirColours)
{
    const TTempFolder folder;
    const TPattern quadrants = QuadrantPattern(64, 48, RedRgb, GreenRgb, BlueRgb, WhiteRgb);
    const std::pair<const char*, TCmykStyle> styles[] = {
        {"adobe", TCmykStyle::AdobeInverted}, {"ycck", TCmykStyle::AdobeYcck}, {"plain", TCmykStyle::Plain}};
    for (const auto& [name, style] : styles) {
        const std::string path = folder.File(std::string(name) + ".jpg");
        WriteBytes(path, CmykJpegBytes(64, 48, quadrants, style));
        for (const int scale : {1, 8}) {
            TPixelBuffer buffer;
            TJpegPicture jpeg;
            ASSERT_TRUE(jpeg.ReadHeader(path)) << name;
            const QImage image = jpeg.Decode(scale, &buffer);
            ASSERT_EQ(image.size(), QSize(64 / scale, 48 / scale)) << name;
            const int q = 16 / scale;
            EXPECT_TRUE(Near(image.pixel(q, q * 3 / 4), RedRgb, 10)) << name << " 1/" << scale;
            EXPECT_TRUE(Near(image.pixel(3 * q, q * 3 / 4), GreenRgb, 10)) << name << " 1/" << scale;
            EXPECT_TRUE(Near(image.pixel(q, 9 * q / 4), BlueRgb, 10)) << name << " 1/" << scale;
            EXPECT_TRUE(Near(image.pixel(3 * q, 9 * q / 4), WhiteRgb, 10)) << name << " 1/" << scale;
        }
    }
}

// Inputs the loaders' fuzzers once found troublesome stay fixed: each ends
// in a picture or in the program's own error.
TEST(LoaderFuzzRegressions, EveryInputLoadsOrFailsCleanly)
{
    namespace fs = std::filesystem;
    int inputs = 0;
    for (const char* folder : {PEXARO_FUZZ_REGRESSIONS_JPEG, PEXARO_FUZZ_REGRESSIONS_BITMAP}) {
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        const bool jpegs = std::string(folder) == PEXARO_FUZZ_REGRESSIONS_JPEG;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (!entry.is_regular_file() || entry.path().filename() == "README.md")
                continue;
            ++inputs;
            const std::string path = entry.path().string();
            SCOPED_TRACE(path);
            try {
                if (!jpegs) {
                    LoadBitmapPicture(path, path);
                    continue;
                }
                for (const int scale : {1, 8}) {
                    TPixelBuffer buffer;
                    TJpegPicture jpeg;
                    if (jpeg.ReadHeader(path))
                        jpeg.Decode(scale, &buffer);
                }
            } catch (const EPexaroError&) {
            }
        }
    }
    if (inputs == 0)
        GTEST_SKIP() << "the loader fuzzer has found nothing to keep yet";
}

}  // namespace
