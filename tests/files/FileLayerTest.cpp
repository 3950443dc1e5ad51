#include "FileAccess.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsOpenDescriptor(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

TEST(FileDescriptor, ClosesWhatItHoldsWhenItGoesOrIsReset)
{
    int first = -1;
    {
        TFileDescriptor fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        first = fd.Get();
        ASSERT_TRUE(fd.IsOpen());
        fd.Reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        EXPECT_FALSE(IsOpenDescriptor(first));
        first = fd.Get();
        EXPECT_TRUE(IsOpenDescriptor(first));
    }
    EXPECT_FALSE(IsOpenDescriptor(first));
}

TEST(FileDescriptor, MovingHandsTheDescriptorOverAndReleasingGivesItAway)
{
    TFileDescriptor a(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int fd = a.Get();
    TFileDescriptor b(std::move(a));
    EXPECT_FALSE(a.IsOpen());
    EXPECT_EQ(b.Get(), fd);
    TFileDescriptor c;
    c = std::move(b);
    EXPECT_EQ(c.Get(), fd);
    EXPECT_EQ(c.Release(), fd);
    EXPECT_FALSE(c.IsOpen());
    EXPECT_TRUE(IsOpenDescriptor(fd));
    ::close(fd);
}

TEST(FileKinds, FoldersAndRegularFilesAreToldApartThroughLinks)
{
    TTempFolder dir;
    dir.MakeFolder("folder");
    dir.MakeFile("file.jpg");
    dir.MakeLink("to-folder", "folder");
    dir.MakeLink("to-file", "file.jpg");
    dir.MakeLink("dangling", "gone");
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    const struct {
        const char* Name;
        bool Folder;
        bool Regular;
    } cases[] = {
        {"folder", true, false},    {"file.jpg", false, true}, {"to-folder", true, false}, {"to-file", false, true},
        {"dangling", false, false}, {"fifo", false, false},    {"missing", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsFolder(dir.File(c.Name)), c.Folder) << c.Name;
        EXPECT_EQ(IsRegularFile(dir.File(c.Name)), c.Regular) << c.Name;
    }
}

TEST(RegularFile, ReleaseHandsTheOpenFileToTheCaller)
{
    TTempFolder dir;
    dir.MakeFile("a.wav");
    TRegularFile file;
    ASSERT_EQ(file.Open(dir.File("a.wav")), 0);
    const int fd = file.Release();
    EXPECT_FALSE(file.IsOpen());
    ASSERT_TRUE(IsOpenDescriptor(fd));
    EXPECT_NE(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    ::close(fd);
}

}  // namespace
