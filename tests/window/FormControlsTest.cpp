// The main window as it starts: its controls, the settings it takes over,
// the picture area's geometry, the root folder and the error report.

#include "WindowTest.h"

#include "Controls.h"
#include "Fitting.h"
#include "PexaroError.h"
#include "PictureList.h"
#include "SlowWalkTree.h"
#include "Startup.h"
#include "TApplication.h"
#include "U_Thread.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

struct TControlRow {
    const char* Name;
    const char* Kind;
    const char* Parent;
    QRect Geometry;
    const char* Text;     // nullptr: not looked at
    const char* ToolTip;  // nullptr: none shown
    int FontHeight;       // 0: not looked at
    QColor Colour;        // invalid: not looked at
};

const TControlRow kControls[] = {
    {"UpDown1",
     "TUpDown",
     "F_Form",
     {4, 4, 17, 17},
     nullptr,
     "画像の表示時間（秒）、0にすると限界速度だが反応が鈍くなる",
     0,
     {}},
    {"L_Time", "QLabel", "F_Form", {20, 4, 21, 17}, "3", nullptr, 19, Qt::white},
    {"l_exif", "QLabel", "F_Form", {8, 28, 4, 4}, "", nullptr, 11, Qt::cyan},
    {"Panel2", "TPanel", "F_Form", {48, 0, 553, 25}, nullptr, nullptr, 0, {}},
    {"ScrollBar1", "TScrollBar", "Panel2", {4, 4, 233, 16}, nullptr, nullptr, 0, {}},
    {"L_NowPic", "QLabel", "Panel2", {240, 4, 41, 13}, "NowPic", nullptr, 13, Qt::white},
    {"L_Total", "QLabel", "Panel2", {280, 4, 36, 13}, "/Total", nullptr, 13, Qt::white},
    {"B_Before", "TSpeedButton", "Panel2", {328, 0, 23, 22}, nullptr, "１つ戻る", 0, {}},
    {"B_GoStop", "TSpeedButton", "Panel2", {352, 0, 23, 22}, nullptr, "一時停止・再生", 0, {}},
    {"B_After", "TSpeedButton", "Panel2", {376, 0, 24, 22}, nullptr, "一つ進める", 0, {}},
    {"B_End", "TSpeedButton", "Panel2", {400, 0, 24, 22}, nullptr, "終了", 0, {}},
    {"B_SHELL", "TSpeedButton", "Panel2", {428, 0, 24, 22}, nullptr, "終了後現在のﾌｫﾙﾀﾞを開く", 0, {}},
    {"B_play", "TSpeedButton", "Panel2", {456, 0, 23, 22}, nullptr, "BGM", 0, {}},
    {"B_Dir2", "TSpeedButton", "Panel2", {480, 0, 23, 22}, nullptr, "前のフォルダジャンプ", 0, {}},
    {"B_Dir", "TSpeedButton", "Panel2", {504, 0, 23, 22}, nullptr, "次のフォルダジャンプ", 0, {}},
    {"B_Print", "TSpeedButton", "Panel2", {528, 0, 23, 22}, nullptr, "印刷", 0, {}},
    {"L_File", "QLabel", "F_Form", {8, 40, 54, 16}, "FileName:", "ファイルのフルパス", 12, Qt::yellow},
    {"Image2", "QLabel", "Panel1", {6, 6, 304, 296}, nullptr, nullptr, 0, {}},
    {"Label1", "QLabel", "Panel1", {76, 40, 127, 19}, "ファイル検索中", nullptr, 19, Qt::yellow},
    {"Button1", "QToolButton", "Panel1", {104, 228, 75, 25}, "中断", nullptr, 0, {}},
};

class FormControls : public ::testing::Test {
protected:
    TTempFolder Pictures;
};

