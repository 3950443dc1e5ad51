// The built program as a desktop meets it: an X server with two monitors
// whose primary one is not at the origin, a session bus with a screen saver
// service, no bus at all, the ending signals, and a Wayland compositor. The
// test starts its own Xvfb and looks at the screen through Xlib.

#include "AudioFixtures.h"
#include "Deadline.h"
#include "Fixtures.h"
#include "Monitors.h"
#include "NearColour.h"
#include "SessionBus.h"
#include "Xvfb.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <X11/extensions/scrnsaver.h>
#include <X11/extensions/Xfixes.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// One X screen, two monitors side by side: a small one at the origin and the
// primary one to its right.
constexpr int kLeftWidth = 640, kLeftHeight = 480;
constexpr int kPrimaryLeft = kLeftWidth, kPrimaryWidth = 1024, kPrimaryHeight = 768;
constexpr int kScreenWidth = kLeftWidth + kPrimaryWidth, kScreenHeight = kPrimaryHeight;
constexpr QRgb kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255);

Display* gDisplay = nullptr;

bool SetMonitors(Display* display)
{
    return SetTwoMonitors(display, {0, 0, kLeftWidth, kLeftHeight, 169, 127},
                          {kPrimaryLeft, 0, kPrimaryWidth, kPrimaryHeight, 271, 203});
}

// The whole X screen as it is now.
QImage GrabScreen()
{
    XImage* shot =
        XGetImage(gDisplay, DefaultRootWindow(gDisplay), 0, 0, kScreenWidth, kScreenHeight, AllPlanes, ZPixmap);
    QImage image(reinterpret_cast<const uchar*>(shot->data), kScreenWidth, kScreenHeight, shot->bytes_per_line,
                 QImage::Format_RGB32);
    QImage copy = image.copy();
    XDestroyImage(shot);
    return copy;
}

constexpr TNearColour Near{40};

// How long the program may take to show what a test waits for.
constexpr std::chrono::seconds kProgramLimit{60};

std::pair<QImage, bool> GrabUntil(const std::function<bool(const QImage&)>& accept)
{
    QImage shot;
    const bool seen = WaitUntil(
        [&] {
            shot = GrabScreen();
            return accept(shot);
        },
        kProgramLimit);
    return {shot, seen};
}

// Keys as the X server's own input (XTEST through xdotool), to whatever
// window has the focus.
void PressKey(const char* key)
{
    const TRunOutcome run = RunWithin({"xdotool", "key", key});
    ASSERT_TRUE(run.Succeeded()) << run.Describe();
}

class DesktopProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::chmod(Runtime.Path().c_str(), 0700);
        std::filesystem::create_directories(Home.File(".config"));
    }

    // Starts pexaro on Pictures with the given settings in the user's
    // configuration folder. busAddress empty: no session bus at all.
    void Start(const std::string& ini, const QString& busAddress, const std::map<QString, QString>& extra = {})
    {
        std::filesystem::create_directories(Home.File(".config/pexaro"));
        std::ofstream(Home.File(".config/pexaro/pexaro.ini")) << ini;
        QProcessEnvironment environment;
        environment.insert("PATH", qEnvironmentVariable("PATH"));
        environment.insert("HOME", QString::fromStdString(Home.Path()));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(Runtime.Path()));
        environment.insert("DISPLAY", qEnvironmentVariable("DISPLAY"));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        environment.insert("SDL_AUDIODRIVER", "dummy");
        // A desktop session's locale: window names outside Latin-1 (the
        // message boxes' captions) reach the X server readable only in one.
        environment.insert("LANG", "C.UTF-8");
        if (!busAddress.isEmpty())
            environment.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        for (const auto& [name, value] : extra)
            environment.insert(name, value);
        Program.setProcessEnvironment(environment);
        Program.setProcessChannelMode(QProcess::SeparateChannels);
        Program.setChildProcessModifier(EndWithTheTest);
        Program.setWorkingDirectory(WorkingFolder);
        Program.start(PEXARO_PROGRAM,
                      Arguments.isEmpty() ? QStringList{QString::fromStdString(Pictures.Path())} : Arguments);
        ASSERT_TRUE(Program.waitForStarted(10000));
    }

    bool Ended(int limitMs = 20000) { return Program.waitForFinished(limitMs); }

    void TearDown() override
    {
        if (Program.state() != QProcess::NotRunning) {
            Program.kill();
            Program.waitForFinished(10000);
        }
    }

    TTempFolder Pictures;
    TTempFolder Home;
    TTempFolder Runtime;
    QProcess Program;
    // The program's arguments (empty: Pictures) and working folder (empty: the test's).
    QStringList Arguments;
    QString WorkingFolder;
};

