#include "ExifBuilder.h"
#include "ExifTestSupport.h"
#include "U_exif.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

enum : std::uint16_t {
    Make = 0x010F,
    Model = 0x0110,
    ExposureTime = 0x829A,
    FNumber = 0x829D,
    ExifPointer = 0x8769,
    ExposureProgram = 0x8822,
    Iso = 0x8827,
    DateTimeOriginal = 0x9003,
    CompressedBits = 0x9102,
    ShutterSpeedValue = 0x9201,
    ApertureValue = 0x9202,
    ExposureBias = 0x9204,
    MaxAperture = 0x9205,
    MeteringMode = 0x9207,
    Flash = 0x9209,
    FocalLength = 0x920A,
    PixelX = 0xA002,
    PixelY = 0xA003,
};

using std::string_literals::operator""s;
using B = TExifBuilder;

enum class TOutcome { No, Yes, ReadError };

struct TCase {
    std::string Name;
    std::function<void(TExifBuilder&)> Setup;
    TOutcome Outcome;
    TExifSummary Expected;
    std::string Extension = ".jpg";
};

std::string MessageOf(TOutcome outcome)
{
    switch (outcome) {
    case TOutcome::ReadError: return EReadError().what();
    default: return "";
    }
}

void CanonMake(TExifBuilder& b)
{
    b.Text(Make, "Canon\0"s);
}

TCase Fraction(std::string name, std::uint16_t tag, std::int64_t n, std::uint32_t d, TExifSummary expected)
{
    return {name, [=](B& b) { b.Exif().Fraction(tag, std::uint32_t(n), d); }, TOutcome::Yes, expected};
}

// A fraction that has no value leaves its field empty; the walk goes on to
// the entry after it.
TCase FractionLeftEmpty(std::string name, std::uint16_t tag, std::uint32_t n, std::uint32_t d)
{
    return {name, [=](B& b) { b.Exif().Fraction(tag, n, d).ShortValue(Flash, 1); }, TOutcome::Yes, {.Flash = "ON"}};
}

