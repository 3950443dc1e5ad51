#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "PictureList.h"
#include "TempFolder.h"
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
    TTempFolder Tree;
    for (const char* File :
         {"IMG_0001.JPG", "photo.jpeg", "scan.png", "pic.jpe", "notes.txt", ".bmp", "x.Bmp", "holiday.jpg/Inner.BMP",
          ".hidden/deep.jpg", "Sub/Memo.JPG", "sub2/memo.jpg", "Empty/.keep", "Dup/X.JPG", "Dup/x.jpg"})
        Tree.MakeFile(File);
    Tree.MakeLink("linked.jpg", "IMG_0001.JPG");
    Tree.MakeLink("dangling.jpg", "nowhere.jpg");
    ASSERT_EQ(mkfifo((Tree.Text() + "pipe.jpg").c_str(), 0644), 0);

    std::vector<std::string> OnDisk;
    EXPECT_EQ(Search(Tree.Text(), &OnDisk),
              (std::vector<std::string>{".bmp", ".hidden/deep.jpg", "Dup/x.jpg", "holiday.jpg/inner.bmp",
                                        "img_0001.jpg", "linked.jpg", "Sub/memo.jpg", "sub2/memo.jpg", "x.bmp"}));
    EXPECT_EQ(OnDisk[4], Tree.Text() + "IMG_0001.JPG");
    for (const std::string& Path : OnDisk)
        EXPECT_EQ(access(Path.c_str(), R_OK), 0) << Path;
}

TEST(SearchThread, OrdersMixedCaseAndJapaneseNames)
{
    TTempFolder Tree;
    for (const char* File : {"Beta/a.jpg", "alpha/x.jpg", "写真/B.JPG", "あ/c.jpg", "alpha/ア.jpg", "alpha/あ.jpg",
                             "Zeta/ｱ.jpg", "zeta/ß.jpg", "zeta/SS.jpg"})
        Tree.MakeFile(File);
    EXPECT_EQ(Search(Tree.Text()),
              (std::vector<std::string>{"alpha/x.jpg", "alpha/あ.jpg", "alpha/ア.jpg", "Beta/a.jpg", "zeta/ss.jpg",
                                        "zeta/ß.jpg", "Zeta/ｱ.jpg", "あ/c.jpg", "写真/b.jpg"}));
}

TEST(SearchThread, FollowsLinksButNotBackUpItsOwnPath)
{
    TTempFolder Tree;
    Tree.MakeFile("in/a/x.jpg");
    Tree.MakeFile("out/y.jpg");
    Tree.MakeLink("in/a/b/up", "../..");
    Tree.MakeLink("in/a/self", ".");
    Tree.MakeLink("in/c", "../out");
    Tree.MakeLink("in/a/b/loop1", "../b2");
    Tree.MakeLink("in/a/b2/loop2", "../b");
    EXPECT_EQ(Search(Tree.Text() + "in/"), (std::vector<std::string>{"a/x.jpg", "c/y.jpg"}));
}

// The folder (device and inode) a listed picture lies in.
std::pair<dev_t, ino_t> FolderOf(const std::string& Path)
{
    struct stat Info;
    EXPECT_EQ(stat(Path.substr(0, Path.rfind('/')).c_str(), &Info), 0) << Path;
    return {Info.st_dev, Info.st_ino};
}

// Folders L0 .. L18 each holding a picture and two links to the next one make
// 2^19 - 1 paths to walk; each folder is walked once.
TEST(SearchThread, WalksAFolderReachedThroughLinksOnce)
{
    TTempFolder Tree;
    constexpr int Levels = 19;
    for (int i = 0; i < Levels; ++i) {
        const std::string Folder = "L" + std::to_string(i) + "/";
        Tree.MakeFile(Folder + "p.jpg");
        if (i + 1 < Levels)
            for (const char* Link : {"a", "b"})
                Tree.MakeLink(Folder + Link, "../L" + std::to_string(i + 1));
    }
    const auto Start = std::chrono::steady_clock::now();
    std::vector<std::string> OnDisk;
    const std::vector<std::string> Found = Search(Tree.Text() + "L0/", &OnDisk);
    std::printf("[ figures  ] %d levels of two links each: %zu pictures in %.1f ms\n", Levels, Found.size(),
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count());
    std::set<std::pair<dev_t, ino_t>> Folders;
    for (const std::string& Path : OnDisk)
        Folders.insert(FolderOf(Path));
    EXPECT_EQ(Found.size(), static_cast<std::size_t>(Levels));
    EXPECT_EQ(Folders.size(), static_cast<std::size_t>(Levels));
}

