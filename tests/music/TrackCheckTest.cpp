// The checks a music file passes before SDL_mixer sees it, and the stream the
// mixer is given of one that passes: tables of odd headers for each kind.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AudioFixtures.h"
#include "MidiLength.h"
#include "TrackCheck.h"
#include "TrackStream.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

TTrackCheck Check(TTrackKind kind, const TBytes& bytes)
{
    return CheckTrack(kind, TMemoryTrackBytes(bytes));
}

// The whole stream the mixer would read.
TBytes StreamBytes(const TBytes& file, const TTrackStream& stream)
{
    TBytes out = stream.Head;
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(stream.BodyOffset),
               file.begin() + static_cast<std::ptrdiff_t>(stream.BodyOffset + stream.BodyLength));
    return out;
}

struct TCase {
    const char* Name;
    TBytes File;
    // Empty: the track passes; else a part of the refusal.
    const char* Refusal;
};

void ExpectCases(TTrackKind kind, const std::vector<TCase>& cases)
{
    for (const TCase& c : cases) {
        const TTrackCheck check = Check(kind, c.File);
        if (*c.Refusal == 0) {
            EXPECT_EQ(check.Refusal, "") << c.Name;
            EXPECT_GT(check.Stream.Size(), 0u) << c.Name;
        } else {
            EXPECT_NE(check.Refusal.find(c.Refusal), std::string::npos) << c.Name << ": " << check.Refusal;
        }
    }
}

TEST(TrackCheck, WavHeadersTheLoaderCannotTakeAreRefused)
{
    const auto wav = [](TWavHeader header) { return WavWithHeader(header); };
    const TBytes good = wav({});
    const TBytes notWave = [&] {
        TBytes bytes = good;
        std::memcpy(bytes.data() + 8, "AVI ", 4);
        return bytes;
    }();
    ExpectCases(
        TTrackKind::Wav,
        {
            {"16-bit mono", good, ""},
            {"8-bit stereo", wav({.Channels = 2, .Bits = 8}), ""},
            {"24-bit 8 channels", wav({.Channels = 8, .Bits = 24}), ""},
            {"32-bit float", wav({.Encoding = 3, .Bits = 32}), ""},
            {"64-bit float", wav({.Encoding = 3, .Bits = 64}), ""},
            {"A-law", wav({.Encoding = 6, .Bits = 8}), ""},
            {"mu-law", wav({.Encoding = 7, .Bits = 8}), ""},
            {"extensible 24-bit", wav({.Channels = 2, .Bits = 24, .SubFormat = 1}), ""},
            {"extensible float", wav({.Channels = 2, .Bits = 32, .SubFormat = 3}), ""},
            {"8 kHz", wav({.Rate = 8000}), ""},
            {"384 kHz", wav({.Rate = 384000}), ""},
            {"a byte rate that lies", wav({.ByteRate = 7}), ""},
            {"data declared past the end", wav({.DataBytes = 0x7FFFFFFF}), ""},
            // The header that made SDL_mixer divide by zero, and its
            // twin: 256 channels are 0 to the loader's 8 bits.
            {"0 channels", wav({.Channels = 0, .BlockAlign = 2}), "0 channels"},
            {"256 channels", wav({.Channels = 256, .BlockAlign = 2}), "256 channels"},
            {"512 channels", wav({.Channels = 512, .BlockAlign = 2}), "512 channels"},
            {"9 channels", wav({.Channels = 9}), "9 channels"},
            {"rate 0", wav({.Rate = 0}), "0 frames a second"},
            {"rate 999", wav({.Rate = 999}), "999 frames a second"},
            {"rate 384001", wav({.Rate = 384001}), "384001 frames a second"},
            {"rate 2^31", wav({.Rate = 0x80000000u}), "frames a second"},
            {"rate 2^32-1", wav({.Rate = 0xFFFFFFFFu}), "frames a second"},
            {"0 bits", wav({.Bits = 0, .BlockAlign = 2}), "0 bits"},
            {"12 bits", wav({.Bits = 12, .BlockAlign = 2}), "12 bits"},
            {"48 bits", wav({.Bits = 48}), "48 bits"},
            {"16-bit A-law", wav({.Encoding = 6, .Bits = 16}), "16 bits"},
            {"24-bit float", wav({.Encoding = 3, .Bits = 24}), "24 bits"},
            {"block align 0", wav({.BlockAlign = 0}), "block align of 0"},
            {"block align 3 for 16-bit mono", wav({.BlockAlign = 3}), "block align of 3"},
            {"block align 65535", wav({.Channels = 2, .BlockAlign = 65535, .Frames = 2}), "block align of 65535"},
            {"ADPCM", wav({.Encoding = 2, .Bits = 4, .BlockAlign = 256}), "WAV encoding 2"},
            {"encoding 0", wav({.Encoding = 0}), "WAV encoding 0"},
            {"extensible ADPCM", wav({.Bits = 16, .SubFormat = 2}), "WAV encoding 2"},
            {"no frames", wav({.Frames = 0}), "no sound"},
            {"less than a frame", wav({.Channels = 2, .Frames = 0, .DataBytes = 3}), "no sound"},
            {"not RIFF", TBytes(good.begin() + 4, good.end()), "no RIFF WAVE"},
            {"RIFF but not WAVE", notWave, "no RIFF WAVE"},
            {"cut in the header", TBytes(good.begin(), good.begin() + 30), "format chunk cut short"},
            {"no data chunk", TBytes(good.begin(), good.begin() + 36), "no data chunk"},
            {"empty", TBytes{}, "no RIFF WAVE"},
        });
}