TEST_F(DesktopProgramTest, TheShowCoversThePrimaryMonitorWhereverItIs)
{
    WriteJpeg(Pictures.File("red.jpg"), kPrimaryWidth, kPrimaryHeight, SolidPattern(0xFF0000));
    Start("[DEF]\nBUTTON=1\n", {});
    auto [shot, seen] = GrabUntil([](const QImage& s) { return Near(s.pixel(kPrimaryLeft + 512, 384), kRed); });
    shot.save("/tmp/pexaro-desktop-primary-monitor.png");
    ASSERT_TRUE(seen) << "the picture never appeared on the primary monitor";
    // The stretch leaves the picture area's last column and row black.
    for (QPoint inside :
         {QPoint(kPrimaryLeft, 0), QPoint(kScreenWidth - 2, kScreenHeight - 2), QPoint(kPrimaryLeft, 766)})
        EXPECT_TRUE(Near(shot.pixel(inside), kRed)) << inside.x() << "," << inside.y();
    for (QPoint outside : {QPoint(kPrimaryLeft - 1, 384), QPoint(320, 240), QPoint(0, 0)})
        EXPECT_FALSE(Near(shot.pixel(outside), kRed)) << outside.x() << "," << outside.y();
}

// A show without pictures ends with its message and a status a script can
// tell from the end of a show.
TEST_F(DesktopProgramTest, NoPicturesEndsWithTheMessageAndStatusTwo)
{
    Start("[DEF]\n", {});
    const std::string message = WaitForWindow("^終了$", std::chrono::seconds(60));
    ASSERT_FALSE(message.empty()) << "the message 画像がありません never appeared";
    ASSERT_TRUE(FocusWindow(message)) << "the message never had the focus";
    PressKey("Return");
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Program.exitCode(), 2);
}

// Docks match a window to its desktop entry by the window's class, which
// must be the entry's id (the entry says so in StartupWMClass).
TEST_F(DesktopProgramTest, TheWindowsClassIsTheDesktopEntrysId)
{
    WriteJpeg(Pictures.File("red.jpg"), 320, 240, SolidPattern(0xFF0000));
    Start("[DEF]\nBUTTON=1\n", {});
    const std::string id = WaitForWindow("^Pexaro Ver2$", std::chrono::seconds(60));
    ASSERT_FALSE(id.empty()) << "the show's window never appeared";
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(gDisplay, std::stoul(id), &hint));
    EXPECT_STREQ(hint.res_class, "io.github.pexaro.Pexaro");
    EXPECT_STREQ(hint.res_name, "pexaro");
    XFree(hint.res_class);
    XFree(hint.res_name);
}

// Two pictures, so that the show runs on; the second keeps a long interval
// from ending anything during the test.
void TwoPictures(const TTempFolder& folder)
{
    WriteJpeg(folder.File("a.jpg"), 320, 240, SolidPattern(0xFF0000));
    WriteJpeg(folder.File("b.jpg"), 320, 240, SolidPattern(0x0000FF));
}

