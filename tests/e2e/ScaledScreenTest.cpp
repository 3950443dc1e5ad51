// The built program on screens of a device-pixel ratio above 1: an X server
// that says 200 % through Xft.dpi, one scaled by QT_SCALE_FACTOR=1.5, and
// weston at output scale 2 over the Wayland plugin. A checkerboard of one
// pixel squares as large as the screen's device pixels must reach the X
// server's screen as it is: neither Qt nor the compositor may scale it.
// Each test starts an Xvfb of its own and reads its screen through Xlib.

#include "Deadline.h"
#include "Fixtures.h"
#include "Monitors.h"
#include "TempFolder.h"
#include "Xvfb.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRect>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would break what follows them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The screen in device pixels; at ratio 2 a 640 × 480 desktop, at 1.5 one of
// 853 × 640.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 960;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;

std::uint32_t Checker(int x, int y)
{
    return (x + y) % 2 == 0 ? kWhite : kBlack;
}

// The X server's screen, read through Xlib, without Qt and its scaling.
class TScreen {
public:
    explicit TScreen(const std::string& display) : FDisplay(XOpenDisplay(display.c_str())) {}
    ~TScreen()
    {
        if (FShot)
            XDestroyImage(FShot);
        if (FDisplay)
            XCloseDisplay(FDisplay);
    }
    TScreen(const TScreen&) = delete;
    TScreen& operator=(const TScreen&) = delete;

    bool Open() const { return FDisplay != nullptr; }

    // Says 200 % the way an X desktop does: Xft.dpi in the root window's
    // resources, which Qt reads when it connects.
    void SetResources(const std::string& resources)
    {
        XChangeProperty(FDisplay, DefaultRootWindow(FDisplay), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
        XSync(FDisplay, False);
    }

    void Grab()
    {
        if (FShot)
            XDestroyImage(FShot);
        const int screen = DefaultScreen(FDisplay);
        FShot = XGetImage(FDisplay, DefaultRootWindow(FDisplay), 0, 0, unsigned(DisplayWidth(FDisplay, screen)),
                          unsigned(DisplayHeight(FDisplay, screen)), AllPlanes, ZPixmap);
    }

    // 0xRRGGBB of the last grab.
    std::uint32_t Pixel(int x, int y) const { return XGetPixel(FShot, x, y) & 0xFFFFFF; }

    // Splits the X screen into two RandR monitors side by side, the one on
    // the right primary, as a laptop beside a larger screen; true once the
    // server lists both.
    bool SetMonitors(int leftWidth, int rightWidth, int height)
    {
        return SetTwoMonitors(FDisplay, {0, 0, leftWidth, height, 169, 254},
                              {leftWidth, 0, rightWidth, height, 339, 254});
    }

private:
    Display* FDisplay;
    XImage* FShot = nullptr;
};

class ScaledScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!OnPath("Xvfb"))
            PEXARO_SKIP_UNLESS_CI("Xvfb is needed (Debian package xvfb)");
        WriteImage(Pictures.File("checkerboard.bmp"), kScreenWidth, kScreenHeight, Checker);
    }

    // The test's X server: an X screen of width × height.
    void StartServer(int width = kScreenWidth, int height = kScreenHeight)
    {
        Xvfb = std::make_unique<TXvfb>(width, height, std::vector<std::string>{"-br"});
        ASSERT_FALSE(Xvfb->Display().empty()) << "cannot start Xvfb";
        Screen = std::make_unique<TScreen>(Xvfb->Display());
        ASSERT_TRUE(Screen->Open());
    }

    void TearDown() override
    {
        for (QProcess* process : {&Program, &Weston})
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
    }

    // The environment of a program the test starts: the test's X server and
    // no scaling of the test's own surroundings, with extra on top.
    QProcessEnvironment Environment(const std::map<std::string, std::string>& extra) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
                                 "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_USE_PHYSICAL_DPI", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        environment.insert("DISPLAY", QString::fromStdString(Xvfb->Display()));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(Runtime.Path()));
        // No session bus: libdbus would otherwise launch one through X11.
        environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString("unix:path=" + Folder.File("no-bus")));
        for (const auto& [name, value] : extra)
            environment.insert(QString::fromStdString(name), QString::fromStdString(value));
        return environment;
    }

    // pexaro copied beside a pexaro.ini that hides the bar, on the picture folder.
    void Start(const std::map<std::string, std::string>& extra)
    {
        const std::string program = Folder.File("pexaro");
        std::filesystem::copy_file(PEXARO_PROGRAM, program, std::filesystem::copy_options::overwrite_existing);
        std::FILE* ini = std::fopen(Folder.File("pexaro.ini").c_str(), "w");
        ASSERT_NE(ini, nullptr);
        std::fputs("[DEF]\nTIME=20\nBUTTON=1\nDIR=OFF\nEXIF=OFF\n", ini);
        std::fclose(ini);
        Program.setProcessEnvironment(Environment(extra));
        Program.setProcessChannelMode(QProcess::ForwardedChannels);
        Program.setChildProcessModifier(EndWithTheTest);
        Program.start(QString::fromStdString(program), {QString::fromStdString(Pictures.Text())});
        ASSERT_TRUE(Program.waitForStarted(10000));
    }

    // Waits for the checkerboard at the centre of the screen's part at
    // (left, 0), then compares a grid of some 400 pixels over it with the
    // checkerboard. The last row stays black: a picture as high as the area
    // is fitted into rows 0 .. H - 2.
    void ExpectCheckerboardOnScreen(const std::vector<QRect>& avoid = {}, int left = 0)
    {
        const auto matches = [&](int x, int y) { return Screen->Pixel(left + x, y) == Checker(x, y); };
        const int cx = kScreenWidth / 2, cy = kScreenHeight / 2;
        const bool seen = WaitUntil(
            [&] {
                Screen->Grab();
                return matches(cx, cy) && matches(cx + 1, cy) && matches(cx, cy + 1);
            },
            std::chrono::seconds(30));
        ASSERT_TRUE(seen) << "the checkerboard never reached the screen's centre one to one (there: #" << std::hex
                          << Screen->Pixel(left + cx, cy) << ")";
        int wrong = 0, sampled = 0;
        std::string first;
        for (int y = 0; y < kScreenHeight - 1; y += 47) {
            for (int x = 0; x < kScreenWidth; x += 61) {
                // Both parities of each point, and the screen's edges.
                for (const auto& [px, py] : {std::pair{x, y}, std::pair{x + 1, y}, std::pair{kScreenWidth - 1, y},
                                             std::pair{x, kScreenHeight - 2}}) {
                    if (std::any_of(avoid.begin(), avoid.end(), [&](const QRect& r) { return r.contains(px, py); }))
                        continue;
                    ++sampled;
                    if (!matches(px, py) && wrong++ == 0)
                        first = std::to_string(left + px) + "," + std::to_string(py);
                }
            }
        }
        EXPECT_GE(sampled, 300);
        EXPECT_EQ(wrong, 0) << "of " << sampled << " pixels sampled; the first at " << first;
    }

    std::unique_ptr<TXvfb> Xvfb;
    std::unique_ptr<TScreen> Screen;
    TTempFolder Folder;
    TTempFolder Pictures;
    TTempFolder Runtime;
    QProcess Program;
    QProcess Weston;
};

