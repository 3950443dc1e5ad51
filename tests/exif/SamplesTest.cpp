#include "ExifTestSupport.h"
#include "U_exif.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path SamplesFolder = PEXARO_EXIF_SAMPLES;
const fs::path RegressionsFolder = PEXARO_FUZZ_REGRESSIONS;

std::vector<fs::path> FilesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    return files;
}

// Real camera files: whatever they hold, the reader answers or raises one of
// its own errors (anything else escapes and fails the test), and never crashes.
TEST(ExifSamples, EveryFileIsReadWithoutCrashing)
{
    ASSERT_TRUE(fs::is_directory(SamplesFolder)) << "no samples at " << SamplesFolder;
    for (const fs::path& file : FilesIn(SamplesFolder)) {
        TExifSummary summary;
        try {
            ReadExifInto(file.string(), summary);
        } catch (const EPexaroError&) {
        }
    }
}

// Values cross-checked with exiftool against the files' own bytes. Only files
// that may be passed on are kept (tests/exif/samples/SOURCES); a JFIF segment
// first and the APEX fallback are covered by the generated files of ReadExifTest.
TEST(ExifSamples, KnownCamerasGiveTheirSettings)
{
    ASSERT_TRUE(fs::is_directory(SamplesFolder)) << "no samples at " << SamplesFolder;
    const struct {
        const char* File;
        bool Result;
        TExifSummary Expected;
    } cases[] = {
        // Little-endian; Make keeps its trailing space; Flash 9 is not 0 or 1.
        {"mei_Pentax_Optio_S4.jpg",
         true,
         {.Maker = "PENTAX Corporation ",
          .Model = "PENTAX Optio S4",
          .ShutterSpeed = "1/60(s)",
          .Aperture = "2.6",
          .IsoSpeed = "100",
          .DateTime = "2004:09:04 19:52:06",
          .CompressionRatio = "0/1",
          .ExposureBias = "+0.3(EV)",
          .MaxAperture = "2.6",
          .MeteringMode = "中央部重点測光",
          .Flash = "不明",
          .FocalLength = "5.8mm",
          .ImageSize = "60×60"}},
        // Big-endian; ShutterSpeedValue 105/10 gives 2^10.5 = 1448.15.
        {"mei_Ricoh_DC-3Z__normal_res_.jpg",
         true,
         {.Maker = "RICOH      ",
          .Model = "DC-3Z          ",
          .ShutterSpeed = "1/1448",
          .Aperture = "4",
          .DateTime = "1997:01:28 02:13:30",
          .CompressionRatio = "2/1",
          .ExposureBias = "0(EV)",
          .MaxAperture = "4",
          .Flash = "OFF",
          .FocalLength = "15mm"}},
    };
    for (const auto& c : cases) {
        TExifSummary summary;
        EXPECT_EQ(ReadExifInto((SamplesFolder / c.File).string(), summary), c.Result) << c.File;
        EXPECT_EQ(summary, c.Expected) << c.File;
    }
}

// Inputs the fuzzer once found troublesome stay fixed.
TEST(ExifFuzzRegressions, EveryInputIsReadWithoutCrashing)
{
    ASSERT_TRUE(fs::is_directory(RegressionsFolder)) << "no folder " << RegressionsFolder;
    for (const fs::path& file : FilesIn(RegressionsFolder)) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        TExifSummary summary;
        try {
            ReadExifFromBytes(bytes.data(), bytes.size(), summary);
        } catch (const EPexaroError&) {
        }
    }
}

}  // namespace
