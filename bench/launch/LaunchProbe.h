#pragma once

// Launch to first picture, black-box: the real program started on a folder
// under an X server of the benchmark's own, its screen polled until a point of
// the picture area shows the picture. The pictures the benchmarks show hold no
// black, and the point lies outside the search panel and the labels.

#include <string>
#include <vector>

struct TLaunchFigure {
    double Ms = 0;      // from the fork to the first poll that saw the picture; < 0: never seen
    double PeakMb = 0;  // the program's peak resident memory until then (VmHWM)
};

// The cores a launch runs on: all the process may use, or the first two of
// them (as taskset -c 0,1 would pin a process that may use all).
enum class TCores { All, FirstTwo };

// Makes the cores of this process (and of all it starts from now on) those of
// cores; the destructor gives back the ones it had.
class TCoresPinned {
public:
    explicit TCoresPinned(TCores cores);
    ~TCoresPinned();
    TCoresPinned(const TCoresPinned&) = delete;
    TCoresPinned& operator=(const TCoresPinned&) = delete;
    // How many cores this process may use now.
    static int Usable();

private:
    std::vector<unsigned char> FSaved;
};

// Starts program (an absolute path) on folder under a fresh Xvfb of
// width × height, runs times launches one after the other, each ended with
// SIGTERM once its picture was seen (or after limitMs), and returns their
// figures in the order run. Xvfb and the program run on the cores this
// process has when it is called. The program gets an empty settings folder
// (XDG_CONFIG_HOME) so that no pexaro.ini of the user's counts.
std::vector<TLaunchFigure> LaunchToFirstPicture(const std::string& program, const std::string& folder, int times,
                                                int width = 1920, int height = 1080, int limitMs = 60000);

// Median and extremes of the figures' times, "min / median / max" in ms.
std::string DescribeLaunches(const std::vector<TLaunchFigure>& figures);

// The median time of the launches that saw their picture (ms; < 0 when none
// did), and the largest peak memory of all (MB).
double MedianMs(const std::vector<TLaunchFigure>& figures);
double LargestPeakMb(const std::vector<TLaunchFigure>& figures);
