// The slide show without a window: its steps through a small list, pause
// and end with what they ask of the screen saver, and the picture of a step,
// decoded ahead or loaded when due.

#include "SlideShow.h"

#include "Deadline.h"
#include "Fixtures.h"
#include "NearColour.h"
#include "PictureList.h"
#include "PictureWriters.h"
#include "TempFolder.h"

#include <QImage>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A list of pictures whose files the test says exist or not.
struct TListedShow {
    explicit TListedShow(int count, bool loop = true, const std::string& startPicture = "")
    {
        for (int i = 0; i < count; ++i)
            List.Add(i < count / 2 ? "/a/" : "/b/", "f" + std::to_string(i) + ".jpg");
        List.Finish();
        TSlideShowSettings settings;
        settings.Loop = loop;
        settings.DecodeAhead = false;
        settings.StartPicture = startPicture;
        Show = std::make_unique<TSlideShow>(
            List, settings, [this](bool awake) { Awake.push_back(awake); },
            [this](const std::string& path) { return !Gone.count(path); });
        Show->Begin();
    }

    // Steps until the show stops or limit steps were shown; the indexes shown.
    std::vector<int> Run(int limit, TIndexStepResult& last)
    {
        std::vector<int> shown;
        while (static_cast<int>(shown.size()) < limit && (last = Show->Step()) == TIndexStepResult::Show)
            shown.push_back(Show->Position().FCurrentIndex);
        return shown;
    }

    TPictureList List;
    std::set<std::string> Gone;
    std::vector<bool> Awake;
    std::unique_ptr<TSlideShow> Show;
};

TEST(SlideShow, StepsThroughTheListAndEndsAsLoopSays)
{
    const struct {
        int Count;
        bool Loop;
        int Limit;
        std::vector<int> Shown;
        TIndexStepResult Last;
    } cases[] = {
        {3, true, 5, {0, 1, 2, 0, 1}, TIndexStepResult::Show}, {3, false, 5, {0, 1, 2}, TIndexStepResult::EndOfShow},
        {1, true, 3, {0, 0, 0}, TIndexStepResult::Show},       {1, false, 3, {0}, TIndexStepResult::EndOfShow},
        {0, true, 3, {}, TIndexStepResult::NoPictures},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Count << (c.Loop ? " loop" : " once"));
        TListedShow show(c.Count, c.Loop);
        TIndexStepResult last = TIndexStepResult::Show;
        EXPECT_EQ(show.Run(c.Limit, last), c.Shown);
        EXPECT_EQ(last, c.Last);
    }
}

