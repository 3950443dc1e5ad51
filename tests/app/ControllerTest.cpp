// The show's rules without a window: folder jumps, the index step, the step
// back, the folder to open and the key table.

#include "FileAccess.h"
#include "Fixtures.h"
#include "InfoOverlay.h"
#include "KeyTable.h"
#include "PathText.h"
#include "PictureList.h"
#include "PictureLoader.h"
#include "ShowController.h"
#include "TempFolder.h"
#include "U_Thread.h"

#include <QImage>
#include <Qt>

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include <fcntl.h>

namespace {

TEST(FolderJumps, TablesNameTheFirstPictureOfTheNextAndPreviousRun)
{
    struct TCase {
        std::vector<std::string> Folders;
        std::vector<int> Next;
        std::vector<int> Prev;
    };
    const TCase cases[] = {
        {{"a", "a", "b", "c", "c", "c"}, {2, 2, 3, 0, 0, 0}, {3, 3, 0, 2, 2, 2}},
        // A folder whose names sort on both sides of a subfolder forms two runs.
        {{"/d/a", "/d/a/sub", "/d/a"}, {1, 2, 0}, {2, 0, 1}},
        {{"a", "a", "a"}, {0, 0, 0}, {0, 0, 0}},
        {{"a"}, {0}, {0}},
        {{"a", "b"}, {1, 0}, {1, 0}},
        {{}, {}, {}},
    };
    for (const TCase& c : cases) {
        const TFolderJumps jumps = BuildFolderJumps(c.Folders);
        EXPECT_EQ(jumps.Next, c.Next) << testing::PrintToString(c.Folders);
        EXPECT_EQ(jumps.Prev, c.Prev) << testing::PrintToString(c.Folders);
    }
}

// The tables as they were first built: one folder text per entry, the folder
// part of its path on disk, compared as texts.
TFolderJumps JumpsFromFolderTexts(const TPictureList& list)
{
    std::vector<std::string> folders;
    for (int i = 0; i < list.Count(); ++i)
        folders.push_back(FolderPart(list.DiskPath(i)));
    return BuildFolderJumps(folders);
}

// How many folder runs the list has, after its folder texts.
int RunsOf(const TPictureList& list)
{
    int runs = list.Count() > 0 ? 1 : 0;
    for (int i = 1; i < list.Count(); ++i)
        runs += FolderPart(list.DiskPath(i)) != FolderPart(list.DiskPath(i - 1));
    return runs;
}

TEST(FolderJumps, AListGivesTheTablesOfItsFolderTexts)
{
    using TAdditions = std::vector<std::pair<std::string, std::string>>;
    std::string deep = "/r/";
    TAdditions deepTree;
    for (int level = 0; level < 60; ++level) {
        deep += "d" + std::to_string(level) + "/";
        if (level % 7 == 0)
            deepTree.push_back({deep, "p" + std::to_string(level) + ".jpg"});
    }
    // Back up: d0's pictures sort on both sides of its subfolder d1.
    deepTree.push_back({"/r/d0/", "a.jpg"});
    deepTree.push_back({"/r/d0/", "z.jpg"});
    struct TCase {
        const char* Name;
        TAdditions Additions;  // folder and name, in the order of the walk
        int Runs;
    };
    const TCase cases[] = {
        // Sorted with case ignored, the twins' pictures take turns: each is a run.
        {"case twins",
         {{"/r/Photos/", "a.jpg"},
          {"/r/Photos/", "c.jpg"},
          {"/r/photos/", "b.jpg"},
          {"/r/photos/", "D.JPG"},
          {"/r/x/", "IMG.JPG"},
          {"/r/x/", "img.jpg"},
          {"/r/X/", "img2.jpg"}},
         6},
        // ソフト in CP932 (its second bytes include "\"), the same shown name in
        // UTF-8, and 写真 in CP932 as a file name.
        {"CP932 names",
         {{"/r/\x83\x5c\x83\x74\x83\x67/", "\x8e\xca\x90\x5e.jpg"},
          {"/r/\x83\x5c\x83\x74\x83\x67/", "b.jpg"},
          {"/r/ソフト/", "a.jpg"},
          {"/r/ソフト/", "\x8e\xca\x90\x5e.jpg"},
          {"/r/\x83\x5c\x83\x74\x83\x67/\x83\x5c/", "c.jpg"}},
         5},
        {"deep folders", deepTree, 10},
        {"one folder", {{"/r/", "e.jpg"}, {"/r/", "a.jpg"}, {"/r/", "c.bmp"}, {"/r/", "b.jpg"}}, 1},
        {"one picture", {{"/r/", "a.jpg"}}, 1},
        // Added again after another folder, so stored twice, yet one folder.
        {"a folder come back to",
         {{"/r/a/", "1.jpg"}, {"/r/b/", "2.jpg"}, {"/r/a/", "3.jpg"}, {"/r/a/sub/", "0.jpg"}, {"/r/a/", "4.jpg"}},
         3},
        {"the root itself", {{"/", "a.jpg"}, {"/x/", "b.jpg"}, {"/", "z.jpg"}}, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const int workers : {1, 3}) {
            TPictureList list(nullptr, workers);
            for (const auto& [folder, name] : c.Additions)
                list.Add(folder, name);
            list.Finish();
            EXPECT_EQ(RunsOf(list), c.Runs);
            const TFolderJumps expected = JumpsFromFolderTexts(list);
            const TFolderJumps jumps = BuildFolderJumps(list);
            EXPECT_EQ(jumps.Next, expected.Next);
            EXPECT_EQ(jumps.Prev, expected.Prev);
        }
    }
}

TEST(FolderJumps, AWalkedTreeGivesTheTablesOfItsFolderTexts)
{
    TTempFolder root;
    for (const char* name : {"Photos/a.jpg", "Photos/C.JPG", "photos/b.jpg", "photos/d.bmp", "\x83\x5c/x.jpg",
                             "ソ/y.jpg", "t/u/v/w/1.jpg", "t/u/2.jpg", "t/u/v/3.jpg", "t/9.jpg", "top.jpg"})
        root.MakeFile(name);
    TPictureList list;
    TMyThread search(true, &list, root.Text());
    search.Execute();
    ASSERT_EQ(list.Count(), 11);
    const TFolderJumps expected = JumpsFromFolderTexts(list);
    const TFolderJumps jumps = BuildFolderJumps(list);
    EXPECT_EQ(jumps.Next, expected.Next);
    EXPECT_EQ(jumps.Prev, expected.Prev);
    EXPECT_GE(RunsOf(list), 9);
}

TEST(FolderJumps, ATargetOutsideTheListIsNeverUsed)
{
    const std::vector<int> table{2, 2, 5};
    EXPECT_EQ(JumpTarget(table, 0, 3), 2);
    EXPECT_EQ(JumpTarget(table, 2, 3), 0);  // names an index past the list
    EXPECT_EQ(JumpTarget(table, 3, 3), 0);  // the current index is past the table
    EXPECT_EQ(JumpTarget(table, -1, 3), 0);
}

TEST(StepBack, GoesToThePictureBeforeTheCurrentOne)
{
    struct TCase {
        int Next, Count, Expected;
    };
    const TCase cases[] = {
        {0, 10, 8}, {1, 10, 9}, {5, 10, 3}, {2, 10, 0}, {0, 1, 0}, {0, 2, 0}, {1, 2, 1}, {0, 0, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(StepBackIndex(c.Next, c.Count), c.Expected) << c.Next << " of " << c.Count;
}

// A list of pictures whose existence the test decides.
class IndexStepTest : public ::testing::Test {
protected:
    void Fill(int count)
    {
        for (int i = 0; i < count; ++i)
            List.Add("/p/", "f" + std::to_string(i) + ".jpg");
        List.Finish();
    }
    TIndexStepOutcome Step(bool loop = true)
    {
        return IndexStep(List, Position, loop, [&](const std::string& path) { return !Gone.count(path); });
    }

    TPictureList List;
    TShowPosition Position;
    std::set<std::string> Gone;
};

TEST_F(IndexStepTest, AdvancesAndWraps)
{
    Fill(3);
    std::vector<int> shown;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(Step().Result, TIndexStepResult::Show);
        shown.push_back(Position.FCurrentIndex);
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0, 1}));
    EXPECT_EQ(Position.FNextIndex, 2);
}

