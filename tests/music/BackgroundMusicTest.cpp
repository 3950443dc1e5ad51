#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "BackgroundMusic.h"
#include "Fixtures.h"
#include "MediaPlayer.h"
#include "PexaroError.h"
#include "PictureList.h"

namespace {

// A media player that keeps the promises the music relies on: open closes the
// previous track and opens the named one or fails; play starts the track;
// a track reports playing until the test ends it, then stopped; pause toggles
// playing and paused and does nothing to a stopped track; without an open
// track, mode fails and pause throws "MCI デバイスがありません".
class TFakePlayer : public TMediaPlayer {
public:
    // Disk paths whose open fails, and whose play does not start.
    std::set<std::string> FailOpen;
    std::set<std::string> FailPlay;
    // Disk paths whose open fails as a player that opens in the background
    // fails: Open returns, ReportFailure raises the error once.
    std::set<std::string> FailInBackground;
    // Every open, as the shown name and the disk name, in order.
    std::vector<std::string> Opened;
    std::vector<std::string> OpenedDisk;

    void SetFileName(const std::string& FileName, const std::string& DiskPath) override
    {
        FName = FileName;
        FDisk = DiskPath;
    }
    void Open() override
    {
        FState = TState::None;
        Opened.push_back(std::filesystem::path(FName).filename().string());
        OpenedDisk.push_back(FDisk);
        if (FailOpen.count(FDisk)) {
            FError = ErrorOpen;
            throw EPexaroError("cannot open " + FName);
        }
        if (FailInBackground.count(FDisk)) {
            FFailure = "cannot open " + FName;
            FState = TState::Failed;
            FError = NoError;
            return;
        }
        FState = TState::Stopped;
        FError = NoError;
    }
    void Play() override
    {
        if (FState == TState::Failed)
            return;
        if (FState == TState::None) {
            FError = ErrorNotOpen;
            throw EPexaroError(kNoMediaDevice);
        }
        if (FailPlay.count(FDisk)) {
            FError = ErrorPlay;
            return;
        }
        FState = TState::Playing;
        FError = NoError;
    }
    TMPModes Mode() override
    {
        if (FState == TState::None || FState == TState::Failed) {
            FError = ErrorNotOpen;
            return TMPModes::NotReady;
        }
        FError = NoError;
        return FState == TState::Playing  ? TMPModes::Playing
               : FState == TState::Paused ? TMPModes::Paused
                                          : TMPModes::Stopped;
    }
    void Pause() override
    {
        if (FState == TState::None || FState == TState::Failed) {
            FError = ErrorNotOpen;
            throw EPexaroError(kNoMediaDevice);
        }
        if (FState == TState::Playing)
            FState = TState::Paused;
        else if (FState == TState::Paused)
            FState = TState::Playing;
        FError = NoError;
    }
    int LastError() const override { return FError; }
    void Close() override
    {
        FState = TState::None;
        FError = NoError;
    }
    void ReportFailure() override
    {
        if (FFailure.empty())
            return;
        const std::string Failure = FFailure;
        FFailure.clear();
        throw EPexaroError(Failure);
    }

