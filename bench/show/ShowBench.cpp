// The show's speed through the real main window on the offscreen platform:
// milliseconds per picture at TIME 0 / EFFECT 0 with PREVIEW off and on,
// beside a bare libjpeg decode and nearest-neighbour fit of the same files;
// the time from a right-arrow key to the new picture presented, with and
// without the picture decoded ahead; the time from launch to the first
// picture, in a window of this program's and from the real program's start
// to its picture on an X server's screen (on all cores and on cores 0 and 1);
// peak memory; and with ORIENTATION=ON, the 12MP pictures tagged to
// be turned (orientation 6, 3 and 8) against the same pictures untagged;
// with FORMATS=ALL, the 12MP pictures as HEIC, WebP and PNG beside the JPEGs,
// against each library's bare decode + fit, and HEIC's decode on one core
// and on all. Camera-like JPEGs are generated first.
//
// Every measurement runs in a child process of its own (this program with
// --child ...), so that each peak-memory figure is that measurement's alone.
//
// Usage: show_bench [--pictures N] [--rounds R] [--folder DIR] [--only launch|keys|show|area|formats]
//                   [--area WxH] [--scale R]
// (--only launch: only the two launch-to-first-picture figures; keys: only
// the arrow keys; show: only ms per picture, without the turned pictures;
// area: only ms per picture of 12MP and 24MP with PREVIEW off, the right
// arrow with the next picture ready and the peak memory, the figures to
// compare between areas. --area: the window's logical size, 1920x1080 by
// default; --scale: the screen's device-pixel ratio through QT_SCALE_FACTOR,
// so that --area 1920x1080 --scale 2 and --area 3840x2160 both show on
// 3840 x 2160 device pixels. formats: only the other kinds' figures, FORMATS=ALL.)

#include "Controls.h"
#include "Desktop.h"
#include "ExifOrientation.h"
#include "LaunchProbe.h"
#include "PictureList.h"
#include "PictureLoader.h"
#include "PictureWriters.h"
#include "SlideShow.h"
#include "U_Form.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <libheif/heif.h>
#include <png.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <webp/decode.h>

extern char** environ;

namespace {

// The window's logical size and the device pixels of its picture area, which
// the bare decode fits into; children take them from the environment the
// parent sets.
int ScreenWidth = 1920;
int ScreenHeight = 1080;
double Scale = 1.0;
int DeviceWidth = 1920;
int DeviceHeight = 1080;

void SetArea(int width, int height, double scale)
{
    ScreenWidth = width;
    ScreenHeight = height;
    Scale = scale;
    DeviceWidth = int(std::lround(width * scale));
    DeviceHeight = int(std::lround(height * scale));
}

void ReadAreaFromEnvironment()
{
    int width = 1920, height = 1080;
    if (const char* area = std::getenv("SHOW_BENCH_AREA"))
        std::sscanf(area, "%dx%d", &width, &height);
    const char* scale = std::getenv("QT_SCALE_FACTOR");
    SetArea(width, height, scale ? std::atof(scale) : 1.0);
}

double NowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// ---- camera-like pictures ----------------------------------------------

void Put16(std::vector<unsigned char>& b, unsigned v)
{
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

void Put32(std::vector<unsigned char>& b, unsigned v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// An EXIF block as a camera writes it: Make, Model and an Exif directory
// with the date, exposure time, F-number and ISO; with an orientation value
// (1..8) the orientation tag too, in IFD0 between Model and the Exif pointer
// as the tags' order asks.
std::vector<unsigned char> CameraExif(int orientation = 0)
{
    std::vector<unsigned char> b = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0};
    Put32(b, 8);
    const std::string make = "PEXARO CAMERA";
    const std::string model = "BENCH 12";
    const std::string date = "2024:05:06 07:08:09";
    // IFD0 at 8: 3 or 4 entries; data after it.
    const unsigned ifd0Entries = orientation > 0 ? 4 : 3;
    const unsigned ifd0 = 8, ifd0Size = 2 + ifd0Entries * 12 + 4;
    const unsigned makeAt = ifd0 + ifd0Size, modelAt = makeAt + unsigned(make.size()) + 1;
    const unsigned exifAt = modelAt + unsigned(model.size()) + 1;
    const unsigned exifSize = 2 + 4 * 12 + 4;
    const unsigned dateAt = exifAt + exifSize, exposureAt = dateAt + unsigned(date.size()) + 1,
                   fnumberAt = exposureAt + 8;
    Put16(b, ifd0Entries);
    Put16(b, 0x010F), Put16(b, 2), Put32(b, unsigned(make.size()) + 1), Put32(b, makeAt);
    Put16(b, 0x0110), Put16(b, 2), Put32(b, unsigned(model.size()) + 1), Put32(b, modelAt);
    if (orientation > 0) {
        // A SHORT fits the value field: its first two bytes.
        Put16(b, 0x0112), Put16(b, 3), Put32(b, 1), Put16(b, unsigned(orientation)), Put16(b, 0);
    }
    Put16(b, 0x8769), Put16(b, 4), Put32(b, 1), Put32(b, exifAt);
    Put32(b, 0);
    for (const std::string* s : {&make, &model}) {
        b.insert(b.end(), s->begin(), s->end());
        b.push_back(0);
    }
    Put16(b, 4);
    Put16(b, 0x829A), Put16(b, 5), Put32(b, 1), Put32(b, exposureAt);
    Put16(b, 0x829D), Put16(b, 5), Put32(b, 1), Put32(b, fnumberAt);
    Put16(b, 0x8827), Put16(b, 3), Put32(b, 1), Put32(b, 200);
    Put16(b, 0x9003), Put16(b, 2), Put32(b, unsigned(date.size()) + 1), Put32(b, dateAt);
    Put32(b, 0);
    b.insert(b.end(), date.begin(), date.end());
    b.push_back(0);
    Put32(b, 1), Put32(b, 125);
    Put32(b, 28), Put32(b, 10);
    return b;
}

// Smooth light and colour with a sensor's grain: compresses at quality 92
// to about what a camera writes (3 bits or so a pixel).
void WriteCameraJpeg(const std::string& path, int width, int height, unsigned seed, bool progressive)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        std::perror(path.c_str());
        std::exit(1);
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 92, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const std::vector<unsigned char> exif = CameraExif();
    jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    std::vector<unsigned char> row(std::size_t(width) * 3);
    unsigned noise = seed * 2654435761u + 1;
    const double fx = 6.2832 / width, fy = 6.2832 / height, phase = seed * 0.7;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = int((noise >> 24) % 25) - 12;
            const double a = std::sin(x * fx * 3 + phase) + std::cos(y * fy * 2 - phase);
            const double c = std::sin((x + y) * fx * 5 + phase * 2);
            const int r = int(128 + 60 * a + 30 * c) + grain;
            const int g = int(120 + 50 * std::cos(x * fx * 7 - y * fy * 4 + phase)) + grain;
            const int bl = int(110 + 70 * c - 20 * a) + grain;
            row[3 * x] = static_cast<unsigned char>(std::clamp(r, 0, 255));
            row[3 * x + 1] = static_cast<unsigned char>(std::clamp(g, 0, 255));
            row[3 * x + 2] = static_cast<unsigned char>(std::clamp(bl, 0, 255));
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(out);
}

// A copy of the camera JPEG at source whose EXIF block carries the
// orientation value: the same compressed picture, only the APP1 segment
// rewritten, so that turned and unturned sets differ in nothing else.
void WriteTurnedCopy(const std::string& source, const std::string& target, int orientation)
{
    std::ifstream in(source, std::ios::binary);
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The segments after SOI, up to the scan: FF, marker, a big-endian length.
    std::size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF && file[at + 1] != 0xDA) {
        const std::size_t length = std::size_t(file[at + 2]) << 8 | file[at + 3];
        if (length < 2 || at + 2 + length > file.size())
            break;
        if (file[at + 1] == 0xE1 && at + 4 + 6 <= file.size() && std::memcmp(&file[at + 4], "Exif\0\0", 6) == 0) {
            const std::vector<unsigned char> exif = CameraExif(orientation);
            std::vector<unsigned char> out(file.begin(), file.begin() + std::ptrdiff_t(at));
            out.push_back(0xFF);
            out.push_back(0xE1);
            out.push_back(static_cast<unsigned char>((exif.size() + 2) >> 8));
            out.push_back(static_cast<unsigned char>((exif.size() + 2) & 0xFF));
            out.insert(out.end(), exif.begin(), exif.end());
            out.insert(out.end(), file.begin() + std::ptrdiff_t(at + 2 + length), file.end());
            std::ofstream(target, std::ios::binary)
                .write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
            return;
        }
        at += 2 + length;
    }
    std::fprintf(stderr, "%s: no EXIF block to rewrite\n", source.c_str());
    std::exit(1);
}

