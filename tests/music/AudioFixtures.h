#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small music files made by the tests: a WAV of a sine tone, a MIDI file of
// one held note, and an MP3 encoded from a WAV by Debian's lame. Every writer
// throws std::runtime_error when it cannot write.

// One stretch of a generated tone.
struct TTonePart {
    double Hz = 440;
    double Seconds = 1;
};

// A 16-bit mono PCM WAV at Rate of sine tones played one after the other
// without a break, at half of full scale, with 10 ms fades at both ends so
// that its edges do not click.
std::vector<std::uint8_t> ToneWav(const std::vector<TTonePart>& Parts, int Rate = 44100);

// ToneWav of one tone of Hz lasting Seconds.
std::vector<std::uint8_t> SineWav(double Hz, double Seconds, int Rate = 44100);

// A type-0 MIDI file: General MIDI program Program (0-based, 73 is the flute)
// on channel 1, then note Note held for Seconds at full velocity.
std::vector<std::uint8_t> NoteMidi(int Note, double Seconds, int Program = 73);

// The frequency of a MIDI note in equal temperament (69 is 440 Hz).
double NoteHz(int Note);

// Writes Bytes to Path, replacing the file.
void WriteFileBytes(const std::string& Path, const std::vector<std::uint8_t>& Bytes);

// True when the program lame can be found on PATH.
bool LameAvailable();

// Encodes the WAV file WavPath into the MP3 file Mp3Path with lame (CBR
// 128 kbit/s). Throws std::runtime_error when lame fails or does not finish
// within 30 seconds (it is then killed).
void EncodeMp3(const std::string& WavPath, const std::string& Mp3Path);
