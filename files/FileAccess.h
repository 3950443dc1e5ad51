#pragma once

#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct stat;

// Opening, mapping and looking at the files the program reads (pictures, their
// camera data, music, pexaro.ini) so that no file can block the program or
// make it read more than the file holds. Every function may run on any thread.

// An open folder listing, closed when it goes.
struct TDirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using TFolderListing = std::unique_ptr<DIR, TDirCloser>;

// Owns one file descriptor and closes it when it goes; -1 is none.
class TFileDescriptor {
public:
    TFileDescriptor() = default;
    explicit TFileDescriptor(int fd) : FFd(fd) {}
    ~TFileDescriptor() { Reset(); }
    TFileDescriptor(TFileDescriptor&& other) noexcept : FFd(other.Release()) {}
    TFileDescriptor& operator=(TFileDescriptor&& other) noexcept;
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const { return FFd; }
    bool IsOpen() const { return FFd >= 0; }
    // Closes the descriptor held, if any, and holds fd instead.
    void Reset(int fd = -1);
    // Hands the descriptor to the caller, who closes it; holds none after.
    int Release();

private:
    int FFd = -1;
};

// Opens path as ::open(path, flags) does, also when the path is longer than
// the system's limit (PATH_MAX): the walk reaches folders of any depth, so the
// folders are then opened piece by piece relative to each other (openat).
// Returns the descriptor, or -1 with errno set.
int OpenPath(const std::string& path, int flags);

// stat(path) following links, with the same reach as OpenPath. Returns 0, or
// -1 with errno set.
int StatPath(const std::string& path, struct stat& status);

// Whether path names a folder, or a regular file, once links are followed
// (StatPath). False when it cannot be looked at.
bool IsFolder(const std::string& path);
bool IsRegularFile(const std::string& path);

// A regular file open for reading. Opening never blocks: a FIFO or a device
// put where a picture was expected is refused, not waited for.
class TRegularFile {
public:
    TRegularFile() = default;
    TRegularFile(TRegularFile&& other) noexcept = default;
    TRegularFile& operator=(TRegularFile&& other) noexcept = default;
    TRegularFile(const TRegularFile&) = delete;
    TRegularFile& operator=(const TRegularFile&) = delete;

    // Opens diskPath (O_NONBLOCK, then fstat). Returns 0, or the errno value
    // why it cannot be read: the system's reason, EISDIR for a folder, ENXIO
    // for anything else that is not a regular file (FIFO, device, socket).
    int Open(const std::string& diskPath);

    bool IsOpen() const { return FFd.IsOpen(); }
    int Fd() const { return FFd.Get(); }
    // The size fstat reported at the open; nothing beyond it is ever read.
    std::uint64_t Size() const { return FSize; }
    // Whether the file is now shorter than Size() (it was cut while open).
    bool HasShrunk() const;
    // Hands the open descriptor (still O_NONBLOCK) to the caller, who closes
    // it; the file counts as not open after.
    int Release();

private:
    TFileDescriptor FFd;
    std::uint64_t FSize = 0;
};

// The whole of an open regular file, mapped read-only: the pages are read
// from the file only where they are looked at, so a huge or sparse file
// costs no memory of its own. When the file is cut while mapped, the pages
// past its new end read as zeros instead of ending the program (SIGBUS), and
// Damaged() tells so; callers then discard what they read.
class TMappedFile {
public:
    // Maps file's first file.Size() bytes. file must outlive the mapping;
    // Error() tells when the mapping could not be made.
    explicit TMappedFile(const TRegularFile& file);
    ~TMappedFile();
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;

    // 0 when the mapping was made (or the file is empty), else the errno.
    int Error() const { return FError; }
    const unsigned char* Data() const { return FData; }
    std::size_t Size() const { return FSize; }
    // True when a page of the mapping lay past the file's end when it was
    // read, or the file is now shorter than when it was mapped.
    bool Damaged() const;

private:
    const TRegularFile& FFile;
    const unsigned char* FData = nullptr;
    std::size_t FSize = 0;
    int FError = 0;
    int FSlot = -1;
};
