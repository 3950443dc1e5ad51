#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <sys/stat.h>
#include <thread>

#include "AudioCapture.h"
#include "AudioFixtures.h"
#include "BackgroundMusic.h"
#include "Fixtures.h"
#include "MediaPlayer.h"
#include "PexaroError.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr int kRate = 44100;

// The three kinds, each at its own pitch so that the capture tells them apart.
constexpr double kWavHz = 300;
constexpr double kMp3Hz = 600;
constexpr int kMidiNote = 84;
const std::vector<double> kTones = {kWavHz, kMp3Hz, NoteHz(kMidiNote)};

double SecondsSince(TClock::time_point Start)
{
    return std::chrono::duration<double>(TClock::now() - Start).count();
}

// A program folder with its music, and the disk audio file (kept outside it).
class RealAudio : public testing::Test {
protected:
    void SetUp() override { UseDiskAudio(Capture()); }

    std::string Capture() const { return FCapture.File("capture.raw"); }
    std::string Root() const { return FFolder.Text(); }

    void Wav(const std::string& Name, const std::vector<TTonePart>& Parts)
    {
        WriteFileBytes(Root() + Name, ToneWav(Parts));
    }
    void Midi(const std::string& Name, int Note, double Seconds)
    {
        WriteFileBytes(Root() + Name, NoteMidi(Note, Seconds));
    }
    // Encodes the MP3 from a WAV made outside the program folder.
    void Mp3(const std::string& Name, double Hz, double Seconds)
    {
        const std::string Source = FCapture.File("source.wav");
        WriteFileBytes(Source, SineWav(Hz, Seconds));
        EncodeMp3(Source, Root() + Name);
    }

    std::vector<TToneSegment> Segments() const
    {
        return ToneSegments(AnalyseWindows(ReadDiskAudio(Capture()), kRate), kTones);
    }

    TTempFolder FFolder;
    TTempFolder FCapture;
};

// Calls the poll once a second, as Timer3 does, for Seconds.
void Poll(TBackgroundMusic& Music, double Seconds)
{
    const TClock::time_point Start = TClock::now();
    for (int Tick = 1; Tick <= static_cast<int>(Seconds); ++Tick) {
        std::this_thread::sleep_until(Start + std::chrono::seconds(Tick));
        Music.Timer3Timer();
    }
}

std::vector<int> TonesOf(const std::vector<TToneSegment>& Segments)
{
    std::vector<int> Tones;
    for (const TToneSegment& S : Segments)
        Tones.push_back(S.Tone);
    return Tones;
}

TEST_F(RealAudio, EachKindSoundsInNameOrderAndTheListStartsAgain)
{
    if (!LameAvailable())
        GTEST_SKIP() << "lame is not installed (Debian package lame): no MP3 can be made";
    Wav("a.wav", {{kWavHz, 1.0}});
    Mp3("b.mp3", kMp3Hz, 1.0);
    Midi("c.MID", kMidiNote, 1.0);
    {
        TSdlMediaPlayer Player;
        TBackgroundMusic Music(Player, Root(), true);
        ASSERT_FALSE(Music.StartMusic());
        // Until the list has started again (at about 4 s), then the first
        // track once more to its end.
        for (int Tick = 0; Tick < 8; ++Tick) {
            Poll(Music, 1);
            if (Music.MusicIndex() == 0)
                break;
        }
        EXPECT_EQ(Music.MusicIndex(), 0) << "the list has not started again";
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    }
    const std::vector<TToneSegment> All = Segments();
    std::printf("[figure] heard: %s\n", DescribeSegments(All).c_str());
    const std::vector<TToneSegment> Sounding = SoundingSegments(All);
    ASSERT_EQ(TonesOf(Sounding), std::vector<int>({0, 1, 2, 0})) << DescribeSegments(All);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_GT(Sounding[i].Seconds(), 0.8) << "track " << i << ": " << DescribeSegments(All);
        EXPECT_LT(Sounding[i].Seconds(), 1.3) << "track " << i << ": " << DescribeSegments(All);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        // A MIDI track ends half a second after its last note.
        const double Release = i == 2 ? 0.5 : 0.0;
        EXPECT_LT(Sounding[i + 1].Start - Sounding[i].End, 1.25 + Release)
            << "gap after track " << i << ": " << DescribeSegments(All);
    }
}

