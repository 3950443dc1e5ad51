// The show in the real main window: the order of the pictures, the ends of
// the list, vanished files, loading and fitting, and the failures, which are
// reported once each and never stop the show.

#include "WindowTest.h"

#include "Controls.h"
#include "Fixtures.h"
#include "NearColour.h"
#include "PictureList.h"
#include "U_Thread.h"

#include <QLabel>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0x0000FF;

// Writes count solid JPEGs p00.jpg, p01.jpg … into folder.
void WritePictures(const TTempFolder& folder, int count, int size = 16)
{
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "p%02d.jpg", i);
        WriteJpeg(folder.File(name), size, size, SolidPattern(kBlue));
    }
}

TJpegOptions WithQuality(int quality)
{
    TJpegOptions options;
    options.Quality = quality;
    return options;
}

constexpr TNearColour Near{24};

void Release(QWidget* widget, Qt::Key key)
{
    QTest::keyClick(widget, key);
}

// The indexes shown by the first picture and then by `ticks` show-timer ticks;
// stops early when the program is asked to end.
std::vector<int> ShownIndexes(TFormFixture& fixture, int ticks)
{
    std::vector<int> shown{fixture.Form->CurrentIndex()};
    for (int i = 0; i < ticks && fixture.Desktop.Terminations == 0; ++i) {
        fixture.Run(&TF_Form::Timer2Timer);
        if (fixture.Desktop.Terminations == 0)
            shown.push_back(fixture.Form->CurrentIndex());
    }
    return shown;
}

TEST(Show, PicturesFollowInOrderAndLoopOffEndsAtTheSecondArrivalAtTheFirst)
{
    struct TCase {
        int Count;
        bool Loop;
        std::vector<int> Shown;
        int Terminations;
    };
    const TCase cases[] = {
        {3, true, {0, 1, 2, 0, 1}, 0},
        {3, false, {0, 1, 2}, 1},
        {1, true, {0, 0, 0, 0, 0}, 0},
        {1, false, {0}, 1},
        {10, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Count << " pictures, LOOP " << (c.Loop ? "on" : "off"));
        TTempFolder pictures;
        WritePictures(pictures, c.Count);
        TFormFixture fixture(pictures.Text(), c.Loop ? "[DEF]\n" : "[DEF]\nLOOP=OFF\n");
        fixture.StartShow();
        const int ticks = static_cast<int>(c.Shown.size()) - (c.Loop ? 1 : 0);
        EXPECT_EQ(ShownIndexes(fixture, ticks), c.Shown);
        EXPECT_EQ(fixture.Desktop.Terminations, c.Terminations);
    }
}

TEST(Show, TheFirstPictureAppearsWhenTheSearchHasFinished)
{
    TTempFolder pictures;
    WritePictures(pictures, 2);
    TFormFixture fixture(pictures.Text());
    fixture.StartShow();
    TF_Form& form = *fixture.Form;
    EXPECT_FALSE(form.Panel1->isVisibleTo(&form));
    EXPECT_TRUE(form.Panel2->isVisibleTo(&form));
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_TRUE(form.Timer2->isActive());
    EXPECT_EQ(form.CurrentIndex(), 0);
    EXPECT_EQ(form.NextIndex(), 1);
}

// Counts the ticks of the search poll's timer, before the window sees each
// one, and notes whether the search had ended by the first.
class TPollTicks : public QObject {
public:
    explicit TPollTicks(TF_Form& form) : FForm(form) { form.Timer1->installEventFilter(this); }

    int Ticks = 0;
    bool SearchEndedByFirstTick = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Timer && Ticks++ == 0)
            SearchEndedByFirstTick = !FForm.Searching() || FForm.SearchThread()->SearchDone();
        return false;
    }

private:
    TF_Form& FForm;
};