struct TPictureSet {
    const char* Name;
    int Width;
    int Height;
    bool Progressive;
};

const TPictureSet Sets[] = {
    {"6MP", 3000, 2000, false},
    {"12MP", 4000, 3000, false},
    {"24MP", 6000, 4000, false},
    {"12MP-progressive", 4000, 3000, true},
};

// The 12MP set again with an orientation tag: a quarter turn each way and a
// half turn, the cases a camera writes.
const struct {
    int Value;
    const char* Name;
} Turns[] = {
    {6, "value 6 (quarter cw)"},
    {3, "value 3 (half turn)"},
    {8, "value 8 (quarter ccw)"},
};

std::string TurnedFolder(const std::string& root, int value)
{
    return root + "/12MP-orientation-" + std::to_string(value);
}

std::vector<std::string> PicturesIn(const std::string& folder, const std::string& extension = ".jpg")
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == extension)
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// ---- the bare decode and fit ----------------------------------------------

struct TBareDecoder {
    std::vector<unsigned char> Picture;
    std::vector<std::uint32_t> Area = std::vector<std::uint32_t>(std::size_t(DeviceWidth) * DeviceHeight);

    // Decodes with the program's settings into Picture; returns its size.
    void Decode(const std::string& path, unsigned scaleDenom, int& width, int& height)
    {
        FILE* in = std::fopen(path.c_str(), "rb");
        if (!in)
            std::exit(1);
        jpeg_decompress_struct info{};
        jpeg_error_mgr error{};
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, in);
        jpeg_read_header(&info, TRUE);
        info.scale_num = 1;
        info.scale_denom = scaleDenom;
        info.do_block_smoothing = TRUE;
        info.dct_method = JDCT_ISLOW;
        info.out_color_space = JCS_EXT_BGRA;
        info.quantize_colors = FALSE;
        info.buffered_image = FALSE;
        jpeg_start_decompress(&info);
        width = int(info.output_width);
        height = int(info.output_height);
        Picture.resize(std::size_t(width) * height * 4);
        while (info.output_scanline < info.output_height) {
            JSAMPROW rows[16];
            const int first = int(info.output_scanline);
            const int count = std::min(16, height - first);
            for (int i = 0; i < count; ++i)
                rows[i] = Picture.data() + std::size_t(first + i) * width * 4;
            jpeg_read_scanlines(&info, rows, JDIMENSION(count));
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        std::fclose(in);
    }

    // Nearest-neighbour stretch of the pw x ph 32-bit pixels at pixels, rows
    // stride bytes apart, into (left, top, right, bottom) of the area.
    void Stretch(const unsigned char* pixels, std::size_t stride, int pw, int ph, int left, int top, int right,
                 int bottom)
    {
        const int rw = right - left, rh = bottom - top;
        std::vector<int> columns(rw);
        for (int dx = 0; dx < rw; ++dx)
            columns[dx] = int(std::int64_t(dx) * pw / rw);
        for (int dy = 0; dy < rh; ++dy) {
            const auto* in =
                reinterpret_cast<const std::uint32_t*>(pixels + std::size_t(std::int64_t(dy) * ph / rh) * stride);
            std::uint32_t* out = Area.data() + std::size_t(top + dy) * DeviceWidth + left;
            for (int dx = 0; dx < rw; ++dx)
                out[dx] = in[columns[dx]];
        }
    }

