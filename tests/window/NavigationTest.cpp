// The user's ways through the show, by real key and mouse events on the
// main window: steps, folder jumps, pause, the interval, the scroll bar,
// opening the folder and ending.

#include "WindowTest.h"

#include "Controls.h"
#include "Fixtures.h"
#include "PictureList.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

void WriteTree(const TTempFolder& root, const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        std::filesystem::create_directories(std::filesystem::path(root.File(file)).parent_path());
        WriteJpeg(root.File(file), 8, 8, SolidPattern(0x808080));
    }
}

std::vector<std::string> Numbered(int count)
{
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i)
        files.push_back("p" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".jpg");
    return files;
}

const std::vector<std::string> kSixInThreeFolders = {"a/1.jpg", "a/2.jpg", "b/1.jpg", "c/1.jpg", "c/2.jpg", "c/3.jpg"};

void Release(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(widget, key, modifiers);
}

struct TShow {
    TShow(const std::vector<std::string>& files, const std::string& ini = "[DEF]\n")
        : Fixture((WriteTree(Root, files), Root.Text()), ini)
    {
        Fixture.StartShow();
        Form().show();
    }
    TF_Form& Form() { return *Fixture.Form; }
    int Ended() const { return Fixture.Desktop.Terminations; }
    // Moves forward until index is on show: within one round of the list, or
    // it never comes.
    void GoTo(int index)
    {
        for (int steps = 0; Form().CurrentIndex() != index; ++steps) {
            if (steps > Form().Pictures().Count()) {
                ADD_FAILURE() << "picture " << index << " did not come on show in " << steps
                              << " steps forward; the show stands at " << Form().CurrentIndex();
                return;
            }
            Release(&Form(), Qt::Key_Right);
        }
    }

    TTempFolder Root;
    TFormFixture Fixture;
};

TEST(Navigation, OnePictureWithLoopOnIsShownAgainByEveryStep)
{
    TShow show({"only.jpg"});
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_B, Qt::Key_F}) {
        show.Form().L_NowPic->setText("x");
        Release(&show.Form(), key);
        EXPECT_EQ(show.Form().CurrentIndex(), 0);
        EXPECT_EQ(show.Form().L_NowPic->text(), "1") << key;
    }
    EXPECT_EQ(show.Ended(), 0);
}

TEST(Navigation, OnePictureWithLoopOffEndsOnAnyStep)
{
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
        TShow show({"only.jpg"}, "[DEF]\nLOOP=OFF\n");
        Release(&show.Form(), key);
        EXPECT_EQ(show.Ended(), 1) << key;
    }
}

TEST(Navigation, StepBackWithLoopOff)
{
    {
        TShow show(Numbered(10), "[DEF]\nLOOP=OFF\n");
        show.GoTo(1);
        Release(&show.Form(), Qt::Key_Left);
        EXPECT_EQ(show.Ended(), 1);
    }
    {
        TShow show(Numbered(10), "[DEF]\nLOOP=OFF\n");
        Release(&show.Form(), Qt::Key_Left);
        EXPECT_EQ(show.Ended(), 0);
        EXPECT_EQ(show.Form().CurrentIndex(), 9);
    }
}

TEST(Navigation, FolderJumpsGoToTheFirstPictureOfTheNextAndPreviousFolder)
{
    struct TCase {
        int From;
        Qt::Key Key;
        int To;
    };
    for (const TCase& c : {TCase{4, Qt::Key_Up, 0}, TCase{4, Qt::Key_Down, 2}, TCase{0, Qt::Key_Down, 3},
                           TCase{1, Qt::Key_Up, 2}, TCase{2, Qt::Key_Up, 3}}) {
        TShow show(kSixInThreeFolders);
        show.GoTo(c.From);
        Release(&show.Form(), c.Key);
        EXPECT_EQ(show.Form().CurrentIndex(), c.To) << "from " << c.From << " key " << c.Key;
    }
    // The buttons do the same as the keys.
    TShow show(kSixInThreeFolders);
    show.GoTo(4);
    show.Form().B_Dir2->click();
    EXPECT_EQ(show.Form().CurrentIndex(), 2);
    show.Form().B_Dir->click();
    EXPECT_EQ(show.Form().CurrentIndex(), 3);

    TShow loopOff(kSixInThreeFolders, "[DEF]\nLOOP=OFF\n");
    loopOff.GoTo(4);
    Release(&loopOff.Form(), Qt::Key_Up);
    EXPECT_EQ(loopOff.Ended(), 1);
}