TEST_F(FormControls, EveryControlHasItsKindPlaceTextAndLook)
{
    TFormFixture fixture(Pictures.Text());
    TF_Form& form = *fixture.Form;
    for (const TControlRow& row : kControls) {
        SCOPED_TRACE(row.Name);
        auto* widget = form.findChild<QWidget*>(QString::fromLatin1(row.Name));
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), row.Kind);
        EXPECT_EQ(widget->parentWidget()->objectName().toStdString(), row.Parent);
        EXPECT_EQ(widget->geometry(), row.Geometry);
        if (row.Text) {
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                EXPECT_EQ(label->text().toStdString(), row.Text);
            }
            if (auto* button = qobject_cast<QToolButton*>(widget)) {
                EXPECT_EQ(button->text().toStdString(), row.Text);
            }
        }
        EXPECT_EQ(widget->toolTip().toStdString(), row.ToolTip ? row.ToolTip : "");
        if (row.FontHeight) {
            EXPECT_EQ(widget->font().pixelSize(), row.FontHeight);
        }
        if (row.Colour.isValid()) {
            EXPECT_EQ(widget->palette().color(QPalette::WindowText), row.Colour);
        }
        // No control may take the keyboard from the show.
        EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_TRUE(form.B_GoStop->isCheckable());
    EXPECT_TRUE(form.B_play->isCheckable());
    EXPECT_FALSE(form.B_After->isCheckable());
    EXPECT_EQ(form.UpDown1->Position(), 3);
    EXPECT_EQ(form.ScrollBar1->singleStep(), 1);
    EXPECT_EQ(form.ScrollBar1->pageStep(), 5);
    EXPECT_EQ(form.ScrollBar1->orientation(), Qt::Horizontal);
    EXPECT_EQ(form.Timer1->interval(), 500);
    EXPECT_EQ(form.Timer2->interval(), 3000);
    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_FALSE(form.Timer2->isActive());
    EXPECT_EQ(form.windowTitle().toStdString(), "Pexaro Ver2");
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(FormControls, StartsAsBlackScreenWithOnlyTheSearchPanel)
{
    TFormFixture fixture(Pictures.Text(), {}, {1024, 768});
    TF_Form& form = *fixture.Form;
    form.show();
    EXPECT_EQ(form.geometry(), QRect(0, 0, 1024, 768));
    EXPECT_EQ(form.Panel1->geometry(), QRect((1024 - 316) / 2, (768 - 308) / 2, 316, 308));
    EXPECT_EQ(form.Image1->geometry(), QRect(0, 0, 1024, 768));
    for (QWidget* hidden :
         std::initializer_list<QWidget*>{form.Panel2, form.UpDown1, form.L_Time, form.L_File, form.l_exif})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    EXPECT_TRUE(form.Panel1->isVisible());
    EXPECT_TRUE(form.Label1->isVisible());
    EXPECT_TRUE(form.Button1->isVisible());
    EXPECT_EQ(form.Image1->Bitmap().pixel(500, 10), qRgb(0, 0, 0));
    EXPECT_EQ(form.Offscreen().size(), QSize(1024, 768));
}