TEST_F(ScaledScreenTest, AnXDesktopAtTwiceTheDpiGetsThePictureAtItsDevicePixels)
{
    StartServer();
    Screen->SetResources("Xft.dpi:\t192\n");
    Start({});
    ExpectCheckerboardOnScreen();
}

TEST_F(ScaledScreenTest, AScaleFactorOfOneAndAHalfGetsThePictureAtItsDevicePixels)
{
    StartServer();
    Start({{"QT_SCALE_FACTOR", "1.5"}});
    ExpectCheckerboardOnScreen();
}

// A screen of ratio 1 at the desktop's origin and the primary one of ratio 2
// to its right: the show covers the primary at its own ratio.
TEST_F(ScaledScreenTest, TheShowTakesThePrimaryScreensRatioNotTheFirstOnes)
{
    constexpr int kLeftWidth = 640;
    StartServer(kLeftWidth + kScreenWidth, kScreenHeight);
    ASSERT_TRUE(Screen->SetMonitors(kLeftWidth, kScreenWidth, kScreenHeight)) << "the X server has no two monitors";
    Start({{"QT_SCREEN_SCALE_FACTORS", "left=1;right=2"}});
    ExpectCheckerboardOnScreen({}, kLeftWidth);
    // The screen on the left stays as it was: black.
    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{kLeftWidth - 1, kScreenHeight / 2}})
        EXPECT_EQ(Screen->Pixel(x, y), kBlack) << x << "," << y;
}

// Weston's X11 back end shows its output as a window at the X screen's
// origin, at the output's scale: 640 × 480 at scale 2 is the whole screen.
TEST_F(ScaledScreenTest, WaylandAtOutputScaleTwoGetsAFullScreenSurfaceAtItsBufferScale)
{
    if (!OnPath("weston"))
        PEXARO_SKIP_UNLESS_CI("weston is needed (Debian package weston)");
    StartServer();
    QProcessEnvironment environment = Environment({});
    environment.remove("QT_QPA_PLATFORM");
    Weston.setProcessEnvironment(environment);
    Weston.setProcessChannelMode(QProcess::MergedChannels);
    Weston.setChildProcessModifier(EndWithTheTest);
    Weston.start(QStringLiteral("weston"),
                 {QStringLiteral("--backend=x11-backend.so"), QStringLiteral("--use-pixman"),
                  QStringLiteral("--width=%1").arg(kScreenWidth / 2),
                  QStringLiteral("--height=%1").arg(kScreenHeight / 2), QStringLiteral("--scale=2"),
                  QStringLiteral("--socket=pexaro-scaled"), QStringLiteral("--idle-time=0")});
    ASSERT_TRUE(Weston.waitForStarted(10000));
    ASSERT_TRUE(
        WaitUntil([&] { return std::filesystem::exists(Runtime.File("pexaro-scaled")); }, std::chrono::seconds(20)))
        << Weston.readAll().toStdString();
    // Weston draws its own pointer into the output where it last saw the X
    // pointer, at the output's origin until it has seen one: the pointer goes
    // to the bottom-right corner, and the pixels compared keep away from both.
    const TRunOutcome pointer = RunWithin({"env", "DISPLAY=" + Xvfb->Display(), "xdotool", "mousemove", "1270", "950"});
    ASSERT_TRUE(pointer.Succeeded()) << pointer.Describe();
    Start({{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "pexaro-scaled"}});
    ExpectCheckerboardOnScreen({QRect(0, 0, 100, 100), QRect(1180, 860, 100, 100)});
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
