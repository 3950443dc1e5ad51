#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The playing time of a Standard MIDI File (formats 0, 1 and 2): the time of
// the last event of its longest track, through the tempo changes of all its
// tracks (500,000 µs a quarter note until the first), or through its SMPTE
// time division. Returns a negative number when bytes is not a MIDI file this
// can read to its end.
double MidiSeconds(const std::uint8_t* bytes, std::size_t size);

// A Standard MIDI File as read to its end: its header's format and time
// division, the track chunks read (the first as many as the header declares,
// each as its offset and length of the whole chunk, "MTrk" and length
// included, in bytes), and its playing time as MidiSeconds gives it.
struct TMidiLayout {
    std::uint16_t Format = 0;
    std::uint16_t Division = 0;
    struct TChunk {
        std::size_t Offset = 0;
        std::size_t Length = 0;
    };
    std::vector<TChunk> Tracks;
    double Seconds = 0;
};

// The layout of the MIDI file in bytes, or nothing when MidiSeconds would be
// negative: a header that is not "MThd" of at least 6 bytes, a format above
// 2, no track declared or found, a division of 0 ticks, or any event or
// chunk that does not fit in what holds it.
std::optional<TMidiLayout> ReadMidiLayout(const std::uint8_t* bytes, std::size_t size);