TEST_F(DesktopProgramTest, TheScreenStaysAwakeWhileTheShowRunsAndNotWhilePaused)
{
    TSessionBus bus;
    TRecordingService service(FAKE_SCREENSAVER, bus.Address());
    TwoPictures(Pictures);
    Start("[DEF]\nTIME=20\nBUTTON=1\n", bus.Address());
    ASSERT_TRUE(service.WaitForCalls(1)) << "the show never asked";
    EXPECT_EQ(service.Kinds(), QStringList{"Inhibit"});
    PressKey("space");
    ASSERT_TRUE(service.WaitForCalls(2));
    PressKey("space");
    ASSERT_TRUE(service.WaitForCalls(3));
    PressKey("Escape");
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Program.exitCode(), 0);
    const QStringList calls = service.Calls();
    EXPECT_EQ(service.Kinds(), (QStringList{"Inhibit", "UnInhibit", "Inhibit", "UnInhibit"}))
        << calls.join("\n").toStdString();
    // Each UnInhibit names the cookie its Inhibit was given.
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls[1].section(' ', 1, 1), calls[0].section(' ', -2, -2));
    EXPECT_EQ(calls[3].section(' ', 1, 1), calls[2].section(' ', -2, -2));
    EXPECT_TRUE(calls[0].startsWith(QString::fromUtf8("Inhibit Pexaro スライドショー表示中 ")));
}

TEST_F(DesktopProgramTest, TerminationSignalsEndTheShowAsEscDoes)
{
    // SIGHUP: the terminal the program was started from has gone.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        TSessionBus bus;
        TRecordingService service(FAKE_SCREENSAVER, bus.Address());
        TwoPictures(Pictures);
        Start("[DEF]\nTIME=20\nBUTTON=1\n", bus.Address());
        ASSERT_TRUE(service.WaitForCalls(1)) << signal;
        ::kill(static_cast<pid_t>(Program.processId()), signal);
        ASSERT_TRUE(Ended()) << signal;
        EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(Program.exitCode(), 0) << signal;
        EXPECT_EQ(service.Kinds(), (QStringList{"Inhibit", "UnInhibit"})) << signal;
    }
}

TEST_F(DesktopProgramTest, AfterAnErrorReportTheEndStillLetsGo)
{
    TSessionBus bus;
    TRecordingService service(FAKE_SCREENSAVER, bus.Address());
    WriteJpeg(Pictures.File("a.jpg"), 320, 240, SolidPattern(0xFF0000));
    std::ofstream(Pictures.File("b.bmp")) << "not a bitmap";
    Start("[DEF]\nTIME=1\nBUTTON=1\n", bus.Address());
    ASSERT_TRUE(service.WaitForCalls(1));
    // The second picture cannot be read: its error report comes up over the show.
    ASSERT_TRUE(WaitUntil(
        [] {
            return RunWithin({"xdotool", "search", "--onlyvisible", "--name", "Pexaro Ver2.4"}, std::chrono::seconds(5))
                .Succeeded();
        },
        kProgramLimit))
        << "no error report appeared";
    ::kill(static_cast<pid_t>(Program.processId()), SIGTERM);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Program.exitCode(), 0);
    EXPECT_EQ(service.Kinds().last(), "UnInhibit") << service.Calls().join("\n").toStdString();
    EXPECT_EQ(service.Kinds().count("Inhibit"), service.Kinds().count("UnInhibit"));
}

// A printing system that answers every request with "403 Forbidden", so the
// program's first look at the printers fails and its start-up reports it.
class TRefusingPrintServer {
public:
    explicit TRefusingPrintServer(const std::string& socketPath) : FPath(socketPath)
    {
        FSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", FPath.c_str());
        if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(FSocket, 8) != 0)
            throw std::runtime_error("cannot listen on " + FPath);
        FThread = std::thread([this] { Serve(); });
    }
    ~TRefusingPrintServer()
    {
        FStop = true;
        FThread.join();
        ::close(FSocket);
    }
    const std::string& Path() const { return FPath; }

