#include "LaunchProbe.h"

#include "Deadline.h"
#include "Xvfb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

// The point that turns from black to the picture: the left half of the
// picture area, below the search panel, away from the labels at the top.
bool ShowsPicture(Display* display, int x, int y)
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return (pixel & 0xFFFFFF) != 0;
}

// The program's peak resident memory so far (MB), from its own count: a
// child's ru_maxrss would also hold what the parent had resident when it
// forked.
double PeakMbOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

bool ScreenIsBlack(Display* display, int x, int y)
{
    return !ShowsPicture(display, x, y);
}

}  // namespace

TCoresPinned::TCoresPinned(TCores cores)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&set);
    FSaved.assign(bytes, bytes + sizeof set);
    if (cores == TCores::All)
        return;
    // The first two of the cores this process may use: 0 and 1 unless it was
    // started pinned elsewhere (taskset -c 8-14 keeps the pair off busy cores).
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int core = 0, taken = 0; core < CPU_SETSIZE && taken < 2; ++core) {
        if (CPU_ISSET(core, &set)) {
            CPU_SET(core, &two);
            ++taken;
        }
    }
    if (sched_setaffinity(0, sizeof two, &two) != 0)
        std::perror("sched_setaffinity");
}

TCoresPinned::~TCoresPinned()
{
    cpu_set_t set;
    std::copy(FSaved.begin(), FSaved.end(), reinterpret_cast<unsigned char*>(&set));
    sched_setaffinity(0, sizeof set, &set);
}

int TCoresPinned::Usable()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

std::vector<TLaunchFigure> LaunchToFirstPicture(const std::string& program, const std::string& folder, int times,
                                                int width, int height, int limitMs)
{
    std::vector<TLaunchFigure> figures;
    // A black root window, so that only the program's picture is not black.
    TXvfb xvfb(width, height, {"-br"});
    if (xvfb.Display().empty()) {
        std::fprintf(stderr, "no Xvfb: launch to first picture not measured\n");
        return figures;
    }
    Display* display = nullptr;
    WaitUntil([&] { return (display = XOpenDisplay(xvfb.Display().c_str())) != nullptr; }, std::chrono::seconds(10));
    if (!display) {
        std::fprintf(stderr, "cannot open %s\n", xvfb.Display().c_str());
        return figures;
    }
    const int x = width / 4;
    const int y = height * 3 / 4;
    char settings[] = "/tmp/pexaro-launch-XXXXXX";
    if (!mkdtemp(settings)) {
        XCloseDisplay(display);
        return figures;
    }
    for (int i = 0; i < times; ++i) {
        // The previous program's window has gone.
        WaitUntil([&] { return ScreenIsBlack(display, x, y); }, std::chrono::seconds(10), std::chrono::milliseconds(5));
        const auto start = TClock::now();
        const pid_t child = fork();
        if (child == 0) {
            EndWithTheTest();
            setenv("DISPLAY", xvfb.Display().c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            setenv("XDG_CONFIG_HOME", settings, 1);
            // Nothing may play: no music is found beside the program, and a
            // sound device stays closed.
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            // Qt wants a private runtime folder and warns without one.
            if (!std::getenv("XDG_RUNTIME_DIR")) {
                const std::string runtime = std::string(settings) + "/runtime";
                mkdir(runtime.c_str(), 0700);
                setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            }
            execl(program.c_str(), program.c_str(), folder.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        TLaunchFigure figure;
        figure.Ms = -1;
        while (MsSince(start) < limitMs) {
            if (ShowsPicture(display, x, y)) {
                figure.Ms = MsSince(start);
                figure.PeakMb = PeakMbOf(child);
                break;
            }
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) {
                std::fprintf(stderr, "%s ended before its first picture\n", program.c_str());
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        kill(child, SIGTERM);
        int status = 0;
        waitpid(child, &status, 0);
        figures.push_back(figure);
    }
    XCloseDisplay(display);
    std::filesystem::remove_all(settings);
    return figures;
}

std::string DescribeLaunches(const std::vector<TLaunchFigure>& figures)
{
    std::vector<double> ms;
    for (const TLaunchFigure& figure : figures)
        if (figure.Ms >= 0)
            ms.push_back(figure.Ms);
    if (ms.empty())
        return "not measured";
    std::sort(ms.begin(), ms.end());
    char text[96];
    std::snprintf(text, sizeof text, "%6.0f / %6.0f / %6.0f", ms.front(), ms[ms.size() / 2], ms.back());
    return text;
}

double MedianMs(const std::vector<TLaunchFigure>& figures)
{
    std::vector<double> ms;
    for (const TLaunchFigure& figure : figures)
        if (figure.Ms >= 0)
            ms.push_back(figure.Ms);
    if (ms.empty())
        return -1;
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

double LargestPeakMb(const std::vector<TLaunchFigure>& figures)
{
    double peak = 0;
    for (const TLaunchFigure& figure : figures)
        peak = std::max(peak, figure.PeakMb);
    return peak;
}
