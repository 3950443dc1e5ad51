#include "U_Thread.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "FileAccess.h"
#include "PathText.h"
#include "PictureList.h"

namespace {

// A very deep tree must not need one descriptor per level: past this many open
// folders the shallowest is closed and, if it is needed again, reopened.
constexpr std::size_t kMaxOpenFolders = 64;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

enum class TKind : uint8_t { Folder, LinkedFolder, Picture };

struct TItem {
    uint32_t Offset;
    uint32_t Size;
    TKind Kind;
};

// One folder on the way down. Its listing is read whole on entry, so that only
// its descriptor stays open, and that only while subfolders are left to open.
struct TFrame {
    TFileDescriptor Fd;
    bool Lost = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    std::size_t FolderSize = 0;
    std::string Names;
    std::vector<TItem> Items;
    std::size_t Next = 0;
};

// Depth first with an explicit stack, in the order of recursion: a subfolder's
// whole subtree comes before the remaining entries of its folder. The stop
// flag is looked at between entries.
class TWalker {
public:
    TWalker(TPictureList& list, const std::atomic<bool>& stop, bool allFormats)
        : FList(list), FStop(stop), FAllFormats(allFormats)
    {
    }
    ~TWalker();

    void Walk(const std::string& root);

private:
    bool Stopped() const { return FStop.load(std::memory_order_relaxed); }
    void Enter(TFileDescriptor fd, bool throughLink);
    int OpenTop();
    void CloseShallowest();
    void Pop();

    TPictureList& FList;
    const std::atomic<bool>& FStop;
    const bool FAllFormats;
    std::vector<TFrame> FStack;
    // Every folder entered in this walk, by device and inode.
    std::set<std::pair<dev_t, ino_t>> FWalked;
    std::string FFolder;
    std::string FName;
    std::size_t FOpen = 0;
    std::size_t FLowestMaybeOpen = 1;
};

TWalker::~TWalker()
{
    while (!FStack.empty())
        Pop();
}

void TWalker::Walk(const std::string& root)
{
    FFolder = root;
    FList.SetSharedFolder(root);
    TFileDescriptor fd(open(root.c_str(), kFolderFlags));
    if (!fd.IsOpen())
        return;
    Enter(std::move(fd), false);
    while (!FStack.empty() && !Stopped()) {
        TFrame& top = FStack.back();
        if (top.Next == top.Items.size()) {
            Pop();
            continue;
        }
        const TItem item = top.Items[top.Next++];
        FFolder.resize(top.FolderSize);
        FName.assign(top.Names, item.Offset, item.Size);
        if (item.Kind == TKind::Picture) {
            FList.Add(FFolder, FName);
            continue;
        }
        const int parent = OpenTop();
        if (parent < 0)
            continue;
        TFileDescriptor fd2(openat(parent, FName.c_str(), kFolderFlags));
        if (!fd2.IsOpen())
            continue;
        FFolder += FName;
        FFolder += '/';
        Enter(std::move(fd2), item.Kind == TKind::LinkedFolder);
    }
}

// Takes fd, the folder FFolder names, lists it and puts it on the stack; closes
// fd instead when the folder is already on the way down, was reached through a
// link but has been walked before, or cannot be listed.
//
// Links that lead to the same folder again and again would multiply the walk
// (two links to the next folder on each of twenty levels make a million
// paths), so a folder is walked through a link only once. A real subfolder is
// always walked: a tree without links is listed whole, as it stands.
void TWalker::Enter(TFileDescriptor fd, bool throughLink)
{
    struct stat info;
    if (fstat(fd.Get(), &info) != 0)
        return;
    for (const TFrame& frame : FStack)
        if (frame.Device == info.st_dev && frame.Inode == info.st_ino)
            return;
    const bool walkedBefore = !FWalked.emplace(info.st_dev, info.st_ino).second;
    if (throughLink && walkedBefore)
        return;
    // The listing reads through a descriptor of its own, which closedir takes.
    TFileDescriptor listFd(fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0));
    if (!listFd.IsOpen())
        return;
    TFolderListing dir(fdopendir(listFd.Get()));
    if (!dir)
        return;
    listFd.Release();