TEST(Show, TheFirstPictureAppearsAsSoonAsTheSearchEndsAndOnce)
{
    TTempFolder pictures;
    WriteJpeg(pictures.File("a.jpg"), 64, 48, SolidPattern(kGreen));
    WriteJpeg(pictures.File("b.jpg"), 64, 48, SolidPattern(kRed));
    TFormFixture fixture(pictures.Text());
    TF_Form& form = *fixture.Form;
    TPollTicks poll(form);
    // Only the event loop runs: no handler is called by the test.
    int ticksBeforePicture = -1;
    ASSERT_TRUE(WaitFor([&] {
        ticksBeforePicture = poll.Ticks;
        return form.L_NowPic->text() == QLatin1String("1");
    })) << "no first picture within 30 s";
    if (ticksBeforePicture > 0 && !poll.SearchEndedByFirstTick)
        GTEST_SKIP() << "the search of two pictures outlasted the poll's first 500 ms here";
    EXPECT_EQ(ticksBeforePicture, 0) << "the first picture waited for a tick of Timer1";
    EXPECT_FALSE(form.Searching());
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_FALSE(form.Panel1->isVisibleTo(&form));
    EXPECT_TRUE(Near(form.Image1->Bitmap().pixel(500, 375), kGreen));

    // A late tick, and whatever the end of the search left queued, show
    // nothing more: the first picture came once.
    fixture.Run(&TF_Form::Timer1Timer);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.CurrentIndex(), 0);
    EXPECT_EQ(form.NextIndex(), 1);
    EXPECT_EQ(form.L_NowPic->text(), "1");
    EXPECT_TRUE(fixture.Desktop.Messages.empty());
}

TEST(Show, AnEndDuringTheSearchIsNotUndoneWhenTheSearchEnds)
{
    TTempFolder pictures;
    WriteJpeg(pictures.File("a.jpg"), 64, 48, SolidPattern(kGreen));
    TFormFixture fixture(pictures.Text());
    TF_Form& form = *fixture.Form;
    fixture.Run(&TF_Form::Button1Click);
    ASSERT_EQ(fixture.Desktop.Terminations, 1);
    // The recording desktop keeps the event loop going: the search's end
    // arrives, and the show must not begin after it was ended.
    TMyThread* search = form.SearchThread();
    ASSERT_TRUE(WaitFor([&] { return search->isFinished(); })) << "the search did not end within 30 s";
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.Panel1->isVisibleTo(&form));
    EXPECT_FALSE(form.Timer2->isActive());
    EXPECT_NE(form.L_NowPic->text(), "1");
}

TEST(Show, AVanishedFileIsSkippedAndDropped)
{
    TTempFolder pictures;
    WritePictures(pictures, 4);
    TFormFixture fixture(pictures.Text());
    fixture.StartShow();
    TF_Form& form = *fixture.Form;
    std::filesystem::remove(pictures.File("p01.jpg"));
    fixture.Run(&TF_Form::Timer2Timer);
    EXPECT_EQ(form.Pictures().Count(), 3);
    EXPECT_EQ(form.Pictures().Path(form.CurrentIndex()), pictures.Text() + "p02.jpg");
    EXPECT_EQ(form.L_Total->text(), "/3");
    EXPECT_EQ(form.ScrollBar1->maximum(), 2);

    // The last entry vanishes while the one before it is on show: the step
    // wraps to the first picture.
    ASSERT_EQ(form.NextIndex(), 2);
    std::filesystem::remove(pictures.File("p03.jpg"));
    fixture.Run(&TF_Form::Timer2Timer);
    EXPECT_EQ(form.Pictures().Count(), 2);
    EXPECT_EQ(form.CurrentIndex(), 0);
    EXPECT_EQ(form.Pictures().Path(0), pictures.Text() + "p00.jpg");
    // The folder jumps are rebuilt with the list, so they never name an index past it.
    EXPECT_EQ(form.FolderJumps().Next.size(), 2u);
    EXPECT_EQ(fixture.Desktop.Terminations, 0);
}

TEST(Show, NoPicturesLeftEndsWithItsMessage)
{
    struct TCase {
        const char* Name;
        int Pictures;
    };
    for (const TCase& c : {TCase{"empty tree", 0}, TCase{"all files vanished", 3}}) {
        SCOPED_TRACE(c.Name);
        TTempFolder pictures;
        WritePictures(pictures, c.Pictures);
        TFormFixture fixture(pictures.Text());
        if (c.Pictures) {
            fixture.StartShow();
            std::filesystem::remove_all(pictures.Path());
            fixture.Run(&TF_Form::Timer2Timer);
        } else {
            fixture.StartShow();
        }
        ASSERT_EQ(fixture.Desktop.Messages.size(), 1u);
        EXPECT_EQ(fixture.Desktop.Messages[0].Text, "画像がありません");
        EXPECT_EQ(fixture.Desktop.Messages[0].Caption, "終了");
        EXPECT_EQ(fixture.Desktop.Terminations, 1);
        EXPECT_FALSE(fixture.Form->Timer2->isActive());
        EXPECT_TRUE(fixture.Form->FoundNoPictures());
    }
}