TEST_F(IndexStepTest, LoopOffEndsOnTheSecondArrivalAtTheFirst)
{
    Fill(2);
    EXPECT_EQ(Step(false).Result, TIndexStepResult::Show);
    EXPECT_EQ(Step(false).Result, TIndexStepResult::Show);
    EXPECT_EQ(Step(false).Result, TIndexStepResult::EndOfShow);
    EXPECT_EQ(Position.FFirstShownCount, 2);
}

TEST_F(IndexStepTest, VanishedFilesAreDroppedAndTheNextIndexWraps)
{
    Fill(4);
    Position.FNextIndex = 3;
    Gone = {"/p/f3.jpg"};
    const TIndexStepOutcome outcome = Step();
    EXPECT_EQ(outcome.Result, TIndexStepResult::Show);
    EXPECT_TRUE(outcome.Dropped);
    EXPECT_EQ(List.Count(), 3);
    EXPECT_EQ(Position.FCurrentIndex, 0);
    EXPECT_EQ(Position.FNextIndex, 1);

    Gone = {"/p/f0.jpg", "/p/f1.jpg", "/p/f2.jpg"};
    EXPECT_EQ(Step().Result, TIndexStepResult::NoPictures);
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(Step().Result, TIndexStepResult::NoPictures);
}