private:
    void Serve()
    {
        while (!FStop) {
            pollfd waiting{FSocket, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int client = ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            // The request's headers, then the refusal; its body is not read.
            std::string request;
            char bytes[4096];
            pollfd reading{client, POLLIN, 0};
            while (request.find("\r\n\r\n") == std::string::npos && ::poll(&reading, 1, 2000) > 0) {
                const ssize_t got = ::read(client, bytes, sizeof bytes);
                if (got <= 0)
                    break;
                request.append(bytes, static_cast<std::size_t>(got));
            }
            const char answer[] = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            [[maybe_unused]] const ssize_t sent = ::send(client, answer, sizeof answer - 1, MSG_NOSIGNAL);
            ::close(client);
        }
    }

    std::string FPath;
    int FSocket = -1;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

bool ReportIsShown()
{
    return RunWithin({"xdotool", "search", "--onlyvisible", "--name", "Pexaro Ver2.4"}, std::chrono::seconds(5))
        .Succeeded();
}

TEST_F(DesktopProgramTest, ASignalWhileTheStartUpReportIsOpenEndsTheProgramCleanly)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        TSessionBus bus;
        TRecordingService service(FAKE_SCREENSAVER, bus.Address());
        const TRefusingPrintServer printers(Runtime.File("cups-" + std::to_string(signal)));
        TwoPictures(Pictures);
        Start("[DEF]\nTIME=20\nBUTTON=1\n", bus.Address(), {{"CUPS_SERVER", QString::fromStdString(printers.Path())}});
        ASSERT_TRUE(WaitUntil(ReportIsShown, std::chrono::seconds(60)))
            << "no start-up report appeared (" << signal << ")";
        ::kill(static_cast<pid_t>(Program.processId()), signal);
        ASSERT_TRUE(Ended()) << signal;
        EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(Program.exitCode(), 0) << signal;
        // The show never began, so nothing was held.
        EXPECT_EQ(service.Kinds().count("Inhibit"), service.Kinds().count("UnInhibit")) << signal;
    }
}

// The music's report of a track that cannot be opened (a WAV of 0 channels,
// which once killed the program) comes up at the first poll, over the show:
// a signal then ends the program through its clean end, the screen let go.
TEST_F(DesktopProgramTest, ASignalWhileTheMusicsReportIsOpenEndsTheProgramCleanly)
{
    for (int signal : {SIGTERM, SIGINT}) {
        TSessionBus bus;
        TRecordingService service(FAKE_SCREENSAVER, bus.Address());
        TwoPictures(Pictures);
        std::filesystem::create_directories(Home.File(".config/pexaro"));
        WriteFileBytes(Home.File(".config/pexaro/track.wav"), WavWithHeader({.Channels = 0, .BlockAlign = 2}));
        Start("[DEF]\nTIME=20\nBUTTON=1\n", bus.Address());
        ASSERT_TRUE(WaitUntil(ReportIsShown, std::chrono::seconds(60))) << "no report of the track (" << signal << ")";
        ::kill(static_cast<pid_t>(Program.processId()), signal);
        ASSERT_TRUE(Ended()) << signal;
        EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(Program.exitCode(), 0) << signal;
        EXPECT_EQ(service.Kinds().count("Inhibit"), service.Kinds().count("UnInhibit")) << signal;
    }
}

TEST_F(DesktopProgramTest, WithoutASessionBusTheXScreenSaverIsHeldOffSilently)
{
    // A screen saver that starts after two idle seconds.
    XSetScreenSaver(gDisplay, 2, 0, DontPreferBlanking, AllowExposures);
    XSync(gDisplay, False);
    const auto saverOn = [] {
        XScreenSaverInfo info{};
        XScreenSaverQueryInfo(gDisplay, DefaultRootWindow(gDisplay), &info);
        return info.state == ScreenSaverOn;
    };
    ASSERT_TRUE(WaitUntil(saverOn, std::chrono::seconds(10))) << "the X screen saver never started by itself";

    TwoPictures(Pictures);
    Start("[DEF]\nTIME=20\nBUTTON=1\n", {});
    auto [shot, seen] = GrabUntil([](const QImage& s) { return Near(s.pixel(kPrimaryLeft + 512, 384), kRed); });
    ASSERT_TRUE(seen) << "no picture without a bus";
    // Several time-outs long, the saver stays off while the show runs.
    QThread::msleep(5000);
    EXPECT_FALSE(saverOn());
    // Paused, nothing holds it off any more.
    PressKey("space");
    EXPECT_TRUE(WaitUntil(saverOn, std::chrono::seconds(10))) << "the paused show still held the screen saver off";
    PressKey("Escape");
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Program.exitCode(), 0);
    EXPECT_EQ(Program.readAllStandardError().toStdString(), "");
    XSetScreenSaver(gDisplay, 0, 0, DefaultBlanking, DefaultExposures);
    XSync(gDisplay, False);
}