TEST(SlideShow, MovesSetThePictureTheNextStepShows)
{
    // Folders a (0, 1, 2) and b (3, 4, 5).
    const struct {
        const char* Name;
        void (TSlideShow::*Move)();
        int From;
        int Shown;
    } cases[] = {
        {"step back", &TSlideShow::StepBack, 4, 3},
        {"step back from the first", &TSlideShow::StepBack, 0, 5},
        {"next folder", &TSlideShow::NextFolder, 1, 3},
        {"next folder from the last", &TSlideShow::NextFolder, 4, 0},
        {"previous folder", &TSlideShow::PreviousFolder, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TListedShow show(6);
        show.Show->GoTo(c.From);
        ASSERT_EQ(show.Show->Step(), TIndexStepResult::Show);
        (show.Show.get()->*c.Move)();
        ASSERT_EQ(show.Show->Step(), TIndexStepResult::Show);
        EXPECT_EQ(show.Show->Position().FCurrentIndex, c.Shown);
    }
}

TEST(SlideShow, AVanishedPictureIsDroppedAndTheJumpsFollowTheShorterList)
{
    TListedShow show(4);  // a: 0, 1; b: 2, 3
    show.Gone.insert("/a/f1.jpg");
    TIndexStepResult last = TIndexStepResult::Show;
    EXPECT_EQ(show.Run(2, last), (std::vector<int>{0, 1}));
    EXPECT_EQ(show.List.Count(), 3);
    EXPECT_EQ(show.Show->FolderJumps().Next, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(show.Show->CurrentPicture()->Disk, "/b/f2.jpg");
}

TEST(SlideShow, TheScreenStaysAwakeWhileTheShowRunsUnpaused)
{
    TListedShow show(2);
    EXPECT_EQ(show.Show->Step(), TIndexStepResult::Show);
    show.Show->Shown();
    show.Show->TogglePause();
    EXPECT_TRUE(show.Show->Paused());
    show.Show->TogglePause();
    show.Show->Pause();
    show.Show->End();
    EXPECT_EQ(show.Awake, (std::vector<bool>{true, false, true, false, false}));
    EXPECT_TRUE(show.Show->Ended());
}

TEST(SlideShow, NothingIsCurrentBeforeTheShowBegins)
{
    TPictureList list;
    list.Add("/a/", "f.jpg");
    list.Finish();
    TSlideShowSettings settings;
    settings.DecodeAhead = false;
    TSlideShow show(list, settings);
    EXPECT_FALSE(show.CurrentPicture());
    EXPECT_FALSE(show.KeepScreenAwake());
    show.Begin();
    EXPECT_EQ(show.CurrentPicture()->Shown, "/a/f.jpg");
}

// Draws nothing and notes the lines, for the picture tests below.
class TQuietLines : public TExifLineOutput {
public:
    void SetExifLineNow(const std::string& line) override { Lines.push_back(line); }
    void ClearExifLineLater() override { Lines.push_back("(later)"); }
    std::vector<std::string> Lines;
};

TEST(SlideShow, AStepShowsThePictureDecodedAheadOrLoadsItAndTheLastStepAsksForNothing)
{
    TTempFolder folder;
    WriteExifJpeg(folder.File("a.jpg"), 64, 48, SolidPattern(0xFF0000), "Maker", "Model");
    WriteJpeg(folder.File("b.jpg"), 64, 48, SolidPattern(0x0000FF));
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "decoded ahead" : "loaded when due");
        TPictureList list;
        list.Add(folder.Text(), "a.jpg");
        list.Add(folder.Text(), "b.jpg");
        list.Finish();
        TSlideShowSettings settings;
        settings.Loop = false;
        settings.Width = 100;
        settings.Height = 75;
        settings.DecodeAhead = ahead;
        TSlideShow show(list, settings);
        show.PrepareFirstPicture();
        show.Begin();
        TQuietLines lines;
        std::vector<QRgb> centres;
        for (int step = 0; step < 2; ++step) {
            ASSERT_EQ(show.Step(), TIndexStepResult::Show);
            QImage offscreen(100, 75, QImage::Format_RGB32);
            offscreen.fill(0xFF000000u);
            show.ComposePicture(offscreen, lines);
            show.ComposePreview(offscreen);
            centres.push_back(offscreen.pixel(50, 37) & 0xFFFFFF);
        }
        EXPECT_GT(qRed(centres[0]), 200);
        EXPECT_GT(qBlue(centres[1]), 200);
        ASSERT_EQ(lines.Lines.size(), 2u);
        EXPECT_EQ(lines.Lines[0].rfind("ﾒｰｶｰ:Maker ,", 0), 0u);
        EXPECT_EQ(lines.Lines[1], "");
        EXPECT_EQ(show.PreparedPicturesShown(), ahead ? 2 : 0);
        // With LOOP off the first picture would end the show: it is not prepared.
        EXPECT_FALSE(show.PreparingPicture());
        EXPECT_EQ(show.PreparedPicturePath(), "");
    }
}

TEST(SlideShow, AShowStartsAtItsStartPictureAndGoesOnInOrder)
{
    // Four pictures: /a/f0.jpg, /a/f1.jpg, /b/f2.jpg, /b/f3.jpg.
    const struct {
        const char* Start;
        bool Loop;
        std::vector<int> Shown;
        TIndexStepResult Last;
    } cases[] = {
        {"/b/f2.jpg", true, {2, 3, 0, 1, 2, 3}, TIndexStepResult::Show},
        // With LOOP off the show ends after the last picture, wherever it began.
        {"/b/f2.jpg", false, {2, 3}, TIndexStepResult::EndOfShow},
        {"/b/f3.jpg", false, {3}, TIndexStepResult::EndOfShow},
        {"/a/f0.jpg", false, {0, 1, 2, 3}, TIndexStepResult::EndOfShow},
        // A start picture the search did not list: the first.
        {"/c/f9.jpg", false, {0, 1, 2, 3}, TIndexStepResult::EndOfShow},
        {"", false, {0, 1, 2, 3}, TIndexStepResult::EndOfShow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Start) + (c.Loop ? " LOOP on" : " LOOP off"));
        TListedShow show(4, c.Loop, c.Start);
        TIndexStepResult last{};
        EXPECT_EQ(show.Run(6, last), c.Shown);
        EXPECT_EQ(last, c.Last);
    }
}