    void Fit(int pw, int ph) { FitPixels(Picture.data(), std::size_t(pw) * 4, pw, ph); }

    void FitPixels(const unsigned char* pixels, std::size_t stride, int pw, int ph)
    {
        std::fill(Area.begin(), Area.end(), 0xFF000000u);
        if (double(pw) / ph > double(DeviceWidth) / DeviceHeight) {
            const int h = int(std::int64_t(DeviceWidth) * ph / pw);
            Stretch(pixels, stride, pw, ph, 0, (DeviceHeight - h) / 2, DeviceWidth - 1, (DeviceHeight + h) / 2);
        } else {
            const int w = int(std::int64_t(DeviceHeight) * pw / ph);
            Stretch(pixels, stride, pw, ph, (DeviceWidth - w) / 2, 0, (DeviceWidth + w) / 2, DeviceHeight - 1);
        }
    }
};

// ---- the window ------------------------------------------------------------

class TQuietDesktop : public TDesktop {
public:
    void ShowMessage(const std::string& text, const std::string&, TIcon) override
    {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    void Terminate() override { QCoreApplication::quit(); }
    void OpenFolder(const std::string&, const std::string&) override {}
};

std::unique_ptr<TF_Form> MakeForm(TDesktop& desktop, const std::string& folder, const std::string& programFolder,
                                  const std::string& ini, bool decodeAhead)
{
    std::ofstream(programFolder + "/pexaro.ini") << ini;
    TFormOptions options;
    options.Arguments = {folder + "/"};
    options.ProgramFolder = programFolder + "/";
    options.ScreenSize = QSize(ScreenWidth, ScreenHeight);
    options.DecodeAhead = decodeAhead;
    auto form = std::make_unique<TF_Form>(desktop, options);
    form->show();
    return form;
}

// Counts the steps of the show: each one sets the scroll bar to the index it
// shows, and with two or more pictures that index changes at every step.
struct TStepCounter {
    int Steps = 0;
    explicit TStepCounter(TF_Form& form)
    {
        QObject::connect(form.ScrollBar1, &QScrollBar::valueChanged, [this] { ++Steps; });
    }
};

void ProcessUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 5);
}

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string TempProgramFolder()
{
    char name[] = "/tmp/pexaro-show-bench-XXXXXX";
    if (!mkdtemp(name))
        std::exit(1);
    return name;
}

// How many pixels of the middle row of the shown bitmap are not black: the
// width the picture has on screen (the generated pictures hold no black).
int ShownWidth(const QImage& shown)
{
    if (shown.isNull())
        return 0;
    const auto* row = reinterpret_cast<const std::uint32_t*>(shown.constScanLine(shown.height() / 2));
    return int(std::count_if(row, row + shown.width(), [](std::uint32_t p) { return (p & 0xFFFFFF) != 0; }));
}

// --child show FOLDER PREVIEW AHEAD STEPS [ORIENTATION [FORMATS]]: ms per
// picture of the running show.
int ChildShow(int argc, char** argv, const std::string& folder, bool preview, bool ahead, int steps, bool orientation,
              bool formats)
{
    QApplication application(argc, argv);
    TQuietDesktop desktop;
    const std::string programFolder = TempProgramFolder();
    const std::string ini = std::string("[DEF]\nTIME=0\nEFFECT=0\nPREVIEW=") + (preview ? "ON" : "OFF") + "\n" +
                            (orientation ? "ORIENTATION=ON\n" : "") + (formats ? "FORMATS=ALL\n" : "");
    auto form = MakeForm(desktop, folder, programFolder, ini, ahead);
    TStepCounter counter(*form);
    // The first round brings the files into the page cache and the buffers up.
    ProcessUntil([&] { return !form->Searching(); });
    const int warm = form->Pictures().Count() + 1;
    ProcessUntil([&] { return counter.Steps >= warm; });
    const double start = NowMs();
    ProcessUntil([&] { return counter.Steps >= warm + steps; });
    const double perPicture = (NowMs() - start) / steps;
    const int shownWidth = ShownWidth(form->Offscreen());
    form.reset();
    std::filesystem::remove_all(programFolder);
    std::printf("ms=%.2f\n", perPicture);
    std::printf("shown_width=%d\n", shownWidth);
    std::printf("peak_kb=%ld\n", PeakKilobytes());
    return 0;
}

Qt::Key KeyNamed(const std::string& name)
{
    if (name == "left")
        return Qt::Key_Left;
    if (name == "up")
        return Qt::Key_Up;
    if (name == "down")
        return Qt::Key_Down;
    return Qt::Key_Right;
}

