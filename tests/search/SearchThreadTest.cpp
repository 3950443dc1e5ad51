#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDeadlineTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Deadline.h"
#include "PictureList.h"
#include "SlowWalkTree.h"
#include "TempFolder.h"
#include "U_Thread.h"

namespace {

using TClock = std::chrono::steady_clock;

double MillisecondsSince(TClock::time_point Start)
{
    return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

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

// What Fd gives until its writer closes it, waiting at most Limit in all;
// nothing when the writer still holds it open by then.
std::optional<std::string> ReadUntilClosed(int Fd, std::chrono::milliseconds Limit)
{
    const TClock::time_point Deadline = TClock::now() + Limit;
    std::string Text;
    for (;;) {
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()).count();
        if (Left <= 0)
            return std::nullopt;
        pollfd Readable{Fd, POLLIN, 0};
        const int Ready = poll(&Readable, 1, static_cast<int>(Left));
        if (Ready <= 0) {
            if (Ready < 0 && errno != EINTR)
                return std::nullopt;
            continue;
        }
        char Buffer[256];
        const ssize_t Size = read(Fd, Buffer, sizeof Buffer);
        if (Size == 0)
            return Text;
        if (Size < 0 && errno != EINTR)
            return std::nullopt;
        if (Size > 0)
            Text.append(Buffer, static_cast<std::size_t>(Size));
    }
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
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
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
    const std::optional<std::string> Text = ReadUntilClosed(Pipe[0], std::chrono::seconds(30));
    close(Pipe[0]);
    // A child that has closed its end is about to exit; one that has not by
    // now is killed at once.
    const std::optional<int> Status = WaitForChild(Child, Text ? std::chrono::seconds(10) : std::chrono::seconds(0));
    ASSERT_TRUE(Text && Status) << "the walk as nobody did not end within 30 s";
    ASSERT_TRUE(WIFEXITED(*Status)) << "the walk as nobody ended with signal " << WTERMSIG(*Status);
    if (WEXITSTATUS(*Status) == 2)
        PEXARO_SKIP_UNLESS_CI("cannot become nobody");
    ASSERT_EQ(WEXITSTATUS(*Status), 0);
    EXPECT_EQ(*Text, "a/x.jpg\nz.jpg\n");
}

TEST(SearchThread, RunsOnItsOwnThreadAndHandsOverWhenDone)
{
    TTempFolder Tree;
    for (int i = 0; i < 200; ++i)
        Tree.MakeFile(std::string("f") + std::to_string(i % 7) + "/P" + std::to_string(i) + ".JPG");
    auto List = std::make_unique<TPictureList>("en_US");
    auto Thread = std::make_unique<TMyThread>(false, List.get(), Tree.Text());
    if (!Thread->wait(QDeadlineTimer(30000))) {
        ADD_FAILURE() << "the search of 200 pictures did not end within 30 s";
        Thread->RequestStop();
        if (!Thread->wait(QDeadlineTimer(5000))) {
            // Its destruction would wait for it for ever: the thread and its
            // list are left to the end of the process instead.
            ADD_FAILURE() << "the search did not stop within 5 s of being asked to";
            (void)Thread.release();
            (void)List.release();
        }
        return;
    }
    EXPECT_TRUE(Thread->SearchDone());
    Thread.reset();
    EXPECT_TRUE(List->Finished());
    EXPECT_EQ(List->Count(), 200);
}

// Ending the program destroys the thread: the walk stops at its next entry.
// Destroyed soon after its start, it ends in a small fraction of the time a whole
// walk of the tree takes; one that ran on to its end would take about all of
// it (the tree is finite, so the destruction ends either way). The whole walk
// is timed after the destruction, which left nearly every entry unwalked: the
// first walk over entries just made is slower than later ones, and so both
// walks meet them afresh.
TEST(SearchThread, DestructionStopsTheWalk)
{
    TTempFolder Tree;
    auto Start = TClock::now();
    const int Pictures = WriteSlowWalkTree(Tree.Text());
    const double Making = MillisecondsSince(Start);

    // The walk opens every folder it enters: once it has opened the one
    // whose links take it long, it is under way.
    const int Watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(Watch, 0);
    ASSERT_GE(inotify_add_watch(Watch, (Tree.Text() + "pictures").c_str(), IN_OPEN), 0);
    auto List = std::make_unique<TPictureList>("en_US");
    auto Thread = std::make_unique<TMyThread>(false, List.get(), Tree.Text());
    pollfd Event{Watch, POLLIN, 0};
    const int Opened = poll(&Event, 1, 10000);
    close(Watch);
    ASSERT_EQ(Opened, 1) << "the walk on its thread did not open the folder of pictures within 10 s";
    Start = TClock::now();
    Thread.reset();
    const double Stopping = MillisecondsSince(Start);
    Start = TClock::now();
    List.reset();
    const double Freeing = MillisecondsSince(Start);

    Start = TClock::now();
    EXPECT_EQ(Search(Tree.Text()).size(), static_cast<std::size_t>(Pictures));
    const double WholeWalk = MillisecondsSince(Start);
    std::printf("[ figures  ] a tree of %d pictures made in %.1f ms, walked whole in %.1f ms; during the walk, "
                "destroying the thread %.2f ms, then the list %.2f ms\n",
                Pictures, Making, WholeWalk, Stopping, Freeing);
    EXPECT_LT(Stopping + Freeing, WholeWalk / 10) << "destroying the thread during the walk took " << Stopping + Freeing
                                                  << " ms, a whole walk " << WholeWalk << " ms";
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