// The pointer as the X server draws it now: whether every pixel of it is
// transparent, and the picture of it.
std::pair<bool, QImage> PointerLook()
{
    XFixesCursorImage* cursor = XFixesGetCursorImage(gDisplay);
    if (!cursor)
        return {false, {}};
    QImage image(cursor->width, cursor->height, QImage::Format_ARGB32);
    bool blank = true;
    for (int y = 0; y < cursor->height; ++y)
        for (int x = 0; x < cursor->width; ++x) {
            const auto pixel = static_cast<QRgb>(cursor->pixels[y * cursor->width + x]);
            image.setPixel(x, y, pixel);
            blank = blank && qAlpha(pixel) == 0;
        }
    XFree(cursor);
    return {blank, image};
}

TEST_F(DesktopProgramTest, ThePointerLeavesThePictureAtRestAndComesBackOnAMove)
{
    int event = 0, error = 0;
    ASSERT_TRUE(XFixesQueryExtension(gDisplay, &event, &error)) << "the X server has no XFixes";
    WriteJpeg(Pictures.File("red.jpg"), kPrimaryWidth, kPrimaryHeight, SolidPattern(0xFF0000));
    Start("[DEF]\nTIME=20\nBUTTON=1\n", {});
    auto [shot, seen] = GrabUntil([](const QImage& s) { return Near(s.pixel(kPrimaryLeft + 512, 384), kRed); });
    ASSERT_TRUE(seen) << "the picture never appeared";
    const auto blank = [] { return PointerLook().first; };
    for (const auto& [x, y] : {std::pair{800, 400}, std::pair{900, 500}}) {
        // Taken before the move is sent: the move's own event, which starts
        // the program's two seconds, comes after it.
        const auto moved = std::chrono::steady_clock::now();
        ASSERT_TRUE(MovePointer(x, y)) << "the pointer did not reach " << x << ", " << y;
        ASSERT_TRUE(WaitUntil([&] { return !blank(); }, std::chrono::seconds(10)))
            << "the pointer did not come back on a move to " << x << ", " << y;
        PointerLook().second.save("/tmp/pexaro-desktop-pointer-shown.png");
        ASSERT_TRUE(WaitUntil(blank, std::chrono::seconds(10))) << "the pointer stayed over the picture";
        const auto rested = std::chrono::steady_clock::now() - moved;
        EXPECT_GE(rested, std::chrono::milliseconds(1900)) << "hidden before two seconds at rest";
        PointerLook().second.save("/tmp/pexaro-desktop-pointer-hidden.png");
    }
    EXPECT_EQ(Program.state(), QProcess::Running);
}

// Shift+Esc hands the folder of the picture on screen to the file manager.
// The folder is given relative to the working folder and has a space in its
// name, so the URIs must be made absolute and encoded. xdg-open, first on
// PATH, records what it is given instead of opening anything.
class FolderOpeningTest : public DesktopProgramTest {
protected:
    void SetUp() override
    {
        DesktopProgramTest::SetUp();
        std::filesystem::create_directories(Pictures.File("Photos 2024"));
        WriteJpeg(Pictures.File("Photos 2024/a.jpg"), 320, 240, SolidPattern(0xFF0000));
        std::filesystem::create_directories(Tools.File("bin"));
        std::ofstream(Tools.File("bin/xdg-open"))
            << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << Tools.File("xdg-open.log") << "'\n";
        ::chmod(Tools.File("bin/xdg-open").c_str(), 0755);
        WorkingFolder = QString::fromStdString(Pictures.Path());
        Arguments = {"Photos 2024"};
    }

