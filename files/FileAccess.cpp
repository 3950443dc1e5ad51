#include "FileAccess.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mappings a SIGBUS may hit. The handler reads them without locks, so a
// slot is published by storing its end before its begin and withdrawn by
// clearing its begin first.
struct TGuardSlot {
    std::atomic<std::uintptr_t> Begin{0};
    std::atomic<std::uintptr_t> End{0};
    std::atomic<bool> Faulted{false};
};

constexpr int kGuardSlots = 32;
TGuardSlot Slots[kGuardSlots];
std::mutex SlotLock;  // taken by threads claiming or freeing a slot, never by the handler
bool SlotTaken[kGuardSlots];
std::uintptr_t PageSize = 4096;
struct sigaction PreviousBusAction {};

// A read past the end of a file that was cut while mapped: the page is
// replaced by a page of zeros, the slot remembers it, and the read is done
// again. A fault anywhere else goes to the handler that was there before us.
void OnBusError(int signal, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (TGuardSlot& slot : Slots) {
        const std::uintptr_t begin = slot.Begin.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= slot.End.load(std::memory_order_acquire))
            continue;
        void* page = reinterpret_cast<void*>(address & ~(PageSize - 1));
        if (::mmap(page, PageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            slot.Faulted.store(true, std::memory_order_relaxed);
            return;
        }
    }
    if (PreviousBusAction.sa_flags & SA_SIGINFO) {
        if (PreviousBusAction.sa_sigaction) {
            PreviousBusAction.sa_sigaction(signal, info, context);
            return;
        }
    } else if (PreviousBusAction.sa_handler != SIG_DFL && PreviousBusAction.sa_handler != SIG_IGN) {
        PreviousBusAction.sa_handler(signal);
        return;
    }
    // Not ours and nobody else's: the default action, when the read is retried.
    ::signal(SIGBUS, SIG_DFL);
}

void InstallBusHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        if (page > 0)
            PageSize = static_cast<std::uintptr_t>(page);
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &PreviousBusAction);
    });
}

int ClaimSlot(const void* data, std::size_t size)
{
    const std::lock_guard lock(SlotLock);
    for (int i = 0; i < kGuardSlots; ++i) {
        if (SlotTaken[i])
            continue;
        SlotTaken[i] = true;
        const auto begin = reinterpret_cast<std::uintptr_t>(data);
        Slots[i].Faulted.store(false, std::memory_order_relaxed);
        Slots[i].End.store(begin + size, std::memory_order_release);
        Slots[i].Begin.store(begin, std::memory_order_release);
        return i;
    }
    return -1;
}

void FreeSlot(int slot)
{
    const std::lock_guard lock(SlotLock);
    Slots[slot].Begin.store(0, std::memory_order_release);
    Slots[slot].End.store(0, std::memory_order_release);
    SlotTaken[slot] = false;
}

}  // namespace

TFileDescriptor& TFileDescriptor::operator=(TFileDescriptor&& other) noexcept
{
    if (this != &other)
        Reset(other.Release());
    return *this;
}

void TFileDescriptor::Reset(int fd)
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = fd;
}

int TFileDescriptor::Release()
{
    const int fd = FFd;
    FFd = -1;
    return fd;
}

namespace {

// The longest piece of a path handed to the system at once, well below
// PATH_MAX (4096 on Linux).
constexpr std::size_t kMaxPathPiece = 2048;

// Calls act(folderFd, rest) with rest short enough for the system: either the
// whole path relative to AT_FDCWD, or its last piece relative to a descriptor
// of the folders before it, opened piece by piece. Returns what act returns,
// or -1 with errno set when a folder cannot be opened.
template <class F>
int AtShortPath(const std::string& path, F&& act)
{
    if (path.size() < kMaxPathPiece)
        return act(AT_FDCWD, path.c_str());
    int folder = AT_FDCWD;
    std::size_t start = 0;
    int result = -1;
    while (true) {
        const std::string rest = path.substr(start);
        if (rest.size() < kMaxPathPiece) {
            result = act(folder, rest.c_str());
            break;
        }
        // Cut at the last "/" that keeps the piece short enough; a single
        // name longer than that cannot exist (NAME_MAX is 255).
        const std::size_t cut = path.rfind('/', start + kMaxPathPiece - 1);
        if (cut == std::string::npos || cut < start) {
            errno = ENAMETOOLONG;
            break;
        }
        const std::string piece = cut == 0 ? std::string("/") : path.substr(start, cut - start);
        const int next = ::openat(folder, piece.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int error = errno;
        if (folder != AT_FDCWD)
            ::close(folder);
        if (next < 0) {
            errno = error;
            return -1;
        }
        folder = next;
        start = cut + 1;
    }
    const int error = errno;
    if (folder != AT_FDCWD)
        ::close(folder);
    errno = error;
    return result;
}

}  // namespace

int OpenPath(const std::string& path, int flags)
{
    return AtShortPath(path, [flags](int folder, const char* rest) { return ::openat(folder, rest, flags); });
}

int StatPath(const std::string& path, struct stat& status)
{
    return AtShortPath(path, [&status](int folder, const char* rest) { return ::fstatat(folder, rest, &status, 0); });
}

bool IsFolder(const std::string& path)
{
    struct stat status {};
    return StatPath(path, status) == 0 && S_ISDIR(status.st_mode);
}

bool IsRegularFile(const std::string& path)
{
    struct stat status {};
    return StatPath(path, status) == 0 && S_ISREG(status.st_mode);
}

int TRegularFile::Open(const std::string& diskPath)
{
    *this = TRegularFile();
    // O_NOCTTY: a terminal device named like a picture must not become ours.
    TFileDescriptor fd(OpenPath(diskPath, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.IsOpen())
        return errno != 0 ? errno : EIO;
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0)
        return errno != 0 ? errno : EIO;
    if (!S_ISREG(status.st_mode))
        return S_ISDIR(status.st_mode) ? EISDIR : ENXIO;
    FFd = std::move(fd);
    FSize = static_cast<std::uint64_t>(status.st_size);
    return 0;
}

bool TRegularFile::HasShrunk() const
{
    struct stat status {};
    return FFd.IsOpen() && ::fstat(FFd.Get(), &status) == 0 && static_cast<std::uint64_t>(status.st_size) < FSize;
}

int TRegularFile::Release()
{
    FSize = 0;
    return FFd.Release();
}

TMappedFile::TMappedFile(const TRegularFile& file) : FFile(file)
{
    if (!file.IsOpen()) {
        FError = EBADF;
        return;
    }
    if (file.Size() == 0)
        return;
    if (file.Size() > SIZE_MAX) {
        FError = EFBIG;
        return;
    }
    InstallBusHandler();
    const auto size = static_cast<std::size_t>(file.Size());
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.Fd(), 0);
    if (data == MAP_FAILED) {
        FError = errno != 0 ? errno : ENOMEM;
        return;
    }
    FSlot = ClaimSlot(data, size);
    if (FSlot < 0) {
        ::munmap(data, size);
        FError = EMFILE;
        return;
    }
    FData = static_cast<const unsigned char*>(data);
    FSize = size;
}

TMappedFile::~TMappedFile()
{
    if (!FData)
        return;
    FreeSlot(FSlot);
    ::munmap(const_cast<unsigned char*>(FData), FSize);
}

bool TMappedFile::Damaged() const
{
    if (FSlot >= 0 && Slots[FSlot].Faulted.load(std::memory_order_relaxed))
        return true;
    return FFile.HasShrunk();
}
