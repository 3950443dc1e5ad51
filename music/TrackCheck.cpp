#include "TrackCheck.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unistd.h>

#include "MidiLength.h"
#include "PathText.h"

namespace {

// ---- reading ------------------------------------------------------------

std::uint32_t Little(const std::uint8_t* p, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

void PutLittle(std::vector<std::uint8_t>& out, std::uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutBig(std::vector<std::uint8_t>& out, std::uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutText(std::vector<std::uint8_t>& out, const char* text)
{
    out.insert(out.end(), text, text + std::strlen(text));
}

// Exactly count bytes at offset, or nothing.
std::optional<std::vector<std::uint8_t>> ReadExactly(const TTrackBytes& bytes, std::uint64_t offset, std::size_t count)
{
    if (offset > bytes.Size() || bytes.Size() - offset < count)
        return std::nullopt;
    std::vector<std::uint8_t> out(count);
    if (bytes.ReadAt(offset, out.data(), count) != count)
        return std::nullopt;
    return out;
}

// Up to count bytes at offset.
std::vector<std::uint8_t> ReadSome(const TTrackBytes& bytes, std::uint64_t offset, std::size_t count)
{
    if (offset >= bytes.Size())
        return {};
    std::vector<std::uint8_t> out(static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes.Size() - offset)));
    out.resize(bytes.ReadAt(offset, out.data(), out.size()));
    return out;
}

bool Is(const std::uint8_t* p, const char* text)
{
    return std::memcmp(p, text, std::strlen(text)) == 0;
}

TTrackCheck Refused(std::string why)
{
    return {std::move(why), {}};
}

// ---- WAV ----------------------------------------------------------------

constexpr std::uint32_t kWavPcm = 1;
constexpr std::uint32_t kWavFloat = 3;
constexpr std::uint32_t kWavALaw = 6;
constexpr std::uint32_t kWavMuLaw = 7;
constexpr std::uint32_t kWavExtensible = 0xFFFE;
constexpr std::uint32_t kMinWavRate = 1000;
constexpr std::uint32_t kMaxWavRate = 384000;
constexpr std::uint32_t kMaxWavChannels = 8;
// A file with more chunks than this before its format and data is no WAV
// anyone wrote.
constexpr int kMaxWavChunks = 4096;

bool WavBitsFit(std::uint32_t encoding, std::uint32_t bits)
{
    switch (encoding) {
    case kWavPcm: return bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case kWavFloat: return bits == 32 || bits == 64;
    case kWavALaw:
    case kWavMuLaw: return bits == 8;
    default: return false;
    }
}

TTrackCheck CheckWav(const TTrackBytes& bytes)
{
    const auto riff = ReadExactly(bytes, 0, 12);
    if (!riff || !Is(riff->data(), "RIFF") || !Is(riff->data() + 8, "WAVE"))
        return Refused("no RIFF WAVE header");

    std::optional<std::vector<std::uint8_t>> format;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataLength = 0;
    bool dataFound = false;
    std::uint64_t at = 12;
    for (int chunks = 0; chunks < kMaxWavChunks && !(format && dataFound); ++chunks) {
        const auto header = ReadExactly(bytes, at, 8);
        if (!header)
            break;
        const std::uint64_t length = Little(header->data() + 4, 4);
        const std::uint64_t body = at + 8;
        if (!format && Is(header->data(), "fmt ")) {
            if (length < 16)
                return Refused("a format chunk of " + std::to_string(length) + " bytes");
            format = ReadExactly(bytes, body, static_cast<std::size_t>(std::min<std::uint64_t>(length, 40)));
            if (!format)
                return Refused("a format chunk cut short");
        } else if (!dataFound && Is(header->data(), "data")) {
            dataFound = true;
            dataOffset = body;
            dataLength = std::min(length, bytes.Size() - body);
        }
        // Chunks are padded to an even length.
        at = body + length + (length & 1);
    }
    if (!format)
        return Refused("no format chunk");
    if (!dataFound)
        return Refused("no data chunk");

    const std::uint8_t* f = format->data();
    std::uint32_t encoding = Little(f, 2);
    const std::uint32_t channels = Little(f + 2, 2);
    const std::uint32_t rate = Little(f + 4, 4);
    const std::uint32_t blockAlign = Little(f + 12, 2);
    const std::uint32_t bits = Little(f + 14, 2);
    if (encoding == kWavExtensible) {
        // The real encoding is the first two bytes of the sub-format's GUID.
        if (format->size() < 40 || Little(f + 16, 2) < 22)
            return Refused("an extensible format chunk without its sub-format");
        encoding = Little(f + 24, 2);
    }
    if (encoding != kWavPcm && encoding != kWavFloat && encoding != kWavALaw && encoding != kWavMuLaw)
        return Refused("WAV encoding " + std::to_string(encoding));
    if (channels < 1 || channels > kMaxWavChannels)
        return Refused(std::to_string(channels) + " channels");
    if (rate < kMinWavRate || rate > kMaxWavRate)
        return Refused(std::to_string(rate) + " frames a second");
    if (!WavBitsFit(encoding, bits))
        return Refused(std::to_string(bits) + " bits a sample for WAV encoding " + std::to_string(encoding));
    if (blockAlign != channels * (bits / 8))
        return Refused("a block align of " + std::to_string(blockAlign) + " where " +
                       std::to_string(channels * (bits / 8)) + " is needed");
    dataLength -= dataLength % blockAlign;
    if (dataLength == 0)
        return Refused("no sound in its data chunk");

    TTrackCheck check;
    std::vector<std::uint8_t>& head = check.Stream.Head;
    PutText(head, "RIFF");
    PutLittle(head, static_cast<std::uint32_t>(36 + dataLength), 4);
    PutText(head, "WAVE");
    PutText(head, "fmt ");
    PutLittle(head, 16, 4);
    PutLittle(head, encoding, 2);
    PutLittle(head, channels, 2);
    PutLittle(head, rate, 4);
    PutLittle(head, rate * blockAlign, 4);
    PutLittle(head, blockAlign, 2);
    PutLittle(head, bits, 2);
    PutText(head, "data");
    PutLittle(head, static_cast<std::uint32_t>(dataLength), 4);
    check.Stream.BodyOffset = dataOffset;
    check.Stream.BodyLength = dataLength;
    check.Stream.Seconds = static_cast<double>(dataLength) / (static_cast<double>(rate) * blockAlign);
    return check;
}

// ---- MIDI ---------------------------------------------------------------

TTrackCheck CheckMidi(const TTrackBytes& bytes)
{
    const auto file = ReadExactly(bytes, 0, static_cast<std::size_t>(bytes.Size()));
    if (!file)
        return Refused("a read error");
    const std::optional<TMidiLayout> layout = ReadMidiLayout(file->data(), file->size());
    if (!layout)
        return Refused("not a MIDI file that can be read to its end");
    // FluidSynth cannot time a file by SMPTE frames: it would load and end
    // at once, and be opened again at the next poll.
    if (layout->Division & 0x8000)
        return Refused("SMPTE time division");
    if (!(layout->Seconds > 0))
        return Refused("nothing to play after time 0");

    TTrackCheck check;
    std::vector<std::uint8_t>& head = check.Stream.Head;
    PutText(head, "MThd");
    PutBig(head, 6, 4);
    // A format 0 file holds one track; with more it is read as format 1.
    PutBig(head, layout->Format == 0 && layout->Tracks.size() > 1 ? 1 : layout->Format, 2);
    PutBig(head, static_cast<std::uint32_t>(layout->Tracks.size()), 2);
    PutBig(head, layout->Division, 2);
    for (const TMidiLayout::TChunk& track : layout->Tracks)
        head.insert(head.end(), file->begin() + static_cast<std::ptrdiff_t>(track.Offset),
                    file->begin() + static_cast<std::ptrdiff_t>(track.Offset + track.Length));
    check.Stream.Seconds = layout->Seconds;
    return check;
}

// ---- MP3 ----------------------------------------------------------------

struct TMpegFrame {
    unsigned Version = 0;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    unsigned Layer = 0;    // 3 Layer I, 2 Layer II, 1 Layer III
    unsigned RateIndex = 0;
    std::uint32_t Length = 0;
};

// The frame whose header starts at p, or nothing when it is no sound header
// (free-format bit rates, whose frame length only the data tells, included).
std::optional<TMpegFrame> MpegFrameAt(const std::uint8_t* p)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return std::nullopt;
    TMpegFrame frame;
    frame.Version = (p[1] >> 3) & 3;
    frame.Layer = (p[1] >> 1) & 3;
    const unsigned rateIndex = (p[2] >> 4) & 15;
    frame.RateIndex = (p[2] >> 2) & 3;
    const unsigned padding = (p[2] >> 1) & 1;
    if (frame.Version == 1 || frame.Layer == 0 || rateIndex == 0 || rateIndex == 15 || frame.RateIndex == 3)
        return std::nullopt;
    static constexpr std::array<std::array<unsigned, 14>, 5> kBitRates = {{
        {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 Layer I
        {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 Layer II
        {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 Layer III
        {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2 and 2.5 Layer I
        {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2 and 2.5 Layers II, III
    }};
    static constexpr std::array<std::array<unsigned, 3>, 4> kSampleRates = {{
        {11025, 12000, 8000},   // MPEG-2.5
        {0, 0, 0},              // reserved
        {22050, 24000, 16000},  // MPEG-2
        {44100, 48000, 32000},  // MPEG-1
    }};
    const bool mpeg1 = frame.Version == 3;
    const std::size_t table = mpeg1 ? 3 - frame.Layer : (frame.Layer == 3 ? 3 : 4);
    const std::uint32_t bitRate = kBitRates[table][rateIndex - 1] * 1000;
    const std::uint32_t sampleRate = kSampleRates[frame.Version][frame.RateIndex];
    if (frame.Layer == 3)
        frame.Length = (12 * bitRate / sampleRate + padding) * 4;
    else if (frame.Layer == 1 && !mpeg1)
        frame.Length = 72 * bitRate / sampleRate + padding;
    else
        frame.Length = 144 * bitRate / sampleRate + padding;
    return frame;
}

bool SameStream(const TMpegFrame& a, const TMpegFrame& b)
{
    return a.Version == b.Version && a.Layer == b.Layer && a.RateIndex == b.RateIndex;
}

constexpr std::size_t kId3v2HeaderBytes = 10;
constexpr int kMaxLeadingTags = 16;
// How far after the leading tags the first frame may start.
constexpr std::size_t kFirstFrameWindow = 64 << 10;
// The longest frame there is (MPEG-1 Layer II at 384 kbit/s and 32 kHz,
// padded) fits in this.
constexpr std::size_t kLongestFrame = 1 << 11;
constexpr int kMaxTrailingTags = 16;

// The size of the ID3v2 tag whose header is at p: 10 bytes, the synchsafe
// size, and a footer when flagged; nothing when p holds no such header.
std::optional<std::uint64_t> Id3v2TagBytes(const std::uint8_t* p)
{
    if (!Is(p, "ID3") || p[3] == 0xFF || p[4] == 0xFF || (p[6] | p[7] | p[8] | p[9]) & 0x80)
        return std::nullopt;
    const std::uint64_t size = std::uint64_t(p[6]) << 21 | std::uint64_t(p[7]) << 14 | std::uint64_t(p[8]) << 7 | p[9];
    return kId3v2HeaderBytes + size + ((p[5] & 0x10) ? kId3v2HeaderBytes : 0);
}

// The offset of the first frame from at on that the next frame follows, or
// the end of the file; nothing within the window.
std::optional<std::uint64_t> FirstFrame(const TTrackBytes& bytes, std::uint64_t at)
{
    const std::vector<std::uint8_t> window = ReadSome(bytes, at, kFirstFrameWindow + kLongestFrame + 4);
    for (std::size_t p = 0; p + 4 <= window.size() && p < kFirstFrameWindow; ++p) {
        const std::optional<TMpegFrame> frame = MpegFrameAt(window.data() + p);
        if (!frame)
            continue;
        const std::uint64_t next = at + p + frame->Length;
        if (next == bytes.Size())
            return at + p;
        const auto following = ReadExactly(bytes, next, 4);
        if (!following)
            continue;
        const std::optional<TMpegFrame> second = MpegFrameAt(following->data());
        if (second && SameStream(*frame, *second))
            return at + p;
    }
    return std::nullopt;
}

// How many bytes the tag that ends at the end of tail takes, 0 when tail ends
// in none, nothing when it ends in one whose size cannot be told or is more
// than tail's first bytes allow (room: how many bytes before the end belong
// to the stream at all).
std::optional<std::uint64_t> TrailingTagBytes(const std::vector<std::uint8_t>& tail, std::uint64_t room)
{
    const std::size_t n = tail.size();
    const std::uint8_t* end = tail.data() + n;
    if (n >= 128 && Is(end - 128, "TAG"))
        return 128;
    if (n >= 32 && Is(end - 32, "APETAGEX")) {
        // The size counts the items and the footer; a header may come first.
        const std::uint64_t size = Little(end - 20, 4);
        const bool header = Little(end - 12, 4) & 0x80000000u;
        const std::uint64_t whole = size + (header ? 32 : 0);
        if (whole < 32 || whole > room)
            return std::nullopt;
        return whole;
    }
    if (n >= 15 && Is(end - 9, "LYRICS200")) {
        std::uint64_t size = 0;
        for (const std::uint8_t* digit = end - 15; digit < end - 9; ++digit) {
            if (*digit < '0' || *digit > '9')
                return std::nullopt;
            size = size * 10 + (*digit - '0');
        }
        if (size + 15 > room)
            return std::nullopt;
        return size + 15;
    }
    if (n >= 20 && Is(end - 9, "LYRICSEND")) {
        // Lyrics3 version 1 tells no size: its start is "LYRICSBEGIN", at
        // most 5,100 bytes before its end.
        const std::size_t reach = std::min<std::size_t>(n, 5100 + 20);
        for (std::size_t back = 20; back <= reach; ++back)
            if (Is(end - back, "LYRICSBEGIN"))
                return back;
        return std::nullopt;
    }
    if (n >= 10 && Is(end - 10, "3DI")) {
        const auto size = Id3v2TagBytes(end - 10);
        if (!size || *size > room)
            return std::nullopt;
        return *size;
    }
    if (n >= 48 && Is(end - 48, "Brava Software Inc."))
        return std::nullopt;
    return 0;
}

TTrackCheck CheckMp3(const TTrackBytes& bytes)
{
    std::uint64_t at = 0;
    for (int tags = 0; tags < kMaxLeadingTags; ++tags) {
        const auto header = ReadExactly(bytes, at, kId3v2HeaderBytes);
        const std::optional<std::uint64_t> size = header ? Id3v2TagBytes(header->data()) : std::nullopt;
        if (!size)
            break;
        if (*size > bytes.Size() - at)
            return Refused("an ID3v2 tag longer than the file");
        at += *size;
    }
    const std::optional<std::uint64_t> first = FirstFrame(bytes, at);
    if (!first)
        return Refused("no MPEG audio frame");

    std::uint64_t end = bytes.Size();
    for (int tags = 0;; ++tags) {
        const std::uint64_t room = end - *first;
        const std::vector<std::uint8_t> tail =
            ReadSome(bytes, end - std::min<std::uint64_t>(room, 8192), std::min<std::uint64_t>(room, 8192));
        const std::optional<std::uint64_t> tag = TrailingTagBytes(tail, room);
        if (tag && *tag == 0)
            break;
        if (!tag || tags == kMaxTrailingTags)
            return Refused("a tag at its end that cannot be read");
        end -= *tag;
    }
    if (end <= *first)
        return Refused("no MPEG audio frame");

    TTrackCheck check;
    check.Stream.BodyOffset = *first;
    check.Stream.BodyLength = end - *first;
    return check;
}

}  // namespace

TTrackKind TrackKindOf(const std::string& path)
{
    if (HasExtension(path, ".wav"))
        return TTrackKind::Wav;
    if (HasExtension(path, ".mid"))
        return TTrackKind::Midi;
    if (HasExtension(path, ".mp3"))
        return TTrackKind::Mp3;
    return TTrackKind::Other;
}

std::size_t TMemoryTrackBytes::ReadAt(std::uint64_t offset, void* to, std::size_t count) const
{
    if (offset >= FBytes.size())
        return 0;
    const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(count, FBytes.size() - offset));
    std::memcpy(to, FBytes.data() + offset, got);
    return got;
}

TFileTrackBytes::~TFileTrackBytes()
{
    ::close(FDescriptor);
}

std::size_t TFileTrackBytes::ReadAt(std::uint64_t offset, void* to, std::size_t count) const
{
    std::size_t done = 0;
    while (done < count && offset + done < FSize) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, FSize - offset - done));
        const ssize_t got =
            ::pread(FDescriptor, static_cast<char*>(to) + done, want, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

TTrackCheck CheckTrack(TTrackKind kind, const TTrackBytes& bytes)
{
    const std::uint64_t limit = kind == TTrackKind::Midi ? kMaxMidiBytes : kMaxStreamedTrackBytes;
    if (bytes.Size() > limit)
        return Refused("larger than " + std::to_string(limit >> 20) + " MiB");
    switch (kind) {
    case TTrackKind::Wav: return CheckWav(bytes);
    case TTrackKind::Midi: return CheckMidi(bytes);
    case TTrackKind::Mp3: return CheckMp3(bytes);
    case TTrackKind::Other: break;
    }
    return Refused("not a kind of music this program plays");
}