// --child key FOLDER AHEAD WAIT PRESSES [KEY] [FORMATS]: an arrow key (right, left, up,
// down) on a paused show, timed from the key's release to the handler's
// return (the new picture presented). WAIT: with decode-ahead, each press
// waits until everything the show asked to have prepared is ready (without
// it, 300 ms); otherwise the keys follow each other at once. FORMATS: 1 for
// FORMATS=ALL.
int ChildKey(int argc, char** argv, const std::string& folder, bool ahead, bool waitForPrepared, int presses,
             const std::string& keyName, bool formats)
{
    const Qt::Key key = KeyNamed(keyName);
    QApplication application(argc, argv);
    TQuietDesktop desktop;
    const std::string programFolder = TempProgramFolder();
    auto form =
        MakeForm(desktop, folder, programFolder,
                 std::string("[DEF]\nTIME=20\nEFFECT=0\nPREVIEW=OFF\n") + (formats ? "FORMATS=ALL\n" : ""), ahead);
    TStepCounter counter(*form);
    ProcessUntil([&] { return !form->Searching(); });
    QTest::keyClick(form.get(), Qt::Key_Space);  // pause
    // One round first: the files come into the page cache.
    for (int i = 0; i < form->Pictures().Count(); ++i)
        QTest::keyClick(form.get(), Qt::Key_Right);
    std::vector<double> times;
    for (int i = 0; i < presses; ++i) {
        if (waitForPrepared && ahead)
            ProcessUntil([&] { return form->SlideShow().PreparationsReady(); });
        else if (waitForPrepared)
            QTest::qWait(300);
        QTest::keyPress(form.get(), key);
        const double start = NowMs();
        QTest::keyRelease(form.get(), key);
        times.push_back(NowMs() - start);
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times)
        sum += t;
    form.reset();
    std::filesystem::remove_all(programFolder);
    std::printf("ms=%.2f\nmedian=%.2f\nmax=%.2f\n", sum / times.size(), times[times.size() / 2], times.back());
    std::printf("peak_kb=%ld\n", PeakKilobytes());
    return 0;
}

// --child startup FOLDER AHEAD LAUNCHED_MS: from the parent's spawn to the first
// picture presented.
int ChildStartup(int argc, char** argv, const std::string& folder, bool ahead, double launched)
{
    QApplication application(argc, argv);
    TQuietDesktop desktop;
    const std::string programFolder = TempProgramFolder();
    auto form = MakeForm(desktop, folder, programFolder, "[DEF]\nTIME=20\nEFFECT=0\n", ahead);
    ProcessUntil([&] { return form->L_NowPic->text() == QLatin1String("1"); });
    const double shown = NowMs();
    form.reset();
    std::filesystem::remove_all(programFolder);
    std::printf("ms=%.2f\npeak_kb=%ld\n", shown - launched, PeakKilobytes());
    return 0;
}

// --child bare FOLDER PREVIEW STEPS: the bare decode + fit (+ preview decode)
// of the same files in the same order.
int ChildBare(const std::string& folder, bool preview, int steps)
{
    const std::vector<std::string> files = PicturesIn(folder);
    TBareDecoder decoder;
    TBareDecoder previewDecoder;
    const auto one = [&](std::size_t i) {
        int w = 0, h = 0;
        decoder.Decode(files[i % files.size()], 1, w, h);
        decoder.Fit(w, h);
        if (preview)
            previewDecoder.Decode(files[(i + 1) % files.size()], 8, w, h);
    };
    for (std::size_t i = 0; i < files.size(); ++i)
        one(i);
    const double start = NowMs();
    for (int i = 0; i < steps; ++i)
        one(std::size_t(i));
    std::printf("ms=%.2f\npeak_kb=%ld\n", (NowMs() - start) / steps, PeakKilobytes());
    return 0;
}

// ---- the parent --------------------------------------------------------------

std::string Self;

// Runs this program with args; returns its key=value lines, and its peak
// memory as the kernel counted it.
std::map<std::string, double> RunChild(const std::vector<std::string>& args, double* launched = nullptr)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> all = {Self, "--child"};
    all.insert(all.end(), args.begin(), args.end());
    const double now = NowMs();
    if (launched) {
        *launched = now;
        char text[64];
        std::snprintf(text, sizeof text, "%.3f", now);
        all.push_back(text);
    }
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, Self.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        std::exit(1);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string output;
    char buffer[512];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, std::size_t(got));
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    std::map<std::string, double> values;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
        if (const auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = std::atof(line.c_str() + eq + 1);
    values["peak_mb"] = double(usage.ru_maxrss) / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "child %s failed\n", args.front().c_str());
    return values;
}

// ---- the other kinds, FORMATS=ALL -------------------------------------------

// The 12MP set again as each kind the program reads with FORMATS=ALL.
const struct {
    const char* Name;
    const char* Extension;
} Kinds[] = {
    {"JPEG", ".jpg"},
    {"HEIC", ".heic"},
    {"WebP", ".webp"},
    {"PNG", ".png"},
};

std::string KindFolder(const std::string& root, const char* extension)
{
    return root + "/12MP-kind-" + std::string(extension + 1);
}

// Makes the cores this process may use one (the first it may use) or leaves them.
void UseOneCore()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &cores)) {
            CPU_ZERO(&cores);
            CPU_SET(i, &cores);
            sched_setaffinity(0, sizeof cores, &cores);
            return;
        }
}

std::vector<unsigned char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The library's own decode of one file, fitted as the show fits it, with no
// more than the library needs: HEIF into interleaved RGBA on libheif's tile
// threads (the cores this process may use), WebP and PNG straight into
// 32-bit rows.
void DecodeAndFitBare(const std::string& path, TBareDecoder& decoder)
{
    const std::string extension = std::filesystem::path(path).extension().string();
    int width = 0;
    int height = 0;
    if (extension == ".jpg") {
        decoder.Decode(path, 1, width, height);
        decoder.Fit(width, height);
        return;
    }
    const std::vector<unsigned char> bytes = FileBytes(path);
    if (extension == ".heic") {
        cpu_set_t cores;
        CPU_ZERO(&cores);
        sched_getaffinity(0, sizeof cores, &cores);
        heif_context* context = heif_context_alloc();
        heif_context_set_max_decoding_threads(context, std::max(1, CPU_COUNT(&cores)));
        heif_image_handle* handle = nullptr;
        heif_image* image = nullptr;
        if (heif_context_read_from_memory_without_copy(context, bytes.data(), bytes.size(), nullptr).code !=
                heif_error_Ok ||
            heif_context_get_primary_image_handle(context, &handle).code != heif_error_Ok ||
            heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
                heif_error_Ok)
            std::exit(1);
        int stride = 0;
        const std::uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        decoder.FitPixels(plane, std::size_t(stride), heif_image_get_width(image, heif_channel_interleaved),
                          heif_image_get_height(image, heif_channel_interleaved));
        heif_image_release(image);
        heif_image_handle_release(handle);
        heif_context_free(context);
        return;
    }
    if (extension == ".webp") {
        if (!WebPGetInfo(bytes.data(), bytes.size(), &width, &height))
            std::exit(1);
        decoder.Picture.resize(std::size_t(width) * height * 4);
        if (!WebPDecodeBGRAInto(bytes.data(), bytes.size(), decoder.Picture.data(), decoder.Picture.size(), width * 4))
            std::exit(1);
        decoder.Fit(width, height);
        return;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        std::exit(1);
    image.format = PNG_FORMAT_BGRA;
    decoder.Picture.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, decoder.Picture.data(), 0, nullptr))
        std::exit(1);
    decoder.Fit(int(image.width), int(image.height));
    png_image_free(&image);
}

