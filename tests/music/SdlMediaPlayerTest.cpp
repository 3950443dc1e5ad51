#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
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
#include "MixerThread.h"
#include "PexaroError.h"
#include "SilentSoundServer.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr int kRate = 44100;

// The three kinds, each at its own pitch so that the capture tells them apart.
constexpr double kWavHz = 300;
constexpr double kMp3Hz = 600;
constexpr int kMidiNote = 84;
const std::vector<double> kTones = {kWavHz, kMp3Hz, NoteHz(kMidiNote)};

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

// What Step raises within Limit, asked again and again, or "" when it raised
// nothing: the failure of an open made in the background.
std::string RaisedWithin(const std::function<void()>& Step, std::chrono::milliseconds Limit)
{
    std::string Text;
    WaitUntil(
        [&] {
            try {
                Step();
            } catch (const EPexaroError& Error) {
                Text = Error.what();
            }
            return !Text.empty();
        },
        Limit);
    return Text;
}

std::string ReportedFailure(TMediaPlayer& Player, std::chrono::milliseconds Limit = std::chrono::seconds(10))
{
    return RaisedWithin([&] { Player.ReportFailure(); }, Limit);
}

std::string PollUntilReported(TBackgroundMusic& Music, std::chrono::milliseconds Limit = std::chrono::seconds(10))
{
    return RaisedWithin([&] { Music.Timer3Timer(); }, Limit);
}

TEST_F(RealAudio, ATrackThatCannotBeOpenedIsReportedOnceByThePollAndTheMusicStopsThere)
{
    WriteFileBytes(Root() + "x.mp3", {'n', 'o', 't', ' ', 'm', 'u', 's', 'i', 'c', '\n'});
    TSdlMediaPlayer Player;
    TBackgroundMusic Music(Player, Root(), true);
    // The start returns at once; the open goes on in the background.
    EXPECT_FALSE(Music.StartMusic());
    const std::string Text = PollUntilReported(Music);
    EXPECT_EQ(Text, "ファイル \"" + Root() + "x.mp3\". no MPEG audio frame は開けません");
    EXPECT_EQ(Player.Mode(), TMediaPlayer::TMPModes::NotReady);
    EXPECT_NE(Player.LastError(), TMediaPlayer::NoError);
    // Once: the poll does nothing from then on.
    for (int i = 0; i < 3; ++i)
        EXPECT_NO_THROW(Music.Timer3Timer());
    EXPECT_EQ(Music.MusicIndex(), 0);
    try {
        Music.TogglePause();
        FAIL() << "no exception";
    } catch (const EPexaroError& Error) {
        EXPECT_STREQ(Error.what(), "MCI デバイスがありません");
    }
}

TEST_F(RealAudio, ADeviceThatCannotBeOpenedIsReportedOnceWithSdlsText)
{
    Wav("a.wav", {{kWavHz, 0.3}});
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    TSdlMediaPlayer Player;
    TBackgroundMusic Music(Player, Root(), true);
    EXPECT_FALSE(Music.StartMusic());
    const std::string Text = ReportedFailure(Player);
    EXPECT_NE(Text.find("no-such-driver"), std::string::npos) << Text;
    EXPECT_NO_THROW(Player.ReportFailure());
    EXPECT_EQ(Player.Mode(), TMediaPlayer::TMPModes::NotReady);
    EXPECT_NE(Player.LastError(), TMediaPlayer::NoError);
}

