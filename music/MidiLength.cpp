#include "MidiLength.h"

#include <algorithm>
#include <vector>

namespace {

struct TReader {
    const std::uint8_t* FBytes;
    std::size_t FSize;
    std::size_t FAt = 0;

    bool Has(std::size_t Count) const { return FSize - FAt >= Count; }
    bool Byte(std::uint32_t& Value)
    {
        if (!Has(1))
            return false;
        Value = FBytes[FAt++];
        return true;
    }
    bool Big(int Count, std::uint32_t& Value)
    {
        if (!Has(static_cast<std::size_t>(Count)))
            return false;
        Value = 0;
        for (int i = 0; i < Count; ++i)
            Value = Value << 8 | FBytes[FAt++];
        return true;
    }
    // A variable-length quantity of at most four bytes.
    bool Quantity(std::uint32_t& Value)
    {
        Value = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint32_t B;
            if (!Byte(B))
                return false;
            Value = Value << 7 | (B & 0x7F);
            if (!(B & 0x80))
                return true;
        }
        return false;
    }
    bool Skip(std::uint32_t Count)
    {
        if (!Has(Count))
            return false;
        FAt += Count;
        return true;
    }
};

struct TTempo {
    std::uint64_t Tick;
    std::uint32_t MicrosecondsPerQuarter;
};

// Reads one track chunk's events; returns false when they are malformed.
bool ReadTrack(TReader Track, std::vector<TTempo>& Tempos, std::uint64_t& EndTick)
{
    std::uint64_t Tick = 0;
    std::uint32_t Running = 0;
    while (Track.Has(1)) {
        std::uint32_t Delta, Status;
        if (!Track.Quantity(Delta) || !Track.Byte(Status))
            return false;
        Tick += Delta;
        if (Status < 0x80) {
            if (!Running)
                return false;
            --Track.FAt;
            Status = Running;
        }
        if (Status == 0xFF) {
            std::uint32_t Type, Length;
            if (!Track.Byte(Type) || !Track.Quantity(Length) || !Track.Has(Length))
                return false;
            if (Type == 0x51 && Length == 3) {
                std::uint32_t Tempo = 0;
                if (Track.Big(3, Tempo) && Tempo > 0)
                    Tempos.push_back({Tick, Tempo});
            } else {
                Track.Skip(Length);
            }
            if (Type == 0x2F)
                break;
        } else if (Status == 0xF0 || Status == 0xF7) {
            std::uint32_t Length;
            if (!Track.Quantity(Length) || !Track.Skip(Length))
                return false;
            Running = 0;
        } else if (Status >= 0xF0) {
            return false;
        } else {
            Running = Status;
            const std::uint32_t Kind = Status & 0xF0;
            if (!Track.Skip(Kind == 0xC0 || Kind == 0xD0 ? 1 : 2))
                return false;
        }
    }
    EndTick = std::max(EndTick, Tick);
    return true;
}

}  // namespace

double MidiSeconds(const std::uint8_t* Bytes, std::size_t Size)
{
    TReader File{Bytes, Size};
    std::uint32_t Id, Length, Format, Tracks, Division;
    if (!File.Big(4, Id) || Id != 0x4D546864 || !File.Big(4, Length) || Length < 6 || !File.Big(2, Format) ||
        !File.Big(2, Tracks) || !File.Big(2, Division) || !File.Skip(Length - 6))
        return -1;
    if (Format > 2 || Tracks == 0 || (Division & 0x7FFF) == 0)
        return -1;

    std::vector<TTempo> Tempos;
    std::uint64_t EndTick = 0;
    std::uint32_t Found = 0;
    while (Found < Tracks && File.Has(8)) {
        File.Big(4, Id);
        File.Big(4, Length);
        if (!File.Has(Length))
            return -1;
        if (Id == 0x4D54726B) {
            if (!ReadTrack(TReader{File.FBytes + File.FAt, Length}, Tempos, EndTick))
                return -1;
            ++Found;
        }
        File.Skip(Length);
    }
    if (Found == 0)
        return -1;

    if (Division & 0x8000) {
        const int FramesPerSecond = -static_cast<int>(static_cast<std::int8_t>(Division >> 8));
        const std::uint32_t TicksPerFrame = Division & 0xFF;
        if (FramesPerSecond <= 0 || TicksPerFrame == 0)
            return -1;
        return static_cast<double>(EndTick) / (FramesPerSecond * static_cast<double>(TicksPerFrame));
    }
    std::stable_sort(Tempos.begin(), Tempos.end(), [](const TTempo& A, const TTempo& B) { return A.Tick < B.Tick; });
    double Seconds = 0;
    std::uint64_t Tick = 0;
    std::uint32_t Tempo = 500000;
    for (const TTempo& Change : Tempos) {
        if (Change.Tick >= EndTick)
            break;
        Seconds += static_cast<double>(Change.Tick - Tick) * Tempo / 1e6 / Division;
        Tick = Change.Tick;
        Tempo = Change.MicrosecondsPerQuarter;
    }
    return Seconds + static_cast<double>(EndTick - Tick) * Tempo / 1e6 / Division;
}
