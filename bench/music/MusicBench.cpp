// What the music costs the user-interface thread, per first track and audio
// setting: the start of the music, the one-second poll while the track plays
// (mean and longest of the polls, asked every 100 ms here), and the player's
// end. The settings: SDL's disk driver, its dummy driver, no driver named
// with no sound server reachable, and a sound server that takes the
// connection and never answers. The tracks: WAV, MP3, a MIDI note, and MIDI
// files of 62 KB, 1 MB and 16 MB of notes all at time 0 (then two seconds to
// their end), whose mixes take SDL's audio thread seconds. Also how long the
// first track takes to sound (disk driver: its first sound in the capture, in
// the device's clock) and, where the device does not open, how long until
// the poll reports it. Each case runs in a process of its own, so that a
// mixer thread left behind by one (a device that never opened, a mix that
// takes seconds) cannot touch the next, and each peak is that case's alone.
//
// Usage: music_bench [--quick]   (--quick: without the 16 MB MIDI file)
//
// The MP3 case needs lame (Debian package lame) and is left out without it.

#include "AudioCapture.h"
#include "AudioFixtures.h"
#include "BackgroundMusic.h"
#include "MediaPlayer.h"
#include "PexaroError.h"
#include "SilentSoundServer.h"
#include "TempFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

constexpr double kWavHz = 300;
constexpr double kMp3Hz = 600;
constexpr int kMidiNote = 84;
// How long the polls are watched (past the device's time-out where it does
// not answer), and how often they are asked.
constexpr auto kWatched = std::chrono::seconds(4);
constexpr auto kWatchedSilentServer = std::chrono::seconds(8);
constexpr auto kPollEvery = std::chrono::milliseconds(100);
constexpr int kRate = 44100;

enum class TSetting { Disk, Dummy, NoServer, SilentServer };

