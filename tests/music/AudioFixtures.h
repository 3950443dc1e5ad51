#pragma once

#include <cstdint>
#include <initializer_list>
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

// The fields of a WAV file's format chunk, written as they stand, so that a
// header can say anything: BlockAlign and ByteRate of -1 are computed from the
// others. Frames frames of data follow (a pattern, not a tone); DataBytes, when
// not negative, is what the data chunk declares instead of its real length.
struct TWavHeader {
    int Encoding = 1;
    int Channels = 1;
    std::uint32_t Rate = 44100;
    int Bits = 16;
    int BlockAlign = -1;
    std::int64_t ByteRate = -1;
    // WAVE_FORMAT_EXTENSIBLE (0xFFFE) with this sub-format, when not 0.
    int SubFormat = 0;
    std::uint32_t Frames = 4410;
    std::int64_t DataBytes = -1;
};
std::vector<std::uint8_t> WavWithHeader(const TWavHeader& Header);

// A RIFF chunk: Id, the body's length (little-endian), the body, a pad byte
// when the length is odd.
std::vector<std::uint8_t> RiffChunk(const char* Id, const std::vector<std::uint8_t>& Body);

// A canonical WAV (as ToneWav or WavWithHeader write) with chunks put between
// its format and data chunks, and after its data.
std::vector<std::uint8_t> WavWithChunks(const std::vector<std::uint8_t>& Wav, const std::vector<std::uint8_t>& Before,
                                        const std::vector<std::uint8_t>& After = {});

// A MIDI chunk: Id, the body's length (big-endian), the body.
std::vector<std::uint8_t> MidiChunk(const char* Id, const std::vector<std::uint8_t>& Body);

// A Standard MIDI File of the given format and division with one MTrk chunk
// per body; Declared, when not negative, is the track count its header says.
std::vector<std::uint8_t> SmfBytes(int Format, std::uint16_t Division,
                                   const std::vector<std::vector<std::uint8_t>>& Tracks, int Declared = -1);

// A type-0 MIDI file whose Notes notes all start at time 0 (never released),
// its track ending Seconds later: 0 gives a file with no playing time.
std::vector<std::uint8_t> TickZeroMidi(std::uint32_t Notes, double Seconds);

// Count silent MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz, 417 bytes each).
std::vector<std::uint8_t> SilentMp3Frames(int Count);

// Tags around MP3 frames: an ID3v2.3 tag holding a title frame of
// TitleBytes, an ID3v1 tag, an APEv2 tag (with header and footer) and a
// Lyrics3 v2 tag.
std::vector<std::uint8_t> Id3v2Tag(std::uint32_t TitleBytes);
std::vector<std::uint8_t> Id3v1Tag();
std::vector<std::uint8_t> ApeTag();
std::vector<std::uint8_t> Lyrics3Tag();

// The bytes of Parts one after another.
std::vector<std::uint8_t> JoinBytes(std::initializer_list<std::vector<std::uint8_t>> Parts);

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
