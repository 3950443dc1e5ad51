#pragma once

#include <string>
#include <vector>

// What a program played, as SDL's disk audio driver wrote it, and which tone
// sounded when. The driver writes the device's raw samples to a file at the
// pace of a real device, silence included, so a sample's position in the file
// is its time since the device was opened.

// Makes the next SDL audio device of this process (or of a child started
// with this environment) the disk driver writing to File. DelayMs, when not
// negative, is the driver's pause per buffer (SDL_DISKAUDIODELAY); by default
// the driver keeps real time.
void UseDiskAudio(const std::string& File, int DelayMs = -1);

// The samples of a disk audio file of signed 16-bit native-endian frames with
// Channels interleaved channels, mixed down to one channel in [-1, 1]. A
// missing file gives no samples; a partly written last frame is ignored.
std::vector<float> ReadDiskAudio(const std::string& File, int Channels = 2);

// One stretch of samples: when it starts, how loud it is, and the frequency
// its zero crossings give (crossings / 2 per second).
struct TAudioWindow {
    double Start = 0;
    double Rms = 0;
    double Frequency = 0;
};

// Cuts Samples (at Rate per second) into windows of WindowSeconds.
std::vector<TAudioWindow> AnalyseWindows(const std::vector<float>& Samples, int Rate, double WindowSeconds = 0.05);

// A run of windows with the same tone: Tone is the index of the candidate
// frequency it matched, kSilence when quieter than the silence level, kOther
// when loud but near no candidate.
struct TToneSegment {
    static constexpr int kSilence = -1;
    static constexpr int kOther = -2;
    int Tone = kSilence;
    double Start = 0;
    double End = 0;
    double Seconds() const { return End - Start; }
};

struct TToneOptions {
    // Windows with a lower RMS level (full scale 1) are silence.
    double SilenceRms = 0.01;
    // A window matches a candidate within this fraction of its frequency.
    double Tolerance = 0.15;
    // Runs shorter than this are merged away (clicks, attacks, decoder edges).
    double MinSeconds = 0.15;
};

// The windows as runs of tones from Candidates (in Hz), silence and others,
// short runs dropped and equal neighbours joined.
std::vector<TToneSegment> ToneSegments(const std::vector<TAudioWindow>& Windows, const std::vector<double>& Candidates,
                                       const TToneOptions& Options = {});

// The segments that are tones (not silence, not others), in order.
std::vector<TToneSegment> SoundingSegments(const std::vector<TToneSegment>& Segments);

// A one-line account of the segments ("0 0.50-1.50 | silence 1.50-2.10 | ..."),
// for failure messages.
std::string DescribeSegments(const std::vector<TToneSegment>& Segments);