TEST(Show, PicturesAreFittedIntoThePictureArea)
{
    struct TCase {
        const char* Ini;
        int Width, Height;
        QRect Covered;  // inclusive pixel bounds the picture covers
    };
    const TCase cases[] = {
        {"[DEF]\n", 100, 100, QRect(QPoint(125, 0), QPoint(874, 748))},
        {"[DEF]\nSIZE=1\n", 100, 100, QRect(QPoint(450, 325), QPoint(549, 424))},
        {"[DEF]\n", 2000, 1000, QRect(QPoint(0, 125), QPoint(998, 624))},
        {"[DEF]\n", 800, 600, QRect(QPoint(0, 0), QPoint(999, 748))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Ini << c.Width << "x" << c.Height);
        TTempFolder pictures;
        WriteJpeg(pictures.Text() + "a.jpg", c.Width, c.Height, SolidPattern(kRed), WithQuality(100));
        TFormFixture fixture(pictures.Text(), c.Ini);
        fixture.StartShow();
        const QImage& shown = fixture.Form->Image1->Bitmap();
        ASSERT_EQ(shown.size(), QSize(1000, 750));
        const QRect r = c.Covered;
        for (QPoint inside : {r.topLeft(), r.bottomRight(), r.center()})
            EXPECT_TRUE(Near(shown.pixel(inside), kRed)) << inside.x() << "," << inside.y();
        const QPoint outside[] = {r.topLeft() - QPoint(1, 0), r.bottomRight() + QPoint(1, 0),
                                  r.bottomRight() + QPoint(0, 1)};
        for (QPoint p : outside)
            if (shown.rect().contains(p)) {
                EXPECT_EQ(shown.pixel(p), qRgb(0, 0, 0)) << p.x() << "," << p.y();
            }
    }
}

TEST(Show, ATruncatedJpegShowsItsMissingPartMidGray)
{
    TTempFolder pictures;
    WriteBytes(pictures.Text() + "cut.jpg",
               TruncatedJpeg(JpegBytes(800, 600, SolidPattern(kRed), WithQuality(90)), 0.3));
    TFormFixture fixture(pictures.Text());
    fixture.StartShow();
    const QImage& shown = fixture.Form->Image1->Bitmap();
    EXPECT_TRUE(Near(shown.pixel(500, 20), kRed));
    EXPECT_TRUE(Near(shown.pixel(500, 700), Gray(128), 6));
    EXPECT_TRUE(fixture.Desktop.Messages.empty());
    EXPECT_TRUE(fixture.Form->Timer2->isActive());
}

TEST(Show, AJpegWithADamagedHeaderShowsBlackAndTheShowGoesOn)
{
    TTempFolder pictures;
    WriteJpeg(pictures.Text() + "a.jpg", 64, 48, SolidPattern(kGreen));
    WriteBytes(pictures.Text() + "b.jpg", DamagedHeaderJpeg(JpegBytes(64, 48, SolidPattern(kRed))));
    TFormFixture fixture(pictures.Text());
    fixture.StartShow();
    TF_Form& form = *fixture.Form;
    ASSERT_TRUE(Near(form.Image1->Bitmap().pixel(500, 375), kGreen));
    fixture.Run(&TF_Form::Timer2Timer);
    EXPECT_EQ(form.CurrentIndex(), 1);
    EXPECT_EQ(form.Image1->Bitmap().pixel(500, 375), qRgb(0, 0, 0));
    EXPECT_TRUE(form.l_exif->text().isEmpty());
    EXPECT_TRUE(fixture.Desktop.Messages.empty());
    EXPECT_TRUE(form.Timer2->isActive());
    EXPECT_EQ(form.L_NowPic->text(), "2");
}