TEST_F(IndexStepTest, AnIndexOutsideTheListCountsAsTheFirst)
{
    Fill(2);
    Position.FNextIndex = 7;
    EXPECT_EQ(Step().Result, TIndexStepResult::Show);
    EXPECT_EQ(Position.FCurrentIndex, 0);
}

// The show's own step passes over the pictures it is told to, in order,
// and wraps; it stops at the arrival that ends a show with LOOP off, and
// once round a list of nothing else it steps to where it started, so a tick
// always ends. Where it lands is what PassedOverTarget foresees.
TEST(PassOver, PassedOverPicturesAreSteppedPastWithinOneRound)
{
    const struct {
        const char* Name;
        int Count;
        std::set<char> PassOver;  // the digits of the names f0.jpg, f1.jpg ...
        bool Loop;
        std::vector<int> Shown;  // until the show ends or six steps
        TIndexStepResult Last;
    } cases[] = {
        {"one good among bad", 3, {'0', '1'}, true, {0, 2, 2, 2, 2, 2}, TIndexStepResult::Show},
        {"every other", 4, {'1', '3'}, true, {0, 2, 0, 2, 0, 2}, TIndexStepResult::Show},
        {"all bad", 2, {'0', '1'}, true, {0, 1, 0, 1, 0, 1}, TIndexStepResult::Show},
        {"one bad picture", 1, {'0'}, true, {0, 0, 0, 0, 0, 0}, TIndexStepResult::Show},
        {"LOOP off, the last bad", 3, {'2'}, false, {0, 1}, TIndexStepResult::EndOfShow},
        {"LOOP off, the first bad", 3, {'0'}, false, {0, 1, 2}, TIndexStepResult::EndOfShow},
        {"LOOP off, all bad", 2, {'0', '1'}, false, {0}, TIndexStepResult::EndOfShow},
    };
    const auto exists = [](const std::string&) { return true; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPictureList list;
        for (int i = 0; i < c.Count; ++i)
            list.Add("/p/", "f" + std::to_string(i) + ".jpg");
        list.Finish();
        TShowPosition position;
        const TPassOver passOver = [&](const std::string& path) { return c.PassOver.count(path[4]) > 0; };
        // The first step comes before anything has failed.
        std::vector<int> shown;
        TIndexStepResult last = IndexStep(list, position, c.Loop, exists).Result;
        shown.push_back(position.FCurrentIndex);
        while (last == TIndexStepResult::Show && shown.size() < 6) {
            const int foreseen = PassedOverTarget(list, position, c.Loop, passOver);
            last = IndexStep(list, position, c.Loop, exists, passOver).Result;
            if (last != TIndexStepResult::Show)
                break;
            EXPECT_EQ(position.FCurrentIndex, foreseen);
            shown.push_back(position.FCurrentIndex);
        }
        EXPECT_EQ(shown, c.Shown);
        EXPECT_EQ(last, c.Last);
    }
}