    // The playing track reaches its end; a paused one does not move.
    void EndTrack()
    {
        if (FState == TState::Playing)
            FState = TState::Stopped;
    }

private:
    enum class TState { None, Stopped, Playing, Paused, Failed };
    TState FState = TState::None;
    std::string FFailure;
    std::string FName;
    std::string FDisk;
    int FError = NoError;
};

struct TMusicFolder {
    TTempFolder Folder;
    explicit TMusicFolder(const std::vector<std::string>& Files = {})
    {
        for (const std::string& Name : Files)
            WriteEmptyFile(Folder.File(Name));
    }
    std::string Root() const { return Folder.Text(); }
};

std::vector<std::string> ShownNames(const TPictureList& List)
{
    std::vector<std::string> Names;
    for (int i = 0; i < List.Count(); ++i)
        Names.push_back(std::filesystem::path(List.Path(i)).filename().string());
    return Names;
}

// Starts the music, then lets each track end and the poll run, Polls times.
std::vector<std::string> PlayThrough(TBackgroundMusic& Music, TFakePlayer& Player, int Polls)
{
    Music.StartMusic();
    for (int i = 0; i < Polls; ++i) {
        Music.Timer3Timer();
        Player.EndTrack();
        Music.Timer3Timer();
    }
    return Player.Opened;
}

struct TSequenceCase {
    const char* Name;
    std::vector<std::string> Files;
    bool SoundLoop;
    std::vector<std::string> Played;
};

void PrintTo(const TSequenceCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class MusicSequence : public testing::TestWithParam<TSequenceCase> {};

TEST_P(MusicSequence, PlaysTheTracksInNameOrder)
{
    const TSequenceCase& Case = GetParam();
    TMusicFolder Folder(Case.Files);
    TFakePlayer Player;
    TBackgroundMusic Music(Player, Folder.Root(), Case.SoundLoop);
    EXPECT_EQ(PlayThrough(Music, Player, 5), Case.Played);
}

INSTANTIATE_TEST_SUITE_P(
    Music, MusicSequence,
    testing::Values(
        TSequenceCase{"OnceWithoutSoundLoop", {"b.mp3", "a.wav", "c.MID"}, false, {"a.wav", "b.mp3", "c.mid"}},
        TSequenceCase{"AgainWithSoundLoop",
                      {"b.mp3", "a.wav", "c.MID"},
                      true,
                      {"a.wav", "b.mp3", "c.mid", "a.wav", "b.mp3", "c.mid"}},
        TSequenceCase{"OneFileRepeatedWithSoundLoop",
                      {"only.wav"},
                      true,
                      {"only.wav", "only.wav", "only.wav", "only.wav", "only.wav", "only.wav"}},
        TSequenceCase{"OneFileOnceWithoutSoundLoop", {"only.wav"}, false, {"only.wav"}},
        TSequenceCase{"OrderIgnoresCase", {"B.wav", "a.MP3", "C.mid"}, false, {"a.mp3", "b.wav", "c.mid"}},
        TSequenceCase{"OtherFilesAreNotMusic",
                      {"a.mp4", "b.wave", "c.mp3.txt", "mp3", "d.midi", "e.jpg", "f.wav"},
                      false,
                      {"f.wav"}}),
    [](const testing::TestParamInfo<TSequenceCase>& Info) { return std::string(Info.param.Name); });

TEST(Music, ThePollWaitsForTheTrackToEnd)
{
    TMusicFolder Folder({"a.wav", "b.wav"});
    TFakePlayer Player;
    TBackgroundMusic Music(Player, Folder.Root(), true);
    EXPECT_FALSE(Music.StartMusic());
    for (int i = 0; i < 5; ++i)
        Music.Timer3Timer();
    EXPECT_EQ(Player.Opened, std::vector<std::string>({"a.wav"}));
    EXPECT_EQ(Music.MusicIndex(), 0);
    Player.EndTrack();
    Music.Timer3Timer();
    EXPECT_EQ(Player.Opened, std::vector<std::string>({"a.wav", "b.wav"}));
    EXPECT_EQ(Music.MusicIndex(), 1);
}

TEST(Music, PausedPastTheEndOfATrackNothingAdvancesAndResumeContinues)
{
    TMusicFolder Folder({"a.wav", "b.wav"});
    TFakePlayer Player;
    TBackgroundMusic Music(Player, Folder.Root(), false);
    Music.StartMusic();
    Music.TogglePause();
    EXPECT_EQ(Player.Mode(), TMediaPlayer::TMPModes::Paused);
    for (int i = 0; i < 10; ++i) {
        Player.EndTrack();
        Music.Timer3Timer();
    }
    EXPECT_EQ(Player.Opened, std::vector<std::string>({"a.wav"}));
    Music.TogglePause();
    EXPECT_EQ(Player.Mode(), TMediaPlayer::TMPModes::Playing);
    Music.Timer3Timer();
    EXPECT_EQ(Player.Opened, std::vector<std::string>({"a.wav"}));
    Player.EndTrack();
    Music.Timer3Timer();
    EXPECT_EQ(Player.Opened, std::vector<std::string>({"a.wav", "b.wav"}));
}

TEST(Music, WithoutMusicNothingPlaysAndTheToggleReportsNoDevice)
{
    TMusicFolder Folder({"picture.jpg"});
    TFakePlayer Player;
    TBackgroundMusic Music(Player, Folder.Root(), true);
    EXPECT_EQ(Music.MusicIndex(), -1);
    EXPECT_FALSE(Music.StartMusic());
    EXPECT_EQ(Music.MusicFile(), "");
    EXPECT_EQ(Music.MusicIndex(), 0);
    EXPECT_EQ(Music.MusicList().Count(), 0);
    Music.Timer3Timer();
    EXPECT_TRUE(Player.Opened.empty());
    try {
        Music.TogglePause();
        FAIL() << "no exception";
    } catch (const EPexaroError& Error) {
        EXPECT_STREQ(Error.what(), "MCI デバイスがありません");
    }
}

TEST(Music, AFirstTrackThatCannotBeOpenedStopsTheMusic)
{
    TMusicFolder Folder({"a.wav", "b.wav"});
    TFakePlayer Player;
    Player.FailOpen = {Folder.Root() + "a.wav"};
    TBackgroundMusic Music(Player, Folder.Root(), true);
    EXPECT_THROW(Music.StartMusic(), EPexaroError);
    for (int i = 0; i < 3; ++i)
        Music.Timer3Timer();
    EXPECT_EQ(Player.Opened, std::vector<std::string>({"a.wav"}));
    EXPECT_THROW(Music.TogglePause(), EPexaroError);
}

TEST(Music, AFirstTrackThatDoesNotStartIsReportedAndThePollMovesOn)
{
    TMusicFolder Folder({"a.wav", "b.wav"});
    TFakePlayer Player;
    Player.FailPlay = {Folder.Root() + "a.wav"};
    TBackgroundMusic Music(Player, Folder.Root(), false);
    EXPECT_TRUE(Music.StartMusic());
    Music.Timer3Timer();
    EXPECT_EQ(Player.Opened, std::vector<std::string>({"a.wav", "b.wav"}));
    EXPECT_EQ(Player.Mode(), TMediaPlayer::TMPModes::Playing);
}

TEST(Music, ALaterTrackThatCannotBeOpenedStopsTheMusicThere)
{
    TMusicFolder Folder({"a.wav", "b.wav", "c.wav"});
    TFakePlayer Player;
    Player.FailOpen = {Folder.Root() + "b.wav"};
    TBackgroundMusic Music(Player, Folder.Root(), true);
    Music.StartMusic();
    Player.EndTrack();
    EXPECT_THROW(Music.Timer3Timer(), EPexaroError);
    for (int i = 0; i < 3; ++i)
        Music.Timer3Timer();
    EXPECT_EQ(Player.Opened, std::vector<std::string>({"a.wav", "b.wav"}));
    EXPECT_EQ(Music.MusicIndex(), 1);
}

// A player that opens in the background learns of a failure later: the
// first poll, or a toggle before it, reports it once; then the music stops.
TEST(Music, ABackgroundOpenThatFailsIsReportedOnceByThePollOrTheToggle)
{
    for (const bool toggleFirst : {false, true}) {
        TMusicFolder Folder({"a.wav", "b.wav"});
        TFakePlayer Player;
        Player.FailInBackground = {Folder.Root() + "a.wav"};
        TBackgroundMusic Music(Player, Folder.Root(), true);
        EXPECT_FALSE(Music.StartMusic());
        try {
            toggleFirst ? Music.TogglePause() : Music.Timer3Timer();
            ADD_FAILURE() << "not reported (" << toggleFirst << ")";
        } catch (const EPexaroError& Error) {
            EXPECT_EQ(std::string(Error.what()), "cannot open " + Folder.Root() + "a.wav");
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_NO_THROW(Music.Timer3Timer());
        EXPECT_EQ(Player.Opened, std::vector<std::string>({"a.wav"}));
        try {
            Music.TogglePause();
            ADD_FAILURE() << "no exception";
        } catch (const EPexaroError& Error) {
            EXPECT_STREQ(Error.what(), "MCI デバイスがありません");
        }
    }
}

TEST(Music, OnlyRegularFilesOfTheProgramFolderAreMusic)
{
    TMusicFolder Folder({"a.wav", ".hidden.mid"});
    const std::string Root = Folder.Root();
    std::filesystem::create_directories(Root + "sub");
    WriteEmptyFile(Root + "sub/deep.mp3");
    WriteEmptyFile(Root + "locked.mp3");
    chmod((Root + "locked.mp3").c_str(), 0444);
    std::filesystem::create_directory(Root + "folder.mp3");
    ASSERT_EQ(mkfifo((Root + "pipe.mp3").c_str(), 0644), 0);
    std::filesystem::create_symlink(Root + "missing.wav", Root + "dangling.wav");
    std::filesystem::create_symlink(Root + "a.wav", Root + "link.wav");

    TFakePlayer Player;
    TBackgroundMusic Music(Player, Root, false);
    const std::string Last = Music.FindMusic();
    EXPECT_EQ(ShownNames(Music.MusicList()),
              std::vector<std::string>({".hidden.mid", "a.wav", "link.wav", "locked.mp3"}));
    const std::vector<std::string> Names = ShownNames(Music.MusicList());
    EXPECT_NE(std::find(Names.begin(), Names.end(), std::filesystem::path(Last).filename().string()), Names.end());
    EXPECT_EQ(Last.substr(0, Root.size()), Root);
}

TEST(Music, ATrackIsOpenedByItsNameOnDisk)
{
    TMusicFolder Folder({"Track.MP3"});
    TFakePlayer Player;
    TBackgroundMusic Music(Player, Folder.Root(), false);
    Music.StartMusic();
    EXPECT_EQ(Music.MusicFile(), Folder.Root() + "track.mp3");
    EXPECT_EQ(Music.MusicList().Path(0), Folder.Root() + "track.mp3");
    EXPECT_EQ(Player.OpenedDisk, std::vector<std::string>({Folder.Root() + "Track.MP3"}));
}

TEST(Music, AFolderThatCannotBeReadHasNoMusic)
{
    TFakePlayer Player;
    TBackgroundMusic Music(Player, "/nonexistent-pexaro-folder/", true);
    EXPECT_EQ(Music.FindMusic(), "");
    EXPECT_FALSE(Music.StartMusic());
    EXPECT_TRUE(Player.Opened.empty());
}

}  // namespace