// A picture that fails while it is decoded ends the run: the report shows the
// error, the previous picture stays on screen, the indexes have moved on; once
// the report is answered the show timer runs again, a full interval, and its
// tick shows the next picture without a key. Stepping back onto the failed
// file later shows no second report for it.
TEST(Show, AnUnreadablePictureIsReportedAndTheShowGoesOnAtTheNextInterval)
{
    struct TCase {
        const char* Name;
        std::function<void(const std::string& folder)> WriteSecond;
        const char* MessageStart;
    };
    const TCase cases[] = {
        {"zero-byte JPEG", [](const std::string& f) { WriteEmptyFile(f + "b.jpg"); }, "JPEG エラー #"},
        {"bitmap that is not one", [](const std::string& f) { WriteNotBitmap(f + "b.bmp"); },
         "ビットマップイメージが不正です."},
        {"JPEG declaring 23000 x 23000",
         [](const std::string& f) {
             WriteBytes(f + "b.jpg", ResizedHeaderJpeg(JpegBytes(16, 16, SolidPattern(kBlue)), 23000, 23000));
         },
         "JPEG エラー #"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder pictures;
        WriteJpeg(pictures.Text() + "a.jpg", 64, 48, SolidPattern(kGreen));
        c.WriteSecond(pictures.Text());
        WriteJpeg(pictures.Text() + "c.jpg", 64, 48, SolidPattern(kRed));
        TFormFixture fixture(pictures.Text(), "[DEF]\nTIME=5\n");
        TF_Form& form = *fixture.Form;
        fixture.StartShow();
        ASSERT_TRUE(fixture.Desktop.Messages.empty());
        ASSERT_TRUE(Near(form.Image1->Bitmap().pixel(500, 375), kGreen));
        fixture.Run(&TF_Form::Timer2Timer);
        ASSERT_EQ(fixture.Desktop.Messages.size(), 1u);
        EXPECT_EQ(fixture.Desktop.Messages[0].Text.rfind(c.MessageStart, 0), 0u) << fixture.Desktop.Messages[0].Text;
        EXPECT_EQ(fixture.Desktop.Messages[0].Caption, "Pexaro Ver2.4");
        EXPECT_EQ(fixture.Desktop.Messages[0].Icon, TDesktop::TIcon::Error);
        EXPECT_EQ(form.CurrentIndex(), 1);
        EXPECT_EQ(form.NextIndex(), 2);
        EXPECT_EQ(form.L_NowPic->text(), "1");
        EXPECT_EQ(form.L_File->text().toStdString(), form.Pictures().Path(1));
        EXPECT_TRUE(Near(form.Image1->Bitmap().pixel(500, 375), kGreen));
        EXPECT_EQ(fixture.Desktop.Terminations, 0);
        // The report answered: the show runs again, a full interval from now.
        ASSERT_TRUE(form.Timer2->isActive());
        EXPECT_GT(form.Timer2->remainingTime(), form.Timer2->interval() - 1000);
        EXPECT_FALSE(form.Paused());
        EXPECT_FALSE(form.B_GoStop->isChecked());

        fixture.Run(&TF_Form::Timer2Timer);
        EXPECT_EQ(form.CurrentIndex(), 2);
        EXPECT_TRUE(Near(form.Image1->Bitmap().pixel(500, 375), kRed));
        EXPECT_TRUE(form.Timer2->isActive());

        // Back onto the failed file: the user's step shows it as it is,
        // without a second report, and the show goes on.
        fixture.Run(&TF_Form::B_BeforeClick);
        EXPECT_EQ(form.CurrentIndex(), 1);
        EXPECT_EQ(fixture.Desktop.Messages.size(), 1u);
        EXPECT_TRUE(form.Timer2->isActive());
        fixture.Run(&TF_Form::B_AfterClick);
        EXPECT_EQ(form.CurrentIndex(), 2);
        EXPECT_TRUE(Near(form.Image1->Bitmap().pixel(500, 375), kRed));
    }
}

// A file that cannot even be a preview, next to a good picture, PREVIEW on:
// the good picture is shown at its turn, its preview box left empty so that
// the picture shows through, and the bad file is reported once, at its own
// turn; after that the show's steps pass over it and the good one returns.
TEST(Show, ABadNeighbourNeverHidesAGoodPicture)
{
    struct TCase {
        const char* Name;
        const char* BadFile;  // a*: before the good b.jpg, c*: after it
        std::function<void(const std::string& path)> WriteBad;
    };
    const auto huge = [](const std::string& path) {
        WriteBytes(path, ResizedHeaderJpeg(JpegBytes(16, 16, SolidPattern(kBlue)), 23000, 23000));
    };
    const TCase cases[] = {
        {"23000 x 23000 before", "a.jpg", huge},
        {"23000 x 23000 after", "c.jpg", huge},
        {"zero bytes before", "a.jpg", WriteEmptyFile},
        {"not a bitmap after", "c.bmp", WriteNotBitmap},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder pictures;
        c.WriteBad(pictures.File(c.BadFile));
        WriteJpeg(pictures.File("b.jpg"), 64, 48, SolidPattern(kRed));
        TFormFixture fixture(pictures.Text(), "[DEF]\nPREVIEW=ON\n");
        TF_Form& form = *fixture.Form;
        fixture.StartShow();
        const bool badFirst = c.BadFile[0] == 'a';
        const QImage& shown = form.Image1->Bitmap();
        const auto goodOnScreen = [&] {
            // The centre, and the preview box's corner and middle (the box
            // is (5, 60, 71, 110) at 1000 x 750).
            for (const QPoint p : {QPoint(500, 375), QPoint(5, 60), QPoint(38, 85)})
                if (!Near(shown.pixel(p), kRed))
                    return false;
            return true;
        };
        if (badFirst) {
            ASSERT_EQ(fixture.Desktop.Messages.size(), 1u);
            // As the user would after the box: Right, to the good picture,
            // whose preview is the bad one.
            Release(&form, Qt::Key_Right);
        }
        EXPECT_EQ(form.Pictures().Path(form.CurrentIndex()), pictures.File("b.jpg"));
        EXPECT_TRUE(goodOnScreen());
        EXPECT_EQ(fixture.Desktop.Messages.size(), badFirst ? 1u : 0u);
        EXPECT_EQ(form.L_NowPic->text().toInt(), form.CurrentIndex() + 1);
        EXPECT_TRUE(form.Timer2->isActive());
        for (int tick = 0; tick < 4; ++tick) {
            fixture.Run(&TF_Form::Timer2Timer);
            // What is on screen is the good picture at every tick, also
            // while the bad one's report is up at its first turn.
            EXPECT_TRUE(goodOnScreen()) << tick;
            EXPECT_TRUE(form.Timer2->isActive()) << tick;
        }
        EXPECT_EQ(fixture.Desktop.Messages.size(), 1u);
        EXPECT_EQ(form.Pictures().Path(form.CurrentIndex()), pictures.File("b.jpg"));
    }
}

// Counts the ticks of a timer before the window sees each one.
class TTicks : public QObject {
public:
    explicit TTicks(QTimer* timer) { timer->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Timer)
            ++Count;
        return false;
    }
};