// --child bare-kind FOLDER EXTENSION STEPS ONE_CORE: the library's decode +
// fit of the folder's pictures of one kind, in order.
int ChildBareKind(const std::string& folder, const std::string& extension, int steps, bool oneCore)
{
    if (oneCore)
        UseOneCore();
    const std::vector<std::string> files = PicturesIn(folder, extension);
    TBareDecoder decoder;
    for (const std::string& file : files)
        DecodeAndFitBare(file, decoder);
    const double start = NowMs();
    for (int i = 0; i < steps; ++i)
        DecodeAndFitBare(files[std::size_t(i) % files.size()], decoder);
    std::printf("ms=%.2f\npeak_kb=%ld\n", (NowMs() - start) / steps, PeakKilobytes());
    return 0;
}

// The 12MP JPEGs re-encoded by each kind's library, with the same camera
// data: HEIC 4:2:0 with a 320 x 240 thumbnail as phones write it (x265,
// preset "fast", quality 80), lossy WebP (quality 90) and PNG.
void WriteKindSets(const std::string& root, int pictures)
{
    std::vector<unsigned char> app1 = CameraExif();
    const TBytes exif(app1.begin() + 6, app1.end());
    for (const auto& kind : Kinds) {
        const std::string folder = KindFolder(root, kind.Extension);
        std::filesystem::create_directories(folder);
        for (int i = 0; i < pictures; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/p%02d", i);
            const std::string source = root + "/12MP" + name + ".jpg";
            const std::string target = folder + name + kind.Extension;
            if (std::filesystem::exists(target))
                continue;
            if (std::string(kind.Extension) == ".jpg") {
                std::filesystem::copy_file(source, target);
                continue;
            }
            const QImage picture = LoadPicture(source, source);
            const TPattern pattern = [&picture](int x, int y) { return std::uint32_t(picture.pixel(x, y)) & 0xFFFFFF; };
            TPictureExtras extras;
            extras.Exif = exif;
            extras.FullChroma = false;
            extras.Preset = "fast";
            extras.ThumbnailSide = 320;
            extras.Quality = std::string(kind.Extension) == ".heic" ? 80 : 90;
            const std::string extension = kind.Extension;
            const TBytes bytes = extension == ".heic"   ? HeifBytes(picture.width(), picture.height(), pattern, extras)
                                 : extension == ".webp" ? WebpBytes(picture.width(), picture.height(), pattern, extras)
                                                        : PngBytes(picture.width(), picture.height(), pattern, extras);
            WriteBytes(target, bytes);
        }
    }
}

// The show with FORMATS=ALL on each kind's set: ms per picture at TIME 0
// against the library's bare decode + fit, the right arrow for a picture
// decoded ahead, and HEIC's decode on one core and on all.
void MeasureTheKinds(const std::string& root, int pictures, int rounds)
{
    const std::string steps = std::to_string(pictures * rounds);
    std::printf("\nFORMATS=ALL: the 12MP pictures as each kind, ms per picture at TIME 0, EFFECT 0, PREVIEW OFF\n"
                "(bare: the library's decode + fit; ahead/no-ahead: the show with and without decode-ahead;\n"
                "key: right arrow to presented for a picture decoded ahead, mean and max)\n");
    std::printf("%-6s %8s %9s %9s %9s %7s %7s %8s %8s\n", "kind", "file MB", "bare", "ahead", "no-ahead", "ahead/",
                "no-ah/", "key", "key max");
    for (const auto& kind : Kinds) {
        const std::string folder = KindFolder(root, kind.Extension);
        double bytes = 0;
        for (const std::string& file : PicturesIn(folder, kind.Extension))
            bytes += double(std::filesystem::file_size(file));
        auto bare = RunChild({"bare-kind", folder, kind.Extension, steps, "0"});
        auto ahead = RunChild({"show", folder, "0", "1", steps, "0", "1"});
        auto plain = RunChild({"show", folder, "0", "0", steps, "0", "1"});
        auto key = RunChild({"key", folder, "1", "1", std::to_string(pictures * 2), "right", "1"});
        std::printf("%-6s %8.1f %9.1f %9.1f %9.1f %7.2f %7.2f %8.1f %8.1f\n", kind.Name, bytes / pictures / 1e6,
                    bare["ms"], ahead["ms"], plain["ms"], ahead["ms"] / bare["ms"], plain["ms"] / bare["ms"], key["ms"],
                    key["max"]);
        std::fflush(stdout);
    }
    // With PREVIEW on, the next picture's preview: HEIC's thumbnail, WebP's
    // scaled decode, PNG's whole decode, JPEG's 1/8.
    std::printf("PREVIEW ON, decode-ahead (ms per picture; ratio to PREVIEW OFF above):");
    for (const auto& kind : Kinds) {
        const std::string folder = KindFolder(root, kind.Extension);
        auto off = RunChild({"show", folder, "0", "1", steps, "0", "1"});
        auto on = RunChild({"show", folder, "1", "1", steps, "0", "1"});
        std::printf(" %s %.1f (%.2f)", kind.Name, on["ms"], on["ms"] / off["ms"]);
    }
    std::printf("\n");
    const std::string heic = KindFolder(root, ".heic");
    auto one = RunChild({"bare-kind", heic, ".heic", steps, "1"});
    auto all = RunChild({"bare-kind", heic, ".heic", steps, "0"});
    std::printf(
        "HEIC 12MP (one HEVC image, not a grid of tiles) decode + fit: %.1f ms on 1 core, %.1f ms on %ld cores\n",
        one["ms"], all["ms"], sysconf(_SC_NPROCESSORS_ONLN));
    std::fflush(stdout);
}

