#include "AudioFixtures.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// Writes the seed corpus of the music fuzz target into the folder given:
// small WAVs of every encoding the checks take, MIDI files of each format,
// MP3 frames with the tags around them, each behind the byte that makes the
// target read it as its kind (0 WAV, 1 MIDI, 2 MP3).
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<std::uint8_t> end = {0x00, 0xFF, 0x2F, 0x00};
    const std::vector<std::uint8_t> notes = {0x00, 0xC0, 73, 0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0};
    const std::vector<std::uint8_t> tempo = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
    const std::vector<std::uint8_t> sysex = {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const std::vector<std::pair<std::string, std::pair<int, std::vector<std::uint8_t>>>> seeds = {
        {"wav-16", {0, WavWithHeader({.Frames = 64})}},
        {"wav-8-stereo", {0, WavWithHeader({.Channels = 2, .Bits = 8, .Frames = 64})}},
        {"wav-24", {0, WavWithHeader({.Channels = 2, .Bits = 24, .Frames = 64})}},
        {"wav-float", {0, WavWithHeader({.Encoding = 3, .Bits = 32, .Frames = 64})}},
        {"wav-double", {0, WavWithHeader({.Encoding = 3, .Bits = 64, .Frames = 32})}},
        {"wav-alaw", {0, WavWithHeader({.Encoding = 6, .Bits = 8, .Frames = 64})}},
        {"wav-extensible", {0, WavWithHeader({.Channels = 6, .Bits = 16, .SubFormat = 1, .Frames = 16})}},
        {"wav-chunks",
         {0, WavWithChunks(WavWithHeader({.Frames = 64}),
                           RiffChunk("LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 2, 0, 0, 0, 'a', 0}),
                           RiffChunk("smpl", std::vector<std::uint8_t>(60, 0)))}},
        {"wav-tone", {0, SineWav(440, 0.02)}},
        {"midi-note", {1, NoteMidi(60, 0.2)}},
        {"midi-format1", {1, SmfBytes(1, 96, {JoinBytes({tempo, end}), JoinBytes({notes, sysex, end})})}},
        {"midi-tick-zero", {1, TickZeroMidi(40, 0.1)}},
        {"mp3-frames", {2, SilentMp3Frames(6)}},
        {"mp3-tags", {2, JoinBytes({Id3v2Tag(40), SilentMp3Frames(4), ApeTag(), Lyrics3Tag(), Id3v1Tag()})}},
    };
    for (const auto& [name, seed] : seeds) {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        const char kind = static_cast<char>(seed.first);
        out.write(&kind, 1);
        out.write(reinterpret_cast<const char*>(seed.second.data()), static_cast<std::streamsize>(seed.second.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
