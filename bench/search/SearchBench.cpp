// Times the picture search on a made-up tree beside `find` over the same tree,
// breaks the search's time down into its steps and reports its peak memory per
// listed picture.
//
//   search_bench [COUNT] [--tree mix|plain] [--workers N] [--runs N] [--keep] [--no-launch] [--program PEXARO]
//   search_bench --root DIR [--workers N] [--runs N] [--no-launch] [--program PEXARO]
//   search_bench --dump ROOT FILE [--workers N]
//
// mix (the default): COUNT files (default 100000) in 1,111 folders, like a photo
//   collection: 80 % pictures with camera names in both cases, 10 % Japanese
//   names (folders too), 1 % names that differ from another only in case.
// plain: COUNT files and folders, a fifth of them pictures with mostly ASCII
//   names, 25 to a folder.
// --root walks an existing tree instead of making one; --dump writes the list of
//   ROOT (shown path, tab, path on disk, one line per picture) to FILE.
// --workers sets the threads of the list (default: the cores the process may
//   use); the search with one thread is always measured beside it.
// Then, unless --no-launch, the program itself is started on the tree under an
//   Xvfb of its own, on all cores and pinned to the first two it may use, and timed from
//   its start to its first picture on screen beside `find -iname` on the same
//   cores; its peak memory per listed picture is given beyond its peak on a
//   folder of one picture. On a made-up tree the first picture (an empty file,
//   as all are) is written as a small JPEG first. --program launches another
//   build of the program (the one built beside this by default).
//
// Each search runs in a fresh process; every run's time is printed, and the
// best, after one warm-up walk so that all read from the page cache.

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "LaunchProbe.h"
#include "PictureList.h"
#include "U_Thread.h"

#include <jpeglib.h>

extern char** environ;