// Headers that made SDL_mixer divide by zero or read whole gigabytes, and
// tracks that would end as soon as they began and be opened again every
// second: each is reported once, as a track that cannot be opened, and the
// music stops there; the process goes on.
TEST_F(RealAudio, TracksTheMixerCannotTakeAreReportedOnceAndNeverReachIt)
{
    const std::vector<std::uint8_t> End = {0x00, 0xFF, 0x2F, 0x00};
    const struct {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        const char* Reason;
        std::uint64_t SparseSize;
    } Cases[] = {
        {"zero.wav", WavWithHeader({.Channels = 0, .BlockAlign = 2}), "0 channels", 0},
        {"c256.wav", WavWithHeader({.Channels = 256, .BlockAlign = 2}), "256 channels", 0},
        {"rate0.wav", WavWithHeader({.Rate = 0}), "0 frames a second", 0},
        {"bits12.wav", WavWithHeader({.Bits = 12, .BlockAlign = 2}), "12 bits a sample for WAV encoding 1", 0},
        {"align0.wav", WavWithHeader({.BlockAlign = 0}), "a block align of 0 where 2 is needed", 0},
        {"empty.wav", WavWithHeader({.Frames = 0}), "no sound in its data chunk", 0},
        {"smpte.mid", SmfBytes(0, 0xE728, {JoinBytes({{0x00, 0x90, 60, 100, 0x8B, 0x5C, 0x80, 60, 0}, End})}),
         "SMPTE time division", 0},
        {"division0.mid", SmfBytes(0, 0, {End}), "not a MIDI file that can be read to its end", 0},
        {"empty.mid", SmfBytes(0, 480, {End}), "nothing to play after time 0", 0},
        {"tick0.mid", TickZeroMidi(5000, 0), "nothing to play after time 0", 0},
        {"zero.mid", {}, "not a MIDI file that can be read to its end", 0},
        {"huge.mid", NoteMidi(60, 1.0), "larger than 16 MiB", std::uint64_t(2) << 30},
        {"free.mp3",
         [] {
             std::vector<std::uint8_t> Frames = SilentMp3Frames(4);
             for (std::size_t At = 0; At < Frames.size(); At += 417)
                 Frames[At + 2] = 0x00;  // free format: no frame length to check
             return Frames;
         }(),
         "no MPEG audio frame", 0},
    };
    for (const auto& Case : Cases) {
        TTempFolder Folder;
        const std::string Path = Folder.Text() + Case.Name;
        WriteFileBytes(Path, Case.Bytes);
        if (Case.SparseSize) {
            ASSERT_EQ(truncate(Path.c_str(), static_cast<off_t>(Case.SparseSize)), 0);
        }
        TSdlMediaPlayer Player;
        TBackgroundMusic Music(Player, Folder.Text(), true);
        EXPECT_FALSE(Music.StartMusic()) << Case.Name;
        EXPECT_EQ(PollUntilReported(Music), "ファイル \"" + Path + "\". " + std::string(Case.Reason) + " は開けません")
            << Case.Name;
        for (int i = 0; i < 3; ++i)
            EXPECT_NO_THROW(Music.Timer3Timer()) << Case.Name;
        EXPECT_EQ(Player.Mode(), TMediaPlayer::TMPModes::NotReady) << Case.Name;
        EXPECT_EQ(Music.MusicIndex(), 0) << Case.Name;
    }
}

