#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "AudioFixtures.h"
#include "MidiLength.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

TBytes Chunk(const char* Id, const TBytes& Body)
{
    TBytes Out(Id, Id + 4);
    const auto Size = static_cast<std::uint32_t>(Body.size());
    for (int Shift : {24, 16, 8, 0})
        Out.push_back(static_cast<std::uint8_t>(Size >> Shift));
    Out.insert(Out.end(), Body.begin(), Body.end());
    return Out;
}

// A file of the given format and division with one track per body.
TBytes Smf(int Format, std::uint16_t Division, const std::vector<TBytes>& Tracks)
{
    TBytes Out = Chunk("MThd", {0, static_cast<std::uint8_t>(Format), 0, static_cast<std::uint8_t>(Tracks.size()),
                                static_cast<std::uint8_t>(Division >> 8), static_cast<std::uint8_t>(Division)});
    for (const TBytes& Track : Tracks) {
        const TBytes C = Chunk("MTrk", Track);
        Out.insert(Out.end(), C.begin(), C.end());
    }
    return Out;
}

const TBytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

TBytes Join(std::initializer_list<TBytes> Parts)
{
    TBytes Out;
    for (const TBytes& P : Parts)
        Out.insert(Out.end(), P.begin(), P.end());
    return Out;
}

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
                    Smf(0, 480,
                        {Join({{0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40},
                               {0x00, 0x90, 60, 100},
                               {0x83, 0x60, 0x80, 60, 0},
                               kEnd})}),
                    1.0},
        TLengthCase{"TempoChangeHalfway",
                    Smf(0, 480,
                        {Join({{0x00, 0x90, 60, 100},
                               {0x83, 0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90},
                               {0x83, 0x60, 0x80, 60, 0},
                               kEnd})}),
                    0.75},
        TLengthCase{"TempoMapInTheFirstTrackOfFormat1",
                    Smf(1, 480,
                        {Join({{0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}, kEnd}),
                         Join({{0x00, 0x90, 60, 100}, {0x87, 0x40, 0x80, 60, 0}, kEnd})}),
                    2.0},
        TLengthCase{"LongestTrackWins",
                    Smf(1, 480,
                        {Join({{0x83, 0x60, 0x90, 60, 100}, kEnd}),
                         Join({{0x00, 0xC0, 73, 0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x8F, 0x00, 0x90, 62, 100}, kEnd})}),
                    2.0},
        TLengthCase{"RunningStatus",
                    Smf(0, 480, {Join({{0x00, 0x90, 60, 100, 0x83, 0x60, 60, 0, 0x83, 0x60, 62, 100}, kEnd})}), 1.0},
        TLengthCase{"SmpteDivision", Smf(0, 0xE728, {Join({{0x8B, 0x5C, 0x90, 60, 100}, kEnd})}), 1.5},
        TLengthCase{"NotMidi", TBytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}, -1},
        TLengthCase{"Truncated", Smf(0, 480, {{0x00, 0x90, 60}}), -1},
        TLengthCase{"DataWithoutStatus", Smf(0, 480, {Join({{0x00, 60, 100}, kEnd})}), -1},
        TLengthCase{"ChunkLongerThanTheFile", WithoutLast(NoteMidi(60, 1.0), 4), -1}),
    [](const testing::TestParamInfo<TLengthCase>& Info) { return std::string(Info.param.Name); });

}  // namespace
