#include "AudioCapture.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

void UseDiskAudio(const std::string& File, int DelayMs)
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", File.c_str(), 1);
    if (DelayMs >= 0)
        setenv("SDL_DISKAUDIODELAY", std::to_string(DelayMs).c_str(), 1);
    else
        unsetenv("SDL_DISKAUDIODELAY");
}

std::vector<float> ReadDiskAudio(const std::string& File, int Channels)
{
    std::ifstream In(File, std::ios::binary);
    const std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    const std::size_t FrameBytes = sizeof(int16_t) * static_cast<std::size_t>(Channels);
    const std::size_t Frames = Bytes.size() / FrameBytes;
    std::vector<float> Samples(Frames);
    for (std::size_t f = 0; f < Frames; ++f) {
        float Sum = 0;
        for (int c = 0; c < Channels; ++c) {
            int16_t Value;
            std::memcpy(&Value, Bytes.data() + f * FrameBytes + c * sizeof(int16_t), sizeof Value);
            Sum += static_cast<float>(Value) / 32768.0f;
        }
        Samples[f] = Sum / static_cast<float>(Channels);
    }
    return Samples;
}

std::vector<TAudioWindow> AnalyseWindows(const std::vector<float>& Samples, int Rate, double WindowSeconds)
{
    std::vector<TAudioWindow> Windows;
    const std::size_t Size = static_cast<std::size_t>(WindowSeconds * Rate);
    if (Size == 0)
        return Windows;
    for (std::size_t Begin = 0; Begin + Size <= Samples.size(); Begin += Size) {
        double Square = 0;
        int Crossings = 0;
        for (std::size_t i = Begin; i < Begin + Size; ++i) {
            Square += static_cast<double>(Samples[i]) * Samples[i];
            if (i > Begin && (Samples[i - 1] < 0) != (Samples[i] < 0))
                ++Crossings;
        }
        TAudioWindow W;
        W.Start = static_cast<double>(Begin) / Rate;
        W.Rms = std::sqrt(Square / static_cast<double>(Size));
        W.Frequency = Crossings / 2.0 / (static_cast<double>(Size) / Rate);
        Windows.push_back(W);
    }
    return Windows;
}

namespace {

int ToneOf(const TAudioWindow& W, const std::vector<double>& Candidates, const TToneOptions& Options)
{
    if (W.Rms < Options.SilenceRms)
        return TToneSegment::kSilence;
    for (std::size_t i = 0; i < Candidates.size(); ++i)
        if (std::fabs(W.Frequency - Candidates[i]) <= Candidates[i] * Options.Tolerance)
            return static_cast<int>(i);
    return TToneSegment::kOther;
}

// Joins neighbours with the same tone.
std::vector<TToneSegment> Joined(const std::vector<TToneSegment>& Segments)
{
    std::vector<TToneSegment> Result;
    for (const TToneSegment& S : Segments) {
        if (!Result.empty() && Result.back().Tone == S.Tone)
            Result.back().End = S.End;
        else
            Result.push_back(S);
    }
    return Result;
}

}  // namespace

std::vector<TToneSegment> ToneSegments(const std::vector<TAudioWindow>& Windows, const std::vector<double>& Candidates,
                                       const TToneOptions& Options)
{
    std::vector<TToneSegment> Runs;
    for (std::size_t i = 0; i < Windows.size(); ++i) {
        const double End = i + 1 < Windows.size()
                               ? Windows[i + 1].Start
                               : Windows[i].Start + (i > 0 ? Windows[i].Start - Windows[i - 1].Start : 0);
        Runs.push_back({ToneOf(Windows[i], Candidates, Options), Windows[i].Start, End});
    }
    Runs = Joined(Runs);
    // A short run goes to the longer of its neighbours, so that a click inside
    // a tone or a ragged edge between two does not split them.
    std::vector<TToneSegment> Kept;
    for (std::size_t i = 0; i < Runs.size(); ++i) {
        TToneSegment S = Runs[i];
        if (S.Seconds() < Options.MinSeconds && Runs.size() > 1) {
            const bool HasLeft = !Kept.empty();
            const bool HasRight = i + 1 < Runs.size();
            if (HasLeft && (!HasRight || Kept.back().Seconds() >= Runs[i + 1].Seconds())) {
                Kept.back().End = S.End;
                continue;
            }
            if (HasRight) {
                Runs[i + 1].Start = S.Start;
                continue;
            }
        }
        Kept.push_back(S);
    }
    return Joined(Kept);
}

std::vector<TToneSegment> SoundingSegments(const std::vector<TToneSegment>& Segments)
{
    std::vector<TToneSegment> Result;
    for (const TToneSegment& S : Segments)
        if (S.Tone >= 0)
            Result.push_back(S);
    return Result;
}

std::string DescribeSegments(const std::vector<TToneSegment>& Segments)
{
    std::string Text;
    for (const TToneSegment& S : Segments) {
        char Line[80];
        const char* Name = S.Tone == TToneSegment::kSilence ? "silence"
                           : S.Tone == TToneSegment::kOther ? "other"
                                                            : nullptr;
        if (Name)
            std::snprintf(Line, sizeof Line, "%s %.2f-%.2f", Name, S.Start, S.End);
        else
            std::snprintf(Line, sizeof Line, "tone %d %.2f-%.2f", S.Tone, S.Start, S.End);
        if (!Text.empty())
            Text += " | ";
        Text += Line;
    }
    return Text;
}
