#include "BackgroundMusic.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include "MediaPlayer.h"
#include "PathText.h"
#include "PictureList.h"

namespace {

struct TDirCloser {
    void operator()(DIR* Dir) const { closedir(Dir); }
};

bool IsMusicName(const std::string& Name)
{
    return HasExtension(Name, ".mp3") || HasExtension(Name, ".mid") || HasExtension(Name, ".wav");
}

}  // namespace

TBackgroundMusic::TBackgroundMusic(TMediaPlayer& Player, std::string ProgramFolder, bool SoundLoop)
    : FPlayer(Player), FProgramFolder(std::move(ProgramFolder)), FSoundLoop(SoundLoop),
      FMusicList(std::make_unique<TPictureList>())
{
    if (FProgramFolder.empty() || FProgramFolder.back() != '/')
        FProgramFolder += '/';
}

TBackgroundMusic::~TBackgroundMusic() = default;

std::string TBackgroundMusic::FindMusic()
{
    auto List = std::make_unique<TPictureList>();
    std::string LastPath;
    const std::unique_ptr<DIR, TDirCloser> Dir(opendir(FProgramFolder.c_str()));
    if (Dir) {
        const int Descriptor = dirfd(Dir.get());
        while (const dirent* Entry = readdir(Dir.get())) {
            const std::string Name = Entry->d_name;
            if (Name == "." || Name == ".." || !IsMusicName(Name))
                continue;
            // stat, never open: a pipe or a device named like a track would
            // block, and folders and dangling links are not music.
            struct stat Info;
            if (fstatat(Descriptor, Entry->d_name, &Info, 0) != 0 || !S_ISREG(Info.st_mode))
                continue;
            List->Add(FProgramFolder, Name);
            LastPath = ShowableText(FProgramFolder) + LowerCase(Name);
        }
    }
    List->Finish();
    FMusicList = std::move(List);
    return LastPath;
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
    if (FPlayer.Mode() != TMediaPlayer::TMPModes::Stopped)
        return;
    if (FPlayer.LastError() != TMediaPlayer::NoError)
        return;
    const int Last = FMusicList->Count() - 1;
    if (!FSoundLoop && FMusicIndex >= Last)
        return;
    FMusicIndex = FMusicIndex < Last ? FMusicIndex + 1 : 0;
    OpenAndPlay(FMusicIndex);
}

void TBackgroundMusic::TogglePause()
{
    FPlayer.Pause();
}

void TBackgroundMusic::OpenAndPlay(int Index)
{
    FPlayer.SetFileName(FMusicList->Path(Index), FMusicList->DiskPath(Index));
    FPlayer.Open();
    FPlayer.Play();
}
