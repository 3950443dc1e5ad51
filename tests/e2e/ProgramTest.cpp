// The built program under a real X server: what a user sees on the screen.
// The test starts its own Xvfb with a known screen size, runs pexaro on a
// folder of generated pictures and looks at the screen through Qt.

#include "AudioCapture.h"
#include "AudioFixtures.h"
#include "CupsServer.h"
#include "Deadline.h"
#include "Fixtures.h"
#include "NearColour.h"
#include "PdfPlacement.h"
#include "PictureWriters.h"
#include "SilentSoundServer.h"
#include "SlowWalkTree.h"
#include "Xvfb.h"
#include "XvfbMain.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

QImage GrabScreen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

constexpr TNearColour Near{30};

// Grabs the screen until accept says yes or the limit passes; returns the
// last grab and whether it was accepted.
std::pair<QImage, bool> GrabUntil(const std::function<bool(const QImage&)>& accept, int limitMs = 25000)
{
    QImage shot;
    const bool seen = WaitUntil(
        [&] {
            shot = GrabScreen();
            return accept(shot);
        },
        std::chrono::milliseconds(limitMs));
    return {shot, seen};
}

// pexaro copied into a folder of its own, so that a pexaro.ini can lie beside it.
class ProgramTest : public ::testing::Test {
protected:
    // extra: environment variables of this run only.
    void Start(const std::string& ini, const std::string& root, const std::map<std::string, std::string>& extra = {})
    {
        const std::string program = Folder.File("pexaro");
        // A program killed a moment after its start may still hold its file
        // as a running text for a while; the copy goes to a new file of the
        // same name rather than into that one.
        std::filesystem::remove(program);
        std::filesystem::copy_file(PEXARO_PROGRAM, program, std::filesystem::copy_options::overwrite_existing);
        if (!ini.empty())
            std::ofstream(Folder.File("pexaro.ini")) << ini;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", qgetenv("DISPLAY"));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        // No session bus: without an address libdbus would launch one through
        // X11, forking from a thread of the program, and a child forked from a
        // sanitized threaded process can hang before its exec, holding the
        // program's D-Bus calls for their 25 s time-out.
        environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString("unix:path=" + Folder.File("no-bus")));
        for (const auto& [name, value] : extra)
            environment.insert(QString::fromStdString(name), QString::fromStdString(value));
        Program.setProcessEnvironment(environment);
        Program.setProcessChannelMode(QProcess::ForwardedChannels);
        Program.setChildProcessModifier(EndWithTheTest);
        Program.start(QString::fromStdString(program), {QString::fromStdString(root)});
        ASSERT_TRUE(Program.waitForStarted(10000));
    }
    void Stop()
    {
        if (Program.state() != QProcess::NotRunning) {
            Program.kill();
            Program.waitForFinished(10000);
        }
    }
    void TearDown() override { Stop(); }

    TTempFolder Folder;
    TTempFolder Pictures;
    QProcess Program;
};

TEST_F(ProgramTest, SearchPanelOverABlackScreenThenTheFittedPicture)
{
    // A tree that takes the walk seconds and holds no picture of its own:
    // the panel is up until the search has finished, which now shows the
    // first picture at once, so a quick walk could end between two grabs.
    WriteSlowWalkTree(Pictures.Text(), 500, ".txt");
    WriteJpeg(Pictures.File("wide.jpg"), 2000, 1000, SolidPattern(0xFF0000));
    Start("", Pictures.Path());

    const QPoint centre(kScreenWidth / 2, kScreenHeight / 2);
    const int panelLeft = (kScreenWidth - 316) / 2;
    const int panelTop = (kScreenHeight - 308) / 2;
    // The panel's bevel over a black screen, before any picture.
    auto [panel, panelSeen] = GrabUntil([&](const QImage& shot) {
        return shot.pixel(panelLeft + 1, panelTop + 1) != qRgb(0, 0, 0) && shot.pixel(5, 5) == qRgb(0, 0, 0);
    });
    ASSERT_TRUE(panelSeen) << "the search panel never appeared over a black screen";
    ASSERT_EQ(panel.size(), QSize(kScreenWidth, kScreenHeight));
    panel.save("/tmp/pexaro-e2e-search-panel.png");
    EXPECT_EQ(panel.pixel(panelLeft - 2, centre.y()), qRgb(0, 0, 0));
    EXPECT_EQ(panel.pixel(kScreenWidth - 5, kScreenHeight - 5), qRgb(0, 0, 0));
    EXPECT_NE(panel.pixel(centre), qRgb(0, 0, 0));
    EXPECT_FALSE(Near(panel.pixel(512, 400), qRgb(255, 0, 0)));

    // A 2000 × 1000 picture on a 1024 × 768 screen: h' = 512, stretched into
    // (0, 128, 1023, 640); the last column and the rows around stay black.
    auto [picture, pictureSeen] =
        GrabUntil([&](const QImage& shot) { return Near(shot.pixel(512, 400), qRgb(255, 0, 0)); });
    ASSERT_TRUE(pictureSeen);
    picture.save("/tmp/pexaro-e2e-picture.png");
    for (QPoint inside : {QPoint(0, 128), QPoint(1022, 639), QPoint(0, 639), QPoint(1022, 128)})
        EXPECT_TRUE(Near(picture.pixel(inside), qRgb(255, 0, 0))) << inside.x() << "," << inside.y();
    for (QPoint outside : {QPoint(1023, 400), QPoint(500, 127), QPoint(500, 640), QPoint(1000, 700)})
        EXPECT_EQ(picture.pixel(outside), qRgb(0, 0, 0)) << outside.x() << "," << outside.y();
    EXPECT_EQ(Program.state(), QProcess::Running);
}