// A real subfolder is walked even when a link led into it before, so a tree
// without links lists as it stands.
TEST(SearchThread, WalksRealFoldersAfterLinksToThem)
{
    TTempFolder Tree;
    Tree.MakeFile("real/x.jpg");
    Tree.MakeFile("real/deeper/y.jpg");
    Tree.MakeLink("link", "real");
    Tree.MakeLink("real/deeper/again", "..");
    const std::vector<std::string> Found = Search(Tree.Text());
    for (const char* Path : {"real/deeper/y.jpg", "real/x.jpg"})
        EXPECT_EQ(std::count(Found.begin(), Found.end(), Path), 1) << Path;
    EXPECT_LE(Found.size(), 4U);
}

TEST(SearchThread, HandlesRootsThatCannotBeWalked)
{
    TTempFolder Tree;
    Tree.MakeFile("file.jpg");
    Tree.MakeFolder("empty");
    for (const std::string& Root :
         {Tree.Text() + "missing/", Tree.Text() + "file.jpg/", Tree.Text() + "empty/", std::string()})
        EXPECT_TRUE(Search(Root).empty()) << Root;
}

TEST(SearchThread, AddsTheDelimiterARootLacks)
{
    TTempFolder Tree;
    Tree.MakeFile("In/A.JPG");
    const std::string Root = Tree.Text() + "In";
    TPictureList List("en_US");
    TMyThread Thread(true, &List, Root);
    Thread.Execute();
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List.Path(0), Root + "/a.jpg");
}

// Names made on Japanese Windows show as CP932; bytes that are neither UTF-8 nor
// CP932 as U+FFFD.
TEST(SearchThread, ShowsNamesThatAreNotUtf8AndKeepsThemForTheDisk)
{
    TTempFolder Tree;
    Tree.MakeFile("bad\xff.JPG");
    Tree.MakeFile("f\xfe/ok.jpg");
    Tree.MakeFile("\x83\x4C\x83\x84\x83\x6D\x83\x93.JPG");
    Tree.MakeFile("\x8E\xCA\x90\x5E/IMG_0001.JPG");
    std::vector<std::string> OnDisk;
    EXPECT_EQ(Search(Tree.Text(), &OnDisk),
              (std::vector<std::string>{"bad\uFFFD.jpg", "f\uFFFD/ok.jpg", "キヤノン.jpg", "写真/img_0001.jpg"}));
    ASSERT_EQ(OnDisk.size(), 4U);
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
    TTempFolder Tree;
    constexpr int Depth = 10000;
    int Fd = open(Tree.Text().c_str(), O_RDONLY | O_DIRECTORY);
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
    EXPECT_EQ(Search(Tree.Text()), (std::vector<std::string>{Deep + "deep.bmp", "d/top.jpg"}));
}

// Folders left open on the way down are closed past a bound; a folder whose
// remaining subfolders come after a deep subtree must be found again.
TEST(SearchThread, ReturnsToFoldersAfterDeepSubtrees)
{
    TTempFolder Tree;
    constexpr int Depth = 300;
    std::string Folder;
    std::vector<std::string> Expected;
    for (int i = 0; i < Depth; ++i) {
        const std::string Number = std::to_string(i);
        const std::string Leaf = Folder + "p" + Number + "/x.jpg";
        Tree.MakeFile(Leaf);
        Expected.push_back(Leaf);
        Folder.append("n").append(Number).append("/");
        Tree.MakeFolder(Folder);
    }
    std::vector<std::string> Found = Search(Tree.Text());
    std::sort(Found.begin(), Found.end());
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Found, Expected);
}