// Chunks and tags that SDL_mixer's own readers misread (a LIST chunk's
// strings and an ID3v2 frame longer than its buffer are read past their
// end, a sampler chunk's loop would play for ever) never reach it: the
// tracks sound as their plain twins do.
TEST_F(RealAudio, TracksWithChunksAndTagsTheMixerMisreadsSoundAsTheirSound)
{
    if (!LameAvailable())
        PEXARO_SKIP_UNLESS_CI("lame is not installed (Debian package lame): no MP3 can be made");
    const std::vector<std::uint8_t> List =
        RiffChunk("LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 0x40, 0, 0, 0, 'x'});
    std::vector<std::uint8_t> Sampler(36 + 24, 0);
    Sampler[28] = 1;  // one loop, over the whole of the data, for ever
    Sampler[36 + 12] = 0xFF;
    Sampler[36 + 13] = 0xFF;
    WriteFileBytes(Root() + "a.wav", WavWithChunks(ToneWav({{kWavHz, 0.5}}), List, RiffChunk("smpl", Sampler)));
    const std::string Source = FCapture.File("source.wav");
    const std::string Plain = FCapture.File("plain.mp3");
    WriteFileBytes(Source, SineWav(kMp3Hz, 0.5));
    EncodeMp3(Source, Plain);
    std::ifstream In(Plain, std::ios::binary);
    const std::vector<std::uint8_t> Frames((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    WriteFileBytes(Root() + "b.mp3", JoinBytes({Id3v2Tag(4000), Frames, ApeTag(), Lyrics3Tag(), Id3v1Tag()}));
    {
        TSdlMediaPlayer Player;
        TBackgroundMusic Music(Player, Root(), false);
        ASSERT_FALSE(Music.StartMusic());
        TTimer3 Timer(Music, [this] { return Captured(); });
        while (Music.MusicIndex() < 1 && Timer.Polls().size() < 6)
            Timer.Tick();
        ASSERT_EQ(Music.MusicIndex(), 1) << DescribePolls(Timer.Polls());
        ASSERT_TRUE(
            WaitUntil([&] { return Player.Mode() == TMediaPlayer::TMPModes::Stopped; }, std::chrono::seconds(5)))
            << "the MP3 did not end";
        EXPECT_NO_THROW(Player.ReportFailure());
    }
    const std::vector<TToneSegment> All = Segments();
    const std::string Heard = DescribeSegments(All);
    std::printf("[figure] heard: %s\n", Heard.c_str());
    const std::vector<TToneSegment> Sounding = SoundingSegments(All);
    ASSERT_EQ(TonesOf(Sounding), std::vector<int>({0, 1})) << Heard;
    for (const TToneSegment& Tone : Sounding)
        EXPECT_NEAR(Tone.Seconds(), 0.5, 0.25) << Heard;
}

// SDL's audio thread held inside a mix, as a MIDI file of millions of notes
// holds it for seconds: the poll, the mode and pause and resume return all
// the same, since none of them waits for the mixer. Were one to take SDL's
// audio lock, it would wait until the test lets the mix go.
TEST_F(RealAudio, ThePollNeverWaitsOnTheMixer)
{
    Wav("a.wav", {{kWavHz, 10.0}});
    Wav("b.wav", {{kMp3Hz, 10.0}});
    TSdlMediaPlayer Player;
    TBackgroundMusic Music(Player, Root(), true);
    ASSERT_FALSE(Music.StartMusic());
    ASSERT_TRUE(WaitUntil([this] { return Captured() >= 0.2; }, std::chrono::seconds(10)))
        << "the device has played nothing";

    struct THold {
        std::atomic<bool> Inside{false};
        std::atomic<bool> Release{false};
    } Hold;
    // However the test ends, the mix is let go and the effect leaves before
    // Hold does.
    struct TLetGo {
        THold& Hold;
        ~TLetGo()
        {
            Hold.Release = true;
            Mix_UnregisterAllEffects(MIX_CHANNEL_POST);
        }
    } LetGo{Hold};
    const auto Holding = [](int, void*, int, void* Data) {
        auto* H = static_cast<THold*>(Data);
        H->Inside = true;
        // Held as long as the test needs, and never past its own time-out.
        const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!H->Release && std::chrono::steady_clock::now() < Until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    ASSERT_NE(Mix_RegisterEffect(MIX_CHANNEL_POST, Holding, nullptr, &Hold), 0);
    ASSERT_TRUE(WaitUntil([&] { return Hold.Inside.load(); }, std::chrono::seconds(10))) << "no mix was held";

    auto Asked = std::async(std::launch::async, [&] {
        for (int i = 0; i < 3; ++i) {
            Music.Timer3Timer();
            Player.Mode();
            Music.TogglePause();
            Music.TogglePause();
        }
        // Even the next track: it is opened behind the held mix.
        Player.SetFileName(Root() + "b.wav", Root() + "b.wav");
        Player.Open();
        Player.Play();
        return Player.Mode();
    });
    const bool Returned = Asked.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    Hold.Release = true;
    EXPECT_TRUE(Returned) << "the poll waited for the held mix";
    EXPECT_EQ(Asked.get(), TMediaPlayer::TMPModes::Playing);
}

// FluidSynth writes a warning for each note it has no voice for; a
// thousand notes at once would be a thousand lines.
TEST_F(RealAudio, TheSynthesizerWritesNothing)
{
    WriteFileBytes(Root() + "notes.mid", TickZeroMidi(3000, 1.0));
    testing::internal::CaptureStderr();
    {
        TSdlMediaPlayer Player;
        TBackgroundMusic Music(Player, Root(), false);
        ASSERT_FALSE(Music.StartMusic());
        EXPECT_TRUE(
            WaitUntil([&] { return Player.Mode() == TMediaPlayer::TMPModes::Stopped; }, std::chrono::seconds(20)))
            << "the MIDI track did not end";
        EXPECT_NO_THROW(Player.ReportFailure());
    }
    const std::string Written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Written.find("fluidsynth"), std::string::npos) << Written.substr(0, 2000);
}

// A sound server that takes the connection and never answers: SDL would wait
// half a minute for it. The open is given up after kDeviceOpenTimeout and
// reported once; the player goes at once, leaving the waiting thread behind.
TEST_F(RealAudio, ASoundServerThatNeverAnswersIsGivenUpAndReportedOnce)
{
    const TSilentSoundServer Server(FCapture.File("pulse"));
    Server.UseForSdl();
    Wav("a.wav", {{kWavHz, 0.5}});
    auto Player = std::make_unique<TSdlMediaPlayer>();
    auto Music = std::make_unique<TBackgroundMusic>(*Player, Root(), true);
    ASSERT_FALSE(Music->StartMusic());
    ASSERT_TRUE(WaitUntil([&] { return Server.Connections() > 0; }, std::chrono::seconds(10)))
        << "SDL never asked the server";
    EXPECT_EQ(PollUntilReported(*Music, kDeviceOpenTimeout + std::chrono::seconds(10)), kDeviceTimedOut);
    for (int i = 0; i < 3; ++i)
        EXPECT_NO_THROW(Music->Timer3Timer());
    EXPECT_EQ(Player->Mode(), TMediaPlayer::TMPModes::NotReady);
    EXPECT_THROW(Music->TogglePause(), EPexaroError);
    auto Gone = std::async(std::launch::async, [&] {
        Music.reset();
        Player.reset();
    });
    if (Gone.wait_for(kMixerEndWait + std::chrono::seconds(10)) != std::future_status::ready) {
        // The future would wait for the player on its way out: end here, with the test named.
        ADD_FAILURE() << "the player waited for the server";
        std::fflush(stdout);
        std::_Exit(1);
    }
    Gone.get();
}

TEST_F(RealAudio, TracksThatAreNoFilesFailAtOnce)
{
    ASSERT_EQ(mkfifo((Root() + "pipe.wav").c_str(), 0644), 0);
    TSdlMediaPlayer Player;
    for (const char* Name : {"pipe.wav", "missing.mid"}) {
        Player.SetFileName(Root() + Name, Root() + Name);
        Player.Open();
        EXPECT_NE(ReportedFailure(Player, std::chrono::seconds(5)).find(Root() + Name), std::string::npos) << Name;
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
        ASSERT_TRUE(WaitUntil([&] { return SDL_WasInit(SDL_INIT_AUDIO) != 0; }, std::chrono::seconds(10)))
            << "the device was never opened";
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
    EXPECT_TRUE(WaitUntil([&] { return SDL_WasInit(SDL_INIT_AUDIO) != 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(ReportedFailure(Again, std::chrono::milliseconds(200)), "");
}

TEST_F(RealAudio, TheUsersSoundFontsAreLeftAlone)
{
    const std::string Fonts = FCapture.File("missing.sf2");
    setenv("SDL_SOUNDFONTS", Fonts.c_str(), 1);
    Midi("a.mid", kMidiNote, 0.5);
    TSdlMediaPlayer Player;
    Player.SetFileName(Root() + "a.mid", Root() + "a.mid");
    Player.Open();
    EXPECT_NE(ReportedFailure(Player), "");
    ASSERT_NE(Mix_GetSoundFonts(), nullptr);
    EXPECT_EQ(std::string(Mix_GetSoundFonts()), Fonts);
    unsetenv("SDL_SOUNDFONTS");
}

}  // namespace
