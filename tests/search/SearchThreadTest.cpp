#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "PictureList.h"
#include "TempTree.h"
#include "U_Thread.h"

namespace {

// The paths below Root, in list order.
std::vector<std::string> Search(const std::string& Root, std::vector<std::string>* OnDisk = nullptr)
{
    TPictureList List("en_US");
    TMyThread Thread(true, &List, Root);
    Thread.Execute();
    EXPECT_TRUE(Thread.SearchDone());
    std::vector<std::string> Result;
    for (int i = 0; i < List.Count(); ++i) {
        EXPECT_EQ(List.Path(i).substr(0, Root.size()), Root);
        Result.push_back(List.Path(i).substr(Root.size()));
        if (OnDisk)
            OnDisk->push_back(List.DiskPath(i));
    }
    return Result;
}

TEST(SearchThread, ListsJpegAndBitmapFilesOnly)
{
    TTempTree Tree;
    for (const char* File : {"IMG_0001.JPG", "photo.jpeg", "scan.png", "pic.jpe", "notes.txt", ".bmp", "x.Bmp",
                             "holiday.jpg/Inner.BMP", ".hidden/deep.jpg", "Sub/Memo.JPG", "sub2/memo.jpg",
                             "Empty/.keep", "Dup/X.JPG", "Dup/x.jpg"})
        Tree.File(File);
    Tree.Link("linked.jpg", "IMG_0001.JPG");
    Tree.Link("dangling.jpg", "nowhere.jpg");
    ASSERT_EQ(mkfifo((Tree.Root() + "pipe.jpg").c_str(), 0644), 0);

    std::vector<std::string> OnDisk;
    EXPECT_EQ(Search(Tree.Root(), &OnDisk),
              (std::vector<std::string>{".bmp", ".hidden/deep.jpg", "Dup/x.jpg", "holiday.jpg/inner.bmp",
                                        "img_0001.jpg", "linked.jpg", "Sub/memo.jpg", "sub2/memo.jpg", "x.bmp"}));
    EXPECT_EQ(OnDisk[4], Tree.Root() + "IMG_0001.JPG");
    for (const std::string& Path : OnDisk)
        EXPECT_EQ(access(Path.c_str(), R_OK), 0) << Path;
}

TEST(SearchThread, OrdersMixedCaseAndJapaneseNames)
{
    TTempTree Tree;
    for (const char* File : {"Beta/a.jpg", "alpha/x.jpg", "写真/B.JPG", "あ/c.jpg", "alpha/ア.jpg", "alpha/あ.jpg",
                             "Zeta/ｱ.jpg", "zeta/ß.jpg", "zeta/SS.jpg"})
        Tree.File(File);
    EXPECT_EQ(Search(Tree.Root()), (std::vector<std::string>{"alpha/x.jpg", "alpha/あ.jpg", "alpha/ア.jpg", "Beta/a.jpg",
                                                             "zeta/ss.jpg", "zeta/ß.jpg", "Zeta/ｱ.jpg", "あ/c.jpg",
                                                             "写真/b.jpg"}));
}

TEST(SearchThread, FollowsLinksButNotBackUpItsOwnPath)
{
    TTempTree Tree;
    Tree.File("a/x.jpg");
    Tree.Link("a/b/up", "../..");
    Tree.Link("a/self", ".");
    Tree.Link("c", "a");
    Tree.Link("a/b/loop1", "../b2");
    Tree.Link("a/b2/loop2", "../b");
    EXPECT_EQ(Search(Tree.Root()), (std::vector<std::string>{"a/x.jpg", "c/x.jpg"}));
}

TEST(SearchThread, HandlesRootsThatCannotBeWalked)
{
    TTempTree Tree;
    Tree.File("file.jpg");
    Tree.Folder("empty");
    for (const std::string& Root : {Tree.Root() + "missing/", Tree.Root() + "file.jpg/", Tree.Root() + "empty/",
                                    std::string()})
        EXPECT_TRUE(Search(Root).empty()) << Root;
}

TEST(SearchThread, AddsTheDelimiterARootLacks)
{
    TTempTree Tree;
    Tree.File("In/A.JPG");
    const std::string Root = Tree.Root() + "In";
    TPictureList List("en_US");
    TMyThread Thread(true, &List, Root);
    Thread.Execute();
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List.Path(0), Root + "/a.jpg");
}

TEST(SearchThread, KeepsNamesThatAreNotUtf8ForTheDisk)
{
    TTempTree Tree;
    Tree.File("bad\xff.JPG");
    Tree.File("f\xfe/ok.jpg");
    std::vector<std::string> OnDisk;
    EXPECT_EQ(Search(Tree.Root(), &OnDisk), (std::vector<std::string>{"bad\uFFFD.jpg", "f\uFFFD/ok.jpg"}));
    ASSERT_EQ(OnDisk.size(), 2U);
    for (const std::string& Path : OnDisk)
        EXPECT_EQ(access(Path.c_str(), R_OK), 0) << Path;
}

