// Times the picture search on a made-up tree beside `find ROOT -type f` on the
// same tree, and reports the search's peak memory per listed picture.
//
//   search_bench [ENTRIES] [--keep]
//
// ENTRIES (default 100000) counts files and folders; a fifth of them are
// pictures. Each measurement runs in a fresh process; the best of three runs is
// reported, after one warm-up walk so that both read from the page cache.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "PictureList.h"
#include "U_Thread.h"

extern char** environ;

namespace {

constexpr int Runs = 3;
constexpr int FilesPerFolder = 24;
constexpr int FoldersPerFolder = 6;

struct TRandom {
    uint64_t State = 88172645463325252ULL;
    uint32_t Next()
    {
        State ^= State << 13;
        State ^= State >> 7;
        State ^= State << 17;
        return static_cast<uint32_t>(State >> 11);
    }
};

std::string FolderName(int Index, TRandom& Random)
{
    static const char* const Patterns[] = {"Trip_%05d", "trip_%05d", "旅行%04d", "Album %d", "2019-%02d_%d",
                                           "DCIM%03d", "家族の写真%d", "Misc.%d"};
    char Text[64];
    const char* Pattern = Patterns[Random.Next() % std::size(Patterns)];
    std::snprintf(Text, sizeof Text, Pattern, Index, Index % 97);
    return Text;
}

std::string FileName(int Index, bool Picture, TRandom& Random)
{
    static const char* const Pictures[] = {"IMG_%05d.JPG", "img_%05d.jpg", "写真_%04d.jpg", "Scan%04d.BMP",
                                           "DSC%05d.Jpg",  "パノラマ%d.JPG", "photo %d.bmp"};
    static const char* const Others[] = {"notes_%d.txt", "clip%d.MP4", "photo%d.jpeg", "icon%d.png",
                                         "README%d",     "メモ%d.txt",  "Thumbs%d.db"};
    char Text[64];
    const char* Pattern = Picture ? Pictures[Random.Next() % std::size(Pictures)]
                                  : Others[Random.Next() % std::size(Others)];
    std::snprintf(Text, sizeof Text, Pattern, Index);
    return Text;
}

// Folders are a tree FoldersPerFolder wide; files are spread over all folders.
void MakeTree(const std::string& Root, int Entries)
{
    TRandom Random;
    const int FolderCount = std::max(1, Entries / (FilesPerFolder + 1));
    std::vector<std::string> Folders{Root};
    for (int i = 1; i < FolderCount; ++i) {
        const std::string Path = Folders[(i - 1) / FoldersPerFolder] + FolderName(i, Random) + "/";
        if (mkdir(Path.c_str(), 0755) != 0)
            throw std::runtime_error("cannot create " + Path);
        Folders.push_back(Path);
    }
    const int FileCount = Entries - (FolderCount - 1);
    const int PictureCount = Entries / 5;
    for (int i = 0; i < FileCount; ++i) {
        const bool Picture = static_cast<int64_t>(i) * PictureCount / FileCount !=
                             static_cast<int64_t>(i + 1) * PictureCount / FileCount;
        const std::string Path = Folders[i % FolderCount] + FileName(i, Picture, Random);
        const int Fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (Fd < 0)
            throw std::runtime_error("cannot create " + Path);
        close(Fd);
    }
}

double Seconds(std::chrono::steady_clock::duration Duration)
{
    return std::chrono::duration<double>(Duration).count();
}

// Runs the command with its output to /dev/null; returns its wall time.
double TimeCommand(const std::vector<std::string>& Command)
{
    std::vector<char*> Arguments;
    for (const std::string& Argument : Command)
        Arguments.push_back(const_cast<char*>(Argument.c_str()));
    Arguments.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    const auto Start = std::chrono::steady_clock::now();
    pid_t Child;
    if (posix_spawnp(&Child, Arguments[0], &Actions, nullptr, Arguments.data(), environ) != 0)
        throw std::runtime_error("cannot start " + Command[0]);
    int Status;
    waitpid(Child, &Status, 0);
    const double Time = Seconds(std::chrono::steady_clock::now() - Start);
    posix_spawn_file_actions_destroy(&Actions);
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
        throw std::runtime_error(Command[0] + " failed");
    return Time;
}

struct TMeasure {
    double Seconds = 0;
    long PeakKiB = 0;
    int Pictures = 0;
};

// Runs one search in a fresh process and reads back its figures.
TMeasure MeasureSearch(const std::string& Self, const std::string& Root)
{
    const std::string Output = Root.substr(0, Root.size() - 1) + ".measure";
    std::vector<std::string> Command = {Self, "--measure", Root, Output};
    std::vector<char*> Arguments;
    for (const std::string& Argument : Command)
        Arguments.push_back(const_cast<char*>(Argument.c_str()));
    Arguments.push_back(nullptr);
    pid_t Child;
    if (posix_spawn(&Child, Self.c_str(), nullptr, nullptr, Arguments.data(), environ) != 0)
        throw std::runtime_error("cannot start the measurement");
    int Status;
    waitpid(Child, &Status, 0);
    TMeasure Result;
    FILE* File = std::fopen(Output.c_str(), "r");
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0 || File == nullptr ||
        std::fscanf(File, "%lf %ld %d", &Result.Seconds, &Result.PeakKiB, &Result.Pictures) != 3)
        throw std::runtime_error("the measurement failed");
    std::fclose(File);
    std::remove(Output.c_str());
    return Result;
}