// A phone photo stored 1600 × 1200 with orientation 6 (a quarter turn
// clockwise) in quadrants red, green / blue, yellow. With ORIENTATION=ON it
// stands upright, 1200 × 1600, filling the height of the 1024 × 768 screen:
// w' = 768 × 1200 div 1600 = 576, stretched into (224, 0, 800, 767), its
// quadrants blue, red / yellow, green. Without the key it is shown as
// stored, exactly the screen's ratio: (0, 0, 1024, 767).
TEST_F(ProgramTest, PhonePhotoStandsUprightWithOrientationOn)
{
    TJpegOptions options;
    options.Jfif = false;
    options.App1 = ExifApp1({AsciiEntry(TagMake, "Phone"), ShortEntry(0x0112, 6)}, {});
    WriteJpeg(Pictures.File("phone.jpg"), 1600, 1200,
              QuadrantPattern(1600, 1200, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00), options);
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255), yellow = qRgb(255, 255, 0);

    Start("[DEF]\nORIENTATION=ON\n", Pictures.Path());
    auto [upright, uprightSeen] = GrabUntil([&](const QImage& shot) { return Near(shot.pixel(368, 192), blue); });
    ASSERT_TRUE(uprightSeen) << "the upright photo never appeared";
    upright.save("/tmp/pexaro-e2e-upright.png");
    EXPECT_TRUE(Near(upright.pixel(656, 192), red));
    EXPECT_TRUE(Near(upright.pixel(368, 576), yellow));
    EXPECT_TRUE(Near(upright.pixel(656, 576), green));
    // The corners below the control bar: the picture reaches each edge.
    for (QPoint inside : {QPoint(224, 300), QPoint(799, 300), QPoint(224, 766), QPoint(799, 766)})
        EXPECT_FALSE(Near(upright.pixel(inside), qRgb(0, 0, 0))) << inside.x() << "," << inside.y();
    for (QPoint outside : {QPoint(223, 384), QPoint(800, 384), QPoint(500, 767), QPoint(100, 100), QPoint(1000, 700)})
        EXPECT_EQ(upright.pixel(outside), qRgb(0, 0, 0)) << outside.x() << "," << outside.y();
    Stop();

    std::filesystem::remove(Folder.File("pexaro.ini"));
    Start("", Pictures.Path());
    auto [stored, storedSeen] = GrabUntil([&](const QImage& shot) { return Near(shot.pixel(256, 192), red); });
    ASSERT_TRUE(storedSeen) << "the photo as stored never appeared";
    stored.save("/tmp/pexaro-e2e-as-stored.png");
    EXPECT_TRUE(Near(stored.pixel(768, 192), green));
    EXPECT_TRUE(Near(stored.pixel(256, 576), blue));
    EXPECT_TRUE(Near(stored.pixel(768, 576), yellow));
    EXPECT_EQ(stored.pixel(500, 767), qRgb(0, 0, 0));
}

// A folder copied from a phone: a HEIC stored 1600 × 1200 with the HEIF
// rotation of orientation 6, and a PNG screenshot. With FORMATS=ALL and
// ORIENTATION=ON the HEIC, first in order, stands upright as the JPEG above;
// without the key the show skips both and shows the folder's one JPEG.
TEST_F(ProgramTest, PhoneFolderShowsItsHeicUprightOnlyWithEveryFormat)
{
    if (!CanWriteHeif())
        GTEST_SKIP() << "libheif has no HEVC encoder";
    TPictureExtras extras;
    extras.Orientation = 6;
    WriteBytes(Pictures.File("IMG_0001.HEIC"),
               HeifBytes(1600, 1200, QuadrantPattern(1600, 1200, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00), extras));
    WriteBytes(Pictures.File("screenshot.png"), PngBytes(64, 48, SolidPattern(0xFF00FF)));
    WriteJpeg(Pictures.File("z.jpg"), 64, 48, SolidPattern(0x00FFFF));
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255), yellow = qRgb(255, 255, 0);

    Start("[DEF]\nFORMATS=ALL\nORIENTATION=ON\n", Pictures.Path());
    auto [upright, seen] = GrabUntil([&](const QImage& shot) { return Near(shot.pixel(368, 192), blue); });
    ASSERT_TRUE(seen) << "the upright HEIC never appeared";
    EXPECT_TRUE(Near(upright.pixel(656, 192), red));
    EXPECT_TRUE(Near(upright.pixel(368, 576), yellow));
    EXPECT_TRUE(Near(upright.pixel(656, 576), green));
    EXPECT_EQ(upright.pixel(223, 384), qRgb(0, 0, 0));
    Stop();

    Start("[DEF]\nORIENTATION=ON\n", Pictures.Path());
    auto [plain, plainSeen] =
        GrabUntil([&](const QImage& shot) { return Near(shot.pixel(512, 400), qRgb(0, 255, 255)); });
    EXPECT_TRUE(plainSeen) << "the folder's JPEG never appeared";
}

