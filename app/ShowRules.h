#pragma once

#include <functional>
#include <string>
#include <vector>

class TPictureList;

// The folder-jump tables: for each index, the first index of the next and of
// the previous folder run (a run is a maximal stretch of consecutive entries
// with the same folder part, compared exactly). The next run of the last run
// is the first; the previous run of the first run is the last.
struct TFolderJumps {
    std::vector<int> Next;
    std::vector<int> Prev;
};

// Builds both tables from the entries' folder parts, in two linear passes.
TFolderJumps BuildFolderJumps(const std::vector<std::string>& folderParts);

// The same for a picture list (folder parts of the paths as found on disk),
// from the folders the list stores (TPictureList::SameFolder): one byte per
// entry beside the tables, no path text.
TFolderJumps BuildFolderJumps(const TPictureList& list);

// The target of a jump from currentIndex; a table that no longer matches the
// list (or an index outside it) gives 0, so no index past the list is used.
int JumpTarget(const std::vector<int>& table, int currentIndex, int count);

// Where the show stands: the picture shown next, the one on screen, and how
// often index 0 came up while LOOP is off.
struct TShowPosition {
    int FNextIndex = 0;
    int FCurrentIndex = 0;
    int FFirstShownCount = 0;
};

enum class TIndexStepResult {
    Show,        // FCurrentIndex is the picture to draw now
    NoPictures,  // the list is (or has become) empty
    EndOfShow,   // LOOP is off and index 0 came up the second time
};

struct TIndexStepOutcome {
    TIndexStepResult Result = TIndexStepResult::Show;
    bool Dropped = false;  // entries whose file had vanished were deleted
};

// Whether the show ends on arriving at index instead of showing it: with
// loop off, index 0 coming up once more after it was shown. The index step
// asks it, and so does whoever prepares the picture a step is to show.
bool ArrivalEndsShow(const TShowPosition& position, int index, bool loop);

// Who moves the show on: its own timer, or the user (keys, mouse, the bar).
enum class TStepBy { Show, User };

// Asked, with an entry's on-disk path, whether the show's own step passes
// over it (a picture whose error was reported already).
using TPassOver = std::function<bool(const std::string& diskPath)>;

// The step at the head of every show-picture run: drops vanished entries at
// FNextIndex (exists is asked with the on-disk path), makes FNextIndex current
// and advances it, wrapping to 0; with loop off the second arrival at index 0
// ends the show. A FNextIndex outside the list counts as 0. passOver, when
// given, moves the step on past the entries it names, in list order and
// wrapping, without showing them; never past an entry whose arrival ends the
// show, and at most once round the list, so that a list of nothing else
// still steps, to the entry it started at.
TIndexStepOutcome IndexStep(TPictureList& list, TShowPosition& position, bool loop,
                            const std::function<bool(const std::string&)>& exists, const TPassOver& passOver = {});

// The entry the show's own step would make current now, passing over as
// IndexStep does; files are not looked at. -1 for an empty list.
int PassedOverTarget(const TPictureList& list, const TShowPosition& position, bool loop, const TPassOver& passOver);

// FNextIndex after a step back: (nextIndex - 2) modulo count, in 0..count-1;
// 0 for a single picture or an empty list.
int StepBackIndex(int nextIndex, int count);

// Whether a regular file exists at the on-disk path, following links (a
// folder, FIFO, device or socket does not count).
bool FileExists(const std::string& diskPath);

// The folder to open for a picture (on-disk path): its folder part, or "/"
// for a picture directly in the top folder.
std::string FolderToOpen(const std::string& diskPath);