TEST_F(RealAudio, APauseIsSilenceAndResumeContinuesTheSameTrack)
{
    // One track whose pitch changes halfway: a restart would sound the first
    // half twice.
    Wav("a.wav", {{kWavHz, 1.0}, {kMp3Hz, 1.0}});
    {
        TSdlMediaPlayer Player;
        TBackgroundMusic Music(Player, Root(), false);
        ASSERT_FALSE(Music.StartMusic());
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Music.TogglePause();
        Poll(Music, 3);
        EXPECT_EQ(Player.Mode(), TMediaPlayer::TMPModes::Paused);
        EXPECT_EQ(Music.MusicIndex(), 0);
        Music.TogglePause();
        EXPECT_EQ(Player.Mode(), TMediaPlayer::TMPModes::Playing);
        Poll(Music, 3);
        EXPECT_EQ(Player.Mode(), TMediaPlayer::TMPModes::Stopped);
    }
    const std::vector<TToneSegment> All = Segments();
    std::printf("[figure] heard: %s\n", DescribeSegments(All).c_str());
    const std::vector<TToneSegment> Sounding = SoundingSegments(All);
    ASSERT_EQ(TonesOf(Sounding), std::vector<int>({0, 0, 1})) << DescribeSegments(All);
    const double Pause = Sounding[1].Start - Sounding[0].End;
    EXPECT_GT(Pause, 2.7) << DescribeSegments(All);
    EXPECT_LT(Pause, 3.4) << DescribeSegments(All);
    EXPECT_NEAR(Sounding[0].Seconds() + Sounding[1].Seconds(), 1.0, 0.2) << DescribeSegments(All);
    EXPECT_NEAR(Sounding[2].Seconds(), 1.0, 0.2) << DescribeSegments(All);
    EXPECT_LT(Sounding[2].Start - Sounding[1].End, 0.1) << DescribeSegments(All);
}

TEST_F(RealAudio, AGarbageFileReportsTheMediaLayersText)
{
    WriteFileBytes(Root() + "x.mp3", {'n', 'o', 't', ' ', 'm', 'u', 's', 'i', 'c', '\n'});
    TSdlMediaPlayer Player;
    TBackgroundMusic Music(Player, Root(), true);
    try {
        Music.StartMusic();
        FAIL() << "no exception";
    } catch (const EPexaroError& Error) {
        const std::string Text = Error.what();
        const std::string Sdl = Mix_GetError();
        ASSERT_FALSE(Sdl.empty());
        EXPECT_NE(Text.find(Sdl), std::string::npos) << Text;
        EXPECT_NE(Text.find(Root() + "x.mp3"), std::string::npos) << Text;
        std::printf("garbage x.mp3: %s\n", Text.c_str());
    }
    EXPECT_EQ(Player.Mode(), TMediaPlayer::TMPModes::NotReady);
    EXPECT_NE(Player.LastError(), TMediaPlayer::NoError);
    Music.Timer3Timer();
    EXPECT_EQ(Player.Mode(), TMediaPlayer::TMPModes::NotReady);
    try {
        Music.TogglePause();
        FAIL() << "no exception";
    } catch (const EPexaroError& Error) {
        EXPECT_STREQ(Error.what(), "MCI デバイスがありません");
    }
}

TEST_F(RealAudio, TracksThatAreNoFilesFailAtOnce)
{
    ASSERT_EQ(mkfifo((Root() + "pipe.wav").c_str(), 0644), 0);
    TSdlMediaPlayer Player;
    for (const char* Name : {"pipe.wav", "missing.mid"}) {
        Player.SetFileName(Root() + Name, Root() + Name);
        const TClock::time_point Start = TClock::now();
        EXPECT_THROW(Player.Open(), EPexaroError) << Name;
        EXPECT_LT(SecondsSince(Start), 5.0) << Name;
        EXPECT_EQ(Player.Mode(), TMediaPlayer::TMPModes::NotReady) << Name;
    }
}