    // Shows the picture, presses Shift+Esc and waits for the end.
    void OpenTheFolder(const QString& busAddress)
    {
        Start("[DEF]\nTIME=20\nBUTTON=1\n", busAddress,
              {{"PATH", QString::fromStdString(Tools.File("bin")) + ":" + qEnvironmentVariable("PATH")}});
        auto [shot, seen] = GrabUntil([](const QImage& s) { return Near(s.pixel(kPrimaryLeft + 512, 384), kRed); });
        ASSERT_TRUE(seen) << "the picture never appeared";
        // Shift is let go after Esc, as the show looks at it when Esc is
        // released (xdotool's "shift+Escape" lets go of Shift first).
        const TRunOutcome keys = RunWithin({"xdotool", "keydown", "shift", "key", "Escape", "keyup", "shift"});
        ASSERT_TRUE(keys.Succeeded()) << keys.Describe();
        ASSERT_TRUE(Ended()) << "Shift+Esc did not end the show";
        EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Program.exitCode(), 0);
    }

    std::string XdgOpenLog() const
    {
        std::ifstream in(Tools.File("xdg-open.log"));
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string Uri(const std::string& relative) const { return "file://" + Pictures.Path() + "/" + relative; }

    TTempFolder Tools;
};

TEST_F(FolderOpeningTest, TheSessionsFileManagerShowsThePictureSelected)
{
    TSessionBus bus;
    TRecordingService fileManager(FAKE_FILEMANAGER, bus.Address());
    OpenTheFolder(bus.Address());
    EXPECT_EQ(fileManager.Calls(),
              QStringList{QString::fromStdString("ShowItems " + Uri("Photos%202024/a.jpg") + " startup=")});
    EXPECT_EQ(XdgOpenLog(), "") << "xdg-open was run although the file manager answered";
}

TEST_F(FolderOpeningTest, WithoutAFileManagerServiceXdgOpenGetsTheFoldersAbsoluteUri)
{
    TSessionBus bus;
    for (const QString& address : {bus.Address(), QString()}) {
        SCOPED_TRACE(address.isEmpty() ? "no session bus" : "a bus without a file manager");
        std::filesystem::remove(Tools.File("xdg-open.log"));
        OpenTheFolder(address);
        EXPECT_TRUE(WaitUntil([&] { return !XdgOpenLog().empty(); }, std::chrono::seconds(20)))
            << "xdg-open was not run";
        EXPECT_EQ(XdgOpenLog(), Uri("Photos%202024") + "\n");
    }
}

// A machine where folders open with this program (an older package declared
// them): xdg-open would start another show, so the folder is not handed on.
TEST_F(FolderOpeningTest, AFolderIsNeverHandedToThisProgram)
{
    if (!OnPath("xdg-mime"))
        PEXARO_SKIP_UNLESS_CI("xdg-mime is needed (Debian package xdg-utils)");
    std::ofstream(Home.File(".config/mimeapps.list"))
        << "[Default Applications]\ninode/directory=io.github.pexaro.Pexaro.desktop\n";
    // The program's own entry, installed for the user, as older ones were:
    // offered for folders.
    std::filesystem::create_directories(Home.File(".local/share/applications"));
    std::ofstream(Home.File(".local/share/applications/io.github.pexaro.Pexaro.desktop"))
        << "[Desktop Entry]\nType=Application\nName=Pexaro\nExec=" PEXARO_PROGRAM " %f\n"
        << "MimeType=inode/directory;\n";
    OpenTheFolder({});
    EXPECT_EQ(XdgOpenLog(), "");
    EXPECT_EQ(Program.readAllStandardError().toStdString(),
              "pexaro: the folder is not opened: the desktop's default program for folders is Pexaro itself "
              "(xdg-mime default FILE-MANAGER.desktop inode/directory names another)\n");
}