long MaxRssKiB()
{
    rusage Usage;
    getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_maxrss;
}

int Measure(const std::string& Root, const std::string& Output)
{
    {
        // Load ICU's case and collation data before the base is taken.
        TPictureList Warm;
        Warm.Add("/Ä/", "Ö.JPG");
        Warm.Finish();
    }
    TPictureList List;
    const long Base = MaxRssKiB();
    const auto Start = std::chrono::steady_clock::now();
    {
        TMyThread Thread(false, &List, Root);
        Thread.wait();
        if (!Thread.SearchDone())
            return 1;
    }
    const double Time = Seconds(std::chrono::steady_clock::now() - Start);
    FILE* File = std::fopen(Output.c_str(), "w");
    if (File == nullptr)
        return 1;
    std::fprintf(File, "%.6f %ld %d\n", Time, MaxRssKiB() - Base, List.Count());
    std::fclose(File);
    return 0;
}

void RemoveTree(const std::string& Root)
{
    TimeCommand({"rm", "-rf", "--", Root});
}

}

int main(int argc, char** argv)
{
    try {
        if (argc == 4 && std::string(argv[1]) == "--measure")
            return Measure(argv[2], argv[3]);

        int Entries = 100000;
        bool Keep = false;
        for (int i = 1; i < argc; ++i) {
            const std::string Argument = argv[i];
            if (Argument == "--keep")
                Keep = true;
            else
                Entries = std::stoi(Argument);
        }
        const std::string Self = std::filesystem::read_symlink("/proc/self/exe").string();

        std::string Pattern = (std::filesystem::temp_directory_path() / "pexaro-bench-XXXXXX").string();
        if (mkdtemp(Pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        const std::string Root = Pattern + "/";
        std::printf("tree: %s, %d entries\n", Root.c_str(), Entries);
        const auto Made = std::chrono::steady_clock::now();
        MakeTree(Root, Entries);
        std::printf("made in %.1f s\n", Seconds(std::chrono::steady_clock::now() - Made));

        TimeCommand({"find", Root, "-type", "f"});
        double Find = 1e30;
        TMeasure Search;
        Search.Seconds = 1e30;
        for (int Run = 0; Run < Runs; ++Run) {
            Find = std::min(Find, TimeCommand({"find", Root, "-type", "f"}));
            const TMeasure Measured = MeasureSearch(Self, Root);
            if (Measured.Seconds < Search.Seconds)
                Search = Measured;
        }

        std::printf("find -type f   %8.3f s\n", Find);
        std::printf("picture search %8.3f s   (%.2f x find)\n", Search.Seconds, Search.Seconds / Find);
        std::printf("pictures       %8d\n", Search.Pictures);
        std::printf("peak memory    %8.1f MiB beyond base, %.0f bytes per picture\n", Search.PeakKiB / 1024.0,
                    Search.Pictures ? Search.PeakKiB * 1024.0 / Search.Pictures : 0.0);
        if (Keep)
            std::printf("kept %s\n", Root.c_str());
        else
            RemoveTree(Root);
        return 0;
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "search_bench: %s\n", Error.what());
        return 1;
    }
}
