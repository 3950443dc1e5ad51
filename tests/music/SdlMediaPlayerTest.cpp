#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <sys/stat.h>
#include <thread>

#include "AudioCapture.h"
#include "AudioFixtures.h"
#include "BackgroundMusic.h"
#include "Deadline.h"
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

    // How far the device has played: the disk audio file's length in seconds
    // of stereo 16-bit frames. It is the clock the captured tones are measured
    // in, which on a loaded machine is not the wall clock.
    double Captured() const
    {
        struct stat Info;
        if (stat(Capture().c_str(), &Info) != 0)
            return 0;
        return static_cast<double>(Info.st_size) / (kRate * 2 * sizeof(std::int16_t));
    }

    std::vector<TToneSegment> Segments() const
    {
        return ToneSegments(AnalyseWindows(ReadDiskAudio(Capture()), kRate), kTones);
    }

    TTempFolder FFolder;
    TTempFolder FCapture;
};

// One call of the poll: where the capture stood just before it, and the
// track index before and after it.
struct TPoll {
    double At = 0;
    int Before = -1;
    int After = -1;
};

// The window's Timer3, driven by the test: the poll once a second on a grid
// that starts when this is made, every call recorded.
class TTimer3 {
public:
    TTimer3(TBackgroundMusic& Music, std::function<double()> Captured)
        : FMusic(Music), FCaptured(std::move(Captured)), FStart(TClock::now())
    {
    }

    // Waits for the next second of the grid and polls once.
    const TPoll& Tick()
    {
        std::this_thread::sleep_until(FStart + std::chrono::seconds(FPolls.size() + 1));
        TPoll Poll{FCaptured(), FMusic.MusicIndex(), -1};
        FMusic.Timer3Timer();
        Poll.After = FMusic.MusicIndex();
        FPolls.push_back(Poll);
        return FPolls.back();
    }

    const std::vector<TPoll>& Polls() const { return FPolls; }

private:
    TBackgroundMusic& FMusic;
    std::function<double()> FCaptured;
    TClock::time_point FStart;
    std::vector<TPoll> FPolls;
};

std::string DescribePolls(const std::vector<TPoll>& Polls)
{
    std::string Text;
    for (const TPoll& P : Polls) {
        char Line[64];
        std::snprintf(Line, sizeof Line, "%s%.2f: %d->%d", Text.empty() ? "polls " : ", ", P.At, P.Before, P.After);
        Text += Line;
    }
    return Text;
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
        PEXARO_SKIP_UNLESS_CI("lame is not installed (Debian package lame): no MP3 can be made");
    // Every track ends half a second before a poll, the MIDI one with its
    // release: an end on a whole second would fall before or after the poll
    // by chance.
    constexpr double kMidiRelease = 0.5;
    const double Lengths[] = {0.5, 0.5, 1.0, 0.5};
    Wav("a.wav", {{kWavHz, Lengths[0]}});
    Mp3("b.mp3", kMp3Hz, Lengths[1]);
    Midi("c.MID", kMidiNote, Lengths[2]);
    std::vector<TPoll> Polls;
    {
        TSdlMediaPlayer Player;
        TBackgroundMusic Music(Player, Root(), true);
        ASSERT_FALSE(Music.StartMusic());
        TTimer3 Timer(Music, [this] { return Captured(); });
        // Until the list has started again (at about 4 s)...
        std::vector<int> Started;
        while (Started.size() < 3 && Timer.Polls().size() < 12) {
            const TPoll& Poll = Timer.Tick();
            if (Poll.After != Poll.Before)
                Started.push_back(Poll.After);
        }
        ASSERT_EQ(Started, std::vector<int>({1, 2, 0})) << DescribePolls(Timer.Polls());
        // ...then the first track once more to its end.
        EXPECT_TRUE(
            WaitUntil([&] { return Player.Mode() == TMediaPlayer::TMPModes::Stopped; }, std::chrono::seconds(5)))
            << "the first track did not end a second time";
        Polls = Timer.Polls();
    }
    const std::vector<TToneSegment> All = Segments();
    const std::string Heard = DescribeSegments(All) + "; " + DescribePolls(Polls);
    std::printf("[figure] heard: %s\n", Heard.c_str());
    const std::vector<TToneSegment> Sounding = SoundingSegments(All);
    ASSERT_EQ(TonesOf(Sounding), std::vector<int>({0, 1, 2, 0})) << Heard;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_GT(Sounding[i].Seconds(), Lengths[i] - 0.2) << "track " << i << ": " << Heard;
        EXPECT_LT(Sounding[i].Seconds(), Lengths[i] + 0.3) << "track " << i << ": " << Heard;
    }
    // Each end is taken up by the first poll after it: the last look at a
    // track before the poll that started the next one came before the track's
    // end (give or take a few device buffers of 46 ms), and the next track
    // sounds from that poll on, both in the device's clock. How long after the
    // poll it sounds is the time to open it (for MIDI, loading the SoundFont),
    // which a loaded machine stretches to half a second and more.
    std::size_t Starter = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const double End = i == 2 ? Sounding[i].Start + Lengths[i] + kMidiRelease : Sounding[i].End;
        while (Polls[Starter].After == Polls[Starter].Before)
            ++Starter;
        // Before the first poll, the start of the music found the first track playing.
        const double LastFoundPlaying = Starter > 0 ? Polls[Starter - 1].At : 0;
        EXPECT_LT(LastFoundPlaying, End + 0.25) << "the end of track " << i << " went unnoticed: " << Heard;
        EXPECT_GT(Sounding[i + 1].Start, Polls[Starter].At - 0.1) << "track " << i + 1 << ": " << Heard;
        ++Starter;
    }
}

