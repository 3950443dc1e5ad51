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
constexpr std::size_t MaxOpenFolders = 64;

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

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

struct TDirCloser {
    void operator()(DIR* Dir) const { closedir(Dir); }
};

bool IsPictureName(const std::string& Name)
{
    return HasExtension(Name, ".jpg") || HasExtension(Name, ".bmp");
}

// Depth first with an explicit stack, in the order of recursion: a subfolder's
// whole subtree comes before the remaining entries of its folder. Stop is
// looked at between entries.
class TWalker {
public:
    TWalker(TPictureList& List, const std::atomic<bool>& Stop) : FList(List), FStop(Stop) {}
    ~TWalker();

    void Walk(const std::string& Root);

private:
    bool Stopped() const { return FStop.load(std::memory_order_relaxed); }
    void Enter(TFileDescriptor Fd, bool ThroughLink);
    int OpenTop();
    void CloseShallowest();
    void Pop();

    TPictureList& FList;
    const std::atomic<bool>& FStop;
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

void TWalker::Walk(const std::string& Root)
{
    FFolder = Root;
    TFileDescriptor Fd(open(Root.c_str(), FolderFlags));
    if (!Fd.IsOpen())
        return;
    Enter(std::move(Fd), false);
    while (!FStack.empty() && !Stopped()) {
        TFrame& Top = FStack.back();
        if (Top.Next == Top.Items.size()) {
            Pop();
            continue;
        }
        const TItem Item = Top.Items[Top.Next++];
        FFolder.resize(Top.FolderSize);
        FName.assign(Top.Names, Item.Offset, Item.Size);
        if (Item.Kind == TKind::Picture) {
            FList.Add(FFolder, FName);
            continue;
        }
        const int Parent = OpenTop();
        if (Parent < 0)
            continue;
        TFileDescriptor Fd2(openat(Parent, FName.c_str(), FolderFlags));
        if (!Fd2.IsOpen())
            continue;
        FFolder += FName;
        FFolder += '/';
        Enter(std::move(Fd2), Item.Kind == TKind::LinkedFolder);
    }
}

// Takes Fd, the folder FFolder names, lists it and puts it on the stack; closes
// Fd instead when the folder is already on the way down, was reached through a
// link but has been walked before, or cannot be listed.
//
// Links that lead to the same folder again and again would multiply the walk
// (two links to the next folder on each of twenty levels make a million
// paths), so a folder is walked through a link only once. A real subfolder is
// always walked: a tree without links is listed whole, as it stands.
void TWalker::Enter(TFileDescriptor Fd, bool ThroughLink)
{
    struct stat Info;
    if (fstat(Fd.Get(), &Info) != 0)
        return;
    for (const TFrame& Frame : FStack)
        if (Frame.Device == Info.st_dev && Frame.Inode == Info.st_ino)
            return;
    const bool WalkedBefore = !FWalked.emplace(Info.st_dev, Info.st_ino).second;
    if (ThroughLink && WalkedBefore)
        return;
    // The listing reads through a descriptor of its own, which closedir takes.
    TFileDescriptor ListFd(fcntl(Fd.Get(), F_DUPFD_CLOEXEC, 0));
    if (!ListFd.IsOpen())
        return;
    std::unique_ptr<DIR, TDirCloser> Dir(fdopendir(ListFd.Get()));
    if (!Dir)
        return;
    ListFd.Release();

    TFrame Frame;
    Frame.Device = Info.st_dev;
    Frame.Inode = Info.st_ino;
    Frame.FolderSize = FFolder.size();
    bool HasFolders = false;
    while (const dirent* Entry = readdir(Dir.get())) {
        // A folder may hold millions of entries.
        if (Stopped())
            break;
        const char* Name = Entry->d_name;
        if (Name[0] == '.' && (Name[1] == 0 || (Name[1] == '.' && Name[2] == 0)))
            continue;
        FName.assign(Name);
        bool IsFolder = false;
        bool IsFile = false;
        bool IsLink = Entry->d_type == DT_LNK;
        switch (Entry->d_type) {
        case DT_DIR: IsFolder = true; break;
        case DT_REG: IsFile = true; break;
        case DT_LNK:
        case DT_UNKNOWN: {
            struct stat Target;
            if (Entry->d_type == DT_UNKNOWN) {
                if (fstatat(Fd.Get(), Name, &Target, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                IsLink = S_ISLNK(Target.st_mode);
            }
            if (IsLink && fstatat(Fd.Get(), Name, &Target, 0) != 0)
                continue;
            IsFolder = S_ISDIR(Target.st_mode);
            IsFile = S_ISREG(Target.st_mode);
            break;
        }
        default: continue;
        }
        // Devices, pipes and sockets are never listed: opening a pipe would block the show.
        if (!IsFolder && !(IsFile && IsPictureName(FName)))
            continue;
        HasFolders |= IsFolder;
        const TKind Kind = !IsFolder ? TKind::Picture : IsLink ? TKind::LinkedFolder : TKind::Folder;
        Frame.Items.push_back(
            TItem{static_cast<uint32_t>(Frame.Names.size()), static_cast<uint32_t>(FName.size()), Kind});
        Frame.Names += FName;
    }
    Dir.reset();

    // A folder without subfolders is never opened again.
    if (HasFolders || FStack.empty()) {
        Frame.Fd = std::move(Fd);
        ++FOpen;
    }
    FStack.push_back(std::move(Frame));
    if (FOpen > MaxOpenFolders)
        CloseShallowest();
}

// The descriptor of the top folder, reopened from its nearest open ancestor when
// it was closed; -1 when that fails or leads elsewhere (the tree changed).
int TWalker::OpenTop()
{
    const std::size_t TopIndex = FStack.size() - 1;
    TFrame& Top = FStack[TopIndex];
    if (Top.Fd.IsOpen())
        return Top.Fd.Get();
    if (Top.Lost)
        return -1;
    std::size_t Base = TopIndex;
    while (!FStack[Base].Fd.IsOpen())
        --Base;
    // The folders between the open ancestor and the top are opened one after
    // the other; only the last stays.
    TFileDescriptor Fd;
    for (std::size_t i = Base + 1; i <= TopIndex; ++i) {
        const std::size_t Start = FStack[i - 1].FolderSize;
        const std::string Segment = FFolder.substr(Start, FStack[i].FolderSize - Start - 1);
        TFileDescriptor Next(openat(i == Base + 1 ? FStack[Base].Fd.Get() : Fd.Get(), Segment.c_str(), FolderFlags));
        Fd = std::move(Next);
        struct stat Info;
        if (Fd.IsOpen() &&
            (fstat(Fd.Get(), &Info) != 0 || Info.st_dev != FStack[i].Device || Info.st_ino != FStack[i].Inode))
            Fd.Reset();
        if (!Fd.IsOpen()) {
            Top.Lost = true;
            return -1;
        }
    }
    Top.Fd = std::move(Fd);
    ++FOpen;
    FLowestMaybeOpen = std::min(FLowestMaybeOpen, TopIndex);
    if (FOpen > MaxOpenFolders)
        CloseShallowest();
    return Top.Fd.Get();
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

TMyThread::TMyThread(bool CreateSuspended, TPictureList* List, const std::string& RootFolder)
    : FList(List), FRootFolder(RootFolder)
{
    if (!CreateSuspended)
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

void TMyThread::SearchFolder(const std::string& Folder)
{
    TWalker Walker(*FList, FStopRequested);
    if (!Folder.empty() && Folder.back() != '/')
        Walker.Walk(Folder + "/");
    else
        Walker.Walk(Folder);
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