// The navigation keys on a paused show waiting between pictures, 12MP
// pictures in four folders of three, on all cores and on cores 0 and 1.
void MeasureTheKeys(const std::string& root, int pictures)
{
    std::printf("\narrow keys on a paused show, key release to new picture presented (ms, 12MP, four folders of "
                "three;\nready: each press waits until what the show asked to have prepared is ready)\n");
    std::printf("%-10s %-6s %-34s %8s %8s %8s %9s\n", "cores", "key", "", "mean", "median", "max", "peak MB");
    const std::string folder = root + "/keys";
    const std::string presses = std::to_string(std::max(pictures, 8));
    const struct {
        const char* Name;
        const char* Ahead;
        const char* Wait;
    } keyCases[] = {
        {"prepared ahead, ready", "1", "1"},
        {"prepared ahead, pressed at once", "1", "0"},
        {"no decode-ahead", "0", "1"},
    };
    for (const TCores cores : {TCores::All, TCores::FirstTwo}) {
        const TCoresPinned pinned(cores);
        char coreName[32];
        std::snprintf(coreName, sizeof coreName, "%d%s", TCoresPinned::Usable(),
                      cores == TCores::FirstTwo ? " (0,1)" : "");
        for (const char* key : {"right", "left", "up", "down"})
            for (const auto& c : keyCases) {
                auto r = RunChild({"key", folder, c.Ahead, c.Wait, presses, key});
                std::printf("%-10s %-6s %-34s %8.1f %8.1f %8.1f %9.0f\n", coreName, key, c.Name, r["ms"], r["median"],
                            r["max"], r["peak_mb"]);
                std::fflush(stdout);
            }
    }
}

// The show's own figures: ms per picture, turned pictures, the keys.
void MeasureTheShow(const std::string& root, int pictures, int rounds, const std::string& only)
{
    if (only == "keys")
        return MeasureTheKeys(root, pictures);
    const std::string steps = std::to_string(pictures * rounds);
    std::printf("\nms per picture at TIME 0, EFFECT 0 (show: the window's own path; bare: libjpeg decode + fit)\n");
    std::printf("%-18s %-8s %9s %9s %9s %7s %7s %9s %9s %9s\n", "pictures", "PREVIEW", "bare", "ahead", "no-ahead",
                "ahead/", "no-ah/", "bare MB", "ahead MB", "no-ah MB");
    for (const TPictureSet& set : Sets) {
        const std::string folder = root + "/" + set.Name;
        for (const bool preview : {false, true}) {
            const std::string p = preview ? "1" : "0";
            auto bare = RunChild({"bare", folder, p, steps});
            auto ahead = RunChild({"show", folder, p, "1", steps});
            auto plain = RunChild({"show", folder, p, "0", steps});
            std::printf("%-18s %-8s %9.1f %9.1f %9.1f %7.2f %7.2f %9.0f %9.0f %9.0f\n", set.Name,
                        preview ? "ON" : "OFF", bare["ms"], ahead["ms"], plain["ms"], ahead["ms"] / bare["ms"],
                        plain["ms"] / bare["ms"], bare["peak_mb"], ahead["peak_mb"], plain["peak_mb"]);
            std::fflush(stdout);
        }
    }
    if (only == "show")
        return;

    // Turned against unturned: the same compressed pictures, with the tag and
    // without, both shown with ORIENTATION=ON, so that the ratio is the
    // turning's own cost; "setting off" is the program's default on the
    // untagged files. A quarter turn fits the picture upright (810 x 1080 on
    // screen rather than 1440 x 1080), so fewer pixels are drawn, but each
    // is read across the stored rows; a half turn draws as many as unturned.
    // The cases take turns, round after round, one pass over the set each,
    // so that a slow moment of the machine falls on all of them alike; the
    // fastest round of each counts, since another program on the same cores
    // only ever adds time (PREVIEW on keeps three threads busy and feels it
    // first).
    struct TTurnCase {
        std::string Name;
        std::string Folder;
        bool Ahead;
        bool Orientation;
        bool WithPreview;  // also measured with PREVIEW on
        std::vector<double> Ms[2];
        int Width = 0;
    };
    std::vector<TTurnCase> turnCases;
    const auto addTurnCases = [&](bool ahead) {
        const std::string mode = ahead ? "decode-ahead, " : "no decode-ahead, ";
        turnCases.push_back({mode + "unturned", root + "/12MP", ahead, true, ahead, {}, 0});
        if (ahead)
            turnCases.push_back({mode + "setting off", root + "/12MP", ahead, false, ahead, {}, 0});
        for (const auto& turn : Turns) {
            // Without decode-ahead only the quarter turn, the slowest to read,
            // and without the preview, which the step then decodes itself.
            if (ahead || turn.Value == 6)
                turnCases.push_back({mode + turn.Name, TurnedFolder(root, turn.Value), ahead, true, ahead, {}, 0});
        }
    };
    addTurnCases(true);
    const std::size_t firstWithoutAhead = turnCases.size();
    addTurnCases(false);

    std::printf("\nturned pictures, ORIENTATION=ON: 12MP with an orientation tag against the same files without it\n");
    std::printf("(ms per picture at TIME 0, EFFECT 0, fastest of %d rounds of %d pictures; ratio: to unturned's\n"
                "fastest; range: turned / unturned within each round; width: the picture's width on screen)\n",
                rounds, pictures);
    const std::string onePass = std::to_string(pictures);
    for (int round = 0; round < rounds; ++round) {
        for (TTurnCase& c : turnCases) {
            for (const bool preview : {false, true}) {
                if (preview && !c.WithPreview)
                    continue;
                auto r = RunChild(
                    {"show", c.Folder, preview ? "1" : "0", c.Ahead ? "1" : "0", onePass, c.Orientation ? "1" : "0"});
                c.Ms[preview].push_back(r["ms"]);
                if (!preview)
                    c.Width = int(r["shown_width"]);
            }
        }
    }
    // "ms  ratio  low-high" of one PREVIEW setting, or dashes when not measured.
    const auto cells = [&](const TTurnCase& c, const TTurnCase& unturned, bool preview) {
        char text[64];
        const std::vector<double>& ms = c.Ms[preview];
        const std::vector<double>& base = unturned.Ms[preview];
        if (ms.empty() || ms.size() != base.size()) {
            std::snprintf(text, sizeof text, "%8s %6s %11s", "-", "-", "-");
            return std::string(text);
        }
        std::vector<double> ratios;
        for (std::size_t i = 0; i < ms.size(); ++i)
            ratios.push_back(base[i] > 0 ? ms[i] / base[i] : 0);
        const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
        const double fastest = *std::min_element(ms.begin(), ms.end());
        const double baseFastest = *std::min_element(base.begin(), base.end());
        std::snprintf(text, sizeof text, "%8.1f %6.2f %5.2f-%5.2f", fastest,
                      baseFastest > 0 ? fastest / baseFastest : 0, *low, *high);
        return std::string(text);
    };
    std::printf("%-38s %6s %-27s %-27s\n", "", "", "PREVIEW OFF", "PREVIEW ON");
    std::printf("%-38s %6s %8s %6s %11s %8s %6s %11s\n", "", "width", "ms", "ratio", "range", "ms", "ratio", "range");
    for (std::size_t i = 0; i < turnCases.size(); ++i) {
        const TTurnCase& c = turnCases[i];
        const TTurnCase& unturned = turnCases[i < firstWithoutAhead ? 0 : firstWithoutAhead];
        std::printf("%-38s %6d %s %s\n", c.Name.c_str(), c.Width, cells(c, unturned, false).c_str(),
                    cells(c, unturned, true).c_str());
    }
    std::fflush(stdout);

    MeasureTheKeys(root, pictures);
}

