#include "ShowRules.h"

#include "FileAccess.h"
#include "PathText.h"
#include "PictureList.h"

#include <sys/stat.h>

namespace {

// Both tables from where the runs start: startsRun[i] (i ≥ 1) tells that
// entry i lies in another folder than entry i - 1. The two passes and the
// backward scan of the rule compare each entry with the run it follows, whose
// folder is its neighbour's.
TFolderJumps JumpsFromRunStarts(const std::vector<char>& startsRun)
{
    TFolderJumps jumps;
    const int n = static_cast<int>(startsRun.size());
    if (n == 0)
        return jumps;

    jumps.Next.resize(n);
    int v = 0;
    for (int i = n - 1; i >= 0; --i) {
        if (i + 1 < n && startsRun[i + 1])
            v = i + 1;
        jumps.Next[i] = v;
    }

    // s: the first index of the last run.
    int s = n - 1;
    while (s > 0 && !startsRun[s])
        --s;

    jumps.Prev.resize(n);
    v = s;
    int w = 0;
    for (int i = 0; i < n; ++i) {
        if (i > 0 && startsRun[i]) {
            v = w;
            w = i;
        }
        jumps.Prev[i] = v;
    }
    return jumps;
}

}  // namespace

TFolderJumps BuildFolderJumps(const std::vector<std::string>& folderParts)
{
    std::vector<char> startsRun(folderParts.size());
    for (std::size_t i = 1; i < folderParts.size(); ++i)
        startsRun[i] = folderParts[i] != folderParts[i - 1];
    return JumpsFromRunStarts(startsRun);
}

TFolderJumps BuildFolderJumps(const TPictureList& list)
{
    // The list compares the folders it stores: no folder text is made per
    // entry, which for a large collection cost more time and memory than the
    // rest of the show's start.
    std::vector<char> startsRun(static_cast<std::size_t>(list.Count()));
    for (int i = 1; i < list.Count(); ++i)
        startsRun[i] = !list.SameFolder(i - 1, i);
    return JumpsFromRunStarts(startsRun);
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

namespace {

// Whether the show's own step goes on past index, having passed over passed
// entries already.
bool PassesOver(const TPictureList& list, const TShowPosition& position, int index, int passed, bool loop,
                const TPassOver& passOver)
{
    return passOver && passed < list.Count() && !ArrivalEndsShow(position, index, loop) &&
           passOver(list.DiskPath(index));
}

int Following(int index, int count)
{
    return index + 1 > count - 1 ? 0 : index + 1;
}

}  // namespace

TIndexStepOutcome IndexStep(TPictureList& list, TShowPosition& position, bool loop,
                            const std::function<bool(const std::string&)>& exists, const TPassOver& passOver)
{
    TIndexStepOutcome outcome;
    if (list.Count() == 0) {
        outcome.Result = TIndexStepResult::NoPictures;
        return outcome;
    }
    if (position.FNextIndex < 0 || position.FNextIndex >= list.Count())
        position.FNextIndex = 0;

    for (int passed = 0;; ++passed) {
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
        if (!PassesOver(list, position, position.FNextIndex, passed, loop, passOver))
            break;
        position.FNextIndex = Following(position.FNextIndex, list.Count());
    }

    position.FCurrentIndex = position.FNextIndex;
    position.FNextIndex = Following(position.FCurrentIndex, list.Count());

    if (ArrivalEndsShow(position, position.FCurrentIndex, loop))
        outcome.Result = TIndexStepResult::EndOfShow;
    if (CountsAsArrivalAtFirst(position.FCurrentIndex, loop))
        ++position.FFirstShownCount;
    return outcome;
}

int PassedOverTarget(const TPictureList& list, const TShowPosition& position, bool loop, const TPassOver& passOver)
{
    if (list.Count() == 0)
        return -1;
    int index = position.FNextIndex < 0 || position.FNextIndex >= list.Count() ? 0 : position.FNextIndex;
    for (int passed = 0; PassesOver(list, position, index, passed, loop, passOver); ++passed)
        index = Following(index, list.Count());
    return index;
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