TEST(Navigation, StepsWhilePausedShowOnePictureEachAndTheShowStaysHeld)
{
    TShow show(Numbered(6));
    TF_Form& form = show.Form();
    Release(&form, Qt::Key_Space);
    EXPECT_TRUE(form.Paused());
    EXPECT_TRUE(form.B_GoStop->isChecked());
    EXPECT_FALSE(form.Timer2->isActive());
    for (int i = 1; i <= 3; ++i) {
        Release(&form, Qt::Key_Right);
        EXPECT_EQ(form.CurrentIndex(), i);
        EXPECT_FALSE(form.Timer2->isActive());
    }
    Release(&form, Qt::Key_Space);
    EXPECT_FALSE(form.Paused());
    EXPECT_FALSE(form.B_GoStop->isChecked());
    ASSERT_TRUE(form.Timer2->isActive());
    // Resuming waits a full interval.
    EXPECT_GT(form.Timer2->remainingTime(), form.Timer2->interval() - 500);
    EXPECT_EQ(form.CurrentIndex(), 3);

    // A click on the toggle button pauses too.
    QTest::mouseClick(form.B_GoStop, Qt::LeftButton);
    EXPECT_TRUE(form.Paused());
    EXPECT_TRUE(form.B_GoStop->isChecked());
}

TEST(Navigation, KeysAreIgnoredWhileTheSearchRuns)
{
    TTempFolder root;
    WriteTree(root, Numbered(3));
    TFormFixture fixture(root.Text());
    ASSERT_TRUE(fixture.Form->Searching());
    Release(fixture.Form.get(), Qt::Key_Right);
    Release(fixture.Form.get(), Qt::Key_Escape);
    QTest::mouseClick(fixture.Form->Image1, Qt::LeftButton);
    EXPECT_EQ(fixture.Desktop.Terminations, 0);
    fixture.StartShow();
    EXPECT_EQ(fixture.Form->CurrentIndex(), 0);
    EXPECT_EQ(fixture.Form->NextIndex(), 1);
}

TEST(Navigation, KeysActOnReleaseOncePerPress)
{
    TShow show(Numbered(6));
    TF_Form& form = show.Form();
    QTest::keyPress(&form, Qt::Key_Right);
    EXPECT_EQ(form.CurrentIndex(), 0);
    // Auto-repeat sends releases that are not the end of the press.
    for (int i = 0; i < 3; ++i) {
        QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(&form, &repeat);
    }
    EXPECT_EQ(form.CurrentIndex(), 0);
    QTest::keyRelease(&form, Qt::Key_Right);
    EXPECT_EQ(form.CurrentIndex(), 1);
    // Keys meant for a control reach the show first.
    QTest::keyClick(form.ScrollBar1, Qt::Key_Right);
    EXPECT_EQ(form.CurrentIndex(), 2);
}

TEST(Navigation, TheUpDownSetsTheIntervalWithAHundredMillisecondsAdded)
{
    TShow show(Numbered(2), "[DEF]\nTIME=3\n");
    TF_Form& form = show.Form();
    EXPECT_EQ(form.Timer2->interval(), 3001);
    for (int i = 0; i < 4; ++i)
        form.UpDown1->ClickButton(TUpDown::TButton::Down);
    EXPECT_EQ(form.L_Time->text(), "0");
    EXPECT_EQ(form.Timer2->interval(), 100);
    form.UpDown1->ClickButton(TUpDown::TButton::Up);
    EXPECT_EQ(form.Timer2->interval(), 1100);
    EXPECT_TRUE(form.Timer2->isActive());

    // A real click on the lower half of the control steps down.
    QTest::mouseClick(form.UpDown1, Qt::LeftButton, Qt::NoModifier, QPoint(8, 14));
    EXPECT_EQ(form.L_Time->text(), "0");
    // While paused the timer stays off.
    Release(&form, Qt::Key_Space);
    form.UpDown1->ClickButton(TUpDown::TButton::Up);
    EXPECT_EQ(form.Timer2->interval(), 1100);
    EXPECT_FALSE(form.Timer2->isActive());
}

TEST(Navigation, DraggingTheScrollBarAndLettingGoShowsThatPicture)
{
    TShow show(Numbered(12));
    TF_Form& form = show.Form();
    ASSERT_EQ(form.ScrollBar1->maximum(), 11);
    form.ScrollBar1->setSliderDown(true);
    form.ScrollBar1->setSliderPosition(3);
    // Each notification shows one more than the position the bar had before it.
    EXPECT_EQ(form.L_NowPic->text(), "1");
    form.ScrollBar1->setSliderPosition(7);
    EXPECT_EQ(form.L_NowPic->text(), "4");
    EXPECT_EQ(form.NextIndex(), 7);
    EXPECT_EQ(form.CurrentIndex(), 0);
    form.ScrollBar1->setSliderDown(false);
    QTest::mouseRelease(form.ScrollBar1, Qt::LeftButton, Qt::NoModifier, QPoint(100, 8));
    EXPECT_EQ(form.CurrentIndex(), 7);
    EXPECT_EQ(form.ScrollBar1->value(), 7);
    EXPECT_EQ(form.L_NowPic->text(), "8");
}

