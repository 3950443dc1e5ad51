#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The checks a music file passes before SDL_mixer sees any of it. SDL_mixer's
// decoders trust what a file declares: a WAV format chunk declaring 0 or 256
// channels makes its loader divide by zero, an ID3v2 frame's declared size is
// copied from a buffer of 1 KiB, and a MIDI file is read whole into memory
// however large it is. So every field the decoders divide by or allocate
// from is checked here, and what the mixer is then given is a stream made
// from what passed: a WAV's canonical header and its sound, an MP3's frames
// without the tags around them, a MIDI file rebuilt from the chunks that were
// read. Plain C++; any thread.

// The kinds of track, by the extension of the file's name (any case of
// letters).
enum class TTrackKind { Wav, Midi, Mp3, Other };
TTrackKind TrackKindOf(const std::string& path);

// A MIDI file is read whole, by the length reader and by the synthesizer,
// which keeps every event: larger ones are refused before anything is read.
constexpr std::uint64_t kMaxMidiBytes = std::uint64_t(16) << 20;
// WAV and MP3 tracks are streamed as they play; still, nothing larger than
// this is taken (an hour and a half of CD-quality WAV).
constexpr std::uint64_t kMaxStreamedTrackBytes = std::uint64_t(1) << 30;

// The bytes of one track: an open file or bytes in memory.
class TTrackBytes {
public:
    virtual ~TTrackBytes() = default;
    // The number of bytes there are; nothing beyond is ever read.
    virtual std::uint64_t Size() const = 0;
    // Reads up to count bytes at offset into to; returns how many came,
    // fewer only at the end or when the read fails. Any thread.
    virtual std::size_t ReadAt(std::uint64_t offset, void* to, std::size_t count) const = 0;
};

// Bytes held in memory (the fuzzer's input, a test's file).
class TMemoryTrackBytes : public TTrackBytes {
public:
    explicit TMemoryTrackBytes(std::vector<std::uint8_t> bytes) : FBytes(std::move(bytes)) {}
    std::uint64_t Size() const override { return FBytes.size(); }
    std::size_t ReadAt(std::uint64_t offset, void* to, std::size_t count) const override;

private:
    std::vector<std::uint8_t> FBytes;
};

// An open regular file, owned and closed by this object; its size is the
// one fstat gave when it was opened, so a file that grows is not read on.
class TFileTrackBytes : public TTrackBytes {
public:
    TFileTrackBytes(int descriptor, std::uint64_t size) : FDescriptor(descriptor), FSize(size) {}
    ~TFileTrackBytes() override;
    TFileTrackBytes(const TFileTrackBytes&) = delete;
    TFileTrackBytes& operator=(const TFileTrackBytes&) = delete;
    std::uint64_t Size() const override { return FSize; }
    std::size_t ReadAt(std::uint64_t offset, void* to, std::size_t count) const override;

private:
    int FDescriptor;
    std::uint64_t FSize;
};

// What the mixer is given of a track that passed: Head, bytes of our own,
// followed by BodyLength bytes of the track from BodyOffset on.
struct TTrackStream {
    std::vector<std::uint8_t> Head;
    std::uint64_t BodyOffset = 0;
    std::uint64_t BodyLength = 0;
    // The playing time when the check knows it (WAV, MIDI), else negative.
    double Seconds = -1;

    std::uint64_t Size() const { return Head.size() + BodyLength; }
};

// The outcome of a check: Refusal empty when the track passed, else why it
// cannot be played (a short English text, as the media layer's own are).
struct TTrackCheck {
    std::string Refusal;
    TTrackStream Stream;
};

// Checks the track in bytes as the kind given, and makes the stream the mixer
// is to read. Refused, whatever the kind: a size beyond its limit (before
// anything is read) and a track with nothing to play (no sound, or every
// MIDI event at time 0), which would end as soon as it began.
// - WAV: RIFF WAVE with a format chunk of PCM (8, 16, 24 or 32 bits), IEEE
//   float (32 or 64), A-law or µ-law (8), plain or extensible; 1 to 8
//   channels; 1,000 to 384,000 frames a second; a block align of exactly
//   channels × bytes per sample; a data chunk (cut to the file's end and to
//   whole frames). The stream is a 44-byte header of our own and the data.
// - MIDI: what ReadMidiLayout reads to its end, timed in ticks a quarter
//   note (FluidSynth cannot play SMPTE time). The stream is the file
//   rebuilt: a 6-byte header and the track chunks read.
// - MP3: after any ID3v2 tags (each within the file), an MPEG audio frame
//   within the first 64 KiB whose header is sound (version, layer, bit rate
//   other than free or bad, sample rate) and which the next frame follows at
//   once or the end of the file. The stream runs from that frame to the end,
//   less the tags found there (ID3v1, APE, Lyrics3, an ID3v2 footer); a tag
//   whose size does not fit refuses the track.
TTrackCheck CheckTrack(TTrackKind kind, const TTrackBytes& bytes);