// The share of sampled pixels near red and near blue.
std::pair<int, int> RedAndBlue(const QImage& shot)
{
    int red = 0, blue = 0;
    for (int y = 100; y < 700; y += 20)
        for (int x = 10; x < 1000; x += 20) {
            const QRgb p = shot.pixel(x, y);
            red += Near(p, qRgb(255, 0, 0));
            blue += Near(p, qRgb(0, 0, 255));
        }
    return {red, blue};
}

TEST_F(ProgramTest, EveryFrameOfATransitionReachesTheScreen)
{
    // Two pictures alternating as fast as the show can go, each brought in
    // by the checkerboard (14 frames, 20 ms apart). A grab that shows both
    // pictures at once can only come from a frame in the middle.
    WriteJpeg(Pictures.File("a.jpg"), 640, 480, SolidPattern(0xFF0000));
    WriteJpeg(Pictures.File("b.jpg"), 640, 480, SolidPattern(0x0000FF));
    Start("[DEF]\nTIME=0\nEFFECT=210\nBUTTON=1\n", Pictures.Path());
    auto [mixed, seen] = GrabUntil([](const QImage& shot) {
        const auto [red, blue] = RedAndBlue(shot);
        return red > 100 && blue > 100;
    });
    mixed.save("/tmp/pexaro-e2e-transition.png");
    EXPECT_TRUE(seen) << "no grab showed a frame in the middle of a transition";
}

// One test per effect, so that each runs (and, should it hang, fails) on its own.
class EffectOnScreenTest : public ProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(EffectOnScreenTest, IsSeenHalfWay)
{
    const int k = GetParam();
    WriteJpeg(Pictures.File("a.jpg"), 640, 480, SolidPattern(0xFF0000));
    WriteJpeg(Pictures.File("b.jpg"), 640, 480, SolidPattern(0x0000FF));
    Start("[DEF]\nTIME=0\nBUTTON=1\nEFFECT=" + std::to_string(200 + k) + "\n", Pictures.Path());
    auto [shot, seen] = GrabUntil(
        [](const QImage& grab) {
            const auto [red, blue] = RedAndBlue(grab);
            return red > 20 && blue > 20;
        },
        20000);
    shot.save(QString("/tmp/pexaro-e2e-effect-%1.png").arg(k));
    EXPECT_TRUE(seen) << "effect " << k << " was never seen half-way";
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectOnScreenTest, ::testing::Range(0, 13));

// Waits until every one of points shows colour.
bool ShowsColour(QRgb colour, std::initializer_list<QPoint> points)
{
    return GrabUntil(
               [&](const QImage& shot) {
                   return std::all_of(points.begin(), points.end(),
                                      [&](QPoint p) { return Near(shot.pixel(p), colour); });
               },
               20000)
        .second;
}

// xdotool with arguments, split at spaces, under a time limit.
TRunOutcome Xdotool(const std::string& arguments, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    std::vector<std::string> argv = {"xdotool"};
    std::istringstream words(arguments);
    for (std::string word; words >> word;)
        argv.push_back(word);
    return RunWithin(argv, limit);
}

// Sends input to the X server as a user would, through xdotool.
void XInput(const std::string& arguments)
{
    const TRunOutcome run = Xdotool(arguments);
    ASSERT_TRUE(run.Succeeded()) << run.Describe();
}

TEST_F(ProgramTest, KeysAndMouseReachTheBorderlessWindow)
{
    WriteJpeg(Pictures.File("1.jpg"), 640, 480, SolidPattern(0xFF0000));
    WriteJpeg(Pictures.File("2.jpg"), 640, 480, SolidPattern(0x00FF00));
    WriteJpeg(Pictures.File("3.jpg"), 640, 480, SolidPattern(0x0000FF));
    Start("[DEF]\nTIME=20\n", Pictures.Path());
    auto showing = [](QRgb colour) { return ShowsColour(colour, {QPoint(512, 400)}); };
    ASSERT_TRUE(showing(qRgb(255, 0, 0)));
    XInput("mousemove 512 400");
    XInput("key Right");
    EXPECT_TRUE(showing(qRgb(0, 255, 0)));
    XInput("key Left");
    EXPECT_TRUE(showing(qRgb(255, 0, 0)));
    XInput("key Left");
    EXPECT_TRUE(showing(qRgb(0, 0, 255)));
    XInput("click 1");
    EXPECT_TRUE(showing(qRgb(255, 0, 0)));
    XInput("key F");
    EXPECT_TRUE(showing(qRgb(0, 255, 0)));
    XInput("key Escape");
    EXPECT_TRUE(Program.waitForFinished(20000));
    EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Program.exitCode(), 0);

    Start("[DEF]\nTIME=20\n", Pictures.Path());
    ASSERT_TRUE(showing(qRgb(255, 0, 0)));
    XInput("mousemove 512 400 click 3");
    EXPECT_TRUE(Program.waitForFinished(20000));
    EXPECT_EQ(Program.exitCode(), 0);
}

// The keys that end the show, as the X server delivers them: q and Ctrl+Q
// end it as Esc does, with the same status.
class EndKeyTest : public ProgramTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EndKeyTest, EndsTheShow)
{
    WriteJpeg(Pictures.File("1.jpg"), 640, 480, SolidPattern(0xFF0000));
    Start("[DEF]\nTIME=20\n", Pictures.Path());
    ASSERT_TRUE(ShowsColour(qRgb(255, 0, 0), {QPoint(512, 400)}));
    XInput(std::string("mousemove 512 400 key ") + GetParam());
    ASSERT_TRUE(Program.waitForFinished(20000)) << GetParam() << " did not end the show";
    EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Program.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, EndKeyTest, ::testing::Values("Escape", "q", "ctrl+q"),
                         [](const ::testing::TestParamInfo<const char*>& key) {
                             std::string name = key.param;
                             std::replace(name.begin(), name.end(), '+', '_');
                             return name;
                         });