// A file that vanished is dropped while the step passes over others.
TEST_F(IndexStepTest, PassingOverDropsTheVanishedOnTheWay)
{
    Fill(4);
    Gone = {"/p/f2.jpg"};
    Position.FNextIndex = 1;
    const TIndexStepOutcome outcome = IndexStep(
        List, Position, true, [&](const std::string& path) { return !Gone.count(path); },
        [](const std::string& path) { return path == "/p/f1.jpg"; });
    EXPECT_TRUE(outcome.Dropped);
    EXPECT_EQ(List.Count(), 3);
    EXPECT_EQ(List.DiskPath(Position.FCurrentIndex), "/p/f3.jpg");
}

TEST(FolderToOpen, TheFolderOfThePictureOrTheTopFolder)
{
    EXPECT_EQ(FolderToOpen("/home/u/Photos/2004/a.jpg"), "/home/u/Photos/2004");
    EXPECT_EQ(FolderToOpen("/a.jpg"), "/");
    EXPECT_EQ(FolderToOpen("relative/a.jpg"), "relative");
}

TEST(KeyTable, EachKeyDoesWhatItsRowSays)
{
    struct TCase {
        int Key;
        bool Shift;
        TKeyAction Action;
    };
    const TCase cases[] = {
        {VK_LEFT, false, TKeyAction::StepBack}, {VK_B, false, TKeyAction::StepBack},
        {VK_B, true, TKeyAction::StepBack},     {VK_ESCAPE, true, TKeyAction::OpenFolderAndEnd},
        {VK_ESCAPE, false, TKeyAction::End},    {VK_RIGHT, false, TKeyAction::StepForward},
        {VK_F, true, TKeyAction::StepForward},  {VK_DOWN, false, TKeyAction::PreviousFolder},
        {VK_UP, false, TKeyAction::NextFolder}, {VK_SPACE, false, TKeyAction::TogglePause},
        {VK_S, false, TKeyAction::ToggleMusic}, {VK_S, true, TKeyAction::ToggleMusic},
        {VK_Q, false, TKeyAction::End},         {VK_Q, true, TKeyAction::End},
        {'A', false, TKeyAction::None},         {0, false, TKeyAction::None},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(LookUpKey(c.Key, c.Shift), c.Action) << c.Key << (c.Shift ? " with Shift" : "");
}

TEST(KeyTable, QtKeysMapToTheirVirtualKeyCodes)
{
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Left), VK_LEFT);
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Escape), VK_ESCAPE);
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Space), VK_SPACE);
    EXPECT_EQ(VirtualKeyOf(Qt::Key_F), VK_F);
    EXPECT_EQ(VirtualKeyOf(Qt::Key_B), VK_B);
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Q), VK_Q);
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Return), 0);
}

TEST(LongPaths, APictureDeeperThanTheSystemsPathLimitExistsAndOpens)
{
    // The walk reaches folders of any depth through openat; a path of 5000
    // bytes cannot be opened by one system call, yet the show must open it.
    TTempFolder root;
    const std::string jpeg = WriteDeepFile(root.Path(), "deep.jpg", JpegBytes(40, 30, SolidPattern(0x00FF00)));
    const std::string bitmap = WriteDeepFile(root.Path(), "deep.bmp", BitmapBytes({}, SolidPattern(0x0000FF)));
    ASSERT_GT(jpeg.size(), 4096u);
    ASSERT_LT(::open(jpeg.c_str(), O_RDONLY), 0);
    EXPECT_EQ(errno, ENAMETOOLONG);

    EXPECT_TRUE(FileExists(jpeg));
    EXPECT_TRUE(FileExists(bitmap));
    EXPECT_FALSE(FileExists(jpeg + ".gone"));
    TJpegPicture picture;
    ASSERT_TRUE(picture.ReadHeader(jpeg));
    const QImage decoded = picture.Decode(1);
    EXPECT_EQ(decoded.size(), QSize(40, 30));
    EXPECT_GT(qGreen(decoded.pixel(20, 15)), 240);
    EXPECT_LT(qRed(decoded.pixel(20, 15)) + qBlue(decoded.pixel(20, 15)), 20);
    EXPECT_FALSE(LoadBitmapPicture(bitmap, bitmap).isNull());
    TRegularFile file;
    ASSERT_EQ(file.Open(jpeg), 0);
    EXPECT_NO_THROW(ReadExifLine(file));
}

}  // namespace