TEST_F(RealAudio, TheDeviceIsOpenedLazilyAndReleasedAndSignalsAreLeftAlone)
{
    Wav("Track.WAV", {{kWavHz, 0.3}});
    {
        TSdlMediaPlayer Player;
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
        TBackgroundMusic Music(Player, Root(), false);
        ASSERT_FALSE(Music.StartMusic());
        EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
        EXPECT_EQ(Player.Mode(), TMediaPlayer::TMPModes::Playing);
        for (int Signal : {SIGINT, SIGTERM}) {
            struct sigaction Action;
            sigaction(Signal, nullptr, &Action);
            EXPECT_EQ(Action.sa_handler, SIG_DFL) << "signal " << Signal;
        }
        Player.Close();
        EXPECT_EQ(Player.Mode(), TMediaPlayer::TMPModes::NotReady);
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    TSdlMediaPlayer Again;
    Again.SetFileName(Root() + "track.wav", Root() + "Track.WAV");
    Again.Open();
    Again.Play();
    EXPECT_EQ(Again.LastError(), TMediaPlayer::NoError);
    EXPECT_EQ(Again.Mode(), TMediaPlayer::TMPModes::Playing);
}

TEST_F(RealAudio, TheUsersSoundFontsAreLeftAlone)
{
    const std::string Fonts = FCapture.File("missing.sf2");
    setenv("SDL_SOUNDFONTS", Fonts.c_str(), 1);
    Midi("a.mid", kMidiNote, 0.5);
    TSdlMediaPlayer Player;
    Player.SetFileName(Root() + "a.mid", Root() + "a.mid");
    EXPECT_THROW(Player.Open(), EPexaroError);
    ASSERT_NE(Mix_GetSoundFonts(), nullptr);
    EXPECT_EQ(std::string(Mix_GetSoundFonts()), Fonts);
    unsetenv("SDL_SOUNDFONTS");
}

// Figures, not checks: how long the start of the music keeps the
// user-interface thread, per kind of first track and per audio setting.
struct TTimingCase {
    const char* Name;
    const char* Driver;  // nullptr: no driver named and no sound server reachable
    const char* Kind;    // "", "wav", "mp3", "mid"
};

void PrintTo(const TTimingCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class MusicTiming : public testing::TestWithParam<TTimingCase> {
protected:
    TTempFolder FFolder;
    TTempFolder FCapture;
};

void WithoutSoundServer(const TTempFolder& Scratch)
{
    unsetenv("SDL_AUDIODRIVER");
    const std::string Nowhere = Scratch.File("no-server");
    setenv("PULSE_SERVER", ("unix:" + Nowhere).c_str(), 1);
    WriteFileBytes(Scratch.File("pulse-client.conf"),
                   {'a', 'u', 't', 'o', 's', 'p', 'a', 'w', 'n', '=', 'n', 'o', '\n'});
    setenv("PULSE_CLIENTCONFIG", Scratch.File("pulse-client.conf").c_str(), 1);
    setenv("PIPEWIRE_REMOTE", Nowhere.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    // An ALSA configuration without any device, so that no sound card of the
    // machine running the tests is used.
    WriteFileBytes(Scratch.File("alsa.conf"), {'\n'});
    setenv("ALSA_CONFIG_PATH", Scratch.File("alsa.conf").c_str(), 1);
}

TEST_P(MusicTiming, StartOfTheMusic)
{
    const TTimingCase& Case = GetParam();
    if (!Case.Driver)
        WithoutSoundServer(FCapture);
    else if (std::string(Case.Driver) == "disk")
        UseDiskAudio(FCapture.File("capture.raw"));
    else
        setenv("SDL_AUDIODRIVER", Case.Driver, 1);

    const std::string Kind = Case.Kind;
    const std::string Root = FFolder.Text();
    WriteEmptyFile(Root + "picture.jpg");
    if (Kind == "wav")
        WriteFileBytes(Root + "a.wav", SineWav(kWavHz, 2.0));
    if (Kind == "mid")
        WriteFileBytes(Root + "a.mid", NoteMidi(kMidiNote, 2.0));
    if (Kind == "mp3") {
        if (!LameAvailable())
            GTEST_SKIP() << "lame is not installed (Debian package lame): no MP3 can be made";
        WriteFileBytes(FCapture.File("source.wav"), SineWav(kMp3Hz, 2.0));
        EncodeMp3(FCapture.File("source.wav"), Root + "a.mp3");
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
    const double First = SecondsSince(Start) * 1000;
    std::printf("[figure] %-14s start of the music %7.1f ms (%s)\n", Case.Name, First, Outcome.c_str());
    if (!Kind.empty() && Outcome == "ok") {
        // The same track again with the device open: what every later track costs.
        const TClock::time_point Again = TClock::now();
        Player.Open();
        Player.Play();
        std::printf("[figure] %-14s next track open+play %7.1f ms\n", Case.Name, SecondsSince(Again) * 1000);
        const char* Fonts = Mix_GetSoundFonts();
        if (Kind == "mid")
            std::printf("[figure] %-14s SoundFont %s\n", Case.Name, Fonts ? Fonts : "(none)");
    }
}

INSTANTIATE_TEST_SUITE_P(Music, MusicTiming,
                         testing::Values(TTimingCase{"NoMusic", "disk", ""}, TTimingCase{"DiskWav", "disk", "wav"},
                                         TTimingCase{"DiskMp3", "disk", "mp3"}, TTimingCase{"DiskMidi", "disk", "mid"},
                                         TTimingCase{"DummyWav", "dummy", "wav"},
                                         TTimingCase{"DummyMidi", "dummy", "mid"},
                                         TTimingCase{"NoServerNoMusic", nullptr, ""},
                                         TTimingCase{"NoServerWav", nullptr, "wav"}),
                         [](const testing::TestParamInfo<TTimingCase>& Info) { return std::string(Info.param.Name); });

}  // namespace