TEST_F(ProgramTest, KeysPressedDuringATransitionAreHandledAfterItInOrder)
{
    WriteJpeg(Pictures.File("1.jpg"), 640, 480, SolidPattern(0xFF0000));
    WriteJpeg(Pictures.File("2.jpg"), 640, 480, SolidPattern(0x00FF00));
    WriteJpeg(Pictures.File("3.jpg"), 640, 480, SolidPattern(0x0000FF));
    // The checkerboard takes 14 × 20 ms of pauses: the second key arrives
    // while the first one's transition is still being drawn.
    Start("[DEF]\nTIME=20\nEFFECT=210\nBUTTON=1\n", Pictures.Path());
    const QPoint probe(512, 400);
    auto fully = [&](QRgb colour) { return ShowsColour(colour, {probe, QPoint(100, 700), QPoint(900, 150)}); };
    ASSERT_TRUE(fully(qRgb(255, 0, 0)));
    XInput("mousemove 512 400 key --delay 60 Right Right");
    EXPECT_TRUE(fully(qRgb(0, 0, 255)));
    QThread::msleep(700);
    EXPECT_TRUE(Near(GrabScreen().pixel(probe), qRgb(0, 0, 255)));
}

// Music files beside the program play in name order through the real audio
// path (SDL's disk driver stands in for the sound card); S pauses and
// resumes the track on show.
TEST_F(ProgramTest, MusicBesideTheProgramPlaysInNameOrderAndSPausesIt)
{
    WriteFileBytes(Folder.File("a.wav"), SineWav(440, 2.5));
    WriteFileBytes(Folder.File("B.WAV"), SineWav(880, 1.0));
    WriteJpeg(Pictures.File("1.jpg"), 640, 480, SolidPattern(0xFF0000));
    const std::string audio = Folder.File("sound.raw");
    Start("[DEF]\nTIME=20\n", Pictures.Path(), {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", audio}});
    ASSERT_TRUE(ShowsColour(qRgb(255, 0, 0), {QPoint(512, 400)}));

    // The disk driver writes at the pace of a sound card: the file's length
    // is the time since the device opened.
    const auto heard = [&](double hz) {
        const auto windows = AnalyseWindows(ReadDiskAudio(audio), 44100);
        const auto tones = SoundingSegments(ToneSegments(windows, {440, 880}));
        const int tone = hz == 440 ? 0 : 1;
        return std::any_of(tones.begin(), tones.end(), [&](const TToneSegment& t) { return t.Tone == tone; });
    };
    // Seconds of silence after the last sound so far, and seconds of tone heard in all.
    const auto silenceAtTheEnd = [&] {
        const auto segments = ToneSegments(AnalyseWindows(ReadDiskAudio(audio), 44100), {440, 880});
        return !segments.empty() && segments.back().Tone < 0 ? segments.back().Seconds() : 0.0;
    };
    const auto heardFor = [&](int tone) {
        double seconds = 0;
        for (const TToneSegment& t :
             SoundingSegments(ToneSegments(AnalyseWindows(ReadDiskAudio(audio), 44100), {440, 880})))
            if (t.Tone == tone)
                seconds += t.Seconds();
        return seconds;
    };
    // The first track has sounded long enough to count as a tone of its own
    // before S pauses it: the show is ready at once, so that the key could
    // otherwise come within the track's first few windows.
    ASSERT_TRUE(WaitUntil([&] { return heard(440) && heardFor(0) > 0.3; }, std::chrono::seconds(20),
                          std::chrono::milliseconds(50)))
        << "the first track never sounded";
    XInput("mousemove 512 400 key s");
    ASSERT_TRUE(
        WaitUntil([&] { return silenceAtTheEnd() > 0.2; }, std::chrono::seconds(10), std::chrono::milliseconds(50)))
        << "S did not silence the music";
    // The pause itself: long enough to tell from a gap between tracks.
    QThread::msleep(1500);
    XInput("key s");
    ASSERT_TRUE(WaitUntil([&] { return heardFor(1) > 0.3; }, std::chrono::seconds(20), std::chrono::milliseconds(50)))
        << "the second track never sounded after the resume";

    const auto segments = ToneSegments(AnalyseWindows(ReadDiskAudio(audio), 44100), {440, 880});
    const auto tones = SoundingSegments(segments);
    ASSERT_EQ(tones.size(), 3u) << DescribeSegments(segments);
    EXPECT_EQ(tones[0].Tone, 0) << DescribeSegments(segments);
    EXPECT_EQ(tones[1].Tone, 0) << DescribeSegments(segments);
    EXPECT_EQ(tones[2].Tone, 1) << DescribeSegments(segments);
    // Paused for about the 1.5 s between the keys, and a.wav's 2.5 s all
    // heard, in two halves.
    EXPECT_GT(tones[1].Start - tones[0].End, 1.0) << DescribeSegments(segments);
    EXPECT_NEAR(tones[0].Seconds() + tones[1].Seconds(), 2.5, 0.3) << DescribeSegments(segments);
    // The next track within about a second of the end of the first.
    EXPECT_LT(tones[2].Start - tones[1].End, 1.3) << DescribeSegments(segments);
    EXPECT_EQ(Program.state(), QProcess::Running);
}

// Whether the show is on with a picture of colour (dark, so that the path
// line is told from it) in the middle of the screen: the control bar, drawn
// once the search has finished, and the picture's path line are there.
bool ShowIsOn(QRgb colour)
{
    return GrabUntil(
               [&](const QImage& shot) {
                   bool pathLine = false;
                   for (int x = 8; x < 240 && !pathLine; ++x)
                       for (int y = 40; y < 54 && !pathLine; ++y)
                           pathLine = qRed(shot.pixel(x, y)) > 150 && qBlue(shot.pixel(x, y)) < 100;
                   return pathLine && qGray(shot.pixel(150, 11)) > 200 && Near(shot.pixel(512, 400), colour);
               },
               30000)
        .second;
}

// The program's peak memory so far, from the kernel's count (VmHWM).
long PeakMegabytesOf(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6)) / 1024;
    return -1;
}

