#pragma once

#include <cstddef>
#include <cstdint>

// The playing time of a Standard MIDI File (formats 0, 1 and 2): the time of
// the last event of its longest track, through the tempo changes of all its
// tracks (500,000 µs a quarter note until the first), or through its SMPTE
// time division. Returns a negative number when bytes is not a MIDI file this
// can read to its end.
double MidiSeconds(const std::uint8_t* bytes, std::size_t size);
