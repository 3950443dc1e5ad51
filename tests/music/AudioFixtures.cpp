#include "AudioFixtures.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>
#include <stdexcept>

#include "Deadline.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

void PutLittle(TBytes& Out, std::uint32_t Value, int Bytes)
{
    for (int i = 0; i < Bytes; ++i)
        Out.push_back(static_cast<std::uint8_t>(Value >> (8 * i)));
}

void PutBig(TBytes& Out, std::uint32_t Value, int Bytes)
{
    for (int i = Bytes - 1; i >= 0; --i)
        Out.push_back(static_cast<std::uint8_t>(Value >> (8 * i)));
}

void PutText(TBytes& Out, const char* Text)
{
    while (*Text)
        Out.push_back(static_cast<std::uint8_t>(*Text++));
}

// A MIDI variable-length quantity: seven bits a byte, most significant first.
void PutQuantity(TBytes& Out, std::uint32_t Value)
{
    std::uint8_t Groups[5];
    int Count = 0;
    do {
        Groups[Count++] = static_cast<std::uint8_t>(Value & 0x7F);
        Value >>= 7;
    } while (Value);
    while (Count > 1)
        Out.push_back(static_cast<std::uint8_t>(Groups[--Count] | 0x80));
    Out.push_back(Groups[0]);
}

}  // namespace

TBytes SineWav(double Hz, double Seconds, int Rate)
{
    return ToneWav({{Hz, Seconds}}, Rate);
}

TBytes ToneWav(const std::vector<TTonePart>& Parts, int Rate)
{
    std::uint32_t Frames = 0;
    for (const TTonePart& Part : Parts)
        Frames += static_cast<std::uint32_t>(Part.Seconds * Rate);
    const auto Fade = static_cast<std::uint32_t>(0.01 * Rate);
    TBytes Out;
    PutText(Out, "RIFF");
    PutLittle(Out, 36 + Frames * 2, 4);
    PutText(Out, "WAVEfmt ");
    PutLittle(Out, 16, 4);
    PutLittle(Out, 1, 2);
    PutLittle(Out, 1, 2);
    PutLittle(Out, static_cast<std::uint32_t>(Rate), 4);
    PutLittle(Out, static_cast<std::uint32_t>(Rate) * 2, 4);
    PutLittle(Out, 2, 2);
    PutLittle(Out, 16, 2);
    PutText(Out, "data");
    PutLittle(Out, Frames * 2, 4);
    // The phase runs on across parts, so a change of pitch does not click.
    double Phase = 0;
    std::uint32_t i = 0;
    for (const TTonePart& Part : Parts) {
        const auto PartFrames = static_cast<std::uint32_t>(Part.Seconds * Rate);
        for (std::uint32_t k = 0; k < PartFrames; ++k, ++i) {
            double Level = 0.5;
            if (i < Fade)
                Level *= static_cast<double>(i) / Fade;
            else if (Frames - i < Fade)
                Level *= static_cast<double>(Frames - i) / Fade;
            const double Value = Level * std::sin(Phase);
            Phase = std::fmod(Phase + 2 * std::numbers::pi * Part.Hz / Rate, 2 * std::numbers::pi);
            PutLittle(Out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(Value * 32767))), 2);
        }
    }
    return Out;
}

TBytes NoteMidi(int Note, double Seconds, int Program)
{
    // 480 ticks a quarter note at the default 120 beats a minute: 960 a second.
    TBytes Track;
    PutQuantity(Track, 0);
    Track.push_back(0xC0);
    Track.push_back(static_cast<std::uint8_t>(Program));
    PutQuantity(Track, 0);
    Track.push_back(0x90);
    Track.push_back(static_cast<std::uint8_t>(Note));
    Track.push_back(127);
    PutQuantity(Track, static_cast<std::uint32_t>(Seconds * 960));
    Track.push_back(0x80);
    Track.push_back(static_cast<std::uint8_t>(Note));
    Track.push_back(0);
    PutQuantity(Track, 0);
    Track.push_back(0xFF);
    Track.push_back(0x2F);
    Track.push_back(0);

    TBytes Out;
    PutText(Out, "MThd");
    PutBig(Out, 6, 4);
    PutBig(Out, 0, 2);
    PutBig(Out, 1, 2);
    PutBig(Out, 480, 2);
    PutText(Out, "MTrk");
    PutBig(Out, static_cast<std::uint32_t>(Track.size()), 4);
    Out.insert(Out.end(), Track.begin(), Track.end());
    return Out;
}

