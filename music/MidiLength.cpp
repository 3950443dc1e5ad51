#include "MidiLength.h"

#include <algorithm>
#include <vector>

namespace {

struct TReader {
    const std::uint8_t* FBytes;
    std::size_t FSize;
    std::size_t FAt = 0;

    bool Has(std::size_t count) const { return FSize - FAt >= count; }
    bool Byte(std::uint32_t& value)
    {
        if (!Has(1))
            return false;
        value = FBytes[FAt++];
        return true;
    }
    bool Big(int count, std::uint32_t& value)
    {
        if (!Has(static_cast<std::size_t>(count)))
            return false;
        value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 8 | FBytes[FAt++];
        return true;
    }
    // A variable-length quantity of at most four bytes.
    bool Quantity(std::uint32_t& value)
    {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint32_t b;
            if (!Byte(b))
                return false;
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    bool Skip(std::uint32_t count)
    {
        if (!Has(count))
            return false;
        FAt += count;
        return true;
    }
};

struct TTempo {
    std::uint64_t Tick;
    std::uint32_t MicrosecondsPerQuarter;
};

// Reads one track chunk's events; returns false when they are malformed.
bool ReadTrack(TReader track, std::vector<TTempo>& tempos, std::uint64_t& endTick)
{
    std::uint64_t tick = 0;
    std::uint32_t running = 0;
    while (track.Has(1)) {
        std::uint32_t delta, status;
        if (!track.Quantity(delta) || !track.Byte(status))
            return false;
        tick += delta;
        if (status < 0x80) {
            if (!running)
                return false;
            --track.FAt;
            status = running;
        }
        if (status == 0xFF) {
            std::uint32_t type, length;
            if (!track.Byte(type) || !track.Quantity(length) || !track.Has(length))
                return false;
            if (type == 0x51 && length == 3) {
                std::uint32_t tempo = 0;
                if (track.Big(3, tempo) && tempo > 0)
                    tempos.push_back({tick, tempo});
            } else {
                track.Skip(length);
            }
            if (type == 0x2F)
                break;
        } else if (status == 0xF0 || status == 0xF7) {
            std::uint32_t length;
            if (!track.Quantity(length) || !track.Skip(length))
                return false;
            running = 0;
        } else if (status >= 0xF0) {
            return false;
        } else {
            running = status;
            const std::uint32_t kind = status & 0xF0;
            if (!track.Skip(kind == 0xC0 || kind == 0xD0 ? 1 : 2))
                return false;
        }
    }
    endTick = std::max(endTick, tick);
    return true;
}

}  // namespace

std::optional<TMidiLayout> ReadMidiLayout(const std::uint8_t* bytes, std::size_t size)
{
    TReader file{bytes, size};
    std::uint32_t id, length, format, tracks, division;
    if (!file.Big(4, id) || id != 0x4D546864 || !file.Big(4, length) || length < 6 || !file.Big(2, format) ||
        !file.Big(2, tracks) || !file.Big(2, division) || !file.Skip(length - 6))
        return std::nullopt;
    if (format > 2 || tracks == 0 || (division & 0x7FFF) == 0)
        return std::nullopt;

    TMidiLayout layout;
    layout.Format = static_cast<std::uint16_t>(format);
    layout.Division = static_cast<std::uint16_t>(division);
    std::vector<TTempo> tempos;
    std::uint64_t endTick = 0;
    while (layout.Tracks.size() < tracks && file.Has(8)) {
        const std::size_t start = file.FAt;
        file.Big(4, id);
        file.Big(4, length);
        if (!file.Has(length))
            return std::nullopt;
        if (id == 0x4D54726B) {
            if (!ReadTrack(TReader{file.FBytes + file.FAt, length}, tempos, endTick))
                return std::nullopt;
            layout.Tracks.push_back({start, std::size_t(8) + length});
        }
        file.Skip(length);
    }
    if (layout.Tracks.empty())
        return std::nullopt;

    if (division & 0x8000) {
        const int framesPerSecond = -static_cast<int>(static_cast<std::int8_t>(division >> 8));
        const std::uint32_t ticksPerFrame = division & 0xFF;
        if (framesPerSecond <= 0 || ticksPerFrame == 0)
            return std::nullopt;
        layout.Seconds = static_cast<double>(endTick) / (framesPerSecond * static_cast<double>(ticksPerFrame));
        return layout;
    }
    std::stable_sort(tempos.begin(), tempos.end(), [](const TTempo& a, const TTempo& b) { return a.Tick < b.Tick; });
    double seconds = 0;
    std::uint64_t tick = 0;
    std::uint32_t tempo = 500000;
    for (const TTempo& change : tempos) {
        if (change.Tick >= endTick)
            break;
        seconds += static_cast<double>(change.Tick - tick) * tempo / 1e6 / division;
        tick = change.Tick;
        tempo = change.MicrosecondsPerQuarter;
    }
    layout.Seconds = seconds + static_cast<double>(endTick - tick) * tempo / 1e6 / division;
    return layout;
}

double MidiSeconds(const std::uint8_t* bytes, std::size_t size)
{
    const std::optional<TMidiLayout> layout = ReadMidiLayout(bytes, size);
    return layout ? layout->Seconds : -1;
}
