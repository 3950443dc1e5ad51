#include "BackgroundMusic.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include "FileAccess.h"
#include "MediaPlayer.h"
#include "PathText.h"
#include "PictureList.h"

namespace {

bool IsMusicName(const std::string& name)
{
    return HasExtension(name, ".mp3") || HasExtension(name, ".mid") || HasExtension(name, ".wav");
}

}  // namespace

TBackgroundMusic::TBackgroundMusic(TMediaPlayer& player, std::string programFolder, bool soundLoop)
    : FPlayer(player), FProgramFolder(std::move(programFolder)), FSoundLoop(soundLoop),
      FMusicList(std::make_unique<TPictureList>())
{
    if (FProgramFolder.empty() || FProgramFolder.back() != '/')
        FProgramFolder += '/';
}

TBackgroundMusic::~TBackgroundMusic() = default;

std::string TBackgroundMusic::FindMusic()
{
    auto list = std::make_unique<TPictureList>();
    std::string lastPath;
    const TFolderListing dir(opendir(FProgramFolder.c_str()));
    if (dir) {
        const int descriptor = dirfd(dir.get());
        while (const dirent* entry = readdir(dir.get())) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || !IsMusicName(name))
                continue;
            // stat, never open: a pipe or a device named like a track would
            // block, and folders and dangling links are not music.
            struct stat info;
            if (fstatat(descriptor, entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode))
                continue;
            list->Add(FProgramFolder, name);
            lastPath = ShowableText(FProgramFolder) + LowerCase(name);
        }
    }
    list->Finish();
    FMusicList = std::move(list);
    return lastPath;
}

bool TBackgroundMusic::StartMusic()
{
    FMusicFile = FindMusic();
    FMusicIndex = 0;
    if (FMusicFile.empty())
        return false;
    OpenAndPlay(0);
    return FPlayer.LastError() != TMediaPlayer::NoError;
}

void TBackgroundMusic::Timer3Timer()
{
    if (FMusicFile.empty())
        return;
    // A track opened in the background that could not be opened is reported
    // here, once; the mode query fails from then on.
    FPlayer.ReportFailure();
    if (FPlayer.Mode() != TMediaPlayer::TMPModes::Stopped)
        return;
    if (FPlayer.LastError() != TMediaPlayer::NoError)
        return;
    const int last = FMusicList->Count() - 1;
    if (!FSoundLoop && FMusicIndex >= last)
        return;
    FMusicIndex = FMusicIndex < last ? FMusicIndex + 1 : 0;
    OpenAndPlay(FMusicIndex);
}

void TBackgroundMusic::TogglePause()
{
    // Why the track is not open, rather than that it is not.
    FPlayer.ReportFailure();
    FPlayer.Pause();
}

void TBackgroundMusic::OpenAndPlay(int index)
{
    FPlayer.SetFileName(FMusicList->Path(index), FMusicList->DiskPath(index));
    FPlayer.Open();
    FPlayer.Play();
}