// Two pictures that take turns every second, so that a change on the screen
// tells that the show runs on, and with it the music's one-second poll.
void TakingTurns(const TTempFolder& pictures)
{
    WriteJpeg(pictures.File("1.jpg"), 640, 480, SolidPattern(0xFF0000));
    WriteJpeg(pictures.File("2.jpg"), 640, 480, SolidPattern(0x0000FF));
}

// A WAV whose format chunk declares 0 channels, or 256 (0 to the loader's
// eight bits), killed the program with SIGFPE inside SDL_mixer, at start-up
// or at its turn. Now it is a track that cannot be opened: its report comes
// up once, and after OK the show runs on, the music stopped.
TEST_F(ProgramTest, AWavThatCrashedTheMixerIsReportedOnceAndTheShowRunsOn)
{
    for (const int channels : {0, 256}) {
        WriteFileBytes(Folder.File("track.wav"), WavWithHeader({.Channels = channels, .BlockAlign = 2}));
        TakingTurns(Pictures);
        Start("[DEF]\nTIME=1\nBUTTON=1\nSOUND_LOOP=ON\n", Pictures.Path(),
              {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", Folder.File("sound.raw")}});
        const std::string report = WaitForWindow("Pexaro.Ver2.4");
        ASSERT_NE(report, "") << "no report for " << channels << " channels";
        ASSERT_TRUE(FocusWindow(report)) << "the report for " << channels << " channels never had the focus";
        XInput("key Return");
        ASSERT_TRUE(WaitUntil([] { return WaitForWindow("Pexaro.Ver2.4", std::chrono::milliseconds(1)).empty(); },
                              std::chrono::seconds(20)))
            << "the report did not close";
        // Two turns of the show, two polls of the music at least: no report more.
        EXPECT_TRUE(ShowsColour(qRgb(0, 0, 255), {QPoint(512, 400)}));
        EXPECT_TRUE(ShowsColour(qRgb(255, 0, 0), {QPoint(512, 400)}));
        EXPECT_TRUE(ShowsColour(qRgb(0, 0, 255), {QPoint(512, 400)}));
        EXPECT_EQ(WaitForWindow("Pexaro.Ver2.4", std::chrono::milliseconds(1)), "") << channels;
        ASSERT_EQ(Program.state(), QProcess::Running) << channels;
        ::kill(static_cast<pid_t>(Program.processId()), SIGTERM);
        ASSERT_TRUE(Program.waitForFinished(20000));
        EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit) << channels;
        EXPECT_EQ(Program.exitCode(), 0) << channels;
    }
}

// Answers the program's error report with Return, as a user would: false
// when none came up or it did not close.
bool AnswerReport()
{
    const std::string report = WaitForWindow("Pexaro.Ver2.4");
    if (report.empty() || !FocusWindow(report) || !Xdotool("key Return").Succeeded())
        return false;
    return WaitUntil([] { return WaitForWindow("Pexaro.Ver2.4", std::chrono::milliseconds(1)).empty(); },
                     std::chrono::seconds(20));
}

// Writes the good picture anew in colour, in one rename, so that the show's
// next turn of it shows the new colour.
void Repaint(const std::string& path, QRgb colour)
{
    WriteJpeg(path + ".new", 640, 480, SolidPattern(colour & 0xFFFFFF));
    std::filesystem::rename(path + ".new", path);
}

// Bad files beside a good one, PREVIEW and LOOP on, the show left to its
// timer: each bad file's report comes up once; after OK the show goes on
// without a key, the good picture fills the screen, its preview box (the
// bad file's) empty; and the show keeps coming back to it, as a new colour
// written into it shows, with no report again.
TEST_F(ProgramTest, BadFilesAreReportedOnceAndTheGoodPictureKeepsComing)
{
    const struct {
        const char* Name;
        std::vector<std::string> Bad;
    } cases[] = {{"one bad", {"a.jpg"}}, {"two bad", {"a.jpg", "b.bmp"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder pictures;
        for (const std::string& name : c.Bad) {
            if (name.ends_with(".jpg"))
                WriteBytes(pictures.File(name),
                           ResizedHeaderJpeg(JpegBytes(16, 16, SolidPattern(0x0000FF)), 23000, 23000));
            else
                WriteNotBitmap(pictures.File(name));
        }
        const std::string good = pictures.File("c.jpg");
        WriteJpeg(good, 640, 480, SolidPattern(0xFF0000));
        Start("[DEF]\nTIME=1\nPREVIEW=ON\nLOOP=ON\n", pictures.Path());
        for (std::size_t i = 0; i < c.Bad.size(); ++i)
            ASSERT_TRUE(AnswerReport()) << "no report to answer for " << c.Bad[i];
        // The centre, and the middle of the preview box ((5, 60, 73, 111) on
        // a 1024 x 768 screen), where the main picture shows through.
        EXPECT_TRUE(ShowsColour(qRgb(255, 0, 0), {QPoint(512, 400), QPoint(39, 85)}));
        for (const QRgb colour : {qRgb(0, 255, 0), qRgb(255, 0, 0)}) {
            Repaint(good, colour);
            EXPECT_TRUE(ShowsColour(colour, {QPoint(512, 400), QPoint(39, 85)}));
            EXPECT_EQ(WaitForWindow("Pexaro.Ver2.4", std::chrono::milliseconds(1)), "");
        }
        ASSERT_EQ(Program.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(Program.processId()), SIGTERM);
        ASSERT_TRUE(Program.waitForFinished(20000));
        EXPECT_EQ(Program.exitCode(), 0);
    }
}

// What held the window for seconds or ate gigabytes: a MIDI file of a
// million notes at time 0, whose mixes hold SDL's audio lock; a 2 GiB sparse
// MIDI file, which SDL_mixer read whole; a sound server that takes the
// connection and never answers. With each, the first picture comes, keys
// step the show, the memory stays within bounds and SIGTERM ends the
// program through its clean end.
TEST_F(ProgramTest, NoMusicFileOrSoundServerHoldsTheShow)
{
    const struct {
        const char* Name;
        bool SilentServer;
    } cases[] = {{"notes.mid", false}, {"sparse.mid", false}, {"track.wav", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string track = Folder.File(c.Name);
        std::map<std::string, std::string> environment = {{"SDL_AUDIODRIVER", "disk"},
                                                          {"SDL_DISKAUDIOFILE", Folder.File("sound.raw")}};
        std::unique_ptr<TSilentSoundServer> server;
        if (std::string(c.Name) == "notes.mid") {
            WriteFileBytes(track, TickZeroMidi(350000, 2.0));
        } else if (std::string(c.Name) == "sparse.mid") {
            WriteFileBytes(track, NoteMidi(60, 1.0));
            ASSERT_EQ(::truncate(track.c_str(), off_t(2) << 30), 0);
        } else {
            WriteFileBytes(track, SineWav(440, 2.0));
            server = std::make_unique<TSilentSoundServer>(Folder.File("pulse"));
            environment = {{"SDL_AUDIODRIVER", "pulseaudio"}, {"PULSE_SERVER", server->PulseServer()}};
        }
        WriteJpeg(Pictures.File("1.jpg"), 640, 480, SolidPattern(0xFF0000));
        WriteJpeg(Pictures.File("2.jpg"), 640, 480, SolidPattern(0x00FF00));
        WriteJpeg(Pictures.File("3.jpg"), 640, 480, SolidPattern(0x0000FF));
        Start("[DEF]\nTIME=20\nBUTTON=1\nSOUND_LOOP=ON\n", Pictures.Path(), environment);
        ASSERT_TRUE(ShowsColour(qRgb(255, 0, 0), {QPoint(512, 400)})) << "no first picture";
        XInput("mousemove 512 400 key Right");
        EXPECT_TRUE(ShowsColour(qRgb(0, 255, 0), {QPoint(512, 400)})) << "Right did not step the show";
        XInput("key Right");
        EXPECT_TRUE(ShowsColour(qRgb(0, 0, 255), {QPoint(512, 400)})) << "Right did not step the show";
        const long peak = PeakMegabytesOf(Program.processId());
        std::printf("[figure] %s: peak %ld MB\n", c.Name, peak);
        EXPECT_LT(peak, 512);
        ::kill(static_cast<pid_t>(Program.processId()), SIGTERM);
        ASSERT_TRUE(Program.waitForFinished(20000)) << "SIGTERM did not end the program";
        EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Program.exitCode(), 0);
        std::filesystem::remove(track);
    }
}

// The bytes the program has read so far (read and pread alike), from the
// kernel's count (rchar).
std::uint64_t BytesReadBy(qint64 pid)
{
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    for (std::string line; std::getline(io, line);)
        if (line.rfind("rchar:", 0) == 0)
            return std::stoull(line.substr(6));
    return 0;
}

// Pictures without their end marker, each followed by 2.5 GiB never written:
// libjpeg read through the whole hole at every visit, looking for the
// marker, seconds of the window's time. The show steps through them reading
// about what the pictures hold; the bytes are counted, not timed.
TEST_F(ProgramTest, PicturesWithoutTheirEndMarkerBeforeAHugeHoleCostWhatThePicturesCost)
{
    for (const auto& [name, colour] : {std::pair{"1.jpg", 0xFF0000u}, std::pair{"2.jpg", 0x0000FFu}}) {
        TBytes bytes = JpegBytes(640, 480, SolidPattern(colour));
        bytes.resize(bytes.size() - 2);
        WriteBytes(Pictures.File(name), bytes);
        ASSERT_EQ(::truncate(Pictures.File(name).c_str(), off_t(5) << 29), 0);
    }
    Start("[DEF]\nTIME=1\nBUTTON=1\n", Pictures.Path());
    for (const QRgb shown : {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(255, 0, 0), qRgb(0, 0, 255)})
        ASSERT_TRUE(ShowsColour(shown, {QPoint(512, 400)}));
    const std::uint64_t read = BytesReadBy(Program.processId());
    std::printf("[figure] read %llu MB for four steps\n", static_cast<unsigned long long>(read >> 20));
    EXPECT_LT(read, std::uint64_t(256) << 20);
    XInput("key Escape");
    ASSERT_TRUE(Program.waitForFinished(20000));
    EXPECT_EQ(Program.exitCode(), 0);
}

// The print button, the layout dialog's "印刷" and the print dialog,
// confirmed, through a CUPS server of the test's own: one page with the
// picture at the size the dialog shows, where the layout puts it.
TEST_F(ProgramTest, ThePrintButtonPrintsThePictureOnShowOnOnePage)
{
    if (const std::string why = TCupsServer::UnavailableReason(); !why.empty())
        PEXARO_SKIP_UNLESS_CI(why);
    TCupsServer cups;
    TPdfQueue queue;
    queue.Dpi = 300;
    queue.MarginLeft = 28.35;    // 10 mm: 118 device pixels
    queue.MarginTop = 42.52;     // 15 mm: 177
    queue.MarginRight = 14.17;   // 5 mm: 59
    queue.MarginBottom = 21.26;  // 7.5 mm: 89
    cups.AddPdfQueue(queue);
    cups.SetDefault(queue.Name);

    // A black 4:3 picture (what the PDF's ink box measures) with an
    // upper-case name on disk. Black is also what the screen shows before
    // the program, so the show is known to be on once the control bar (drawn
    // when the search has finished) and the picture's path line are there.
    WriteJpeg(Pictures.File("IMG_0001.JPG"), 1600, 1200, SolidPattern(0x000000));
    Start("[DEF]\nTIME=20\n", Pictures.Path(), {{"CUPS_SERVER", cups.SocketPath()}});
    ASSERT_TRUE(ShowIsOn(qRgb(0, 0, 0))) << "the control bar and the picture's path never appeared";
    // B_Print on the bar: the bar lies at 48, 0, the button at 528, 0, 23 × 22.
    XInput("mousemove 587 11 click 1");
    const std::string layout = WaitForWindow("^F_Print$");
    ASSERT_FALSE(layout.empty()) << "the print button did not open the layout dialog F_Print";
    ASSERT_TRUE(FocusWindow(layout)) << "the layout dialog never had the focus";
    // Its "印刷" button at 120, 204 of the dialog; the print dialog comes up
    // over the layout dialog, and its default button prints.
    XInput("mousemove --window " + layout + " 120 204 click 1");
    // Qt's own print dialog speaks the program's language, its title too.
    const std::string print = WaitForWindow("^印刷$");
    ASSERT_FALSE(print.empty()) << "the layout dialog's 印刷 did not open the print dialog";
    GrabScreen().save("/tmp/pexaro-e2e-print-dialog.png");
    ASSERT_TRUE(FocusWindow(print)) << "the print dialog never had the focus";
    XInput("key Return");

    const std::string pdf = cups.WaitForPdf(0, std::chrono::seconds(30));
    ASSERT_FALSE(pdf.empty()) << "no job reached the queue";
    const TPdfPlacement page = MeasurePdf(pdf);
    EXPECT_EQ(page.Pages, 1);
    ASSERT_EQ(page.Images.size(), 1u);
    EXPECT_EQ(page.Images[0].Width, 1600);
    EXPECT_EQ(page.Images[0].Height, 1200);
    ASSERT_TRUE(page.HasInk);

    // First use of the dialog on a 4:3 picture shows 130 × 97 mm. At 300 dpi
    // on A4 (2480 × 3508 device pixels) the picture is 1535 × 1145 device
    // pixels; the canvas starts at the printable area, and the layout adds
    // the offset once more on top of the centring.
    const int offX = 118, offY = 177, printableW = 2480 - offX - 59, printableH = 3508 - offY - 89;
    const int w = static_cast<int>(130 * 300 / 25.4L), h = static_cast<int>(97 * 300 / 25.4L);
    const double left = (offX + offX + (printableW - w) / 2) * 25.4 / 300;
    const double top = (offY + offY + (printableH - h) / 2) * 25.4 / 300;
    EXPECT_NEAR(page.RightMm - page.LeftMm, 130 * 1.0, 0.5);
    EXPECT_NEAR(page.BottomMm - page.TopMm, 97 * 1.0, 0.5);
    EXPECT_NEAR(page.LeftMm, left, 0.5);
    EXPECT_NEAR(page.TopMm, top, 0.5);

    // The show stays paused until the user resumes it.
    EXPECT_EQ(Program.state(), QProcess::Running);
}

// A print server that stops answering while the show runs (cupsd stopped
// with SIGSTOP): the print button still answers within seconds, with the
// no-printer report instead of the layout dialog; the keys work on, and
// SIGTERM ends the program as it always does.
TEST_F(ProgramTest, AFrozenPrintServerFreezesNothing)
{
    if (const std::string why = TCupsServer::UnavailableReason(); !why.empty())
        PEXARO_SKIP_UNLESS_CI(why);
    TCupsServer cups;
    cups.AddPdfQueue(TPdfQueue{});
    cups.SetDefault(TPdfQueue{}.Name);
    // Dark pictures, so that the path line is told from them.
    const QRgb navy = qRgb(0, 0, 128), green = qRgb(0, 128, 0);
    WriteJpeg(Pictures.File("1.jpg"), 640, 480, SolidPattern(0x000080));
    WriteJpeg(Pictures.File("2.jpg"), 640, 480, SolidPattern(0x008000));
    Start("[DEF]\nTIME=20\n", Pictures.Path(), {{"CUPS_SERVER", cups.SocketPath()}});
    ASSERT_TRUE(ShowIsOn(navy)) << "the control bar and the first picture never appeared";

    cups.Pause();
    const auto pressed = std::chrono::steady_clock::now();
    // B_Print on the bar, as in the print test.
    XInput("mousemove 587 11 click 1");
    // The default error report bears the application title; the main window
    // is "Pexaro Ver2". (The helpers split their arguments at spaces.)
    const std::string reportTitle = "^Pexaro.Ver2[.]4$";
    const std::string report = WaitForWindow(reportTitle);
    const auto answered = std::chrono::steady_clock::now() - pressed;
    ASSERT_FALSE(report.empty()) << "the print button gave no answer";
    EXPECT_LT(answered, std::chrono::seconds(10))
        << "the print button answered only after " << std::chrono::duration_cast<std::chrono::seconds>(answered).count()
        << " s";
    EXPECT_TRUE(Xdotool("search --onlyvisible --name ^F_Print$").Output.empty()) << "the layout dialog opened";
    GrabScreen().save("/tmp/pexaro-e2e-frozen-print-server.png");
    ASSERT_TRUE(FocusWindow(report)) << "the no-printer report never had the focus";
    XInput("key Return");
    EXPECT_TRUE(WaitUntil([&] { return Xdotool("search --onlyvisible --name " + reportTitle).Output.empty(); },
                          std::chrono::seconds(20)))
        << "the report did not close";

    XInput("key Right");
    EXPECT_TRUE(ShowsColour(green, {QPoint(512, 400)})) << "the keys no longer work";

    ::kill(static_cast<pid_t>(Program.processId()), SIGTERM);
    ASSERT_TRUE(Program.waitForFinished(10000)) << "SIGTERM did not end the program";
    EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Program.exitCode(), 0);
    cups.Resume();
}

// The resident memory of process pid in MiB; -1 when it cannot be read.
long ResidentMiB(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6)) / 1024;
    return -1;
}