std::vector<TCase> Cases()
{
    // Completes the 12-byte step that begins at a 4-byte next-IFD link, so that
    // an entry placed after it is where the walk would read next.
    const TBytes restOfStep(8, 0x55);

    std::vector<TCase> cases = {
        // File-type gate and the start of the file.
        {"UpperCaseExtension", CanonMake, TOutcome::Yes, {.Maker = "Canon"}, ".JPG"},
        {"JpegExtension", CanonMake, TOutcome::No, {}, ".jpeg"},
        {"BmpExtension", CanonMake, TOutcome::No, {}, ".bmp"},
        {"NoExtensionDotInFolder", CanonMake, TOutcome::No, {}, ""},
        {"JfifFirst", [](B& b) { CanonMake(b); b.JfifFirst(); }, TOutcome::No, {}},
        {"SoiAt255", [](B& b) { CanonMake(b); b.Filler(255); }, TOutcome::Yes, {.Maker = "Canon"}},
        {"SoiAt256", [](B& b) { CanonMake(b); b.Filler(256); }, TOutcome::No, {}},
        {"SoiWithoutApp1", [](B& b) { TBytes f{0xFF, 0xD8, 0xFF, 0xDB}; f.resize(400, 0x10); b.WholeFile(f); },
         TOutcome::No, {}},
        {"NoSoiInLongFile", [](B& b) { b.WholeFile(TBytes(400, 0x10)); }, TOutcome::No, {}},
        {"FileTooShortForSoiScan", [](B& b) { b.WholeFile(TBytes(100, 0x10)); }, TOutcome::ReadError, {}},
        {"EmptyFile", [](B& b) { b.WholeFile({}); }, TOutcome::ReadError, {}},
        {"ExifIdentifierNotChecked", [](B& b) { CanonMake(b); b.Identifier("XXXX\0\0"s); }, TOutcome::Yes,
         {.Maker = "Canon"}},

        // Texts.
        {"MakeWithNulPadding", [](B& b) { b.Text(Make, "Canon\0\0\0\0\0\0"s); }, TOutcome::Yes, {.Maker = "Canon"}},
        {"MakeAllSpaces", [](B& b) { b.Text(Make, "          \0"s); }, TOutcome::Yes, {}},
        {"MakeOnlyBlankBytes", [](B& b) { b.Text(Make, "\x14 \x1F\0"s); }, TOutcome::Yes, {}},
        {"TextStoredUntrimmed", [](B& b) { b.Text(Make, "  Canon   \0"s); }, TOutcome::Yes, {.Maker = "  Canon   "}},
        {"BytesBelow20Dropped", [](B& b) { b.Text(Make, "\x01" "AB\x13" "C\x14\0"s); }, TOutcome::Yes,
         {.Maker = "ABC\x14"}},
        {"ShiftJisReadAsCp932", [](B& b) { b.Text(Make, "\x83\x4C\x83\x84\x83\x6D\x83\x93\0"s); }, TOutcome::Yes,
         {.Maker = "キヤノン"}},
        {"Utf8KeptAsIs", [](B& b) { b.Text(Model, "キヤノン EOS\0"s); }, TOutcome::Yes, {.Model = "キヤノン EOS"}},
        {"Cp932WithHalfWidthKana", [](B& b) { b.Text(Model, "\xB6\xD2\xD7 1\0"s); }, TOutcome::Yes,
         {.Model = "ｶﾒﾗ 1"}},
        {"NeitherUtf8NorCp932", [](B& b) { b.Text(Make, "A\x80" "B\x81 C\x83\0"s); }, TOutcome::Yes,
         {.Maker = "A\uFFFDB\uFFFD C\uFFFD"}},
        {"Cp932KeepsControlBytes", [](B& b) { b.Text(Make, "\x83\x4C\x1A\x7F\0"s); }, TOutcome::Yes,
         {.Maker = "キ\x1A\x7F"}},
        {"ShortTextInValueField", [](B& b) { b.Text(Model, "EOS\0"s).Text(Make, "AB"); }, TOutcome::Yes,
         {.Maker = "AB", .Model = "EOS"}},
        {"EmptyText", [](B& b) { b.Text(Make, ""); }, TOutcome::Yes, {}},
        {"DateTimeAsStored", [](B& b) { b.Exif().Text(DateTimeOriginal, "2004:09:04 19:52:06\0"s); }, TOutcome::Yes,
         {.DateTime = "2004:09:04 19:52:06"}},
        {"BlankTextLeavesEarlierText", [](B& b) { b.Text(Make, "Canon\0"s).Exif().Text(Make, "     \0"s); },
         TOutcome::Yes, {.Maker = "Canon"}},
        {"LongBlankText", [](B& b) { b.Text(Make, std::string(1000, ' ') + '\0'); }, TOutcome::Yes, {}},
        {"LongTextVisibleInTheMiddle",
         [](B& b) { b.Text(Make, std::string(500, ' ') + "X" + std::string(500, ' ')); }, TOutcome::Yes,
         {.Maker = std::string(500, ' ') + "X" + std::string(500, ' ')}},
        {"LongTextVisibleAtTheStart", [](B& b) { b.Text(Make, "X" + std::string(999, ' ')); }, TOutcome::Yes,
         {.Maker = "X" + std::string(999, ' ')}},
        {"LongTextVisibleAtTheEnd", [](B& b) { b.Text(Make, std::string(999, ' ') + "X"); }, TOutcome::Yes,
         {.Maker = std::string(999, ' ') + "X"}},
        {"LaterTagReplacesEarlier", [](B& b) { b.Text(Make, "First\0"s).Exif().Text(Make, "Second\0"s); },
         TOutcome::Yes, {.Maker = "Second"}},

        // Exposure time and its fallback.
        Fraction("ExposureTime_1_250", ExposureTime, 1, 250, {.ShutterSpeed = "1/250(s)"}),
        Fraction("ExposureTime_10_600", ExposureTime, 10, 600, {.ShutterSpeed = "1/60(s)"}),
        Fraction("ExposureTime_1_1", ExposureTime, 1, 1, {.ShutterSpeed = "1(s)"}),
        Fraction("ExposureTime_2_1", ExposureTime, 2, 1, {.ShutterSpeed = "2(s)"}),
        Fraction("ExposureTime_3_10", ExposureTime, 3, 10, {.ShutterSpeed = "1/3.33333333333333(s)"}),
        Fraction("ShutterSpeedValue_697_100", ShutterSpeedValue, 697, 100, {.ShutterSpeed = "1/125"}),
        Fraction("ShutterSpeedValue_0", ShutterSpeedValue, 0, 1, {.ShutterSpeed = "1/1"}),
        Fraction("ShutterSpeedValueNegative_1", ShutterSpeedValue, -1, 1, {.ShutterSpeed = "2(s)"}),
        Fraction("ShutterSpeedValueNegative_Half", ShutterSpeedValue, -1, 2, {.ShutterSpeed = "1.4(s)"}),
        Fraction("ShutterSpeedValueNegative_5", ShutterSpeedValue, -5, 1, {.ShutterSpeed = "32(s)"}),
        FractionLeftEmpty("ShutterSpeedValueTooLarge", ShutterSpeedValue, 20000, 1),
        {"ExposureTimeWinsOverFallback",
         [](B& b) { b.Exif().Fraction(ExposureTime, 1, 250).Fraction(ShutterSpeedValue, 697, 100); }, TOutcome::Yes,
         {.ShutterSpeed = "1/250(s)"}},
        {"ExposureTimeAfterFallbackReplacesIt",
         [](B& b) { b.Exif().Fraction(ShutterSpeedValue, 697, 100).Fraction(ExposureTime, 1, 250); }, TOutcome::Yes,
         {.ShutterSpeed = "1/250(s)"}},

        // F-number, its fallback and the maximum aperture.
        Fraction("FNumber_28_10", FNumber, 28, 10, {.Aperture = "2.8"}),
        Fraction("ApertureValue_3", ApertureValue, 3, 1, {.Aperture = "2.8"}),
        Fraction("ApertureValue_5", ApertureValue, 5, 1, {.Aperture = "5.7"}),
        Fraction("MaxAperture_3", MaxAperture, 3, 1, {.MaxAperture = "2.8"}),
        Fraction("MaxAperture_5", MaxAperture, 5, 1, {.MaxAperture = "5.7"}),
        FractionLeftEmpty("ApertureValueTooLarge", ApertureValue, 40000, 1),
        {"FNumberWinsOverFallback", [](B& b) { b.Exif().Fraction(FNumber, 28, 10).Fraction(ApertureValue, 5, 1); },
         TOutcome::Yes, {.Aperture = "2.8"}},
        {"FNumberDoesNotBlockMaxAperture",
         [](B& b) { b.Exif().Fraction(FNumber, 4, 1).Fraction(MaxAperture, 3, 1); }, TOutcome::Yes,
         {.Aperture = "4", .MaxAperture = "2.8"}},

        // Exposure bias, compression, focal length.
        Fraction("Bias_Minus1_3", ExposureBias, -1, 3, {.ExposureBias = "-0.3(EV)"}),
        Fraction("Bias_2_3", ExposureBias, 2, 3, {.ExposureBias = "+0.7(EV)"}),
        Fraction("Bias_0_1", ExposureBias, 0, 1, {.ExposureBias = "0(EV)"}),
        Fraction("Bias_1_20_HalfToEven", ExposureBias, 1, 20, {.ExposureBias = "0(EV)"}),
        Fraction("Bias_3_20_HalfToEven", ExposureBias, 3, 20, {.ExposureBias = "+0.2(EV)"}),
        Fraction("Bias_Minus1_30_NoMinusZero", ExposureBias, -1, 30, {.ExposureBias = "0(EV)"}),
        Fraction("Bias_Minus2_1", ExposureBias, -2, 1, {.ExposureBias = "-2(EV)"}),
        Fraction("Compression_2_1", CompressedBits, 2, 1, {.CompressionRatio = "2/1"}),
        Fraction("Compression_5_2", CompressedBits, 5, 2, {.CompressionRatio = "2/1"}),
        Fraction("Compression_1_2", CompressedBits, 1, 2, {.CompressionRatio = "0/1"}),
        Fraction("FocalLength_58_10", FocalLength, 58, 10, {.FocalLength = "5.8mm"}),
        Fraction("FocalLength_35_1", FocalLength, 35, 1, {.FocalLength = "35mm"}),

        // Zero denominators.
        FractionLeftEmpty("ExposureTimeZeroNumerator", ExposureTime, 0, 250),
        FractionLeftEmpty("ExposureTimeZeroDenominator", ExposureTime, 250, 0),
        FractionLeftEmpty("ExposureTimeZeroByZero", ExposureTime, 0, 0),
        FractionLeftEmpty("FNumberZeroDenominator", FNumber, 28, 0),
        FractionLeftEmpty("FocalLengthZeroByZero", FocalLength, 0, 0),
        FractionLeftEmpty("BiasZeroDenominator", ExposureBias, std::uint32_t(-1), 0),
        FractionLeftEmpty("CompressionZeroByZero", CompressedBits, 0, 0),
        FractionLeftEmpty("CompressionZeroDenominator", CompressedBits, 1, 0),
        FractionLeftEmpty("MaxApertureZeroByZero", MaxAperture, 0, 0),
        FractionLeftEmpty("ShutterSpeedValueZeroDenominator", ShutterSpeedValue, 5, 0),
        FractionLeftEmpty("ApertureValueZeroDenominator", ApertureValue, 5, 0),
        {"UnknownFractionsLeaveTheRestOfTheLine",
         [](B& b) {
             b.Text(Make, "Canon\0"s)
                 .Exif()
                 .Fraction(ExposureTime, 0, 1)
                 .ShortValue(Iso, 200)
                 .Fraction(CompressedBits, 0, 0)
                 .Fraction(FocalLength, 0, 0)
                 .ShortValue(Flash, 1);
         },
         TOutcome::Yes, {.Maker = "Canon", .IsoSpeed = "200", .Flash = "ON"}},
        {"UnknownExposureTimeLetsTheFallbackIn",
         [](B& b) { b.Exif().Fraction(ExposureTime, 0, 1).Fraction(ShutterSpeedValue, 697, 100); }, TOutcome::Yes,
         {.ShutterSpeed = "1/125"}},
        {"UnknownFNumberLetsTheFallbackIn",
         [](B& b) { b.Exif().Fraction(FNumber, 0, 0).Fraction(ApertureValue, 3, 1); }, TOutcome::Yes,
         {.Aperture = "2.8"}},

        // A fraction that claims no values.
        {"FractionCountZeroLeftEmpty", [](B& b) { b.Exif().Fraction(FNumber, 28, 10).Fraction(FocalLength, 58, 10, 0); },
         TOutcome::Yes, {.Aperture = "2.8"}},
        {"FractionCountZeroNotRead", [](B& b) { b.Exif().Raw(FocalLength, B::Rational, 0, 0xFFFFFF00); },
         TOutcome::Yes, {}},
        {"FNumberCountZeroStillRead", [](B& b) { b.Exif().Fraction(FNumber, 28, 10, 0); }, TOutcome::Yes,
         {.Aperture = "2.8"}},

        // 16-bit values.
        {"Flash_0", [](B& b) { b.Exif().ShortValue(Flash, 0); }, TOutcome::Yes, {.Flash = "OFF"}},
        {"Flash_1", [](B& b) { b.Exif().ShortValue(Flash, 1); }, TOutcome::Yes, {.Flash = "ON"}},
        {"Flash_0x19", [](B& b) { b.Exif().ShortValue(Flash, 0x19); }, TOutcome::Yes, {.Flash = "不明"}},
        {"Iso_100", [](B& b) { b.Exif().ShortValue(Iso, 100); }, TOutcome::Yes, {.IsoSpeed = "100"}},
        {"Iso_65535", [](B& b) { b.Exif().ShortValue(Iso, 65535); }, TOutcome::Yes, {.IsoSpeed = "65535"}},
        {"IsoSeveralValuesGivesFirst", [](B& b) { b.Exif().Shorts(Iso, {400, 800, 1600}); }, TOutcome::Yes,
         {.IsoSpeed = "400"}},
        {"IsoSeveralValuesPastEnd", [](B& b) { b.Exif().Raw(Iso, B::Short, 3, 0x00FFFFFF); }, TOutcome::ReadError, {}},

        // Image size.
        {"ImageSizeBoth", [](B& b) { b.Exif().ShortValue(PixelX, 640).ShortValue(PixelY, 480); }, TOutcome::Yes,
         {.ImageSize = "640×480"}},
        {"ImageSizeHeightFirst", [](B& b) { b.Exif().ShortValue(PixelY, 480).ShortValue(PixelX, 640); }, TOutcome::Yes,
         {.ImageSize = "640×480"}},
        {"ImageSizeWidthOnly", [](B& b) { b.Exif().ShortValue(PixelX, 640); }, TOutcome::Yes, {}},
        {"ImageSizeHeightOnly", [](B& b) { b.Exif().ShortValue(PixelY, 480); }, TOutcome::Yes, {}},
        {"ImageSizeAsLong", [](B& b) { b.Exif().LongValue(PixelX, 70000).LongValue(PixelY, 480); }, TOutcome::Yes,
         {.ImageSize = "70000×480"}},

        // The walk.
        {"Ifd0EntriesAfterExifPointerNotVisited",
         [](B& b) { b.Text(Make, "AB").ExifPointerHere().Text(Model, "CD").Exif().ShortValue(Iso, 100); },
         TOutcome::Yes, {.Maker = "AB", .IsoSpeed = "100"}},
        {"ZeroLinkEndsWalk",
         [=](B& b) {
             b.Exif().ShortValue(Iso, 100);
             TBytes tail = restOfStep;
             const TBytes entry = b.EntryBytes(Make, B::Ascii, 3, {'X', 'Y', 0});
             tail.insert(tail.end(), entry.begin(), entry.end());
             tail.resize(tail.size() + 12, 0);
             b.Tail(tail);
         },
         TOutcome::Yes, {.IsoSpeed = "100"}},
        {"NoExifPointerEndsAtZeroLink", [](B& b) { b.Text(Make, "AB").ShortValue(Iso, 100); }, TOutcome::Yes,
         {.Maker = "AB", .IsoSpeed = "100"}},
        {"NoExifPointerWalksOnPastLastEntry",
         [=](B& b) {
             b.Text(Make, "AB").Ifd0NextLink(0x01010101);
             TBytes tail = restOfStep;
             const TBytes entry = b.EntryBytes(Model, B::Ascii, 3, {'X', 'Y', 0});
             tail.insert(tail.end(), entry.begin(), entry.end());
             tail.resize(tail.size() + 12, 0);
             b.Tail(tail);
         },
         TOutcome::Yes, {.Maker = "AB", .Model = "XY"}},
        {"NoExifPointerEndOfFile", [](B& b) { b.Text(Make, "AB").Tail({}).DropLastBytes(4); }, TOutcome::Yes,
         {.Maker = "AB"}},
        {"NoExifPointerStepPastEnd", [](B& b) { b.Text(Make, "AB").Tail({}); }, TOutcome::ReadError, {.Maker = "AB"}},
        {"TruncatedInsideExifIfd",
         [](B& b) { b.Text(Make, "AB").Exif().ShortValue(Iso, 100).ShortValue(Flash, 1).Tail({}).DropLastBytes(10); },
         TOutcome::ReadError, {.Maker = "AB", .IsoSpeed = "100"}},
        {"ExifPointerBackToIfd0", [](B& b) { b.Text(Make, "AB").Raw(ExifPointer, B::Long, 1, 8); }, TOutcome::Yes,
         {.Maker = "AB"}},
        {"SecondExifPointerPassedOver",
         [](B& b) { b.Exif().ShortValue(Iso, 100).Raw(ExifPointer, B::Long, 1, 8).ShortValue(Flash, 0); },
         TOutcome::Yes, {.IsoSpeed = "100", .Flash = "OFF"}},
        {"ExifPointerWithCountTwo", [](B& b) { b.ExifPointerHere(2).Exif().ShortValue(Iso, 100); }, TOutcome::Yes,
         {.IsoSpeed = "100"}},

        // Offsets that leave the file.
        {"Ifd0OffsetPastEnd", [](B& b) { CanonMake(b); b.Ifd0Offset(0x00FFFFFF); }, TOutcome::ReadError, {}},
        {"Ifd0OffsetBeyond32Bits", [](B& b) { CanonMake(b); b.Ifd0Offset(0xFFFFFFF0); }, TOutcome::ReadError, {}},
        {"ExifPointerPastEnd", [](B& b) { b.Text(Make, "AB").Raw(ExifPointer, B::Long, 1, 0x00FFFFFF); },
         TOutcome::ReadError, {.Maker = "AB"}},
        {"ExifPointerBeyond32Bits", [](B& b) { b.Text(Make, "AB").Raw(ExifPointer, B::Long, 1, 0xFFFFFFFE); },
         TOutcome::ReadError, {.Maker = "AB"}},
        {"FractionOffsetPastEnd", [](B& b) { b.Text(Make, "AB").Exif().Raw(ExposureTime, B::Rational, 1, 0xFFFFFF00); },
         TOutcome::ReadError, {.Maker = "AB"}},
        {"FractionOffsetAtTopOf32Bits", [](B& b) { b.Exif().Raw(FocalLength, B::Rational, 1, 0xFFFFFFFC); },
         TOutcome::ReadError, {}},
        {"TextCountPastEnd", [](B& b) { b.Raw(Model, B::Ascii, 0x7FFFFFFF, 8); }, TOutcome::ReadError, {}},
        {"TextCountHuge", [](B& b) { b.Raw(Model, B::Ascii, 0xFFFFFFFF, 8); }, TOutcome::ReadError, {}},
        {"TextOffsetPastEnd", [](B& b) { b.Raw(Model, B::Ascii, 10, 0x00FFFFFF); }, TOutcome::ReadError, {}},

        {"FullCameraBlock",
         [](B& b) {
             b.Text(Make, "PENTAX Corporation \0"s).Text(Model, "PENTAX Optio S4\0"s);
             b.Exif()
                 .Fraction(ExposureTime, 1, 60)
                 .Fraction(FNumber, 26, 10)
                 .ShortValue(ExposureProgram, 2)
                 .ShortValue(Iso, 100)
                 .Text(DateTimeOriginal, "2004:09:04 19:52:06\0"s)
                 .Fraction(CompressedBits, 7278, 10000)
                 .Fraction(ShutterSpeedValue, 5907, 1000)
                 .Fraction(ApertureValue, 28, 10)
                 .SignedFraction(ExposureBias, 1, 3)
                 .Fraction(MaxAperture, 28, 10)
                 .ShortValue(MeteringMode, 2)
                 .ShortValue(Flash, 9)
                 .Fraction(FocalLength, 58, 10)
                 .ShortValue(PixelX, 2304)
                 .ShortValue(PixelY, 1728);
         },
         TOutcome::Yes,
         {.Maker = "PENTAX Corporation ",
          .Model = "PENTAX Optio S4",
          .ShutterSpeed = "1/60(s)",
          .Aperture = "2.6",
          .ExposureProgram = "プログラム",
          .IsoSpeed = "100",
          .DateTime = "2004:09:04 19:52:06",
          .CompressionRatio = "0/1",
          .ExposureBias = "+0.3(EV)",
          .MaxAperture = "2.6",
          .MeteringMode = "中央部重点測光",
          .Flash = "不明",
          .FocalLength = "5.8mm",
          .ImageSize = "2304×1728"}},
    };

    const char* programs[] = {"不明",
                              "マニュアル",
                              "プログラム",
                              "絞り優先AE",
                              "シャッター速度優先AE",
                              "低速プログラムAE",
                              "高速プログラムAE",
                              "ポートレイト",
                              "不明"};
    for (std::uint16_t v = 0; v <= 8; ++v)
        cases.push_back({"ExposureProgram_" + std::to_string(v),
                         [=](B& b) { b.Exif().ShortValue(ExposureProgram, v); },
                         TOutcome::Yes,
                         {.ExposureProgram = programs[v]}});

    const std::pair<std::uint16_t, const char*> meterings[] = {
        {0, "不明"},         {1, "平均測光"},         {2, "中央部重点測光"},
        {3, "スポット測光"}, {4, "多点スポット測光"}, {5, "マルチパターン測光"},
        {6, "不明"},         {255, "不明"},
    };
    for (const auto& row : meterings) {
        const std::uint16_t v = row.first;
        cases.push_back({"MeteringMode_" + std::to_string(v),
                         [v](B& b) { b.Exif().ShortValue(MeteringMode, v); },
                         TOutcome::Yes,
                         {.MeteringMode = row.second}});
    }
    return cases;
}

