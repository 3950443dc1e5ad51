#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "AudioFixtures.h"
#include "MidiLength.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

const TBytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

TBytes WithoutLast(TBytes Bytes, std::size_t Count)
{
    Bytes.resize(Bytes.size() - Count);
    return Bytes;
}

struct TLengthCase {
    const char* Name;
    TBytes File;
    double Seconds;
};

void PrintTo(const TLengthCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class MidiLength : public testing::TestWithParam<TLengthCase> {};

TEST_P(MidiLength, IsTheTimeOfTheLastEvent)
{
    const TLengthCase& Case = GetParam();
    EXPECT_NEAR(MidiSeconds(Case.File.data(), Case.File.size()), Case.Seconds, 1e-9);
}

// 0x83 0x60 is 480 ticks, a quarter note at the division 480.
INSTANTIATE_TEST_SUITE_P(
    Music, MidiLength,
    testing::Values(
        TLengthCase{"OneNoteAtTheDefaultTempo", NoteMidi(60, 1.0), 1.0},
        TLengthCase{"TempoAtTheStart",
                    SmfBytes(0, 480,
                             {JoinBytes({{0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40},
                                         {0x00, 0x90, 60, 100},
                                         {0x83, 0x60, 0x80, 60, 0},
                                         kEnd})}),
                    1.0},
        TLengthCase{"TempoChangeHalfway",
                    SmfBytes(0, 480,
                             {JoinBytes({{0x00, 0x90, 60, 100},
                                         {0x83, 0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90},
                                         {0x83, 0x60, 0x80, 60, 0},
                                         kEnd})}),
                    0.75},
        TLengthCase{"TempoMapInTheFirstTrackOfFormat1",
                    SmfBytes(1, 480,
                             {JoinBytes({{0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}, kEnd}),
                              JoinBytes({{0x00, 0x90, 60, 100}, {0x87, 0x40, 0x80, 60, 0}, kEnd})}),
                    2.0},
        TLengthCase{
            "LongestTrackWins",
            SmfBytes(1, 480,
                     {JoinBytes({{0x83, 0x60, 0x90, 60, 100}, kEnd}),
                      JoinBytes({{0x00, 0xC0, 73, 0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x8F, 0x00, 0x90, 62, 100}, kEnd})}),
            2.0},
        TLengthCase{
            "RunningStatus",
            SmfBytes(0, 480, {JoinBytes({{0x00, 0x90, 60, 100, 0x83, 0x60, 60, 0, 0x83, 0x60, 62, 100}, kEnd})}), 1.0},
        TLengthCase{"SmpteDivision", SmfBytes(0, 0xE728, {JoinBytes({{0x8B, 0x5C, 0x90, 60, 100}, kEnd})}), 1.5},
        TLengthCase{"NotMidi", TBytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}, -1},
        TLengthCase{"Truncated", SmfBytes(0, 480, {{0x00, 0x90, 60}}), -1},
        TLengthCase{"DataWithoutStatus", SmfBytes(0, 480, {JoinBytes({{0x00, 60, 100}, kEnd})}), -1},
        TLengthCase{"ChunkLongerThanTheFile", WithoutLast(NoteMidi(60, 1.0), 4), -1}),
    [](const testing::TestParamInfo<TLengthCase>& Info) { return std::string(Info.param.Name); });

}  // namespace