TEST_F(RealAudio, APauseIsSilenceAndResumeContinuesTheSameTrack)
{
    // One track whose pitch changes halfway: a restart would sound the first
    // half twice.
    Wav("a.wav", {{kWavHz, 1.0}, {kMp3Hz, 1.0}});
    double PausedAt = 0;
    double ResumedAt = 0;
    {
        TSdlMediaPlayer Player;
        TBackgroundMusic Music(Player, Root(), false);
        ASSERT_FALSE(Music.StartMusic());
        // Halfway through the first pitch.
        ASSERT_TRUE(WaitUntil([this] { return Captured() >= 0.5; }, std::chrono::seconds(5)))
            << "the device has played nothing";
        PausedAt = Captured();
        Music.TogglePause();
        TTimer3 Timer(Music, [this] { return Captured(); });
        for (int i = 0; i < 3; ++i)
            Timer.Tick();
        EXPECT_EQ(Player.Mode(), TMediaPlayer::TMPModes::Paused);
        EXPECT_EQ(Music.MusicIndex(), 0);
        ResumedAt = Captured();
        Music.TogglePause();
        EXPECT_EQ(Player.Mode(), TMediaPlayer::TMPModes::Playing);
        // To the end of the track and one poll more: without SOUND_LOOP
        // nothing follows.
        while (Player.Mode() != TMediaPlayer::TMPModes::Stopped && Timer.Polls().size() < 8)
            Timer.Tick();
        ASSERT_EQ(Player.Mode(), TMediaPlayer::TMPModes::Stopped) << "the track did not end";
        Timer.Tick();
        EXPECT_EQ(Player.Mode(), TMediaPlayer::TMPModes::Stopped);
        EXPECT_EQ(Music.MusicIndex(), 0);
    }
    const std::vector<TToneSegment> All = Segments();
    char Times[80];
    std::snprintf(Times, sizeof Times, "; paused at %.2f, resumed at %.2f", PausedAt, ResumedAt);
    const std::string Heard = DescribeSegments(All) + Times;
    std::printf("[figure] heard: %s\n", Heard.c_str());
    const std::vector<TToneSegment> Sounding = SoundingSegments(All);
    ASSERT_EQ(TonesOf(Sounding), std::vector<int>({0, 0, 1})) << Heard;
    // Silent from the pause to the resume, as far as the device has come.
    EXPECT_NEAR(Sounding[0].End, PausedAt, 0.15) << Heard;
    EXPECT_NEAR(Sounding[1].Start, ResumedAt, 0.15) << Heard;
    EXPECT_NEAR(Sounding[0].Seconds() + Sounding[1].Seconds(), 1.0, 0.2) << Heard;
    EXPECT_NEAR(Sounding[2].Seconds(), 1.0, 0.2) << Heard;
    EXPECT_LT(Sounding[2].Start - Sounding[1].End, 0.1) << Heard;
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

}  // namespace