// The first picture fails; once its report is answered, the event loop
// alone brings the good one at the show timer's next tick.
TEST(Show, AfterAReportTheNextGoodPictureComesAtTheNextTickWithoutAKey)
{
    TTempFolder pictures;
    WriteBytes(pictures.File("a.jpg"), ResizedHeaderJpeg(JpegBytes(16, 16, SolidPattern(kBlue)), 23000, 23000));
    WriteJpeg(pictures.File("b.jpg"), 64, 48, SolidPattern(kRed));
    TFormFixture fixture(pictures.Text(), "[DEF]\nTIME=1\nPREVIEW=ON\n");
    TF_Form& form = *fixture.Form;
    TTicks ticks(form.Timer2);
    fixture.StartShow();
    ASSERT_EQ(fixture.Desktop.Messages.size(), 1u);
    ASSERT_TRUE(form.Timer2->isActive());
    EXPECT_EQ(form.Timer2->interval(), 1001);
    ASSERT_TRUE(WaitFor([&] { return Near(form.Image1->Bitmap().pixel(500, 375), kRed); }))
        << "the good picture never came";
    EXPECT_EQ(ticks.Count, 1);
    EXPECT_EQ(fixture.Desktop.Messages.size(), 1u);
}

// A report met while the show is held leaves it held: the timer stays off
// with the pause button down until the user lets the show go on.
TEST(Show, AReportWhilePausedLeavesTheShowHeld)
{
    TTempFolder pictures;
    WriteJpeg(pictures.File("a.jpg"), 64, 48, SolidPattern(kGreen));
    WriteEmptyFile(pictures.File("b.jpg"));
    TFormFixture fixture(pictures.Text());
    TF_Form& form = *fixture.Form;
    fixture.StartShow();
    Release(&form, Qt::Key_Space);
    ASSERT_TRUE(form.Paused());
    Release(&form, Qt::Key_Right);
    ASSERT_EQ(fixture.Desktop.Messages.size(), 1u);
    EXPECT_EQ(form.CurrentIndex(), 1);
    EXPECT_TRUE(form.Paused());
    EXPECT_TRUE(form.B_GoStop->isChecked());
    EXPECT_FALSE(form.Timer2->isActive());
    Release(&form, Qt::Key_Space);
    EXPECT_FALSE(form.B_GoStop->isChecked());
    EXPECT_TRUE(form.Timer2->isActive());
}

