// How long the start of the music keeps the user-interface thread, per kind
// of first track (none, WAV, MP3, MIDI) and per audio setting: SDL's disk
// driver, its dummy driver, and no driver named with no sound server
// reachable. With the device open, what every later track costs to open and
// play, and which SoundFont MIDI plays through.
//
// Usage: music_bench
//
// The MP3 case needs lame (Debian package lame) and is left out without it.

#include "AudioCapture.h"
#include "AudioFixtures.h"
#include "BackgroundMusic.h"
#include "MediaPlayer.h"
#include "PexaroError.h"
#include "TempFolder.h"

#include <SDL2/SDL_mixer.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using TClock = std::chrono::steady_clock;

constexpr double kWavHz = 300;
constexpr double kMp3Hz = 600;
constexpr int kMidiNote = 84;

struct TCase {
    const char* Name;
    const char* Driver;  // nullptr: no driver named and no sound server reachable
    const char* Kind;    // "", "wav", "mp3", "mid"
};

double MsSince(TClock::time_point Start)
{
    return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

void Write(const std::string& Path, const std::string& Text)
{
    WriteFileBytes(Path, std::vector<std::uint8_t>(Text.begin(), Text.end()));
}

// Points SDL at no driver and every sound server at a socket that does not
// exist, so that SDL has to find out that there is nowhere to play.
void WithoutSoundServer(const TTempFolder& Scratch)
{
    unsetenv("SDL_AUDIODRIVER");
    const std::string Nowhere = Scratch.File("no-server");
    setenv("PULSE_SERVER", ("unix:" + Nowhere).c_str(), 1);
    Write(Scratch.File("pulse-client.conf"), "autospawn=no\n");
    setenv("PULSE_CLIENTCONFIG", Scratch.File("pulse-client.conf").c_str(), 1);
    setenv("PIPEWIRE_REMOTE", Nowhere.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    // An ALSA configuration without any device, so that no sound card of the
    // machine is used.
    Write(Scratch.File("alsa.conf"), "\n");
    setenv("ALSA_CONFIG_PATH", Scratch.File("alsa.conf").c_str(), 1);
}

void Measure(const TCase& Case)
{
    TTempFolder Folder;
    TTempFolder Scratch;
    if (!Case.Driver)
        WithoutSoundServer(Scratch);
    else if (std::string(Case.Driver) == "disk")
        UseDiskAudio(Scratch.File("capture.raw"));
    else
        setenv("SDL_AUDIODRIVER", Case.Driver, 1);

    const std::string Kind = Case.Kind;
    const std::string Root = Folder.Text();
    WriteFileBytes(Root + "picture.jpg", {});
    if (Kind == "wav")
        WriteFileBytes(Root + "a.wav", SineWav(kWavHz, 2.0));
    if (Kind == "mid")
        WriteFileBytes(Root + "a.mid", NoteMidi(kMidiNote, 2.0));
    if (Kind == "mp3") {
        if (!LameAvailable()) {
            std::printf("%-15s (left out: lame is not installed)\n", Case.Name);
            return;
        }
        WriteFileBytes(Scratch.File("source.wav"), SineWav(kMp3Hz, 2.0));
        EncodeMp3(Scratch.File("source.wav"), Root + "a.mp3");
    }

    TSdlMediaPlayer Player;
    TBackgroundMusic Music(Player, Root, false);
    std::string Outcome = "ok";
    const TClock::time_point Start = TClock::now();
    try {
        if (Music.StartMusic())
            Outcome = "did not start";
    } catch (const EPexaroError& Error) {
        Outcome = std::string("error: ") + Error.what();
    }
    std::printf("%-15s start of the music   %7.1f ms (%s)\n", Case.Name, MsSince(Start), Outcome.c_str());
    if (Kind.empty() || Outcome != "ok")
        return;
    // The same track again with the device open: what every later track costs.
    const TClock::time_point Again = TClock::now();
    Player.Open();
    Player.Play();
    std::printf("%-15s next track open+play %7.1f ms\n", Case.Name, MsSince(Again));
    if (Kind == "mid") {
        const char* Fonts = Mix_GetSoundFonts();
        std::printf("%-15s SoundFont %s\n", Case.Name, Fonts ? Fonts : "(none)");
    }
}

}  // namespace

int main()
{
    // The cases without a sound server come last: their settings stay in
    // this process's environment.
    const TCase Cases[] = {
        {"NoMusic", "disk", ""},          {"DiskWav", "disk", "wav"},      {"DiskMp3", "disk", "mp3"},
        {"DiskMidi", "disk", "mid"},      {"DummyWav", "dummy", "wav"},    {"DummyMidi", "dummy", "mid"},
        {"NoServerNoMusic", nullptr, ""}, {"NoServerWav", nullptr, "wav"},
    };
    for (const TCase& Case : Cases)
        Measure(Case);
    return 0;
}