TEST(TrackCheck, AWavIsGivenAsItsOwnCanonicalHeaderAndItsSound)
{
    const TBytes plain = WavWithHeader({.Channels = 2, .Rate = 22050, .Bits = 24, .SubFormat = 1, .Frames = 1001});
    // SDL_mixer's loader reads a LIST chunk's strings past their end and a
    // sampler chunk's loops past theirs; neither reaches it, and a loop could
    // keep a track playing for ever.
    const TBytes list = RiffChunk("LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 0xFF, 0xFF, 0xFF, 0xFF});
    const TBytes sampler = RiffChunk("smpl", TBytes(36, 0xFF));
    const TBytes odd = RiffChunk("junk", {1, 2, 3});
    const TBytes file = WavWithChunks(plain, JoinBytes({list, odd}), sampler);
    const TTrackCheck check = Check(TTrackKind::Wav, file);
    ASSERT_EQ(check.Refusal, "");
    const TBytes stream = StreamBytes(file, check.Stream);
    const TBytes expected = WavWithHeader({.Encoding = 1, .Channels = 2, .Rate = 22050, .Bits = 24, .Frames = 1001});
    EXPECT_EQ(stream, expected);
    EXPECT_EQ(check.Stream.Head.size(), 44u);
    EXPECT_NEAR(check.Stream.Seconds, 1001.0 / 22050, 1e-9);
}

TEST(TrackCheck, MidiFilesTheSynthesizerCannotTakeAreRefused)
{
    const TBytes end = {0x00, 0xFF, 0x2F, 0x00};
    const TBytes note = {0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0};
    const TBytes track = JoinBytes({note, end});
    const TBytes whole = NoteMidi(60, 1.0);
    ExpectCases(
        TTrackKind::Midi,
        {
            {"one note", NoteMidi(60, 1.0), ""},
            {"format 1, two tracks", SmfBytes(1, 480, {track, track}), ""},
            {"three declared, one found", SmfBytes(1, 480, {track}, 3), ""},
            {"notes at 0 and a later end", TickZeroMidi(1000, 2.0), ""},
            {"every note at time 0", TickZeroMidi(1000, 0), "nothing to play"},
            {"an empty track", SmfBytes(0, 480, {end}), "nothing to play"},
            {"division 0", SmfBytes(0, 0, {track}), "read to its end"},
            {"division 0x8000", SmfBytes(0, 0x8000, {track}), "read to its end"},
            {"SMPTE time", SmfBytes(0, 0xE728, {track}), "SMPTE"},
            {"format 3", SmfBytes(3, 480, {track}), "read to its end"},
            {"no track declared", SmfBytes(1, 480, {track}, 0), "read to its end"},
            {"no track found", SmfBytes(1, 480, {}, 1), "read to its end"},
            {"a track longer than the file", TBytes(whole.begin(), whole.end() - 3), "read to its end"},
            {"a system exclusive past its track",
             SmfBytes(0, 480, {JoinBytes({note, {0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0x7F}, end})}), "read to its end"},
            {"a meta event past its track", SmfBytes(0, 480, {JoinBytes({note, {0x00, 0xFF, 0x01, 0x8F, 0xFF, 0x7F}})}),
             "read to its end"},
            {"data without a status", SmfBytes(0, 480, {JoinBytes({{0x00, 60, 100}, end})}), "read to its end"},
            {"a RIFF MIDI", RiffChunk("RIFF", NoteMidi(60, 1.0)), "read to its end"},
            {"empty", TBytes{}, "read to its end"},
        });
}

TEST(TrackCheck, AMidiFileIsGivenRebuiltFromTheTracksRead)
{
    const TBytes end = {0x00, 0xFF, 0x2F, 0x00};
    const TBytes track = JoinBytes({{0x00, 0x90, 60, 100, 0x87, 0x40, 0x80, 60, 0}, end});
    // A header of 10 bytes (the synthesizer reads only 6), a chunk that is no
    // track between the tracks, two tracks declared but three there.
    TBytes file = MidiChunk("MThd", {0, 1, 0, 2, 0x01, 0xE0, 9, 9, 9, 9});
    file = JoinBytes({file, MidiChunk("MTrk", track), MidiChunk("XFIH", {1, 2, 3}), MidiChunk("MTrk", track),
                      MidiChunk("MTrk", track)});
    const TTrackCheck check = Check(TTrackKind::Midi, file);
    ASSERT_EQ(check.Refusal, "");
    EXPECT_EQ(StreamBytes(file, check.Stream), SmfBytes(1, 480, {track, track}));
    // 960 ticks at 480 a quarter note and 120 quarter notes a minute.
    EXPECT_NEAR(check.Stream.Seconds, 1.0, 1e-9);
}

TEST(TrackCheck, Mp3FilesWithoutSoundFramesAreRefusedAndTheirTagsLeftOut)
{
    const TBytes frames = SilentMp3Frames(20);
    const TBytes garbage(5000, 0x5A);
    const auto withHeader = [&](std::uint8_t second, std::uint8_t third) {
        TBytes bytes = frames;
        for (std::size_t at = 0; at < bytes.size(); at += 417) {
            bytes[at + 1] = second;
            bytes[at + 2] = third;
        }
        return bytes;
    };
    const TBytes hugeApe = [] {
        TBytes tag = ApeTag();
        tag[tag.size() - 20] = 0xFF;
        tag[tag.size() - 19] = 0xFF;
        tag[tag.size() - 18] = 0xFF;
        return tag;
    }();
    const TBytes hugeId3 = {'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
    const struct {
        const char* Name;
        TBytes File;
        const char* Refusal;
        std::uint64_t Start;  // of the frames, in the file
    } cases[] = {
        {"frames", frames, "", 0},
        {"one frame to the end", SilentMp3Frames(1), "", 0},
        {"tags around", JoinBytes({Id3v2Tag(4000), frames, ApeTag(), Lyrics3Tag(), Id3v1Tag()}), "",
         Id3v2Tag(4000).size()},
        {"two ID3v2 tags", JoinBytes({Id3v2Tag(10), Id3v2Tag(20), frames}), "",
         Id3v2Tag(10).size() + Id3v2Tag(20).size()},
        {"junk before", JoinBytes({TBytes(3000, 0), frames, Id3v1Tag()}), "", 3000},
        {"garbage", garbage, "no MPEG audio frame", 0},
        {"garbage after an ID3v2 tag", JoinBytes({Id3v2Tag(100), garbage}), "no MPEG audio frame", 0},
        {"an ID3v2 tag longer than the file", JoinBytes({hugeId3, frames}), "ID3v2 tag longer", 0},
        {"free format", withHeader(0xFB, 0x00), "no MPEG audio frame", 0},
        {"bad bit rate", withHeader(0xFB, 0xF0), "no MPEG audio frame", 0},
        {"reserved sample rate", withHeader(0xFB, 0x9C), "no MPEG audio frame", 0},
        {"reserved version", withHeader(0xEB, 0x90), "no MPEG audio frame", 0},
        {"reserved layer", withHeader(0xF9, 0x90), "no MPEG audio frame", 0},
        {"an APE tag larger than the file", JoinBytes({frames, hugeApe}), "tag at its end", 0},
        {"a MusicMatch tag",
         JoinBytes(
             {frames,
              TBytes{'B', 'r', 'a', 'v', 'a', ' ', 'S', 'o', 'f', 't', 'w', 'a', 'r', 'e', ' ', 'I', 'n', 'c', '.'},
              TBytes(29, ' ')}),
         "tag at its end", 0},
        {"only tags", JoinBytes({Id3v2Tag(10), Id3v1Tag()}), "no MPEG audio frame", 0},
        {"empty", TBytes{}, "no MPEG audio frame", 0},
    };
    for (const auto& c : cases) {
        const TTrackCheck check = Check(TTrackKind::Mp3, c.File);
        if (*c.Refusal) {
            EXPECT_NE(check.Refusal.find(c.Refusal), std::string::npos) << c.Name << ": " << check.Refusal;
            continue;
        }
        ASSERT_EQ(check.Refusal, "") << c.Name;
        EXPECT_TRUE(check.Stream.Head.empty()) << c.Name;
        EXPECT_EQ(check.Stream.BodyOffset, c.Start) << c.Name;
        // The frames and nothing more.
        const TBytes stream = StreamBytes(c.File, check.Stream);
        EXPECT_EQ(stream.size() % 417, 0u) << c.Name;
        EXPECT_EQ(TBytes(stream.begin(), stream.begin() + 4), TBytes(frames.begin(), frames.begin() + 4)) << c.Name;
        EXPECT_EQ(TBytes(stream.end() - 417, stream.end()), TBytes(frames.end() - 417, frames.end())) << c.Name;
    }
}

// Bytes that claim a size and count what is read of them.
class TClaimedBytes : public TTrackBytes {
public:
    explicit TClaimedBytes(std::uint64_t size) : FSize(size) {}
    std::uint64_t Size() const override { return FSize; }
    std::size_t ReadAt(std::uint64_t, void* to, std::size_t count) const override
    {
        ++Reads;
        std::memset(to, 0, count);
        return count;
    }
    mutable int Reads = 0;

private:
    std::uint64_t FSize;
};

TEST(TrackCheck, ATrackAboveItsLimitIsRefusedBeforeAnythingIsRead)
{
    const struct {
        TTrackKind Kind;
        std::uint64_t Size;
        const char* Refusal;
    } cases[] = {
        {TTrackKind::Midi, kMaxMidiBytes + 1, "larger than 16 MiB"},
        {TTrackKind::Midi, std::uint64_t(2) << 30, "larger than 16 MiB"},
        {TTrackKind::Wav, kMaxStreamedTrackBytes + 1, "larger than 1024 MiB"},
        {TTrackKind::Mp3, std::uint64_t(5) << 30, "larger than 1024 MiB"},
    };
    for (const auto& c : cases) {
        const TClaimedBytes bytes(c.Size);
        EXPECT_EQ(CheckTrack(c.Kind, bytes).Refusal, c.Refusal) << c.Size;
        EXPECT_EQ(bytes.Reads, 0) << c.Size;
    }
    EXPECT_EQ(TrackKindOf("/music/A.Mid"), TTrackKind::Midi);
    EXPECT_EQ(TrackKindOf("/music/a.WAV"), TTrackKind::Wav);
    EXPECT_EQ(TrackKindOf("/music/a.mp3"), TTrackKind::Mp3);
    EXPECT_EQ(TrackKindOf("/music/a.ogg"), TTrackKind::Other);
    EXPECT_NE(CheckTrack(TTrackKind::Other, TMemoryTrackBytes({1, 2, 3})).Refusal, "");
}

// Inputs the music fuzzer once found troublesome stay fixed: each is refused,
// or passes with a stream made of what was checked.
TEST(MusicFuzzRegressions, EveryInputIsRefusedOrCheckedCleanly)
{
    namespace fs = std::filesystem;
    ASSERT_TRUE(fs::is_directory(PEXARO_FUZZ_REGRESSIONS_MUSIC));
    static constexpr TTrackKind kinds[] = {TTrackKind::Wav, TTrackKind::Midi, TTrackKind::Mp3};
    int inputs = 0;
    for (const auto& entry : fs::directory_iterator(PEXARO_FUZZ_REGRESSIONS_MUSIC)) {
        if (!entry.is_regular_file() || entry.path().filename() == "README.md")
            continue;
        ++inputs;
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const TBytes input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (input.empty())
            continue;
        const TBytes file(input.begin() + 1, input.end());
        MidiSeconds(file.data(), file.size());
        const TTrackCheck check = Check(kinds[input[0] % 3], file);
        if (check.Refusal.empty()) {
            EXPECT_LE(check.Stream.BodyOffset + check.Stream.BodyLength, file.size());
            EXPECT_LE(check.Stream.Size(), file.size() + 44);
        }
    }
    if (inputs == 0)
        GTEST_SKIP() << "the music fuzzer has found nothing to keep yet";
}

TEST(TrackStream, ReadsTheHeadThenTheBodyAndSeeksWithinTheStream)
{
    TBytes file(1000);
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<std::uint8_t>(i * 13);
    TTrackStream stream;
    stream.Head = {'H', 'E', 'A', 'D'};
    stream.BodyOffset = 100;
    stream.BodyLength = 600;
    const TBytes expected = StreamBytes(file, stream);
    SDL_RWops* reader = OpenTrackStream(std::make_shared<TMemoryTrackBytes>(file), stream);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(SDL_RWsize(reader), 604);
    TBytes got(700, 0);
    // Objects of 3 bytes: 201 whole ones, the 604th byte read too.
    EXPECT_EQ(SDL_RWread(reader, got.data(), 3, 300), 201u);
    EXPECT_EQ(TBytes(got.begin(), got.begin() + 604), expected);
    EXPECT_EQ(SDL_RWtell(reader), 604);
    EXPECT_EQ(SDL_RWseek(reader, 2, RW_SEEK_SET), 2);
    std::uint8_t two[4] = {};
    EXPECT_EQ(SDL_RWread(reader, two, 1, 4), 4u);
    EXPECT_EQ(TBytes(two, two + 4), TBytes(expected.begin() + 2, expected.begin() + 6));
    EXPECT_EQ(SDL_RWseek(reader, -10, RW_SEEK_END), 594);
    EXPECT_EQ(SDL_RWseek(reader, 50, RW_SEEK_CUR), 604);
    EXPECT_EQ(SDL_RWseek(reader, -1000, RW_SEEK_CUR), 0);
    EXPECT_EQ(SDL_RWwrite(reader, two, 1, 1), 0u);
    EXPECT_EQ(SDL_RWclose(reader), 0);
}

}  // namespace
