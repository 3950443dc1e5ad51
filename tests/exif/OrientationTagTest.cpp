#include "ExifBuilder.h"
#include "ExifOrientation.h"
#include "ExifTestSupport.h"
#include "FileAccess.h"
#include "U_exif.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using std::string_literals::operator""s;
using B = TExifBuilder;

constexpr std::uint16_t Orientation = 0x0112;
constexpr std::uint16_t Make = 0x010F;
constexpr std::uint16_t Model = 0x0110;
constexpr std::uint16_t Iso = 0x8827;

// The reader over an image of exactly the file's size, so that the address
// sanitizer sees any read past its end.
int OrientationOf(const TBytes& file)
{
    const std::vector<unsigned char> exact(file.begin(), file.end());
    return ReadOrientationFromBytes(exact.data(), exact.size());
}

struct TTagCase {
    const char* Name;
    std::function<void(B&)> Setup;
    int Expected;
};

std::ostream& operator<<(std::ostream& os, const TTagCase& c)
{
    return os << c.Name;
}

void Value(B& b, std::uint16_t value)
{
    b.Ifd0().Text(Make, "Phone\0"s).ShortValue(Orientation, value);
}

const TTagCase TagCases[] = {
    {"One", [](B& b) { Value(b, 1); }, 1},
    {"Two", [](B& b) { Value(b, 2); }, 2},
    {"Three", [](B& b) { Value(b, 3); }, 3},
    {"Four", [](B& b) { Value(b, 4); }, 4},
    {"Five", [](B& b) { Value(b, 5); }, 5},
    {"Six", [](B& b) { Value(b, 6); }, 6},
    {"Seven", [](B& b) { Value(b, 7); }, 7},
    {"Eight", [](B& b) { Value(b, 8); }, 8},
    {"ZeroIsAsStored", [](B& b) { Value(b, 0); }, 1},
    {"NineIsAsStored", [](B& b) { Value(b, 9); }, 1},
    {"LargestShortIsAsStored", [](B& b) { Value(b, 0xFFFF); }, 1},
    {"MissingTag", [](B& b) { b.Ifd0().Text(Make, "Phone\0"s).Text(Model, "X\0"s); }, 1},
    {"NoEntriesAtAll", [](B&) {}, 1},
    {"TagOnlyInExifDirectoryIsNotIfd0s", [](B& b) { b.Exif().ShortValue(Orientation, 6).ShortValue(Iso, 100); }, 1},
    {"FirstOfTwoTagsDecides", [](B& b) { b.Ifd0().ShortValue(Orientation, 8).ShortValue(Orientation, 6); }, 8},
    {"AfterTheExifPointer",
     [](B& b) {
         b.Exif().ShortValue(Iso, 100);
         b.Ifd0().ExifPointerHere().ShortValue(Orientation, 3);
     },
     3},
    {"LongTypeIsRead", [](B& b) { b.Ifd0().LongValue(Orientation, 6); }, 6},
    {"AsciiTypeIsDamaged", [](B& b) { b.Ifd0().Raw(Orientation, B::Ascii, 1, 6); }, 1},
    {"CountZeroIsDamaged", [](B& b) { b.Ifd0().Raw(Orientation, B::Short, 0, 6); }, 1},
    {"CountTwoIsDamaged",
     [](B& b) {
         b.Ifd0().Shorts(Orientation, {6, 6});
     },
     1},
    {"AfterJfifSegment",
     [](B& b) {
         b.JfifFirst();
         Value(b, 6);
     },
     6},
    {"FillerBeforeStartOfImage",
     [](B& b) {
         b.Filler(255);
         Value(b, 6);
     },
     6},
    {"StartOfImageTooLate",
     [](B& b) {
         b.Filler(256);
         Value(b, 6);
     },
     1},
    {"App1WithoutExifIdentifier",
     [](B& b) {
         b.Identifier("http:/");
         Value(b, 6);
     },
     1},
    {"Ifd0OffsetPastTheFile",
     [](B& b) {
         b.Ifd0Offset(0xFFFFFFF0u);
         Value(b, 6);
     },
     1},
    {"Ifd0OffsetWrapsNot",
     [](B& b) {
         b.Ifd0Offset(0xFFFFFFFFu);
         Value(b, 6);
     },
     1},
    {"TiffMagicWrong",
     [](B& b) {
         B inner(false);
         Value(inner, 6);
         TBytes bytes = inner.Build();
         bytes[inner.TiffBase() + 2] = 43;
         b.WholeFile(bytes);
     },
     1},
    {"EmptyFile", [](B& b) { b.WholeFile({}); }, 1},
    {"OnlyStartOfImage",
     [](B& b) {
         b.WholeFile({0xFF, 0xD8});
     },
     1},
    {"CutInsideTheEntry", [](B& b) { b.Ifd0().ShortValue(Orientation, 6).Tail({}).DropLastBytes(4 + 4 + 2); }, 1},
    {"EntryBeyondTheSegmentEnd",
     [](B& b) {
         B inner(false);
         inner.Ifd0().ShortValue(Orientation, 6);
         TBytes bytes = inner.Build();
         // The segment ends inside the entry; the picture's data follows.
         const std::size_t entryEnd = inner.TiffBase() + 8 + 2 + 12;
         const std::size_t length = entryEnd - 4 - 4;
         bytes[4] = std::uint8_t(length >> 8);
         bytes[5] = std::uint8_t(length);
         b.WholeFile(bytes);
     },
     1},
    {"EntryCountBeyondTheFile",
     [](B& b) {
         B inner(false);
         inner.Ifd0().Text(Make, "Phone\0"s).Tail({});
         TBytes bytes = inner.Build();
         // IFD0 says 200 entries; the file ends after the first.
         bytes[inner.TiffBase() + 8] = 200;
         b.WholeFile(bytes);
     },
     1},
};