TEST(SearchThread, SkipsFoldersThatCannotBeRead)
{
    TTempFolder Tree;
    Tree.MakeFile("a/x.jpg");
    Tree.MakeFile("locked/y.jpg");
    Tree.MakeFile("z.jpg");
    ASSERT_EQ(chmod(Tree.Text().c_str(), 0755), 0);
    ASSERT_EQ(chmod((Tree.Text() + "locked").c_str(), 0), 0);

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
        TMyThread Thread(true, &List, Tree.Text());
        Thread.Execute();
        std::string Text;
        for (int i = 0; i < List.Count(); ++i)
            Text += List.Path(i).substr(Tree.Text().size()) + "\n";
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
    TTempFolder Tree;
    for (int i = 0; i < 200; ++i)
        Tree.MakeFile(std::string("f") + std::to_string(i % 7) + "/P" + std::to_string(i) + ".JPG");
    TPictureList List("en_US");
    {
        TMyThread Thread(false, &List, Tree.Text());
        Thread.wait();
        EXPECT_TRUE(Thread.SearchDone());
    }
    EXPECT_TRUE(List.Finished());
    EXPECT_EQ(List.Count(), 200);
}

// Creates Folders folders f0, f1 ... below Root, each holding Files pictures.
void WriteFolders(const std::string& Root, int Folders, int Files)
{
    for (int f = 0; f < Folders; ++f) {
        const std::string Folder = Root + "f" + std::to_string(f);
        ASSERT_EQ(mkdir(Folder.c_str(), 0755), 0);
        const int Fd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(Fd, 0);
        for (int i = 0; i < Files; ++i)
            close(openat(Fd, ("p" + std::to_string(i) + ".jpg").c_str(), O_WRONLY | O_CREAT, 0644));
        close(Fd);
    }
}

// Ending the program destroys the thread: the walk stops at its next entry.
TEST(SearchThread, DestructionStopsTheWalk)
{
    TTempFolder Tree;
    constexpr int Folders = 40;
    WriteFolders(Tree.Text(), Folders, 1000);
    auto Start = std::chrono::steady_clock::now();
    EXPECT_EQ(Search(Tree.Text()).size(), static_cast<std::size_t>(Folders * 1000));
    const double WholeWalk =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();

    // The walk opens every folder it enters: once it has opened one of the
    // folders, whichever comes first, it is under way.
    const int Watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(Watch, 0);
    for (int f = 0; f < Folders; ++f)
        ASSERT_GE(inotify_add_watch(Watch, (Tree.Text() + "f" + std::to_string(f)).c_str(), IN_OPEN), 0);
    auto List = std::make_unique<TPictureList>("en_US");
    auto Thread = std::make_unique<TMyThread>(false, List.get(), Tree.Text());
    pollfd Event{Watch, POLLIN, 0};
    ASSERT_EQ(poll(&Event, 1, 10000), 1);
    close(Watch);
    Start = std::chrono::steady_clock::now();
    Thread.reset();
    const double Stopping = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
    Start = std::chrono::steady_clock::now();
    List.reset();
    const double Freeing = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
    std::printf("[ figures  ] whole walk of %d pictures %.1f ms; during the walk, destroying the thread %.2f ms, "
                "then the list %.2f ms\n",
                Folders * 1000, WholeWalk, Stopping, Freeing);
    EXPECT_LT(Stopping + Freeing, 5000.0);
}

// A stopped search hands nothing over: the list is being freed.
TEST(SearchThread, AStoppedSearchRaisesNoFinishedFlag)
{
    TTempFolder Tree;
    Tree.MakeFile("a/x.jpg");
    TPictureList List("en_US");
    TMyThread Thread(true, &List, Tree.Text());
    Thread.RequestStop();
    Thread.Execute();
    EXPECT_FALSE(Thread.SearchDone());
    EXPECT_FALSE(List.Finished());
}

}  // namespace
