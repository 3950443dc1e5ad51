#include "ShowRules.h"

#include "FileAccess.h"
#include "PathText.h"
#include "PictureList.h"

#include <sys/stat.h>

TFolderJumps BuildFolderJumps(const std::vector<std::string>& dir)
{
    TFolderJumps jumps;
    const int n = static_cast<int>(dir.size());
    if (n == 0)
        return jumps;

    jumps.Next.resize(n);
    {
        const std::string* cur = &dir[n - 1];
        int v = 0;
        for (int i = n - 1; i >= 0; --i) {
            if (dir[i] != *cur) {
                v = i + 1;
                cur = &dir[i];
            }
            jumps.Next[i] = v;
        }
    }

    // s: the first index of the last run.
    int s = n - 1;
    while (s > 0 && dir[s - 1] == dir[n - 1])
        --s;

    jumps.Prev.resize(n);
    {
        const std::string* cur = &dir[0];
        int v = s;
        int w = 0;
        for (int i = 0; i < n; ++i) {
            if (dir[i] != *cur) {
                v = w;
                w = i;
                cur = &dir[i];
            }
            jumps.Prev[i] = v;
        }
    }
    return jumps;
}

TFolderJumps BuildFolderJumps(const TPictureList& list)
{
    std::vector<std::string> dirs;
    dirs.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i)
        dirs.push_back(FolderPart(list.DiskPath(i)));
    return BuildFolderJumps(dirs);
}

int JumpTarget(const std::vector<int>& table, int currentIndex, int count)
{
    if (currentIndex < 0 || currentIndex >= static_cast<int>(table.size()))
        return 0;
    const int target = table[currentIndex];
    return target >= 0 && target < count ? target : 0;
}

namespace {

// With LOOP off, every arrival at the first picture is counted.
bool CountsAsArrivalAtFirst(int index, bool loop)
{
    return !loop && index == 0;
}

}  // namespace

bool ArrivalEndsShow(const TShowPosition& position, int index, bool loop)
{
    return CountsAsArrivalAtFirst(index, loop) && position.FFirstShownCount >= 1;
}

TIndexStepOutcome IndexStep(TPictureList& list, TShowPosition& position, bool loop,
                            const std::function<bool(const std::string&)>& exists)
{
    TIndexStepOutcome outcome;
    if (list.Count() == 0) {
        outcome.Result = TIndexStepResult::NoPictures;
        return outcome;
    }
    if (position.FNextIndex < 0 || position.FNextIndex >= list.Count())
        position.FNextIndex = 0;

    while (!exists(list.DiskPath(position.FNextIndex))) {
        list.Delete(position.FNextIndex);
        outcome.Dropped = true;
        if (list.Count() == 0) {
            outcome.Result = TIndexStepResult::NoPictures;
            return outcome;
        }
        if (position.FNextIndex > list.Count() - 1)
            position.FNextIndex = 0;
    }

    position.FCurrentIndex = position.FNextIndex;
    position.FNextIndex = position.FCurrentIndex + 1;
    if (position.FNextIndex > list.Count() - 1)
        position.FNextIndex = 0;

    if (ArrivalEndsShow(position, position.FCurrentIndex, loop))
        outcome.Result = TIndexStepResult::EndOfShow;
    if (CountsAsArrivalAtFirst(position.FCurrentIndex, loop))
        ++position.FFirstShownCount;
    return outcome;
}

int StepBackIndex(int nextIndex, int count)
{
    if (count <= 1)
        return 0;
    const int back = (nextIndex - 2) % count;
    return back < 0 ? back + count : back;
}

bool FileExists(const std::string& diskPath)
{
    struct stat info {};
    // A FIFO or device put where a picture was would block or never end the
    // read; it counts as a picture that has gone.
    return StatPath(diskPath, info) == 0 && S_ISREG(info.st_mode);
}

std::string FolderToOpen(const std::string& diskPath)
{
    const std::string folder = FolderPart(diskPath);
    return folder.empty() ? std::string("/") : folder;
}