struct TCase {
    const char* Name;
    TSetting Setting;
    const char* Kind;             // "", "wav", "mp3", "mid"
    std::uint32_t TickZeroNotes;  // for "mid": notes at time 0 instead of one held note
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

long PeakMegabytes()
{
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_maxrss / 1024;
}

std::uint64_t FileSize(const std::string& Path)
{
    struct stat Info;
    return stat(Path.c_str(), &Info) == 0 ? static_cast<std::uint64_t>(Info.st_size) : 0;
}

// When the capture first holds more than silence, in ms of the device's
// clock from its start; -1 when it never does.
double FirstSoundMs(const std::string& Capture)
{
    const std::vector<float> Samples = ReadDiskAudio(Capture);
    const auto Sound = std::find_if(Samples.begin(), Samples.end(), [](float S) { return S > 0.01f || S < -0.01f; });
    return Sound == Samples.end() ? -1 : 1000.0 * static_cast<double>(Sound - Samples.begin()) / kRate;
}

void Measure(const TCase& Case)
{
    TTempFolder Folder;
    TTempFolder Scratch;
    std::unique_ptr<TSilentSoundServer> Server;
    const std::string Capture = Scratch.File("capture.raw");
    switch (Case.Setting) {
    case TSetting::Disk: UseDiskAudio(Capture); break;
    case TSetting::Dummy: setenv("SDL_AUDIODRIVER", "dummy", 1); break;
    case TSetting::NoServer: WithoutSoundServer(Scratch); break;
    case TSetting::SilentServer:
        Server = std::make_unique<TSilentSoundServer>(Scratch.File("pulse"));
        Server->UseForSdl();
        break;
    }

    const std::string Kind = Case.Kind;
    const std::string Root = Folder.Text();
    if (Kind == "wav")
        WriteFileBytes(Root + "a.wav", SineWav(kWavHz, 6.0));
    if (Kind == "mid")
        WriteFileBytes(Root + "a.mid",
                       Case.TickZeroNotes ? TickZeroMidi(Case.TickZeroNotes, 2.0) : NoteMidi(kMidiNote, 6.0));
    if (Kind == "mp3") {
        if (!LameAvailable()) {
            std::printf("%-22s (left out: lame is not installed)\n", Case.Name);
            return;
        }
        WriteFileBytes(Scratch.File("source.wav"), SineWav(kMp3Hz, 6.0));
        EncodeMp3(Scratch.File("source.wav"), Root + "a.mp3");
    }
    const std::uint64_t Bytes = Kind.empty() ? 0 : FileSize(Root + "a." + Kind);

    auto Player = std::make_unique<TSdlMediaPlayer>();
    auto Music = std::make_unique<TBackgroundMusic>(*Player, Root, false);
    std::string Outcome = "ok";
    const TClock::time_point Start = TClock::now();
    Music->StartMusic();
    const double StartMs = MsSince(Start);

    // The polls while the track plays (or while its device does not open).
    double Longest = 0, Sum = 0, ReportedMs = -1;
    int Polls = 0;
    const TClock::time_point Until = Start + (Case.Setting == TSetting::SilentServer ? kWatchedSilentServer : kWatched);
    for (TClock::time_point Next = Start + kPollEvery; Next < Until; Next += kPollEvery) {
        std::this_thread::sleep_until(Next);
        const TClock::time_point Poll = TClock::now();
        try {
            Music->Timer3Timer();
        } catch (const EPexaroError& Error) {
            ReportedMs = MsSince(Start);
            Outcome = std::string("reported: ") + Error.what();
        }
        const double Ms = MsSince(Poll);
        Longest = std::max(Longest, Ms);
        Sum += Ms;
        ++Polls;
    }
    const double SoundMs = Case.Setting == TSetting::Disk && !Kind.empty() ? FirstSoundMs(Capture) : -1;
    const TClock::time_point End = TClock::now();
    Music.reset();
    Player.reset();
    const double EndMs = MsSince(End);

    std::printf("%-22s %7.0f KB  start %6.3f ms  poll %6.3f ms mean %6.3f max (%d)  end %7.1f ms", Case.Name,
                static_cast<double>(Bytes) / 1024, StartMs, Sum / std::max(Polls, 1), Longest, Polls, EndMs);
    if (SoundMs >= 0)
        std::printf("  sounds at %5.0f ms", SoundMs);
    if (ReportedMs >= 0)
        std::printf("  reported after %6.0f ms", ReportedMs);
    std::printf("  peak %ld MB  %s\n", PeakMegabytes(), Outcome.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool Quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    std::printf("music_bench: %ld cores online; polls asked every %lld ms for %lld s\n", sysconf(_SC_NPROCESSORS_ONLN),
                static_cast<long long>(kPollEvery.count()), static_cast<long long>(kWatched.count()));
    const TCase Cases[] = {
        {"DiskNoMusic", TSetting::Disk, "", 0},
        {"DiskWav", TSetting::Disk, "wav", 0},
        {"DiskMp3", TSetting::Disk, "mp3", 0},
        {"DiskMidi", TSetting::Disk, "mid", 0},
        {"DiskMidiTickZero62KB", TSetting::Disk, "mid", 62 * 1024 / 3},
        {"DiskMidiTickZero1MB", TSetting::Disk, "mid", 1024 * 1024 / 3},
        {"DiskMidiTickZero16MB", TSetting::Disk, "mid", 16 * 1000 * 1000 / 3},
        {"DummyWav", TSetting::Dummy, "wav", 0},
        {"DummyMidi", TSetting::Dummy, "mid", 0},
        {"SilentServerWav", TSetting::SilentServer, "wav", 0},
        {"NoServerNoMusic", TSetting::NoServer, "", 0},
        {"NoServerWav", TSetting::NoServer, "wav", 0},
    };
    for (const TCase& Case : Cases) {
        if (Quick && Case.TickZeroNotes > 1000000)
            continue;
        std::fflush(stdout);
        const pid_t Child = fork();
        if (Child == 0) {
            Measure(Case);
            std::fflush(stdout);
            // The mixer thread of a device that never opened may still be
            // waiting; the case is over all the same.
            _exit(0);
        }
        int Status = 0;
        if (Child < 0 || waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
            std::printf("%-22s (the case did not end cleanly)\n", Case.Name);
    }
    return 0;
}