// Lowers the limit of open descriptors for one test, so that a walk that keeps
// one per level fails where a user's desktop (often 1024) would make it fail.
class TDescriptorLimit {
public:
    explicit TDescriptorLimit(rlim_t Limit)
    {
        getrlimit(RLIMIT_NOFILE, &FSaved);
        rlimit Lowered = FSaved;
        Lowered.rlim_cur = std::min(Limit, FSaved.rlim_cur);
        setrlimit(RLIMIT_NOFILE, &Lowered);
    }
    ~TDescriptorLimit() { setrlimit(RLIMIT_NOFILE, &FSaved); }

private:
    rlimit FSaved;
};

TEST(SearchThread, WalksATenThousandFolderDeepTree)
{
    TTempTree Tree;
    constexpr int Depth = 10000;
    int Fd = open(Tree.Root().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(Fd, 0);
    for (int i = 0; i < Depth; ++i) {
        if (i == 1)
            close(openat(Fd, "Top.JPG", O_WRONLY | O_CREAT, 0644));
        ASSERT_EQ(mkdirat(Fd, "d", 0755), 0);
        const int Next = openat(Fd, "d", O_RDONLY | O_DIRECTORY);
        close(Fd);
        Fd = Next;
        ASSERT_GE(Fd, 0);
    }
    close(openat(Fd, "Deep.bmp", O_WRONLY | O_CREAT, 0644));
    close(Fd);

    std::string Deep;
    for (int i = 0; i < Depth; ++i)
        Deep += "d/";
    const TDescriptorLimit Limit(256);
    EXPECT_EQ(Search(Tree.Root()), (std::vector<std::string>{Deep + "deep.bmp", "d/top.jpg"}));
}

// Folders left open on the way down are closed past a bound; a folder whose
// remaining subfolders come after a deep subtree must be found again.
TEST(SearchThread, ReturnsToFoldersAfterDeepSubtrees)
{
    TTempTree Tree;
    constexpr int Depth = 300;
    std::string Folder;
    std::vector<std::string> Expected;
    for (int i = 0; i < Depth; ++i) {
        const std::string Number = std::to_string(i);
        const std::string Leaf = Folder + "p" + Number + "/x.jpg";
        Tree.File(Leaf);
        Expected.push_back(Leaf);
        Folder.append("n").append(Number).append("/");
        Tree.Folder(Folder);
    }
    std::vector<std::string> Found = Search(Tree.Root());
    std::sort(Found.begin(), Found.end());
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Found, Expected);
}

TEST(SearchThread, SkipsFoldersThatCannotBeRead)
{
    TTempTree Tree;
    Tree.File("a/x.jpg");
    Tree.File("locked/y.jpg");
    Tree.File("z.jpg");
    ASSERT_EQ(chmod(Tree.Root().c_str(), 0755), 0);
    ASSERT_EQ(chmod((Tree.Root() + "locked").c_str(), 0), 0);

    // The super-user reads any folder, so the walk runs as nobody in a child.
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        close(Pipe[0]);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        TPictureList List("en_US");
        TMyThread Thread(true, &List, Tree.Root());
        Thread.Execute();
        std::string Text;
        for (int i = 0; i < List.Count(); ++i)
            Text += List.Path(i).substr(Tree.Root().size()) + "\n";
        const bool Written = write(Pipe[1], Text.data(), Text.size()) == static_cast<ssize_t>(Text.size());
        _exit(Written ? 0 : 1);
    }
    close(Pipe[1]);
    std::string Text;
    char Buffer[256];
    for (ssize_t Size; (Size = read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        Text.append(Buffer, Size);
    close(Pipe[0]);
    int Status = 0;
    waitpid(Child, &Status, 0);
    ASSERT_TRUE(WIFEXITED(Status));
    if (WEXITSTATUS(Status) == 2)
        GTEST_SKIP() << "cannot become nobody";
    ASSERT_EQ(WEXITSTATUS(Status), 0);
    EXPECT_EQ(Text, "a/x.jpg\nz.jpg\n");
}

TEST(SearchThread, RunsOnItsOwnThreadAndHandsOverWhenDone)
{
    TTempTree Tree;
    for (int i = 0; i < 200; ++i)
        Tree.File(std::string("f") + std::to_string(i % 7) + "/P" + std::to_string(i) + ".JPG");
    TPictureList List("en_US");
    {
        TMyThread Thread(false, &List, Tree.Root());
        Thread.wait();
        EXPECT_TRUE(Thread.SearchDone());
    }
    EXPECT_TRUE(List.Finished());
    EXPECT_EQ(List.Count(), 200);
}

TEST(SearchThread, DestructionWaitsForTheWalk)
{
    TTempTree Tree;
    for (int i = 0; i < 2000; ++i)
        Tree.File(std::string("f") + std::to_string(i % 40) + "/p" + std::to_string(i) + ".jpg");
    TPictureList List("en_US");
    auto Thread = std::make_unique<TMyThread>(false, &List, Tree.Root());
    Thread.reset();
    EXPECT_TRUE(List.Finished());
    EXPECT_EQ(List.Count(), 2000);
}

}