// Weston's X11 back end shows its one output as a window at the origin of the
// X screen; pexaro talks Wayland to it.
TEST_F(DesktopProgramTest, UnderWaylandTheShowCoversTheOutputAndTakesKeys)
{
    constexpr int kOutputWidth = 800, kOutputHeight = 600;
    QProcess weston;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(Runtime.Path()));
    weston.setProcessEnvironment(environment);
    weston.setProcessChannelMode(QProcess::MergedChannels);
    weston.setChildProcessModifier(EndWithTheTest);
    weston.start(QStringLiteral("weston"),
                 {QStringLiteral("--backend=x11-backend.so"), QStringLiteral("--use-pixman"),
                  QStringLiteral("--width=%1").arg(kOutputWidth), QStringLiteral("--height=%1").arg(kOutputHeight),
                  QStringLiteral("--socket=pexaro-test"), QStringLiteral("--idle-time=0")});
    ASSERT_TRUE(weston.waitForStarted(10000));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(Runtime.File("pexaro-test")); }, kProgramLimit))
        << weston.readAll().toStdString();
    // The pointer over the compositor's window (in the black band above the
    // picture) gives it the X keyboard focus.
    const TRunOutcome pointer = RunWithin({"xdotool", "mousemove", "700", "20"});
    ASSERT_TRUE(pointer.Succeeded()) << pointer.Describe();

    // 1600 × 1000 on an 800 × 600 output: 800 × 500 at top 50, when the
    // picture area is the output's size.
    WriteJpeg(Pictures.File("a.jpg"), 1600, 1000, SolidPattern(0xFF0000));
    WriteJpeg(Pictures.File("b.jpg"), 1600, 1000, SolidPattern(0x0000FF));
    Start("[DEF]\nTIME=20\nBUTTON=1\n", {}, {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "pexaro-test"}});
    auto [shot, seen] = GrabUntil([](const QImage& s) { return Near(s.pixel(400, 300), kRed); });
    shot.save("/tmp/pexaro-desktop-wayland.png");
    ASSERT_TRUE(seen) << "the picture never appeared on the Wayland output";
    for (QPoint inside : {QPoint(0, 50), QPoint(kOutputWidth - 2, 549), QPoint(0, 549), QPoint(kOutputWidth - 2, 50)})
        EXPECT_TRUE(Near(shot.pixel(inside), kRed)) << inside.x() << "," << inside.y();
    // Not near the origin or the pointer: weston draws its own cursor into
    // the output wherever it last saw the pointer.
    for (QPoint outside :
         {QPoint(400, 49), QPoint(400, 550), QPoint(300, 25), QPoint(kOutputWidth - 5, kOutputHeight - 5)})
        EXPECT_EQ(shot.pixel(outside), qRgb(0, 0, 0)) << outside.x() << "," << outside.y();

    // The keys reach the show through the compositor.
    PressKey("Right");
    auto [next, moved] = GrabUntil([](const QImage& s) { return Near(s.pixel(400, 300), kBlue); });
    EXPECT_TRUE(moved) << "Right did not step the show under Wayland";
    PressKey("Escape");
    EXPECT_TRUE(Ended());
    EXPECT_EQ(Program.exitCode(), 0);
    weston.terminate();
    weston.waitForFinished(10000);
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as the build does to register each one) needs no X server.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    QCoreApplication application(argc, argv);
    // -br: a black root window, so that what the program does not cover is black.
    const TXvfb xvfb(kScreenWidth, kScreenHeight, {"-br"});
    const std::string& display = xvfb.Display();
    if (display.empty()) {
        std::fprintf(stderr, "cannot start Xvfb\n");
        return 1;
    }
    ::setenv("DISPLAY", display.c_str(), 1);
    gDisplay = XOpenDisplay(display.c_str());
    int result = 1;
    if (!gDisplay || !SetMonitors(gDisplay)) {
        std::fprintf(stderr, "cannot set up two monitors on Xvfb\n");
    } else {
        result = RUN_ALL_TESTS();
    }
    if (gDisplay)
        XCloseDisplay(gDisplay);
    return result;
}
