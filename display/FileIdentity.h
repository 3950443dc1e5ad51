#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What tells one file from another at the same path: the device and inode,
// the size, and the times of the last change of contents and of the inode
// (to the nanosecond). A picture read earlier is the picture on disk now
// only when all of them are unchanged. Any thread.
struct TFileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint64_t Size = 0;
    std::int64_t ModifiedSeconds = 0;
    std::int64_t ModifiedNanoseconds = 0;
    std::int64_t ChangedSeconds = 0;
    std::int64_t ChangedNanoseconds = 0;

    friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};

// The identity of the open file fd (fstat); nothing when it cannot be had.
std::optional<TFileIdentity> IdentityOfOpenFile(int fd);

// The identity of the file diskPath names now, links followed as an open
// follows them (stat); nothing when there is no such file.
std::optional<TFileIdentity> IdentityOfPath(const std::string& diskPath);