void PrintTo(const TCase& c, std::ostream* os)
{
    *os << c.Name;
}

class ReadExifCase : public testing::TestWithParam<std::tuple<TCase, bool>> {};

TEST_P(ReadExifCase, GivesTheExpectedSummaryInBothByteOrders)
{
    const auto& [c, bigEndian] = GetParam();
    TExifBuilder builder(bigEndian);
    c.Setup(builder);
    TTempFolder dir;
    const std::string path = dir.File("picture" + c.Extension);
    WriteBytes(path, builder.Build());

    TExifSummary summary{.Maker = "stale", .ImageSize = "stale"};
    if (c.Outcome == TOutcome::Yes || c.Outcome == TOutcome::No) {
        EXPECT_EQ(ReadExifInto(path, summary), c.Outcome == TOutcome::Yes);
    } else {
        try {
            ReadExifInto(path, summary);
            ADD_FAILURE() << "no error raised";
        } catch (const EPexaroError& e) {
            EXPECT_EQ(std::string(e.what()), MessageOf(c.Outcome));
        }
    }
    EXPECT_EQ(summary, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadExifCase, testing::Combine(testing::ValuesIn(Cases()), testing::Bool()),
                         [](const testing::TestParamInfo<ReadExifCase::ParamType>& param) {
                             return std::get<0>(param.param).Name + (std::get<1>(param.param) ? "_MM" : "_II");
                         });

TEST(ReadExifFromBytes, MatchesReadExifOnTheSameImage)
{
    TExifBuilder builder(true);
    builder.Text(Make, "Canon\0"s).Exif().Fraction(FNumber, 28, 10).ShortValue(Flash, 1);
    const TBytes image = builder.Build();
    TExifSummary fromBytes{.Model = "stale"};
    EXPECT_TRUE(ReadExifFromBytes(image.data(), image.size(), fromBytes));
    EXPECT_EQ(fromBytes, (TExifSummary{.Maker = "Canon", .Aperture = "2.8", .Flash = "ON"}));
}

TEST(ReadExifFromBytes, EmptyImageIsAReadError)
{
    TExifSummary summary;
    EXPECT_THROW(ReadExifFromBytes(nullptr, 0, summary), EReadError);
}

TEST(ReadExifErrors, CarryTheProgramsTexts)
{
    const std::pair<std::string, std::string> cases[] = {
        {EReadError().what(), "ストリームからの読み込みエラー"},
        {EFOpenError("/p/a.jpg", "Permission denied").what(), "ファイル \"/p/a.jpg\". Permission denied は開けません"},
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, expected);
}

TEST(ReadExifErrors, MissingFileNamesPathAndReasonAndEmptiesFields)
{
    TTempFolder dir;
    const std::string path = dir.File("missing.jpg");
    TExifSummary summary{.Maker = "stale", .Flash = "stale"};
    try {
        ReadExifInto(path, summary);
        ADD_FAILURE() << "no error raised";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "ファイル \"" + path + "\". No such file or directory は開けません");
    }
    EXPECT_EQ(summary, TExifSummary{});
}

TEST(ReadExifErrors, FolderNamedLikeAPictureIsAReadError)
{
    TTempFolder dir;
    const std::string path = dir.File("folder.jpg");
    std::filesystem::create_directory(path);
    TExifSummary summary;
    EXPECT_THROW(ReadExifInto(path, summary), EReadError);
}

TEST(ReadExifGate, OtherExtensionIsNotOpened)
{
    TTempFolder dir;
    TExifSummary summary{.Maker = "stale"};
    EXPECT_FALSE(ReadExifInto(dir.File("missing.bmp"), summary));
    EXPECT_EQ(summary, TExifSummary{});
}

}  // namespace