TBytes WavWithHeader(const TWavHeader& Header)
{
    const int BlockAlign = Header.BlockAlign >= 0 ? Header.BlockAlign : Header.Channels * (Header.Bits / 8);
    const std::int64_t ByteRate = Header.ByteRate >= 0 ? Header.ByteRate : std::int64_t(Header.Rate) * BlockAlign;
    TBytes Format;
    PutLittle(Format, static_cast<std::uint32_t>(Header.SubFormat ? 0xFFFE : Header.Encoding), 2);
    PutLittle(Format, static_cast<std::uint32_t>(Header.Channels), 2);
    PutLittle(Format, Header.Rate, 4);
    PutLittle(Format, static_cast<std::uint32_t>(ByteRate), 4);
    PutLittle(Format, static_cast<std::uint32_t>(BlockAlign), 2);
    PutLittle(Format, static_cast<std::uint32_t>(Header.Bits), 2);
    if (Header.SubFormat) {
        PutLittle(Format, 22, 2);
        PutLittle(Format, static_cast<std::uint32_t>(Header.Bits), 2);
        PutLittle(Format, 0, 4);
        // The GUID of the sub-format: its code, then KSDATAFORMAT's fixed part.
        PutLittle(Format, static_cast<std::uint32_t>(Header.SubFormat), 2);
        for (std::uint8_t B : {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
            Format.push_back(B);
    }
    TBytes Data(static_cast<std::size_t>(Header.Frames) * static_cast<std::size_t>(BlockAlign > 0 ? BlockAlign : 2));
    for (std::size_t i = 0; i < Data.size(); ++i)
        Data[i] = static_cast<std::uint8_t>(0x40 + (i * 7) % 64);
    TBytes Out;
    PutText(Out, "RIFF");
    PutLittle(Out, 0, 4);
    PutText(Out, "WAVE");
    const TBytes FormatChunk = RiffChunk("fmt ", Format);
    Out.insert(Out.end(), FormatChunk.begin(), FormatChunk.end());
    PutText(Out, "data");
    PutLittle(Out, static_cast<std::uint32_t>(Header.DataBytes >= 0 ? Header.DataBytes : std::int64_t(Data.size())), 4);
    Out.insert(Out.end(), Data.begin(), Data.end());
    const auto Riff = static_cast<std::uint32_t>(Out.size() - 8);
    for (int i = 0; i < 4; ++i)
        Out[4 + i] = static_cast<std::uint8_t>(Riff >> (8 * i));
    return Out;
}

TBytes RiffChunk(const char* Id, const TBytes& Body)
{
    TBytes Out;
    PutText(Out, Id);
    PutLittle(Out, static_cast<std::uint32_t>(Body.size()), 4);
    Out.insert(Out.end(), Body.begin(), Body.end());
    if (Body.size() % 2)
        Out.push_back(0);
    return Out;
}

TBytes WavWithChunks(const TBytes& Wav, const TBytes& Before, const TBytes& After)
{
    // The canonical layout: RIFF header 12 bytes, "fmt " of 16 or 40, then data.
    const std::size_t FormatLength = Wav[16] | Wav[17] << 8;
    const std::size_t DataAt = 12 + 8 + FormatLength;
    TBytes Out(Wav.begin(), Wav.begin() + static_cast<std::ptrdiff_t>(DataAt));
    Out.insert(Out.end(), Before.begin(), Before.end());
    Out.insert(Out.end(), Wav.begin() + static_cast<std::ptrdiff_t>(DataAt), Wav.end());
    Out.insert(Out.end(), After.begin(), After.end());
    const auto Riff = static_cast<std::uint32_t>(Out.size() - 8);
    for (int i = 0; i < 4; ++i)
        Out[4 + i] = static_cast<std::uint8_t>(Riff >> (8 * i));
    return Out;
}

TBytes MidiChunk(const char* Id, const TBytes& Body)
{
    TBytes Out;
    PutText(Out, Id);
    PutBig(Out, static_cast<std::uint32_t>(Body.size()), 4);
    Out.insert(Out.end(), Body.begin(), Body.end());
    return Out;
}

TBytes SmfBytes(int Format, std::uint16_t Division, const std::vector<TBytes>& Tracks, int Declared)
{
    TBytes Header;
    PutBig(Header, static_cast<std::uint32_t>(Format), 2);
    PutBig(Header, static_cast<std::uint32_t>(Declared >= 0 ? Declared : static_cast<int>(Tracks.size())), 2);
    PutBig(Header, Division, 2);
    TBytes Out = MidiChunk("MThd", Header);
    for (const TBytes& Track : Tracks) {
        const TBytes Chunk = MidiChunk("MTrk", Track);
        Out.insert(Out.end(), Chunk.begin(), Chunk.end());
    }
    return Out;
}

TBytes TickZeroMidi(std::uint32_t Notes, double Seconds)
{
    TBytes Track = {0x00, 0xC0, 0x00};
    for (std::uint32_t i = 0; i < Notes; ++i) {
        // Running status: a delta of 0, the note and its velocity.
        if (i == 0) {
            Track.insert(Track.end(), {0x00, 0x90});
        } else {
            Track.push_back(0x00);
        }
        Track.push_back(static_cast<std::uint8_t>(24 + i % 72));
        Track.push_back(100);
    }
    // 480 ticks a quarter note at 120 beats a minute: 960 a second.
    PutQuantity(Track, static_cast<std::uint32_t>(Seconds * 960));
    Track.insert(Track.end(), {0xFF, 0x2F, 0x00});
    return SmfBytes(0, 480, {Track});
}

TBytes SilentMp3Frames(int Count)
{
    TBytes Out;
    for (int i = 0; i < Count; ++i) {
        const TBytes Frame = [] {
            TBytes F(417, 0);
            F[0] = 0xFF;
            F[1] = 0xFB;  // MPEG-1 Layer III, no CRC
            F[2] = 0x90;  // 128 kbit/s, 44.1 kHz, no padding
            F[3] = 0xC0;  // mono
            return F;
        }();
        Out.insert(Out.end(), Frame.begin(), Frame.end());
    }
    return Out;
}

TBytes Id3v2Tag(std::uint32_t TitleBytes)
{
    TBytes Frame;
    PutText(Frame, "TIT2");
    PutBig(Frame, TitleBytes, 4);
    PutBig(Frame, 0, 2);
    Frame.push_back(0x03);  // UTF-8
    for (std::uint32_t i = 1; i < TitleBytes; ++i)
        Frame.push_back(static_cast<std::uint8_t>('A' + i % 26));
    TBytes Out;
    PutText(Out, "ID3");
    Out.insert(Out.end(), {3, 0, 0});
    const auto Size = static_cast<std::uint32_t>(Frame.size());
    for (int Shift : {21, 14, 7, 0})
        Out.push_back(static_cast<std::uint8_t>((Size >> Shift) & 0x7F));
    Out.insert(Out.end(), Frame.begin(), Frame.end());
    return Out;
}

TBytes Id3v1Tag()
{
    TBytes Out(128, 0);
    std::memcpy(Out.data(), "TAGA title", 10);
    return Out;
}

TBytes ApeTag()
{
    TBytes Item;
    PutLittle(Item, 5, 4);
    PutLittle(Item, 0, 4);
    PutText(Item, "Title");
    Item.push_back(0);
    PutText(Item, "Hello");
    const auto Header = [&](bool IsHeader) {
        TBytes H;
        PutText(H, "APETAGEX");
        PutLittle(H, 2000, 4);
        PutLittle(H, static_cast<std::uint32_t>(Item.size() + 32), 4);
        PutLittle(H, 1, 4);
        PutLittle(H, 0x80000000u | (IsHeader ? 0x20000000u : 0), 4);
        H.resize(32, 0);
        return H;
    };
    return JoinBytes({Header(true), Item, Header(false)});
}

TBytes Lyrics3Tag()
{
    TBytes Out;
    PutText(Out, "LYRICSBEGIN");
    PutText(Out, "IND00003110");
    char Size[8];
    std::snprintf(Size, sizeof Size, "%06zu", Out.size());
    PutText(Out, Size);
    PutText(Out, "LYRICS200");
    return Out;
}

TBytes JoinBytes(std::initializer_list<TBytes> Parts)
{
    TBytes Out;
    for (const TBytes& Part : Parts)
        Out.insert(Out.end(), Part.begin(), Part.end());
    return Out;
}

double NoteHz(int Note)
{
    return 440.0 * std::pow(2.0, (Note - 69) / 12.0);
}

void WriteFileBytes(const std::string& Path, const TBytes& Bytes)
{
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    if (!Out)
        throw std::runtime_error("cannot write " + Path);
}

bool LameAvailable()
{
    return OnPath("lame");
}

void EncodeMp3(const std::string& WavPath, const std::string& Mp3Path)
{
    // A second of tone takes lame a fraction of a second even on a loaded
    // machine; one that hangs ends the test with a reason instead of holding it.
    constexpr std::chrono::seconds kLimit(30);
    const TRunOutcome Outcome = RunWithin({"lame", "--quiet", "-b", "128", WavPath, Mp3Path}, kLimit);
    if (Outcome.TimedOut)
        throw std::runtime_error("lame did not finish encoding " + WavPath + " within " +
                                 std::to_string(kLimit.count()) + " s");
    if (!Outcome.Succeeded())
        throw std::runtime_error("lame could not encode " + WavPath + ": " + Outcome.Describe());
}