namespace {

struct TRandom {
    uint64_t State = 88172645463325252ULL;
    uint32_t Next()
    {
        State ^= State << 13;
        State ^= State >> 7;
        State ^= State << 17;
        return static_cast<uint32_t>(State >> 11);
    }
    // True with a chance of Percent in 100.
    bool Chance(unsigned Percent) { return Next() % 100 < Percent; }
};

template <std::size_t N>
std::string Format(const char* const (&Patterns)[N], TRandom& Random, long Number)
{
    char Text[96];
    std::snprintf(Text, sizeof Text, Patterns[Random.Next() % N], Number, Number % 97);
    return Text;
}

void MakeFolder(const std::string& Path)
{
    if (mkdir(Path.c_str(), 0755) != 0)
        throw std::runtime_error("cannot create " + Path);
}

void MakeFile(const std::string& Path)
{
    const int Fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (Fd < 0)
        throw std::runtime_error("cannot create " + Path);
    close(Fd);
}

// The tree the search was first measured on.
void MakePlainTree(const std::string& Root, int Entries)
{
    constexpr int FilesPerFolder = 24;
    constexpr int FoldersPerFolder = 6;
    static const char* const FolderPatterns[] = {"Trip_%05ld",     "trip_%05ld", "旅行%04ld",     "Album %ld",
                                                 "2019-%02ld_%ld", "DCIM%03ld",  "家族の写真%ld", "Misc.%ld"};
    static const char* const Pictures[] = {"IMG_%05ld.JPG", "img_%05ld.jpg",   "写真_%04ld.jpg", "Scan%04ld.BMP",
                                           "DSC%05ld.Jpg",  "パノラマ%ld.JPG", "photo %ld.bmp"};
    static const char* const Others[] = {"notes_%ld.txt", "clip%ld.MP4", "photo%ld.jpeg", "icon%ld.png",
                                         "README%ld",     "メモ%ld.txt", "Thumbs%ld.db"};
    TRandom Random;
    const int FolderCount = std::max(1, Entries / (FilesPerFolder + 1));
    std::vector<std::string> Folders{Root};
    for (int i = 1; i < FolderCount; ++i) {
        const std::string Path = Folders[(i - 1) / FoldersPerFolder] + Format(FolderPatterns, Random, i) + "/";
        MakeFolder(Path);
        Folders.push_back(Path);
    }
    const int FileCount = Entries - (FolderCount - 1);
    const int PictureCount = Entries / 5;
    for (int i = 0; i < FileCount; ++i) {
        const bool Picture = static_cast<int64_t>(i) * PictureCount / FileCount !=
                             static_cast<int64_t>(i + 1) * PictureCount / FileCount;
        MakeFile(Folders[i % FolderCount] + (Picture ? Format(Pictures, Random, i) : Format(Others, Random, i)));
    }
}

std::string SwapCase(std::string Text)
{
    for (char& c : Text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return Text;
}

// A photo collection: ten top folders, ten below each and ten below those (1,111
// with the root), files spread evenly over all of them.
void MakeMixTree(const std::string& Root, long Files)
{
    static const char* const Tops[] = {"%ld", "Photos %ld", "写真%ld", "Camera_%ld"};
    static const char* const Middles[] = {"%ld-%02ld Trip", "DCIM%03ld", "Family %ld", "運動会%ld",
                                          "Event_%ld",      "Kyoto %ld", "お花見 %ld", "Misc.%ld"};
    static const char* const Lows[] = {"100CANON_%ld", "%ldNIKON", "DSC_%ld",     "Day %ld",
                                       "旅行 %ld",     "IMG_%ld",  "Best of %ld", "家族の写真%ld"};
    static const char* const Cameras[] = {"IMG_%04ld.JPG",           "img_%04ld.jpg", "DSC_%04ld.JPG", "dsc_%04ld.jpg",
                                          "DSCF%04ld.JPG",           "P%07ld.JPG",    "_MG_%04ld.JPG", "DSC%05ld.jpg",
                                          "IMG_2019%04ld_%06ld.jpg", "Photo %ld.jpg", "Scan%04ld.BMP", "pxl_%ld.Jpg"};
    static const char* const Japanese[] = {"写真_%05ld.jpg",    "運動会%04ld.JPG", "スクリーンショット %ld.jpg",
                                           "家族の写真%ld.jpg", "ﾊﾟﾉﾗﾏ%ld.JPG",    "花見%ld.bmp",
                                           "旅行　%ld.JPG"};
    static const char* const JapaneseOthers[] = {"動画%ld.mp4", "メモ%ld.txt", "アルバム%ld.jpeg"};
    static const char* const Others[] = {"IMG_%04ld.MOV",  "IMG_%04ld.THM", "DSC_%04ld.NEF", "notes_%ld.txt",
                                         "IMG_%04ld.jpeg", "Thumbs%ld.db",  "IMG_%04ld.AAE", "clip%ld.MP4"};
    static const char* const JapaneseFolders[] = {"旅行%ld",   "家族の写真 %ld", "運動会_%ld", "ｱﾙﾊﾞﾑ%ld",
                                                  "お正月%ld", "卒業式 %ld",     "京都%ld",    "写真%ld"};
    TRandom Random;
    std::vector<std::string> Folders{Root};
    const auto Name = [&](const char* const(&Latin)[8], long Number) {
        // A tenth of the folders have Japanese names; the patterns hold some too.
        return Random.Chance(10) ? Format(JapaneseFolders, Random, Number) : Format(Latin, Random, Number);
    };
    long Number = 0;
    for (int a = 0; a < 10; ++a) {
        char Top[32];
        std::snprintf(Top, sizeof Top, Tops[a % 4], 2015L + a);
        const std::string A = Root + Top + "/";
        MakeFolder(A);
        Folders.push_back(A);
        for (int b = 0; b < 10; ++b) {
            const std::string B = A + Name(Middles, ++Number) + "/";
            MakeFolder(B);
            Folders.push_back(B);
            for (int c = 0; c < 10; ++c) {
                const std::string C = B + Name(Lows, ++Number) + "/";
                MakeFolder(C);
                Folders.push_back(C);
            }
        }
    }
    // The last picture name per folder that has no case twin yet.
    std::vector<std::string> Last(Folders.size());
    for (long i = 0; i < Files; ++i) {
        const std::size_t Folder = static_cast<std::size_t>(i % static_cast<long>(Folders.size()));
        const bool Picture = i % 100 < 80;
        std::string File;
        if (Picture && i % 100 == 0 && !Last[Folder].empty()) {
            File = SwapCase(Last[Folder]);
            Last[Folder].clear();
        } else if (Random.Chance(10)) {
            File = Picture ? Format(Japanese, Random, i) : Format(JapaneseOthers, Random, i);
        } else {
            File = Picture ? Format(Cameras, Random, i) : Format(Others, Random, i);
            if (Picture)
                Last[Folder] = File;
        }
        MakeFile(Folders[Folder] + File);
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
    double Seconds = 1e30;
    long PeakKiB = 0;
    int Pictures = 0;
    double Walk = 0;
    TPictureList::TFigures Figures;
};

// Runs one search in a fresh process and reads back its figures.
TMeasure MeasureSearch(const std::string& Self, const std::string& Root, int Workers)
{
    const std::string Output = Root.substr(0, Root.size() - 1) + ".measure";
    std::vector<std::string> Command = {Self, "--measure", Root, Output, std::to_string(Workers)};
    std::vector<char*> Arguments;
    for (const std::string& Argument : Command)
        Arguments.push_back(const_cast<char*>(Argument.c_str()));
    Arguments.push_back(nullptr);
    pid_t Child;
    if (posix_spawn(&Child, Self.c_str(), nullptr, nullptr, Arguments.data(), environ) != 0)
        throw std::runtime_error("cannot start the measurement");
    int Status;
    waitpid(Child, &Status, 0);
    TMeasure R;
    TPictureList::TFigures& F = R.Figures;
    FILE* File = std::fopen(Output.c_str(), "r");
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0 || File == nullptr ||
        std::fscanf(File, "%lf %ld %d %lf %d %lf %lf %lf %lf %lf", &R.Seconds, &R.PeakKiB, &R.Pictures, &R.Walk,
                    &F.Workers, &F.KeySeconds, &F.KeySecondsWhileAdding, &F.KeyWaitSeconds, &F.SortSeconds,
                    &F.UniqueSeconds) != 10)
        throw std::runtime_error("the measurement failed");
    std::fclose(File);
    std::remove(Output.c_str());
    return R;
}

long MaxRssKiB()
{
    rusage Usage;
    getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_maxrss;
}

// The search as the search thread runs it (the walk, then Finish), timed step by
// step on this process's main thread.
int Measure(const std::string& Root, const std::string& Output, int Workers)
{
    {
        // Load ICU's case and collation data before the base is taken.
        TPictureList Warm(nullptr, 1);
        Warm.Add("/Ä/", "Ö.JPG");
        Warm.Finish();
    }
    TPictureList List(nullptr, Workers);
    const long Base = MaxRssKiB();
    const auto Start = std::chrono::steady_clock::now();
    TMyThread Thread(true, &List, Root);
    Thread.SearchFolder(Root);
    const double Walk = Seconds(std::chrono::steady_clock::now() - Start);
    List.Finish();
    const double Time = Seconds(std::chrono::steady_clock::now() - Start);
    const TPictureList::TFigures& F = List.Figures();
    FILE* File = std::fopen(Output.c_str(), "w");
    if (File == nullptr)
        return 1;
    std::fprintf(File, "%.6f %ld %d %.6f %d %.6f %.6f %.6f %.6f %.6f\n", Time, MaxRssKiB() - Base, List.Count(), Walk,
                 F.Workers, F.KeySeconds, F.KeySecondsWhileAdding, F.KeyWaitSeconds, F.SortSeconds, F.UniqueSeconds);
    std::fclose(File);
    return 0;
}

int Dump(const std::string& Root, const std::string& Output, int Workers)
{
    TPictureList List(nullptr, Workers);
    TMyThread Thread(true, &List, Root);
    Thread.Execute();
    FILE* File = std::fopen(Output.c_str(), "w");
    if (File == nullptr)
        return 1;
    for (int i = 0; i < List.Count(); ++i)
        std::fprintf(File, "%s\t%s\n", List.Path(i).c_str(), List.DiskPath(i).c_str());
    return std::fclose(File) == 0 ? 0 : 1;
}

int UsableCores()
{
    cpu_set_t Set;
    CPU_ZERO(&Set);
    return sched_getaffinity(0, sizeof Set, &Set) == 0 ? CPU_COUNT(&Set) : 1;
}

struct TRuns {
    std::vector<double> Times;
    double Best() const { return *std::min_element(Times.begin(), Times.end()); }
    std::string Text() const
    {
        std::string Result;
        char Item[32];
        for (double Time : Times) {
            std::snprintf(Item, sizeof Item, " %.3f", Time);
            Result += Item;
        }
        return Result;
    }
};

void PrintSearch(const char* Title, const TRuns& Runs, const TMeasure& Best, double Find, double FindNamed)
{
    const TPictureList::TFigures& F = Best.Figures;
    std::printf("%-26s %8.3f s  %.2f x find -iname, %.2f x find -type f   (runs:%s)\n", Title, Best.Seconds,
                Best.Seconds / FindNamed, Best.Seconds / Find, Runs.Text().c_str());
    std::printf("    %d thread(s): walk %.3f s (of it keys done by the walking thread %.3f s); "
                "keys in all %.3f s, waited for after the walk %.3f s; sort %.3f s; uniqueness %.3f s\n",
                F.Workers, Best.Walk, F.KeySecondsWhileAdding, F.KeySeconds, F.KeyWaitSeconds, F.SortSeconds,
                F.UniqueSeconds);
    std::printf("    peak memory %.1f MiB beyond base, %.0f bytes per listed picture (%d pictures)\n",
                Best.PeakKiB / 1024.0, Best.Pictures ? Best.PeakKiB * 1024.0 / Best.Pictures : 0.0, Best.Pictures);
}

// A 640 x 480 JPEG of soft colours, none of them black, so that the launch
// probe sees it on screen.
void WritePicture(const std::string& Path)
{
    FILE* Out = std::fopen(Path.c_str(), "wb");
    if (Out == nullptr)
        throw std::runtime_error("cannot write " + Path);
    jpeg_compress_struct Info{};
    jpeg_error_mgr Error{};
    Info.err = jpeg_std_error(&Error);
    jpeg_create_compress(&Info);
    jpeg_stdio_dest(&Info, Out);
    Info.image_width = 640;
    Info.image_height = 480;
    Info.input_components = 3;
    Info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&Info);
    jpeg_start_compress(&Info, TRUE);
    std::vector<unsigned char> Row(640 * 3);
    for (int Y = 0; Y < 480; ++Y) {
        for (int X = 0; X < 640; ++X) {
            Row[3 * X] = static_cast<unsigned char>(96 + X / 8);
            Row[3 * X + 1] = static_cast<unsigned char>(96 + Y / 8);
            Row[3 * X + 2] = 160;
        }
        JSAMPROW Rows = Row.data();
        jpeg_write_scanlines(&Info, &Rows, 1);
    }
    jpeg_finish_compress(&Info);
    jpeg_destroy_compress(&Info);
    std::fclose(Out);
}

// The first picture of the tree's list as the program sorts it: the one its
// show starts with.
std::string FirstPicture(const std::string& Root)
{
    TPictureList List;
    TMyThread Thread(true, &List, Root);
    Thread.Execute();
    return List.Count() > 0 ? List.DiskPath(0) : std::string();
}

// Launch to first picture: the program started on the tree under an Xvfb of
// its own, on all cores and on two, beside `find` with the -iname tests on the
// same cores. The program's peak memory beyond its peak on a folder of one
// picture, per listed picture.
void MeasureLaunch(const std::string& Program, const std::string& Root, const std::vector<std::string>& FindNamed,
                   int Runs, bool Generated)
{
    const std::string First = FirstPicture(Root);
    if (First.empty())
        return;
    if (Generated)
        WritePicture(First);
    std::string One = (std::filesystem::temp_directory_path() / "pexaro-bench-one-XXXXXX").string();
    if (mkdtemp(One.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    WritePicture(One + "/a.jpg");
    int Pictures = 0;
    {
        TPictureList Counted;
        TMyThread Thread(true, &Counted, Root);
        Thread.Execute();
        Pictures = Counted.Count();
    }
    std::printf("\nlaunch to first picture on screen: the program under Xvfb on this tree (first picture %s)\n",
                Generated ? "a 640 x 480 JPEG" : "as found");
    std::printf("(peak: the program's resident peak until its first picture; B per picture: that peak beyond the\n"
                "peak on a folder of one picture, per listed picture, and in all)\n");
    std::printf("%-10s %12s %-28s %7s %8s %8s %8s\n", "cores", "find -iname", "program (min / median / max)", "x find",
                "peak MB", "B/pic", "in all");
    for (const TCores Cores : {TCores::All, TCores::FirstTwo}) {
        const TCoresPinned Pinned(Cores);
        TRuns Named;
        for (int Run = 0; Run < Runs; ++Run)
            Named.Times.push_back(TimeCommand(FindNamed));
        const std::vector<TLaunchFigure> Launches = LaunchToFirstPicture(Program, Root, Runs);
        const std::vector<TLaunchFigure> Base = LaunchToFirstPicture(Program, One, 1);
        const double Median = MedianMs(Launches) / 1000.0;
        const double Beyond = LargestPeakMb(Launches) - LargestPeakMb(Base);
        char Name[32];
        std::snprintf(Name, sizeof Name, "%d%s", TCoresPinned::Usable(), Cores == TCores::FirstTwo ? " pinned" : "");
        const double PerPicture = Pictures ? 1024.0 * 1024.0 / Pictures : 0.0;
        std::printf("%-10s %10.3f s %-28s %7.2f %8.0f %8.0f %8.0f\n", Name, Named.Best(),
                    (DescribeLaunches(Launches) + " ms").c_str(), Median / Named.Best(), LargestPeakMb(Launches),
                    Beyond * PerPicture, LargestPeakMb(Launches) * PerPicture);
        std::fflush(stdout);
    }
    std::filesystem::remove_all(One);
}

void Usage()
{
    std::fprintf(stderr, "usage: search_bench [COUNT] [--tree mix|plain] [--workers N] [--runs N] [--keep]\n"
                         "                    [--no-launch] [--program PEXARO]\n"
                         "       search_bench --root DIR [--workers N] [--runs N] [--no-launch] [--program PEXARO]\n"
                         "       search_bench --dump ROOT FILE [--workers N]\n");
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        if (argc == 5 && std::string(argv[1]) == "--measure")
            return Measure(argv[2], argv[3], std::stoi(argv[4]));

        long Count = 100000;
        bool Keep = false;
        bool Launch = true;
        std::string Program = PEXARO_PROGRAM;
        bool Plain = false;
        int Workers = 0;
        int Runs = 3;
        std::string Given;
        std::string DumpFile;
        for (int i = 1; i < argc; ++i) {
            const std::string Argument = argv[i];
            const bool HasValue = i + 1 < argc;
            if (Argument == "--keep") {
                Keep = true;
            } else if (Argument == "--no-launch") {
                Launch = false;
            } else if (Argument == "--program" && HasValue) {
                Program = std::filesystem::absolute(argv[++i]).string();
            } else if (Argument == "--tree" && HasValue) {
                const std::string Tree = argv[++i];
                if (Tree != "mix" && Tree != "plain") {
                    Usage();
                    return 2;
                }
                Plain = Tree == "plain";
            } else if (Argument == "--workers" && HasValue) {
                Workers = std::stoi(argv[++i]);
            } else if (Argument == "--runs" && HasValue) {
                Runs = std::max(1, std::stoi(argv[++i]));
            } else if (Argument == "--root" && HasValue) {
                Given = argv[++i];
            } else if (Argument == "--dump" && i + 2 < argc) {
                Given = argv[++i];
                DumpFile = argv[++i];
            } else if (!Argument.empty() && std::isdigit(static_cast<unsigned char>(Argument[0]))) {
                Count = std::stol(Argument);
            } else {
                Usage();
                return 2;
            }
        }
        if (!Given.empty() && Given.back() != '/')
            Given += '/';
        if (!DumpFile.empty())
            return Dump(Given, DumpFile, Workers);
        const std::string Self = std::filesystem::read_symlink("/proc/self/exe").string();

        std::string Root = Given;
        if (Root.empty()) {
            std::string Pattern = (std::filesystem::temp_directory_path() / "pexaro-bench-XXXXXX").string();
            if (mkdtemp(Pattern.data()) == nullptr)
                throw std::runtime_error("mkdtemp failed");
            Root = Pattern + "/";
            std::printf("tree: %s, %s, %ld %s\n", Root.c_str(), Plain ? "plain" : "photo mix", Count,
                        Plain ? "files and folders" : "files");
            const auto Made = std::chrono::steady_clock::now();
            if (Plain)
                MakePlainTree(Root, static_cast<int>(Count));
            else
                MakeMixTree(Root, Count);
            std::printf("made in %.1f s\n", Seconds(std::chrono::steady_clock::now() - Made));
        } else {
            std::printf("tree: %s\n", Root.c_str());
        }
        std::printf("cores usable: %d\n", UsableCores());
        std::fflush(stdout);

        const std::vector<std::string> FindFiles = {"find", Root, "-type", "f"};
        const std::vector<std::string> FindNamed = {"find",  Root, "-type",  "f",     "(", "-iname",
                                                    "*.jpg", "-o", "-iname", "*.bmp", ")"};
        TimeCommand(FindFiles);
        TRuns Find, Named, Parallel, Single;
        TMeasure BestParallel, BestSingle;
        for (int Run = 0; Run < Runs; ++Run) {
            Find.Times.push_back(TimeCommand(FindFiles));
            Named.Times.push_back(TimeCommand(FindNamed));
            const TMeasure P = MeasureSearch(Self, Root, Workers);
            Parallel.Times.push_back(P.Seconds);
            if (P.Seconds < BestParallel.Seconds)
                BestParallel = P;
            const TMeasure S = MeasureSearch(Self, Root, 1);
            Single.Times.push_back(S.Seconds);
            if (S.Seconds < BestSingle.Seconds)
                BestSingle = S;
        }

        std::printf("find -type f               %8.3f s   (runs:%s)\n", Find.Best(), Find.Text().c_str());
        std::printf("find -type f -iname ...    %8.3f s   (runs:%s)\n", Named.Best(), Named.Text().c_str());
        PrintSearch("picture search", Parallel, BestParallel, Find.Best(), Named.Best());
        PrintSearch("picture search, 1 thread", Single, BestSingle, Find.Best(), Named.Best());
        std::fflush(stdout);
        if (Launch)
            MeasureLaunch(Program, Root, FindNamed, Runs, Given.empty());
        if (!Given.empty())
            return 0;
        if (Keep)
            std::printf("kept %s\n", Root.c_str());
        else
            TimeCommand({"rm", "-rf", "--", Root});
        return 0;
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "search_bench: %s\n", Error.what());
        return 1;
    }
}