// Two 64 × 48 pictures in a folder of their own, a red and b blue, of a
// kind the extension names, listed in that order; and the settings of a
// 100 × 75 picture area.
struct TTwoPictures {
    explicit TTwoPictures(const std::string& extension = ".jpg")
    {
        for (const auto& [name, colour] : {std::pair{"a", 0xFF0000u}, std::pair{"b", 0x0000FFu}}) {
            const std::string file = name + extension;
            if (extension == ".png")
                WriteBytes(Folder.File(file), PngBytes(64, 48, SolidPattern(colour)));
            else
                WriteJpeg(Folder.File(file), 64, 48, SolidPattern(colour));
            List.Add(Folder.Text(), file);
        }
        List.Finish();
        Settings.Width = 100;
        Settings.Height = 75;
    }

    TTempFolder Folder;
    TPictureList List;
    TSlideShowSettings Settings;
};

TEST(SlideShow, TheStartPictureIsTheOneDecodedAhead)
{
    TTwoPictures two;
    TTempFolder& folder = two.Folder;
    TSlideShowSettings settings = two.Settings;
    settings.StartPicture = folder.Text() + "b.jpg";
    TSlideShow show(two.List, settings);
    show.PrepareFirstPicture();
    ASSERT_TRUE(WaitUntil([&] { return !show.PreparedPicturePath().empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(show.PreparedPicturePath(), folder.Text() + "b.jpg");
    show.Begin();
    ASSERT_EQ(show.Step(), TIndexStepResult::Show);
    EXPECT_EQ(show.Position().FCurrentIndex, 1);
    QImage offscreen(100, 75, QImage::Format_RGB32);
    offscreen.fill(0xFF000000u);
    TQuietLines lines;
    show.ComposePicture(offscreen, lines);
    EXPECT_GT(qBlue(offscreen.pixel(50, 37)), 200);
    EXPECT_EQ(show.PreparedPicturesShown(), 1);
}

// Two files that fail and a good one, LOOP and PREVIEW on: each failure is
// to be reported at its first turn only, the show's own steps then pass over
// both and show the good picture at every tick, no preview fails a step,
// and a user who steps back onto a failed file gets its error unreported.
TEST(SlideShow, AFileThatFailedIsReportedOnceAndPassedOverByTheShowsOwnSteps)
{
    TTempFolder folder;
    WriteBytes(folder.File("a.jpg"), ResizedHeaderJpeg(JpegBytes(16, 16, SolidPattern(0xFF0000)), 23000, 23000));
    WriteEmptyFile(folder.File("b.jpg"));
    WriteJpeg(folder.File("c.jpg"), 64, 48, SolidPattern(0x0000FF));
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "decoded ahead" : "loaded when due");
        TPictureList list;
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            list.Add(folder.Text(), name);
        list.Finish();
        TSlideShowSettings settings;
        settings.Width = 100;
        settings.Height = 75;
        settings.Preview = true;
        settings.PreviewWidth = 6;
        settings.PreviewHeight = 5;
        settings.DecodeAhead = ahead;
        TSlideShow show(list, settings);
        show.PrepareFirstPicture();
        show.Begin();
        TQuietLines lines;
        // One step: the index shown, and whether an error ended it and was to be reported.
        struct TStep {
            int Index;
            bool Failed;
            bool Reported;
            bool operator==(const TStep&) const = default;
        };
        const auto step = [&](TStepBy by) {
            EXPECT_EQ(show.Step(by), TIndexStepResult::Show);
            QImage offscreen(100, 75, QImage::Format_RGB32);
            offscreen.fill(0xFF000000u);
            TStep done{show.Position().FCurrentIndex, false, false};
            try {
                show.ComposePicture(offscreen, lines);
                show.ComposePreview(offscreen);
                EXPECT_GT(qBlue(offscreen.pixel(50, 37)), 200);
            } catch (...) {
                done.Failed = true;
                done.Reported = show.ReportStepError();
            }
            return done;
        };
        std::vector<TStep> steps;
        for (int i = 0; i < 6; ++i)
            steps.push_back(step(TStepBy::Show));
        const std::vector<TStep> expected = {{0, true, true},   {1, true, true},   {2, false, false},
                                             {2, false, false}, {2, false, false}, {2, false, false}};
        EXPECT_TRUE(steps == expected);
        EXPECT_TRUE(show.FailedBefore(folder.File("a.jpg")));
        EXPECT_FALSE(show.FailedBefore(folder.File("c.jpg")));
        // Stepping back from the good picture: the user sees the file asked for.
        show.StepBack();
        EXPECT_TRUE(step(TStepBy::User) == (TStep{1, true, false}));
        EXPECT_TRUE(step(TStepBy::Show) == (TStep{2, false, false}));
    }
}

// Holds the preparer's worker at the start of every preparation until
// released, as a file that never finishes reading would.
struct THeldWorker {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Released = false;
    std::atomic<int> Entered{0};

    void Hold()
    {
        ++Entered;
        std::unique_lock lock(Lock);
        // Not past the test's own time-out when a failed check left it held.
        if (!Changed.wait_for(lock, std::chrono::seconds(30), [this] { return Released; }))
            ADD_FAILURE() << "the test never let the held worker go";
    }
    void Release()
    {
        {
            const std::lock_guard lock(Lock);
            Released = true;
        }
        Changed.notify_all();
    }
};

TEST(SlideShow, AStepDoesNotWaitForAPreparationThatMakesNoProgress)
{
    TTwoPictures two(".jpg");
    THeldWorker worker;
    TSlideShowSettings settings = two.Settings;
    settings.PrepareHook = [&worker](const TPrepareRequest&) { worker.Hold(); };
    auto show = std::make_unique<TSlideShow>(two.List, settings);
    show->PrepareFirstPicture();
    show->Begin();
    ASSERT_TRUE(WaitUntil([&] { return worker.Entered > 0; }, std::chrono::seconds(20)))
        << "the first picture's preparation did not begin";
    TQuietLines lines;
    // Each step, the first one's picture held on the worker and the second
    // one's not begun, loads its own picture while the worker is still held.
    constexpr TNearColour Near{24};
    const QRgb expected[] = {0xFF0000, 0x0000FF};
    for (const QRgb colour : expected) {
        ASSERT_EQ(show->Step(), TIndexStepResult::Show);
        QImage offscreen(100, 75, QImage::Format_RGB32);
        auto composed = std::async(std::launch::async, [&] { show->ComposePicture(offscreen, lines); });
        ASSERT_TRUE(WaitUntil([&] { return composed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                              std::chrono::seconds(20)))
            << "the step waited for the held worker";
        composed.get();
        EXPECT_FALSE(worker.Released);
        EXPECT_TRUE(Near(offscreen.pixel(50, 37), colour));
    }
    EXPECT_EQ(show->PreparedPicturesShown(), 0);
    worker.Release();
    show.reset();
}

// A picture its library decodes whole tells no progress while it is decoded;
// a step that waits for it takes the worker's picture when it is done, well
// past the stall limit, instead of decoding it once more itself.
TEST(SlideShow, AStepWaitsForAPictureDecodedWholeToItsEnd)
{
    TTwoPictures two(".png");
    THeldWorker worker;
    TSlideShowSettings settings = two.Settings;
    settings.AllFormats = true;
    settings.PrepareHook = [&worker](const TPrepareRequest&) { worker.Hold(); };
    auto show = std::make_unique<TSlideShow>(two.List, settings);
    show->PrepareFirstPicture();
    show->Begin();
    ASSERT_TRUE(WaitUntil([&] { return worker.Entered > 0; }, std::chrono::seconds(20)))
        << "the first picture's preparation did not begin";
    TQuietLines lines;
    ASSERT_EQ(show->Step(), TIndexStepResult::Show);
    QImage offscreen(100, 75, QImage::Format_RGB32);
    auto composed = std::async(std::launch::async, [&] { show->ComposePicture(offscreen, lines); });
    // The worker stays on the picture for several stall limits, as a large
    // picture's whole decode does.
    const auto held = 4 * TPicturePreparer::kStallLimit;
    EXPECT_NE(composed.wait_for(held), std::future_status::ready) << "the step did not wait for the worker";
    worker.Release();
    ASSERT_TRUE(WaitUntil([&] { return composed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                          std::chrono::seconds(20)))
        << "the step did not end once the worker was released";
    composed.get();
    EXPECT_TRUE(TNearColour{24}(offscreen.pixel(50, 37), 0xFF0000));
    EXPECT_EQ(show->PreparedPicturesShown(), 1);
    show.reset();
}

}  // namespace
