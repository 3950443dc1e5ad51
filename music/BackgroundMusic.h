#pragma once

#include <memory>
#include <string>

class TMediaPlayer;
class TPictureList;

// The background music of the show: the music files in the program's own
// folder, played one after another in name order by a media player, moved on
// by a one-second poll, repeated when SOUND_LOOP is on. Plain code on the
// user-interface thread; the window owns the player, the timer and B_play and
// calls in here.
class TBackgroundMusic {
public:
    // player must outlive this object. programFolder is the folder of the
    // program file, ending in "/" (one is added when missing). Throws
    // EPexaroError when ICU cannot provide a collator for the list.
    TBackgroundMusic(TMediaPlayer& player, std::string programFolder, bool soundLoop);
    ~TBackgroundMusic();
    TBackgroundMusic(const TBackgroundMusic&) = delete;
    TBackgroundMusic& operator=(const TBackgroundMusic&) = delete;

    // Refills FMusicList with the ".mp3", ".mid" and ".wav" files (any case of
    // letters, hidden and read-only ones included) of the program folder itself,
    // in the picture list's order and uniqueness rule. Only regular files count,
    // links followed; nothing is opened. Returns the folder plus the lower-cased
    // name of the last music file met, or "" when there is none or the folder
    // cannot be read.
    std::string FindMusic();

    // The start of the music at the end of the start-up: FindMusic, index 0,
    // and when there is music, opens the first track in name order and plays
    // it. Returns true when the track opened but did not start (B_play is then
    // disabled). An open error propagates (EPexaroError with the media layer's
    // text); the poll then does nothing, as the player reports no open track.
    // With a player that opens in the background this returns at once, and
    // an open error comes from the first poll after it is known.
    bool StartMusic();

    // The track-advance poll, once a second: first raises, once, the error of
    // a track the player failed to open in the background; then, when the
    // player reports the track stopped (and its mode query succeeded), opens
    // and plays the next track, wrapping to the first with SOUND_LOOP on and
    // staying silent after the last one with it off. An open error propagates;
    // the music stops there. Asks the player only for its state: it never
    // waits on the media layer.
    void Timer3Timer();

    // Pauses a playing track, resumes a paused one. Raises a background open's
    // error first, as the poll does. Throws EPexaroError("MCI デバイスがありません")
    // when no track is open, in particular when there is no music.
    void TogglePause();

    // The music files found, valid until the next FindMusic (shown paths
    // lower-cased through Path, disk paths through DiskPath).
    const TPictureList& MusicList() const { return *FMusicList; }
    // The path of the last music file met by FindMusic; empty when none.
    const std::string& MusicFile() const { return FMusicFile; }
    // The index in MusicList of the track loaded in the player; -1 before the start.
    int MusicIndex() const { return FMusicIndex; }
    bool SoundLoop() const { return FSoundLoop; }

private:
    void OpenAndPlay(int index);

    TMediaPlayer& FPlayer;
    std::string FProgramFolder;
    bool FSoundLoop;
    std::unique_ptr<TPictureList> FMusicList;
    std::string FMusicFile;
    int FMusicIndex = -1;
};