// The figures to compare between picture areas: ms per picture of 12MP and
// 24MP at TIME 0, EFFECT 0, PREVIEW off beside the bare decode + fit into the
// same device pixels, the right arrow with the next picture ready, and the
// peak memory of each.
void MeasureTheArea(const std::string& root, int pictures, int rounds)
{
    const std::string steps = std::to_string(pictures * rounds);
    std::printf("\nms per picture at TIME 0, EFFECT 0, PREVIEW OFF, %d x %d device pixels\n", DeviceWidth,
                DeviceHeight);
    std::printf("%-10s %9s %9s %7s %9s %9s\n", "pictures", "bare", "ahead", "ahead/", "bare MB", "ahead MB");
    for (const char* name : {"12MP", "24MP"}) {
        const std::string folder = root + "/" + name;
        auto bare = RunChild({"bare", folder, "0", steps});
        auto ahead = RunChild({"show", folder, "0", "1", steps});
        std::printf("%-10s %9.1f %9.1f %7.2f %9.0f %9.0f\n", name, bare["ms"], ahead["ms"], ahead["ms"] / bare["ms"],
                    bare["peak_mb"], ahead["peak_mb"]);
        std::fflush(stdout);
    }
    std::printf(
        "\nright arrow on a paused show, next picture decoded ahead and ready, key release to presented (ms)\n");
    std::printf("%-10s %8s %8s %8s %9s\n", "pictures", "mean", "median", "max", "peak MB");
    for (const char* name : {"12MP", "24MP"}) {
        auto r = RunChild({"key", root + "/" + name, "1", "1", std::to_string(pictures * 2)});
        std::printf("%-10s %8.1f %8.1f %8.1f %9.0f\n", name, r["ms"], r["median"], r["max"], r["peak_mb"]);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Self = std::filesystem::canonical("/proc/self/exe").string();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        // Qt wants a private runtime folder; without one it warns in every child.
        const std::string runtime = "/tmp/pexaro-show-bench-" + std::to_string(getuid());
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        ReadAreaFromEnvironment();
        const std::string mode = argv[2];
        std::vector<std::string> a(argv + 3, argv + argc);
        int qtArgc = 1;
        if (mode == "show")
            return ChildShow(qtArgc, argv, a[0], a[1] == "1", a[2] == "1", std::atoi(a[3].c_str()),
                             a.size() > 4 && a[4] == "1", a.size() > 5 && a[5] == "1");
        if (mode == "key")
            return ChildKey(qtArgc, argv, a[0], a[1] == "1", a[2] == "1", std::atoi(a[3].c_str()),
                            a.size() > 4 ? a[4] : "right", a.size() > 5 && a[5] == "1");
        if (mode == "bare-kind")
            return ChildBareKind(a[0], a[1], std::atoi(a[2].c_str()), a[3] == "1");
        if (mode == "startup")
            return ChildStartup(qtArgc, argv, a[0], a[1] == "1", std::atof(a[2].c_str()));
        if (mode == "bare")
            return ChildBare(a[0], a[1] == "1", std::atoi(a[2].c_str()));
        return 2;
    }

    int pictures = 6;
    int rounds = 3;
    std::string root;
    std::string only;
    int areaWidth = 1920, areaHeight = 1080;
    double scale = 1.0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--pictures") == 0)
            pictures = std::max(2, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--folder") == 0)
            root = argv[i + 1];
        else if (std::strcmp(argv[i], "--only") == 0)
            only = argv[i + 1];
        else if (std::strcmp(argv[i], "--area") == 0)
            std::sscanf(argv[i + 1], "%dx%d", &areaWidth, &areaHeight);
        else if (std::strcmp(argv[i], "--scale") == 0)
            scale = std::atof(argv[i + 1]);
    }
    SetArea(areaWidth, areaHeight, scale);
    // The children's window and its screen: the logical size, and the ratio
    // for Qt; none of the caller's own scaling.
    setenv("SHOW_BENCH_AREA", (std::to_string(areaWidth) + "x" + std::to_string(areaHeight)).c_str(), 1);
    unsetenv("QT_SCREEN_SCALE_FACTORS");
    unsetenv("QT_ENABLE_HIGHDPI_SCALING");
    if (scale != 1.0)
        setenv("QT_SCALE_FACTOR", std::to_string(scale).c_str(), 1);
    else
        unsetenv("QT_SCALE_FACTOR");
    const bool ownFolder = root.empty();
    if (ownFolder)
        root = TempProgramFolder();
    std::printf("show_bench: %d x %d at ratio %.2f (%d x %d device pixels), %ld cores online, %d pictures a set, %d "
                "rounds timed\n",
                ScreenWidth, ScreenHeight, Scale, DeviceWidth, DeviceHeight, sysconf(_SC_NPROCESSORS_ONLN), pictures,
                rounds);

    for (const TPictureSet& set : Sets) {
        const std::string folder = root + "/" + set.Name;
        std::filesystem::create_directories(folder);
        for (int i = 0; i < pictures; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/p%02d.jpg", i);
            if (!std::filesystem::exists(folder + name))
                WriteCameraJpeg(folder + name, set.Width, set.Height, unsigned(i + 1), set.Progressive);
        }
    }
    for (const auto& turn : Turns) {
        const std::string folder = TurnedFolder(root, turn.Value);
        std::filesystem::create_directories(folder);
        for (int i = 0; i < pictures; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/p%02d.jpg", i);
            if (!std::filesystem::exists(folder + name))
                WriteTurnedCopy(root + "/12MP" + name, folder + name, turn.Value);
            if (ReadOrientation(folder + name) != turn.Value) {
                std::fprintf(stderr, "%s%s: the program reads another orientation\n", folder.c_str(), name);
                return 1;
            }
        }
    }
    // Four folders of three 12MP pictures for the folder keys.
    for (const char* sub : {"a", "b", "c", "d"}) {
        const std::string folder = root + "/keys/" + sub;
        std::filesystem::create_directories(folder);
        for (int i = 0; i < 3; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/p%02d.jpg", i);
            const int from = int(sub[0] - 'a') * 3 + i;
            if (!std::filesystem::exists(folder + name))
                std::filesystem::copy_file(root + "/12MP" + "/p" + (from % pictures < 10 ? "0" : "") +
                                               std::to_string(from % pictures) + ".jpg",
                                           folder + name);
        }
    }
    const std::string startupFolder = root + "/startup-10";
    std::filesystem::create_directories(startupFolder);
    for (int i = 0; i < 10; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/p%02d.jpg", i);
        if (!std::filesystem::exists(startupFolder + name))
            std::filesystem::copy_file(root + "/12MP" + "/p" + (i % pictures < 10 ? "0" : "") +
                                           std::to_string(i % pictures) + ".jpg",
                                       startupFolder + name);
    }

    if (only == "area") {
        MeasureTheArea(root, pictures, rounds);
        if (ownFolder)
            std::filesystem::remove_all(root);
        return 0;
    }
    if (only.empty() || only == "formats")
        WriteKindSets(root, pictures);
    if (only != "launch" && only != "formats")
        MeasureTheShow(root, pictures, rounds, only);
    if (only.empty() || only == "formats")
        MeasureTheKinds(root, pictures, rounds);
    if (!only.empty() && only != "launch") {
        if (ownFolder)
            std::filesystem::remove_all(root);
        return 0;
    }

    std::printf("\nlaunch to first picture presented, 10 pictures of 12MP (ms)\n");
    for (const char* ahead : {"1", "0"}) {
        double launched = 0;
        std::vector<double> times;
        for (int i = 0; i < 3; ++i) {
            auto r = RunChild({"startup", startupFolder, ahead}, &launched);
            times.push_back(r["ms"]);
        }
        std::sort(times.begin(), times.end());
        std::printf("%-34s %8.0f %8.0f %8.0f (min, median, max of 3)\n",
                    ahead[0] == '1' ? "decoded while the poll is pending" : "no decode-ahead", times[0], times[1],
                    times[2]);
        std::fflush(stdout);
    }

    // The real program, black-box: from its start to its first picture on an
    // X server's screen, on all cores and on two, beside a bare decode + fit
    // of that picture on the same cores.
    std::printf("\nlaunch to first picture on screen: the program under Xvfb, 10 pictures of 12MP\n"
                "(ms, min / median / max of 7 launches; bare: libjpeg decode + fit of the first picture)\n");
    std::printf("%-10s %-26s %8s %9s\n", "cores", "program", "bare", "peak MB");
    for (const TCores cores : {TCores::All, TCores::FirstTwo}) {
        const TCoresPinned pinned(cores);
        const std::vector<TLaunchFigure> launches = LaunchToFirstPicture(PEXARO_PROGRAM, startupFolder, 7);
        auto bare = RunChild({"bare", startupFolder, "0", "1"});
        const double peak = LargestPeakMb(launches);
        char name[32];
        std::snprintf(name, sizeof name, "%d%s", TCoresPinned::Usable(), cores == TCores::FirstTwo ? " (0,1)" : "");
        std::printf("%-10s %-26s %8.1f %9.0f\n", name, DescribeLaunches(launches).c_str(), bare["ms"], peak);
        std::fflush(stdout);
    }
    std::printf("reference: feh shows the first of the same 10 pictures 202 ms after its launch on 2 cores\n");
    if (ownFolder)
        std::filesystem::remove_all(root);
    return 0;
}
