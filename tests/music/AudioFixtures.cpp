#include "AudioFixtures.h"

#include <chrono>
#include <cmath>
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