    TFrame frame;
    frame.Device = info.st_dev;
    frame.Inode = info.st_ino;
    frame.FolderSize = FFolder.size();
    bool hasFolders = false;
    while (const dirent* entry = readdir(dir.get())) {
        // A folder may hold millions of entries.
        if (Stopped())
            break;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        FName.assign(name);
        bool isFolder = false;
        bool isFile = false;
        bool isLink = entry->d_type == DT_LNK;
        switch (entry->d_type) {
        case DT_DIR: isFolder = true; break;
        case DT_REG: isFile = true; break;
        case DT_LNK:
        case DT_UNKNOWN: {
            struct stat target;
            if (entry->d_type == DT_UNKNOWN) {
                if (fstatat(fd.Get(), name, &target, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                isLink = S_ISLNK(target.st_mode);
            }
            if (isLink && fstatat(fd.Get(), name, &target, 0) != 0)
                continue;
            isFolder = S_ISDIR(target.st_mode);
            isFile = S_ISREG(target.st_mode);
            break;
        }
        default: continue;
        }
        // Devices, pipes and sockets are never listed: opening a pipe would block the show.
        if (!isFolder && !(isFile && IsPictureName(FName, FAllFormats)))
            continue;
        hasFolders |= isFolder;
        const TKind kind = !isFolder ? TKind::Picture : isLink ? TKind::LinkedFolder : TKind::Folder;
        frame.Items.push_back(
            TItem{static_cast<uint32_t>(frame.Names.size()), static_cast<uint32_t>(FName.size()), kind});
        frame.Names += FName;
    }
    dir.reset();

    // A folder without subfolders is never opened again.
    if (hasFolders || FStack.empty()) {
        frame.Fd = std::move(fd);
        ++FOpen;
    }
    FStack.push_back(std::move(frame));
    if (FOpen > kMaxOpenFolders)
        CloseShallowest();
}

// The descriptor of the top folder, reopened from its nearest open ancestor when
// it was closed; -1 when that fails or leads elsewhere (the tree changed).
int TWalker::OpenTop()
{
    const std::size_t topIndex = FStack.size() - 1;
    TFrame& top = FStack[topIndex];
    if (top.Fd.IsOpen())
        return top.Fd.Get();
    if (top.Lost)
        return -1;
    std::size_t base = topIndex;
    while (!FStack[base].Fd.IsOpen())
        --base;
    // The folders between the open ancestor and the top are opened one after
    // the other; only the last stays.
    TFileDescriptor fd;
    for (std::size_t i = base + 1; i <= topIndex; ++i) {
        const std::size_t start = FStack[i - 1].FolderSize;
        const std::string segment = FFolder.substr(start, FStack[i].FolderSize - start - 1);
        TFileDescriptor next(openat(i == base + 1 ? FStack[base].Fd.Get() : fd.Get(), segment.c_str(), kFolderFlags));
        fd = std::move(next);
        struct stat info;
        if (fd.IsOpen() &&
            (fstat(fd.Get(), &info) != 0 || info.st_dev != FStack[i].Device || info.st_ino != FStack[i].Inode))
            fd.Reset();
        if (!fd.IsOpen()) {
            top.Lost = true;
            return -1;
        }
    }
    top.Fd = std::move(fd);
    ++FOpen;
    FLowestMaybeOpen = std::min(FLowestMaybeOpen, topIndex);
    if (FOpen > kMaxOpenFolders)
        CloseShallowest();
    return top.Fd.Get();
}

// The root stays open: it is where reopening starts.
void TWalker::CloseShallowest()
{
    for (std::size_t i = std::max<std::size_t>(FLowestMaybeOpen, 1); i < FStack.size(); ++i) {
        if (FStack[i].Fd.IsOpen()) {
            FStack[i].Fd.Reset();
            --FOpen;
            FLowestMaybeOpen = i + 1;
            return;
        }
    }
}

void TWalker::Pop()
{
    if (FStack.back().Fd.IsOpen())
        --FOpen;
    FStack.pop_back();
    FLowestMaybeOpen = std::min(FLowestMaybeOpen, FStack.size());
}

}  // namespace

namespace {

// The extensions the search lists: the first two always, the others only
// with every format on.
struct TPictureExtension {
    const char* Extension;
    bool AllFormatsOnly;
};

constexpr TPictureExtension kPictureExtensions[] = {
    {".jpg", false}, {".bmp", false}, {".jpeg", true}, {".jpe", true}, {".png", true},  {".webp", true},
    {".heic", true}, {".heif", true}, {".avif", true}, {".tif", true}, {".tiff", true},
};

}  // namespace

bool IsPictureName(const std::string& name, bool allFormats)
{
    for (const TPictureExtension& row : kPictureExtensions)
        if ((allFormats || !row.AllFormatsOnly) && HasExtension(name, row.Extension))
            return true;
    return false;
}

TMyThread::TMyThread(bool createSuspended, TPictureList* list, const std::string& rootFolder, bool allFormats)
    : FList(list), FRootFolder(rootFolder), FAllFormats(allFormats)
{
    if (!createSuspended)
        start();
}

TMyThread::~TMyThread()
{
    RequestStop();
    wait();
}

void TMyThread::Execute()
{
    SearchFolder(FRootFolder);
    // A stopped search hands nothing over: its owner is going away.
    if (StopRequested())
        return;
    FList->Finish();
    FSearchDone.store(true, std::memory_order_release);
}

void TMyThread::SearchFolder(const std::string& folder)
{
    TWalker walker(*FList, FStopRequested, FAllFormats);
    if (!folder.empty() && folder.back() != '/')
        walker.Walk(folder + "/");
    else
        walker.Walk(folder);
}

void TMyThread::run()
{
    try {
        Execute();
    } catch (...) {
        // A walk ended early (out of memory, say) still hands over what it found,
        // sorted, rather than leave the show waiting for ever.
        if (StopRequested())
            return;
        FList->Finish();
        FSearchDone.store(true, std::memory_order_release);
    }
}
