#include "Settings.h"
#include "Deadline.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

void PrintTo(const TSettings& s, std::ostream* os)
{
    *os << "{FileFound " << s.FileFound << ", Time " << s.Time << ", ShowIntervalMs " << s.ShowIntervalMs
        << ", FHideFileName " << s.FHideFileName << ", FHideExif " << s.FHideExif << ", FLoop " << s.FLoop
        << ", FButtonMode " << s.FButtonMode << ", FSizeMode " << s.FSizeMode << ", Percentage " << s.Percentage
        << ", FEffect " << s.FEffect << ", FPreview " << s.FPreview << ", FSoundLoop " << s.FSoundLoop
        << ", FOrientation " << s.FOrientation << "}";
}

namespace {

namespace fs = std::filesystem;

// Writes content as the settings file pexaro.ini in folder; returns its path.
std::string WriteIni(const TTempFolder& folder, const std::string& content)
{
    const std::string file = folder.File("pexaro.ini");
    std::ofstream(file, std::ios::binary) << content;
    return file;
}

// What a file with the heading and no keys gives: every key's default.
TSettings KeyDefaults()
{
    TSettings s;
    s.FileFound = true;
    s.ShowIntervalMs = 3001;
    s.FSoundLoop = true;
    return s;
}

struct TFileCase {
    const char* Name;
    std::string Content;
    std::function<void(TSettings&)> Expect;  // changes from KeyDefaults()
};

std::ostream& operator<<(std::ostream& os, const TFileCase& c)
{
    return os << c.Name;
}

void Time(TSettings& s, int time)
{
    s.Time = time;
    s.ShowIntervalMs = time * 1000 + 1;
}

const auto Unchanged = [](TSettings&) {};

const TFileCase FileCases[] = {
    {"HeadingOnly", "[DEF]\n", Unchanged},
    {"EmptyFile", "", Unchanged},

    {"TimeNegativeClampsToZero", "[DEF]\nTIME=-5\n", [](TSettings& s) { Time(s, 0); }},
    {"TimeAboveTwentyClamps", "[DEF]\nTIME=25\n", [](TSettings& s) { Time(s, 20); }},
    {"TimeLettersGiveDefault", "[DEF]\nTIME=abc\n", Unchanged},
    {"TimeEmptyGivesDefault", "[DEF]\nTIME=\n", Unchanged},
    {"TimeFractionGivesDefault", "[DEF]\nTIME=1.5\n", Unchanged},
    {"TimeTrailingGarbageGivesDefault", "[DEF]\nTIME=5s\n", Unchanged},
    {"TimeHexWith0x", "[DEF]\nTIME=0x0A\n", [](TSettings& s) { Time(s, 10); }},
    {"TimeHexWithDollar", "[DEF]\nTIME=$14\n", [](TSettings& s) { Time(s, 20); }},
    {"TimeZero", "[DEF]\nTIME=0\n", [](TSettings& s) { Time(s, 0); }},
    {"TimeWrappingPast32BitsGivesDefault", "[DEF]\nTIME=4294967301\n", Unchanged},

    {"DirOffHidesFileName", "[DEF]\nDIR=OFF\n", [](TSettings& s) { s.FHideFileName = 1; }},
    {"DirLowerCaseOffLeavesFileName", "[DEF]\nDIR=off\n", Unchanged},
    {"ExifOffHidesExif", "[DEF]\nEXIF=OFF\n", [](TSettings& s) { s.FHideExif = 1; }},
    {"LoopOffStopsAtEnd", "[DEF]\nLOOP=OFF\n", [](TSettings& s) { s.FLoop = false; }},
    {"LoopMixedCaseKeepsLoop", "[DEF]\nLOOP=Off\n", Unchanged},
    {"PreviewOn", "[DEF]\nPREVIEW=ON\n", [](TSettings& s) { s.FPreview = 1; }},
    {"PreviewLowerCaseOnStaysOff", "[DEF]\nPREVIEW=on\n", Unchanged},
    {"SoundLoopOff", "[DEF]\nSOUND_LOOP=OFF\n", [](TSettings& s) { s.FSoundLoop = false; }},
    {"SoundLoopNo", "[DEF]\nSOUND_LOOP=no\n", [](TSettings& s) { s.FSoundLoop = false; }},
    {"SoundLoopEmpty", "[DEF]\nSOUND_LOOP=\n", [](TSettings& s) { s.FSoundLoop = false; }},
    {"SoundLoopOn", "[DEF]\nSOUND_LOOP=ON\n", Unchanged},
    {"OrientationOn", "[DEF]\nORIENTATION=ON\n", [](TSettings& s) { s.FOrientation = true; }},
    {"OrientationNameIgnoresCase", "[DEF]\norientation=ON\n", [](TSettings& s) { s.FOrientation = true; }},
    {"OrientationQuotedOn", "[DEF]\nORIENTATION=\"ON\"\n", [](TSettings& s) { s.FOrientation = true; }},
    {"OrientationLowerCaseOnStaysOff", "[DEF]\nORIENTATION=on\n", Unchanged},
    {"OrientationOtherValuesStayOff", "[DEF]\nORIENTATION=1\n", Unchanged},
    {"OrientationEmptyStaysOff", "[DEF]\nORIENTATION=\n", Unchanged},
    {"OrientationInOtherSectionIgnored", "[OTHER]\nORIENTATION=ON\n", Unchanged},
    {"FormatsAll", "[DEF]\nFORMATS=ALL\n", [](TSettings& s) { s.FAllFormats = true; }},
    {"FormatsQuotedAll", "[DEF]\nformats=\"ALL\"\n", [](TSettings& s) { s.FAllFormats = true; }},
    {"FormatsLowerCaseAllStaysOff", "[DEF]\nFORMATS=all\n", Unchanged},
    {"FormatsOtherValuesStayOff", "[DEF]\nFORMATS=ON\n", Unchanged},
    {"FormatsEmptyStaysOff", "[DEF]\nFORMATS=\n", Unchanged},
    {"FormatsInOtherSectionIgnored", "[OTHER]\nFORMATS=ALL\n", Unchanged},

    {"ButtonTwo", "[DEF]\nBUTTON=2\n", [](TSettings& s) { s.FButtonMode = 2; }},
    {"ButtonThreeIsZero", "[DEF]\nBUTTON=3\n", Unchanged},
    {"ButtonNegativeIsZero", "[DEF]\nBUTTON=-1\n", Unchanged},

    {"SizeOneKeepsSmallPictures", "[DEF]\nSIZE=1\n", [](TSettings& s) { s.FSizeMode = 1; }},
    {"SizeTwo", "[DEF]\nSIZE=2\n",
     [](TSettings& s) {
         s.FSizeMode = 2;
         s.Percentage = 75;
     }},
    {"SizeThree", "[DEF]\nSIZE=3\n",
     [](TSettings& s) {
         s.FSizeMode = 3;
         s.Percentage = 50;
     }},
    {"SizeFour", "[DEF]\nSIZE=4\n",
     [](TSettings& s) {
         s.FSizeMode = 1;
         s.Percentage = 75;
     }},
    {"SizeFiveHalfAreaNotEnlarged", "[DEF]\nSIZE=5\n",
     [](TSettings& s) {
         s.FSizeMode = 1;
         s.Percentage = 50;
     }},
    {"SizeSixIsZero", "[DEF]\nSIZE=6\n", Unchanged},
    {"SizeNegativeIsZero", "[DEF]\nSIZE=-2\n", Unchanged},

    {"EffectRandom", "[DEF]\nEFFECT=1\n", [](TSettings& s) { s.FEffect = 1; }},
    {"Effect150IsNone", "[DEF]\nEFFECT=150\n", Unchanged},
    {"Effect199IsNone", "[DEF]\nEFFECT=199\n", Unchanged},
    {"Effect200", "[DEF]\nEFFECT=200\n", [](TSettings& s) { s.FEffect = 200; }},
    {"Effect212", "[DEF]\nEFFECT=212\n", [](TSettings& s) { s.FEffect = 212; }},
    {"Effect213IsNone", "[DEF]\nEFFECT=213\n", Unchanged},
    {"EffectNegativeIsNone", "[DEF]\nEFFECT=-3\n", Unchanged},

    {"NamesIgnoreCase", "[def]\ntime=7\nDir=OFF\n",
     [](TSettings& s) {
         Time(s, 7);
         s.FHideFileName = 1;
     }},
    {"OtherSectionIgnored", "[OTHER]\nTIME=7\n", Unchanged},
    {"KeysBeforeAnySectionIgnored", "TIME=7\n[DEF]\n", Unchanged},
    {"SectionEndsAtNextHeading", "[DEF]\n[DEFAULT]\nTIME=7\n", Unchanged},
    {"FirstOccurrenceWins", "[DEF]\nTIME=7\ntime=9\n", [](TSettings& s) { Time(s, 7); }},
    {"FirstOccurrenceWinsAcrossSections", "[DEF]\nTIME=7\n[X]\n[DEF]\nTIME=9\nDIR=OFF\n",
     [](TSettings& s) {
         Time(s, 7);
         s.FHideFileName = 1;
     }},
    {"SpacesAroundNamesAndValues", "  [ DEF ]  \n\t TIME  =  7 \t\n DIR = OFF \n",
     [](TSettings& s) {
         Time(s, 7);
         s.FHideFileName = 1;
     }},
    {"QuotesAroundValueDropped", "[DEF]\nDIR=\"OFF\"\nEXIF='OFF'\nLOOP=\"OFF'\n",
     [](TSettings& s) {
         s.FHideFileName = 1;
         s.FHideExif = 1;
     }},
    {"QuotedLeadingBlanksConvert", "[DEF]\nTIME=\" 7\"\n", [](TSettings& s) { Time(s, 7); }},
    {"QuotedTrailingBlanksDoNotConvert", "[DEF]\nTIME=\"7 \"\n", Unchanged},
    {"CommentLines", "[DEF]\n;TIME=7\n# TIME=8\n", Unchanged},
    {"NoInlineComments", "[DEF]\nEXIF=OFF ; hide it\nTIME=7 ; seconds\n", Unchanged},
    {"ColonIsNoSeparator", "[DEF]\nTIME:7\n", Unchanged},
    {"IndentedLineIsNoContinuation", "[DEF]\nDIR=ON\n  TIME=7\n  [OTHER]\nEXIF=OFF\n",
     [](TSettings& s) { Time(s, 7); }},
    {"ByteOrderMarkSkipped", "\xEF\xBB\xBF[DEF]\nTIME=7\n", [](TSettings& s) { Time(s, 7); }},
    {"CrLfLineEnds", "[DEF]\r\nTIME=7\r\nDIR=OFF\r\n",
     [](TSettings& s) {
         Time(s, 7);
         s.FHideFileName = 1;
     }},
    {"CrOnlyLineEnds", "[DEF]\rTIME=7\rDIR=OFF\r",
     [](TSettings& s) {
         Time(s, 7);
         s.FHideFileName = 1;
     }},
    {"MixedLineEnds", "[DEF]\rTIME=7\nDIR=OFF\r\nEXIF=OFF",
     [](TSettings& s) {
         Time(s, 7);
         s.FHideFileName = 1;
         s.FHideExif = 1;
     }},
    {"LastLineWithoutNewline", "[DEF]\nDIR=OFF", [](TSettings& s) { s.FHideFileName = 1; }},
    {"ValueOf2047CharactersKept", "[DEF]\nTIME=" + std::string(2046, '0') + "7\n", [](TSettings& s) { Time(s, 7); }},
    {"ValueCutAfter2047Characters", "[DEF]\nTIME=" + std::string(2047, '0') + "7\n", [](TSettings& s) { Time(s, 0); }},
    {"LongValueHidesNoKey", "[DEF]\nDIR=" + std::string(300, 'x') + "TIME=20\n", Unchanged},
};

class TSettingsFileTest : public testing::TestWithParam<TFileCase> {};

TEST_P(TSettingsFileTest, GivesExpectedSettings)
{
    const TTempFolder folder;
    TSettings expected = KeyDefaults();
    GetParam().Expect(expected);
    EXPECT_EQ(ReadSettings(WriteIni(folder, GetParam().Content)), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TSettingsFileTest, testing::ValuesIn(FileCases),
                         [](const testing::TestParamInfo<TFileCase>& param) { return std::string(param.param.Name); });

TEST(TSettingsFile, MissingFileGivesNoFileValues)
{
    const TTempFolder folder;
    const TSettings settings = ReadSettings(folder.File("pexaro.ini"));
    EXPECT_EQ(settings, TSettings{});
    EXPECT_FALSE(settings.FileFound);
    EXPECT_EQ(settings.ShowIntervalMs, 3000);
    EXPECT_FALSE(settings.FSoundLoop);
    EXPECT_FALSE(settings.FOrientation);
}

TEST(TSettingsFile, FolderOfThatNameCountsAsNoFile)
{
    const TTempFolder folder;
    fs::create_directory(folder.File("pexaro.ini"));
    EXPECT_EQ(ReadSettings(folder.File("pexaro.ini")), TSettings{});
}

// The super-user reads any file, so as root the file is read in a child that
// has become nobody; its exit status tells what it read.
TEST(TSettingsFile, UnreadableFileGivesKeyDefaults)
{
    const TTempFolder folder;
    const std::string path = WriteIni(folder, "[DEF]\nTIME=7\n");
    fs::permissions(path, fs::perms::none);
    if (geteuid() != 0) {
        EXPECT_EQ(ReadSettings(path), KeyDefaults());
        return;
    }
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    const TSettings expected = KeyDefaults();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        _exit(ReadSettings(path) == expected ? 0 : 1);
    }
    const std::optional<int> status = WaitForChild(child, std::chrono::seconds(30));
    ASSERT_TRUE(status) << "the read as nobody did not end within 30 s";
    ASSERT_TRUE(WIFEXITED(*status)) << "the read as nobody ended with signal " << WTERMSIG(*status);
    if (WEXITSTATUS(*status) == 2)
        PEXARO_SKIP_UNLESS_CI("cannot become nobody");
    EXPECT_EQ(WEXITSTATUS(*status), 0)
        << "read as nobody, the unreadable file gave other settings than the keys' defaults";
}

// The text as UTF-16 with a byte order mark, as Windows editors save it.
std::string Utf16WithBom(const std::u16string& text, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

TEST(TSettingsFile, Utf16WithByteOrderMarkIsRead)
{
    const std::u16string text = u"; 設定 \U0001F600\r\n[DEF]\r\nTIME=7\r\nDIR=OFF\r\nPREVIEW=ON";
    TSettings expected = KeyDefaults();
    Time(expected, 7);
    expected.FHideFileName = 1;
    expected.FPreview = 1;
    for (const bool bigEndian : {false, true}) {
        const TTempFolder folder;
        EXPECT_EQ(ReadSettings(WriteIni(folder, Utf16WithBom(text, bigEndian))), expected) << bigEndian;
    }
}

TEST(TSettingsFile, FifoOfThatNameCountsAsNoFileAndDoesNotBlock)
{
    const TTempFolder folder;
    const std::string path = folder.File("pexaro.ini");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(ReadSettings(path), TSettings{});
}

// Only the first MiB is read: a key after it is not seen, and a huge
// (sparse) file costs neither time nor memory.
TEST(TSettingsFile, OnlyTheFirstMebibyteIsRead)
{
    const TTempFolder folder;
    const std::string head = "[DEF]\nTIME=7\n";
    std::string content = head + std::string((1 << 20) - head.size(), '\n') + "DIR=OFF\n";
    const std::string path = WriteIni(folder, content);
    TSettings expected = KeyDefaults();
    Time(expected, 7);
    EXPECT_EQ(ReadSettings(path), expected);

    WriteIni(folder, head);
    ASSERT_EQ(::truncate(path.c_str(), off_t(5) << 29), 0);
    EXPECT_EQ(ReadSettings(path), expected);
}

struct TIntegerCase {
    const char* Text;
    int Expected;  // with default -99
};

TEST(ConvertSettingsInteger, FollowsTheIntegerRules)
{
    const TIntegerCase cases[] = {
        {"12", 12},
        {"+12", 12},
        {"-12", -12},
        {"007", 7},
        {"-0", 0},
        {"0x1F", 31},
        {"0XfF", 255},
        {"$1f", 31},
        {"-$14", -20},
        {"$00000000000000000001", 1},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"$7FFFFFFF", INT_MAX},
        {" 12", 12},
        {"\t12", 12},
        {"", -99},
        {"0x", -99},
        {"0X", -99},
        {"$", -99},
        {"-", -99},
        {"+-1", -99},
        {"0x-5", -99},
        {"-0x5", -99},
        {"$g", -99},
        {"1a", -99},
        {"12 ", -99},
        {"1 2", -99},
        {"1e3", -99},
        {"2147483648", -99},
        {"-2147483649", -99},
        {"$80000000", -99},
        {"$FFFFFFFF", -99},
        {"99999999999999999999999", -99},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertSettingsInteger(c.Text, -99), c.Expected) << "text \"" << c.Text << "\"";
}

}  // namespace