class TOrientationTagTest : public testing::TestWithParam<TTagCase> {};

TEST_P(TOrientationTagTest, LittleAndBigEndian)
{
    for (const bool bigEndian : {false, true}) {
        B builder(bigEndian);
        GetParam().Setup(builder);
        EXPECT_EQ(OrientationOf(builder.Build()), GetParam().Expected) << (bigEndian ? "MM" : "II");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TOrientationTagTest, testing::ValuesIn(TagCases),
                         [](const testing::TestParamInfo<TTagCase>& param) { return std::string(param.param.Name); });

// Cut at every length and with every byte of the EXIF data overwritten, the
// reader answers 1..8 and reads nothing outside the image; the EXIF
// reader's own errors (a read past the end) never come out of it.
TEST(OrientationTag, DamagedFilesGiveAValueAndNoError)
{
    static_assert(noexcept(ReadOrientationFromBytes(nullptr, 0)));
    static_assert(noexcept(ReadOrientation(std::string())));
    B builder(true);
    builder.JfifFirst().Ifd0().Text(Make, "Phone\0"s).ShortValue(Orientation, 6).Exif().ShortValue(Iso, 200);
    const TBytes file = builder.Build();
    ASSERT_EQ(OrientationOf(file), 6);

    int cutReadErrors = 0;
    for (std::size_t length = 0; length < file.size(); ++length) {
        const TBytes cut(file.begin(), file.begin() + std::ptrdiff_t(length));
        const int orientation = OrientationOf(cut);
        EXPECT_TRUE(orientation == 1 || orientation == 6) << length;
        TExifSummary summary;
        try {
            ReadExifFromBytes(cut.data(), cut.size(), summary);
        } catch (const EReadError&) {
            ++cutReadErrors;
        }
    }
    EXPECT_GT(cutReadErrors, 0) << "the cuts include files the EXIF reader refuses";

    for (std::size_t i = 0; i < file.size(); ++i) {
        for (const std::uint8_t byte : {std::uint8_t(0x00), std::uint8_t(0xFF), std::uint8_t(file[i] ^ 0x5A)}) {
            TBytes damaged = file;
            damaged[i] = byte;
            const int orientation = OrientationOf(damaged);
            EXPECT_TRUE(orientation >= 1 && orientation <= 8) << i;
        }
    }
}

TEST(OrientationTag, ReadFromFilesWithoutBlockingOrRaising)
{
    const TTempFolder dir;
    B builder(false);
    Value(builder, 6);
    WriteBytes(dir.File("phone.jpg"), builder.Build());
    EXPECT_EQ(ReadOrientation(dir.File("phone.jpg")), 6);
    // The extension is not looked at: the caller knows the file for a JPEG.
    WriteBytes(dir.File("PHONE.JPEG"), builder.Build());
    EXPECT_EQ(ReadOrientation(dir.File("PHONE.JPEG")), 6);

    EXPECT_EQ(ReadOrientation(dir.File("gone.jpg")), 1);
    ASSERT_EQ(::mkdir(dir.File("folder.jpg").c_str(), 0700), 0);
    EXPECT_EQ(ReadOrientation(dir.File("folder.jpg")), 1);
    ASSERT_EQ(::mkfifo(dir.File("fifo.jpg").c_str(), 0600), 0);
    EXPECT_EQ(ReadOrientation(dir.File("fifo.jpg")), 1);
    WriteBytes(dir.File("empty.jpg"), {});
    EXPECT_EQ(ReadOrientation(dir.File("empty.jpg")), 1);
    EXPECT_EQ(ReadOrientation("/dev/zero"), 1);

    TRegularFile open;
    EXPECT_EQ(ReadOrientation(open), 1) << "a file not open";
    ASSERT_EQ(open.Open(dir.File("phone.jpg")), 0);
    EXPECT_EQ(ReadOrientation(open), 6);
    // The open file is read, whatever is at its path now.
    WriteBytes(dir.File("phone.jpg"), {});
    EXPECT_EQ(ReadOrientation(open), 1) << "cut to nothing while open";
}

// The EXIF summary of a file does not change with its orientation tag.
TEST(OrientationTag, ReadExifIgnoresTheTag)
{
    const TTempFolder dir;
    B plain(false);
    plain.Ifd0().Text(Make, "Phone\0"s).Exif().ShortValue(Iso, 100);
    B turned(false);
    turned.Ifd0().Text(Make, "Phone\0"s).ShortValue(Orientation, 6).Exif().ShortValue(Iso, 100);
    WriteBytes(dir.File("plain.jpg"), plain.Build());
    WriteBytes(dir.File("turned.jpg"), turned.Build());
    TExifSummary a;
    TExifSummary b;
    EXPECT_TRUE(ReadExifInto(dir.File("plain.jpg"), a));
    EXPECT_TRUE(ReadExifInto(dir.File("turned.jpg"), b));
    EXPECT_EQ(a, b);
    EXPECT_EQ(b.Maker, "Phone");
}

}  // namespace