// The layout dialog opened on a 48 MP photo and cancelled: while it is open
// the program holds the full-size picture (190 MiB), and once it has closed
// its memory is back to what the show alone takes.
TEST_F(ProgramTest, TheFullSizePictureGoesWhenTheLayoutDialogCloses)
{
    if (const std::string why = TCupsServer::UnavailableReason(); !why.empty())
        PEXARO_SKIP_UNLESS_CI(why);
    TCupsServer cups;
    cups.AddPdfQueue(TPdfQueue{});
    cups.SetDefault(TPdfQueue{}.Name);
    WriteJpeg(Pictures.File("big.jpg"), 8000, 6000, SolidPattern(0x000040));
    // The sanitizer would keep what is freed in its quarantine; without one,
    // freed memory goes back at once, as in a release build.
    Start("[DEF]\nTIME=20\n", Pictures.Path(),
          {{"CUPS_SERVER", cups.SocketPath()}, {"ASAN_OPTIONS", "detect_leaks=0:quarantine_size_mb=0"}});
    ASSERT_TRUE(ShowIsOn(qRgb(0, 0, 64))) << "the control bar and the picture never appeared";
    const long show = ResidentMiB(Program.processId());
    ASSERT_GT(show, 0);

    XInput("mousemove 587 11 click 1");
    const std::string layout = WaitForWindow("^F_Print$");
    ASSERT_FALSE(layout.empty()) << "the print button did not open the layout dialog F_Print";
    const long open = ResidentMiB(Program.processId());
    EXPECT_GT(open - show, 150) << "the open dialog does not hold the picture: " << show << " MiB, then " << open;

    // "キャンセル" at 200, 204 of the dialog.
    ASSERT_TRUE(FocusWindow(layout)) << "the layout dialog never had the focus";
    XInput("mousemove --window " + layout + " 200 204 click 1");
    ASSERT_TRUE(WaitUntil([] { return Xdotool("search --onlyvisible --name ^F_Print$").Output.empty(); },
                          std::chrono::seconds(20)))
        << "the layout dialog did not close";
    long closed = -1;
    EXPECT_TRUE(WaitUntil(
        [&] {
            closed = ResidentMiB(Program.processId());
            return closed < show + 40;
        },
        std::chrono::seconds(10)))
        << "the show took " << show << " MiB, the open dialog " << open << " MiB, and after it closed " << closed
        << " MiB";
    EXPECT_EQ(Program.state(), QProcess::Running);
}

}  // namespace

int main(int argc, char** argv)
{
    return RunTestsOnTheirOwnXServer(argc, argv, kScreenWidth, kScreenHeight,
                                     {{"Xvfb", "xvfb"}, {"xdotool", "xdotool"}}, [](int& n, char** arguments) {
                                         QGuiApplication application(n, arguments);
                                         return RUN_ALL_TESTS();
                                     });
}