TEST(PictureArea, GeometryFollowsThePercentage)
{
    struct TCase {
        int ScreenW, ScreenH, Percentage;
        TPictureAreaGeometry Expected;
    };
    const TCase cases[] = {
        {1024, 768, 75, {128, 96, 768, 576, 51, 38}},
        {1280, 1024, 50, {320, 256, 640, 512, 42, 34}},
        {1000, 750, 100, {0, 0, 1000, 750, 66, 50}},
        {1366, 768, 75, {171, 96, 1024, 576, 68, 38}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PictureAreaGeometry(c.ScreenW, c.ScreenH, c.Percentage), c.Expected) << c.ScreenW << "x" << c.ScreenH;
}

// The picture area, its fitting and the preview box on the device's pixels
// at a device-pixel ratio: a logical screen, a ratio and a percentage, then
// where a picture and a preview go. The rows at ratio 1 are the figures of
// the logical arithmetic itself.
TEST(PictureArea, OnTheDevicePixelsAtEveryRatio)
{
    struct TScreen {
        int Width, Height;
        double Ratio;
        int Percentage;
    };
    // A picture's size and the rectangle it is stretched into.
    struct TPlaced {
        int Width, Height;
        TRect Rect;
    };
    struct TCase {
        TScreen Screen;
        TDevicePictureArea Expected;
        TPlaced Picture;
        TPlaced Preview;
    };
    const TCase cases[] = {
        {{1024, 768, 1.0, 100},
         {1024, 768, {0, 0, 1024, 768, 68, 51}, {0, 0, 1024, 768, 0, 0}, 5, 60},
         {2000, 1000, {0, 128, 1023, 640}},
         {500, 375, {5, 60, 73, 111}}},
        {{1024, 768, 1.0, 75},
         {1024, 768, {128, 96, 768, 576, 51, 38}, {128, 96, 768, 576, 0, 0}, 5, 60},
         {2000, 1000, {0, 96, 767, 480}},
         {500, 375, {5, 60, 55, 98}}},
        {{1000, 750, 1.0, 100},
         {1000, 750, {0, 0, 1000, 750, 66, 50}, {0, 0, 1000, 750, 0, 0}, 5, 60},
         {4000, 3000, {0, 0, 1000, 749}},
         {500, 375, {5, 60, 71, 109}}},
        {{1000, 750, 2.0, 100},
         {2000, 1500, {0, 0, 2000, 1500, 133, 100}, {0, 0, 1000, 750, 0, 0}, 10, 120},
         {4000, 3000, {0, 0, 2000, 1499}},
         {500, 375, {10, 120, 143, 219}}},
        {{1280, 720, 1.5, 90},
         {1920, 1080, {96, 54, 1728, 972, 115, 64}, {64, 36, 1152, 648, 0, 0}, 8, 90},
         {2000, 1000, {0, 54, 1727, 918}},
         {500, 375, {23, 90, 108, 154}}},
        {{1536, 864, 1.25, 100},
         {1920, 1080, {0, 0, 1920, 1080, 128, 72}, {0, 0, 1536, 864, 0, 0}, 6, 75},
         {4000, 3000, {240, 0, 1680, 1079}},
         {500, 375, {22, 75, 118, 147}}},
    };
    for (const TCase& c : cases) {
        const TScreen& screen = c.Screen;
        const std::string row = std::to_string(screen.Width) + "x" + std::to_string(screen.Height) + " at " +
                                std::to_string(screen.Ratio) + ", " + std::to_string(screen.Percentage) + " %";
        const TDevicePictureArea area = DevicePictureArea(screen.Width, screen.Height, screen.Ratio, screen.Percentage);
        EXPECT_EQ(area, c.Expected) << row;
        const TFit fit = FitPicture(area.Device.Width, area.Device.Height, c.Picture.Width, c.Picture.Height, 0);
        EXPECT_EQ(fit.Kind, TFitKind::Stretch) << row;
        EXPECT_EQ(fit.Rect, c.Picture.Rect) << row;
        EXPECT_EQ(PreviewRect(area.Device.PreviewWidth, area.Device.PreviewHeight, c.Preview.Width, c.Preview.Height,
                              area.PreviewLeft, area.PreviewTop),
                  c.Preview.Rect)
            << row;
    }
}

TEST_F(FormControls, SizeSettingShrinksAndCentresThePictureArea)
{
    TFormFixture fixture(Pictures.Text(), "[DEF]\nSIZE=2\n", {1024, 768});
    EXPECT_EQ(fixture.Form->Image1->geometry(), QRect(128, 96, 768, 576));
    EXPECT_EQ(fixture.Form->Offscreen().size(), QSize(768, 576));
    EXPECT_EQ(fixture.Form->PreviewWidth(), 51);
    EXPECT_EQ(fixture.Form->PreviewHeight(), 38);
    EXPECT_EQ(fixture.Form->SizeMode(), 2);
}

TEST_F(FormControls, SettingsFileReachesTheWindow)
{
    TFormFixture fixture(
        Pictures.Text(),
        "[DEF]\nTIME=7\nDIR=OFF\nEXIF=OFF\nLOOP=OFF\nBUTTON=2\nSIZE=5\nEFFECT=205\nPREVIEW=ON\nSOUND_LOOP=OFF\n");
    TF_Form& form = *fixture.Form;
    EXPECT_EQ(form.Timer2->interval(), 7001);
    EXPECT_EQ(form.UpDown1->Position(), 7);
    EXPECT_EQ(form.L_Time->text(), "7");
    EXPECT_EQ(form.HideFileName(), 1);
    EXPECT_EQ(form.HideExif(), 1);
    EXPECT_FALSE(form.Loop());
    EXPECT_EQ(form.ButtonMode(), 2);
    EXPECT_EQ(form.SizeMode(), 1);
    EXPECT_EQ(form.Image1->size(), QSize(500, 375));
    EXPECT_EQ(form.Effect(), 205);
    EXPECT_EQ(form.Preview(), 1);
    EXPECT_FALSE(form.SoundLoop());
}

TEST_F(FormControls, NoSettingsFileKeepsTheDefaults)
{
    TFormFixture fixture(Pictures.Text());
    EXPECT_EQ(fixture.Form->Timer2->interval(), 3000);
    EXPECT_TRUE(fixture.Form->Loop());
    EXPECT_FALSE(fixture.Form->SoundLoop());
    TFormFixture headingOnly(Pictures.Text(), "[DEF]\n");
    EXPECT_EQ(headingOnly.Form->Timer2->interval(), 3001);
    EXPECT_TRUE(headingOnly.Form->SoundLoop());
}

TEST(RootFolder, FirstArgumentWhenItIsAFolder)
{
    TTempFolder folder;
    const std::string file = folder.File("file.jpg");
    WriteEmptyFile(file);
    const std::string program = "/opt/pexaro/";
    const std::string root = folder.Path();
    EXPECT_EQ(ChooseRootFolder({root}, program), root + "/");
    EXPECT_EQ(ChooseRootFolder({root + "/"}, program), root + "/");
    EXPECT_EQ(ChooseRootFolder({root, "/ignored"}, program), root + "/");
    EXPECT_EQ(ChooseRootFolder({}, program), program);
    EXPECT_EQ(ChooseRootFolder({file}, program), program);
    EXPECT_EQ(ChooseRootFolder({root + "/missing"}, program), program);
    EXPECT_EQ(ChooseRootFolder({""}, program), program);
}

TEST(ErrorReport, FullStopAppendedAfterCharactersThatSortAfterIt)
{
    struct TCase {
        const char* Message;
        const char* Expected;
    };
    const TCase cases[] = {
        {"JPEG エラー #42", "JPEG エラー #42."},
        {"ビットマップイメージが不正です", "ビットマップイメージが不正です."},
        {"already ends.", "already ends."},
        {"ends in a dash -", "ends in a dash -"},
        {"ends in a bang!", "ends in a bang!"},
        {"slash/", "slash/."},
        {"", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ErrorReportText(c.Message), c.Expected) << c.Message;
}

TEST(ErrorReport, AnErrorInAHandlerIsReportedAndTheProgramRunsOn)
{
    TRecordingDesktop desktop;
    bool after = false;
    RunGuarded(desktop, [] { throw EPexaroError("ファイルが壊れています"); });
    RunGuarded(desktop, [&] { after = true; });
    ASSERT_EQ(desktop.Messages.size(), 1u);
    EXPECT_EQ(desktop.Messages[0].Text, "ファイルが壊れています.");
    EXPECT_EQ(desktop.Messages[0].Caption, "Pexaro Ver2.4");
    EXPECT_EQ(desktop.Messages[0].Icon, TDesktop::TIcon::Error);
    EXPECT_TRUE(after);
    EXPECT_EQ(desktop.Terminations, 0);
}

TEST(ErrorReport, TheApplicationCatchesWhatEscapesAnEvent)
{
    // The backstop: an error escaping a timer's slot reaches the report of
    // the application object, and the event loop goes on.
    TestDesktop().Messages.clear();
    QTimer::singleShot(0, [] { throw std::runtime_error("timer failed"); });
    bool later = false;
    QTimer::singleShot(5, [&] { later = true; });
    ASSERT_TRUE(WaitFor([&] { return later; })) << "the later timer did not fire within 30 s";
    ASSERT_EQ(TestDesktop().Messages.size(), 1u);
    EXPECT_EQ(TestDesktop().Messages[0].Text, "timer failed.");
    EXPECT_EQ(TestDesktop().Messages[0].Caption, "Pexaro Ver2.4");
}

TEST_F(FormControls, SearchPanelButtonEndsTheProgram)
{
    TFormFixture fixture(Pictures.Text());
    fixture.Form->show();
    QTest::mouseClick(fixture.Form->Button1, Qt::LeftButton);
    EXPECT_EQ(fixture.Desktop.Terminations, 1);
}

// How long a whole walk of root takes, on this thread, in milliseconds.
double WholeWalkMs(const std::string& root)
{
    TPictureList list;
    TMyThread walk(true, &list, root);
    QElapsedTimer clock;
    clock.start();
    walk.Execute();
    return clock.nsecsElapsed() / 1e6;
}

TEST_F(FormControls, EndingDuringTheSearchStopsTheWalkBeforeTheListGoes)
{
    WriteSlowWalkTree(Pictures.Text());
    std::atomic<bool> walkEnded{false};
    QElapsedTimer clock;
    qint64 closing = 0;
    {
        TFormFixture fixture(Pictures.Text());
        ASSERT_TRUE(fixture.Form->Searching());
        TMyThread* thread = fixture.Form->SearchThread();
        QObject::connect(
            thread, &QThread::finished, thread, [&] { walkEnded = true; }, Qt::DirectConnection);
        QTest::mouseClick(fixture.Form->Button1, Qt::LeftButton);
        EXPECT_EQ(fixture.Desktop.Terminations, 1);
        clock.start();
        fixture.Form.reset();
        closing = clock.nsecsElapsed();
    }
    // The window is gone only after the walk has ended; a walk still writing
    // into the freed picture list would be caught by the sanitizers.
    EXPECT_TRUE(walkEnded);
    // And it stopped the walk rather than wait for its end. The whole walk is
    // timed afterwards, so that both walks meet the entries afresh: the first
    // walk over entries just made is the slower one.
    const double wholeWalk = WholeWalkMs(Pictures.Text());
    EXPECT_LT(closing / 1e6, wholeWalk / 10)
        << "closing the window during the search took " << closing / 1e6 << " ms, a whole walk " << wholeWalk << " ms";
}

TEST_F(FormControls, SearchPanelCaptionBlinksWhileTheWalkRuns)
{
    WriteSlowWalkTree(Pictures.Text());
    TFormFixture fixture(Pictures.Text());
    TF_Form& form = *fixture.Form;
    form.show();
    ASSERT_TRUE(form.Label1->isVisible());
    // Each poll that finds the walk still running flips the caption; the
    // walk takes seconds, the polls a moment.
    for (bool visibleAfter : {false, true, false}) {
        ASSERT_FALSE(form.SearchThread()->SearchDone()) << "the walk ended before the polls";
        form.Timer1Timer();
        EXPECT_EQ(form.Label1->isVisible(), visibleAfter);
        EXPECT_TRUE(form.Panel1->isVisible());
    }
}

}  // namespace
