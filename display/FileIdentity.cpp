#include "FileIdentity.h"

#include "FileAccess.h"

#include <sys/stat.h>

namespace {

TFileIdentity IdentityOf(const struct stat& status)
{
    TFileIdentity identity;
    identity.Device = static_cast<std::uint64_t>(status.st_dev);
    identity.Inode = static_cast<std::uint64_t>(status.st_ino);
    identity.Size = static_cast<std::uint64_t>(status.st_size);
    identity.ModifiedSeconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
    identity.ModifiedNanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec);
    identity.ChangedSeconds = static_cast<std::int64_t>(status.st_ctim.tv_sec);
    identity.ChangedNanoseconds = static_cast<std::int64_t>(status.st_ctim.tv_nsec);
    return identity;
}

}  // namespace

std::optional<TFileIdentity> IdentityOfOpenFile(int fd)
{
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0)
        return std::nullopt;
    return IdentityOf(status);
}

std::optional<TFileIdentity> IdentityOfPath(const std::string& diskPath)
{
    struct stat status {};
    if (StatPath(diskPath, status) != 0)
        return std::nullopt;
    return IdentityOf(status);
}