TEST(Navigation, ShiftEscOpensTheCurrentFolderAndEnds)
{
    TShow show(kSixInThreeFolders);
    show.GoTo(3);
    Release(&show.Form(), Qt::Key_Escape, Qt::ShiftModifier);
    ASSERT_EQ(show.Fixture.Desktop.OpenedFolders.size(), 1u);
    EXPECT_EQ(show.Fixture.Desktop.OpenedFolders[0], show.Root.Text() + "c");
    EXPECT_EQ(show.Fixture.Desktop.SelectedPictures[0], show.Root.Text() + "c/1.jpg");
    EXPECT_EQ(show.Ended(), 1);
}

TEST(Navigation, WaysToEnd)
{
    const std::vector<std::pair<const char*, std::function<void(TF_Form&)>>> ways = {
        {"Esc", [](TF_Form& f) { Release(&f, Qt::Key_Escape); }},
        {"q", [](TF_Form& f) { Release(&f, Qt::Key_Q); }},
        {"Ctrl+Q", [](TF_Form& f) { Release(&f, Qt::Key_Q, Qt::ControlModifier); }},
        {"right click on the picture", [](TF_Form& f) { QTest::mouseClick(f.Image1, Qt::RightButton); }},
        {"right click on the window", [](TF_Form& f) { QTest::mouseClick(&f, Qt::RightButton); }},
        {"end button", [](TF_Form& f) { QTest::mouseClick(f.B_End, Qt::LeftButton); }},
    };
    for (const auto& [name, way] : ways) {
        TShow show(Numbered(2));
        way(show.Form());
        EXPECT_EQ(show.Ended(), 1) << name;
        EXPECT_TRUE(show.Fixture.Desktop.OpenedFolders.empty()) << name;
    }
}

TEST(Navigation, LeftClickAndTheBarButtonsStep)
{
    TShow show(Numbered(5));
    TF_Form& form = show.Form();
    QTest::mouseClick(form.Image1, Qt::LeftButton);
    EXPECT_EQ(form.CurrentIndex(), 1);
    QTest::mouseClick(form.B_After, Qt::LeftButton);
    EXPECT_EQ(form.CurrentIndex(), 2);
    QTest::mouseClick(form.B_Before, Qt::LeftButton);
    EXPECT_EQ(form.CurrentIndex(), 1);
    QTest::mouseClick(form.Image1, Qt::MiddleButton);
    EXPECT_EQ(form.CurrentIndex(), 1);
    // The labels and the bar answer no clicks of their own.
    for (QWidget* quiet : std::initializer_list<QWidget*>{form.L_File, form.Panel2, form.L_NowPic})
        QTest::mouseClick(quiet, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QTest::mouseClick(form.L_File, Qt::RightButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(form.CurrentIndex(), 1);
    EXPECT_EQ(show.Ended(), 0);
}

TEST(Navigation, WithButtonTwoThePointerNearTheTopBringsUpTheBar)
{
    TShow show(Numbered(2), "[DEF]\nBUTTON=2\nSIZE=2\n");
    TF_Form& form = show.Form();
    ASSERT_FALSE(form.Panel2->isVisible());
    // Over the window, rows 0 to 49; the picture area starts at row 96 of a
    // 1000 × 750 screen at 75 %, so its top 50 rows count too.
    struct TMove {
        QWidget* Over;
        int Y;
        bool BarAfter;
    };
    const TMove moves[] = {
        {&form, 10, true},       {&form, 49, true},       {&form, 50, false},       {&form, 80, false},
        {form.Image1, 10, true}, {form.Image1, 49, true}, {form.Image1, 60, false},
    };
    for (const TMove& m : moves) {
        QTest::mouseMove(m.Over, QPoint(300, m.Y));
        QCoreApplication::processEvents();
        EXPECT_EQ(form.Panel2->isVisible(), m.BarAfter) << m.Over->objectName().toStdString() << " y " << m.Y;
        EXPECT_EQ(form.L_File->isVisible(), m.BarAfter);
        EXPECT_EQ(form.UpDown1->isVisible(), m.BarAfter);
    }
}

TEST(Navigation, ButtonOneNeverShowsTheBar)
{
    TShow show(Numbered(2), "[DEF]\nBUTTON=1\n");
    TF_Form& form = show.Form();
    form.Image1MouseMove(10, 10);
    EXPECT_FALSE(form.Panel2->isVisible());
    EXPECT_FALSE(form.L_File->isVisible());
    EXPECT_FALSE(form.l_exif->isVisible());
}

}  // namespace