// LOOP on, two bad files and one good one, the show left to its timer (TIME
// 0: a tick every millisecond): each bad file is reported once, then the good
// picture comes at every tick. With only bad files the show still ticks at
// its interval, silently, and each tick ends.
TEST(Show, WithLoopOnEachBadFileIsReportedOnceAndTheGoodPictureKeepsComing)
{
    struct TCase {
        const char* Name;
        bool WithGood;
    };
    for (const TCase& c : {TCase{"two bad, one good", true}, TCase{"only bad", false}}) {
        SCOPED_TRACE(c.Name);
        TTempFolder pictures;
        WriteBytes(pictures.File("a.jpg"), ResizedHeaderJpeg(JpegBytes(16, 16, SolidPattern(kBlue)), 23000, 23000));
        WriteNotBitmap(pictures.File("b.bmp"));
        if (c.WithGood)
            WriteJpeg(pictures.File("c.jpg"), 64, 48, SolidPattern(kRed));
        TFormFixture fixture(pictures.Text(), "[DEF]\nTIME=0\nPREVIEW=ON\nLOOP=ON\n");
        TF_Form& form = *fixture.Form;
        // Connected after the window's own handler: what each tick showed.
        std::vector<int> shown;
        QObject::connect(form.Timer2, &QTimer::timeout, &form, [&] { shown.push_back(form.CurrentIndex()); });
        fixture.StartShow();
        ASSERT_TRUE(WaitFor([&] { return shown.size() >= 12; })) << "the show stopped after " << shown.size();
        ASSERT_EQ(fixture.Desktop.Messages.size(), 2u);
        EXPECT_EQ(fixture.Desktop.Messages[0].Text.rfind("JPEG エラー #", 0), 0u);
        EXPECT_EQ(fixture.Desktop.Messages[1].Text, "ビットマップイメージが不正です.");
        if (c.WithGood) {
            EXPECT_EQ(shown[0], 1);
            for (std::size_t i = 1; i < shown.size(); ++i)
                EXPECT_EQ(shown[i], 2) << i;
            EXPECT_TRUE(Near(form.Image1->Bitmap().pixel(500, 375), kRed));
        }
        EXPECT_TRUE(form.Timer2->isActive());
        EXPECT_EQ(form.Timer2->interval(), 1);
        EXPECT_EQ(fixture.Desktop.Terminations, 0);
    }
}

TEST(Show, ThePreviewShowsTheNextPictureInItsBox)
{
    TTempFolder pictures;
    WriteJpeg(pictures.Text() + "a.jpg", 400, 300, SolidPattern(kGreen));
    WriteJpeg(pictures.Text() + "b.jpg", 4000, 3000, SolidPattern(kRed));
    TFormFixture fixture(pictures.Text(), "[DEF]\nPREVIEW=ON\n");
    fixture.StartShow();
    const QImage& shown = fixture.Form->Image1->Bitmap();
    // The 66 × 50 box at (5, 60); a 4000 × 3000 picture decoded at 1/8 fills
    // (5, 60, 71, 109).
    EXPECT_TRUE(Near(shown.pixel(5, 60), kRed));
    EXPECT_TRUE(Near(shown.pixel(70, 108), kRed));
    EXPECT_TRUE(Near(shown.pixel(71, 80), kGreen));
    EXPECT_TRUE(Near(shown.pixel(40, 109), kGreen));
    EXPECT_TRUE(Near(shown.pixel(500, 375), kGreen));
}

}  // namespace
