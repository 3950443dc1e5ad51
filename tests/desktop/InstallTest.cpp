// The installed program: `cmake --install` into a scratch DESTDIR, the tree
// it leaves checked with the desktop's own validators, and the Debian package
// made from it, unpacked into a scratch root and run under an Xvfb of its own.

#include "Deadline.h"
#include "Fixtures.h"
#include "Xvfb.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string kAppId = "io.github.pexaro.Pexaro";

struct TRun {
    int ExitCode = -1;
    std::string Output;  // standard output
    std::string Errors;  // standard error
};

TRun RunProgram(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier(EndWithTheTest);
    process.start(program, arguments);
    TRun run;
    if (!process.waitForStarted(10000)) {
        run.Errors = program.toStdString() + " could not be started";
        return run;
    }
    // The destructor kills what has not ended by then.
    if (!process.waitForFinished(120000)) {
        run.Errors = program.toStdString() + " did not end within 120 s";
        return run;
    }
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Output = process.readAllStandardOutput().toStdString();
    run.Errors = process.readAllStandardError().toStdString();
    return run;
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The build's install rules, run into DESTDIR = a folder of the test's own.
class InstalledTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DESTDIR", Q(Stage.Path()));
        const TRun install =
            RunProgram(CMAKE_COMMAND, {"--install", PEXARO_BUILD_DIR, "--prefix", "/usr"}, environment);
        ASSERT_EQ(install.ExitCode, 0) << install.Output << install.Errors;
    }
    std::string Installed(const std::string& path) const { return Stage.Path() + "/usr/" + path; }

    TTempFolder Stage;
};

TEST_F(InstalledTree, HoldsTheProgramAndItsDesktopFiles)
{
    for (const std::string& path :
         {std::string("bin/pexaro"), "share/applications/" + kAppId + ".desktop",
          "share/metainfo/" + kAppId + ".metainfo.xml", "share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
          "share/icons/hicolor/256x256/apps/" + kAppId + ".png", std::string("share/man/man1/pexaro.1.gz"),
          std::string("share/doc/pexaro/copyright"), std::string("share/doc/pexaro/changelog.gz")})
        EXPECT_TRUE(fs::is_regular_file(Installed(path))) << path;
    // Only what a user needs: no tools, no tests.
    std::vector<std::string> programs;
    for (const fs::directory_entry& entry : fs::directory_iterator(Installed("bin")))
        programs.push_back(entry.path().filename().string());
    EXPECT_EQ(programs, std::vector<std::string>{"pexaro"});
}

TEST_F(InstalledTree, TheDesktopEntryAndTheMetainfoValidate)
{
    const TRun entry = RunProgram("desktop-file-validate", {Q(Installed("share/applications/" + kAppId + ".desktop"))});
    EXPECT_EQ(entry.ExitCode, 0) << entry.Output << entry.Errors;
    EXPECT_EQ(entry.Output + entry.Errors, "");
    const TRun metainfo = RunProgram("appstreamcli", {"validate", "--no-net", "--explain",
                                                      Q(Installed("share/metainfo/" + kAppId + ".metainfo.xml"))});
    EXPECT_EQ(metainfo.ExitCode, 0) << metainfo.Output << metainfo.Errors;

    std::ifstream in(Installed("share/applications/" + kAppId + ".desktop"));
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const char* line :
         {"Exec=pexaro %f\n",
          "MimeType=image/jpeg;image/bmp;image/png;image/webp;image/heic;image/heif;image/avif;image/tiff;\n",
          "Categories=Graphics;Viewer;\n", "Icon=io.github.pexaro.Pexaro\n", "StartupWMClass=io.github.pexaro.Pexaro\n",
          "GenericName[ja]=", "Comment[ja]=", "Actions=pictures;\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(InstalledTree, TheManualPageRendersAndNamesTheSettingsOrder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("MANWIDTH", "80");
    environment.insert("LC_ALL", "C.UTF-8");
    environment.insert("MAN_KEEP_FORMATTING", "0");
    const TRun man = RunProgram("man", {"--warnings", "-l", Q(Installed("share/man/man1/pexaro.1.gz"))}, environment);
    EXPECT_EQ(man.ExitCode, 0) << man.Errors;
    EXPECT_EQ(man.Errors, "") << "the page has roff warnings";
    // Bold and underlined words come as overstrikes ("p\bp"): keep the last
    // of each. Runs of spaces and line breaks count as one space, so that
    // words the page fills onto two lines are still found.
    std::string text;
    for (char c : man.Output) {
        if (c == '\b' && !text.empty())
            text.pop_back();
        else if (c == ' ' || c == '\n')
            text += text.empty() || text.back() == ' ' ? "" : " ";
        else
            text += c;
    }
    for (const char* wanted : {"PEXARO(1)", "Pexaro " PEXARO_VERSION, "--version", "pexaro.ini", "XDG_CONFIG_HOME",
                               "~/.config/pexaro/", "Shift+Esc", "SOUND_LOOP", "XDG_PICTURES_DIR", "EXIT STATUS",
                               // The Japanese captions, in a UTF-8 locale, and the page says they need one.
                               "ファイル検索中", "画像がありません", "UTF-8 locale"})
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
}

// The licence in Debian's machine-readable form, from LICENSE, and the
// AppStream release on the day of the commit that made the version.
TEST_F(InstalledTree, TheLicenceAndTheReleaseDateAreTheProjects)
{
    std::ifstream in(Installed("share/doc/pexaro/copyright"));
    const std::string copyright{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
    EXPECT_NE(copyright.find("Files: *\nCopyright: 2026 The Pexaro developers\nLicense: Expat\n"), std::string::npos);
    EXPECT_NE(copyright.find(" Permission is hereby granted, free of charge,"), std::string::npos);

    std::ifstream metainfoIn(Installed("share/metainfo/" + kAppId + ".metainfo.xml"));
    const std::string metainfo{std::istreambuf_iterator<char>(metainfoIn), std::istreambuf_iterator<char>()};
    EXPECT_NE(metainfo.find("<project_license>MIT</project_license>"), std::string::npos);
    const TRun git = RunProgram("git", {"-C", PEXARO_SOURCE_DIR, "log", "--format=%cs",
                                        "-Sproject(Pexaro VERSION " PEXARO_VERSION " ", "--", "CMakeLists.txt"});
    if (git.ExitCode != 0 || git.Output.empty())
        GTEST_SKIP() << "not a git checkout: the version's commit is unknown";
    // The oldest commit with this version line is the one that made it.
    std::string day = git.Output.substr(0, git.Output.size() - 1);
    day = day.substr(day.rfind('\n') + 1);
    EXPECT_NE(metainfo.find("<release version=\"" PEXARO_VERSION "\" date=\"" + day + "\"/>"), std::string::npos)
        << "the release date is not " << day << ", the day of the version's commit (desktop/changelog)";
}

TEST_F(InstalledTree, TheIconsLoad)
{
    const QImage png(Q(Installed("share/icons/hicolor/256x256/apps/" + kAppId + ".png")));
    EXPECT_EQ(png.size(), QSize(256, 256));
    const QImage svg(Q(Installed("share/icons/hicolor/scalable/apps/" + kAppId + ".svg")));
    ASSERT_FALSE(svg.isNull()) << "the SVG does not load (is Qt's SVG plugin, libqt6svg6, installed?)";
    EXPECT_EQ(svg.size(), QSize(256, 256));
    // The PNG is the SVG rendered: the same picture, give or take smoothing.
    const QImage a =
        png.convertToFormat(QImage::Format_ARGB32).scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage b =
        svg.convertToFormat(QImage::Format_ARGB32).scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int different = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            different += std::abs(qRed(a.pixel(x, y)) - qRed(b.pixel(x, y))) > 40 ||
                         std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))) > 40;
    EXPECT_LT(different, 32) << "run scripts/render-icon after changing the SVG";
    QIcon icon(Q(Installed("share/icons/hicolor/scalable/apps/" + kAppId + ".svg")));
    EXPECT_FALSE(icon.pixmap(64, 64).isNull());
}

TEST_F(InstalledTree, HelpAndVersionPrintWithoutAWindowSystem)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    const TRun version = RunProgram(Q(Installed("bin/pexaro")), {"--version"}, environment);
    EXPECT_EQ(version.ExitCode, 0) << version.Errors;
    EXPECT_EQ(version.Output, "pexaro " PEXARO_VERSION "\n");
    const TRun help = RunProgram(Q(Installed("bin/pexaro")), {"--help"}, environment);
    EXPECT_EQ(help.ExitCode, 0) << help.Errors;
    EXPECT_NE(help.Output.find("Usage: "), std::string::npos);
    EXPECT_NE(help.Output.find("--version"), std::string::npos);
    EXPECT_NE(help.Output.find("FOLDER"), std::string::npos);
    EXPECT_NE(help.Output.find("PICTURE"), std::string::npos);
    EXPECT_NE(help.Output.find("XDG_PICTURES_DIR"), std::string::npos);
}

// Without a window system the program cannot start: one line says which
// display was tried, and the status says it could not start (not a core
// dump).
TEST_F(InstalledTree, WithoutADisplayOneLineSaysSoAndTheStatusIsOne)
{
    TTempFolder pictures;
    WriteJpeg(pictures.File("red.jpg"), 80, 60, SolidPattern(0xFF0000));
    const struct {
        const char* Display;
        const char* Line;
    } cases[] = {
        {"", "pexaro: cannot open a display (DISPLAY not set, WAYLAND_DISPLAY not set): "},
        // A display nobody serves.
        {":4242", "pexaro: cannot open a display (DISPLAY=:4242, WAYLAND_DISPLAY not set): "},
    };
    for (const auto& c : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
            environment.remove(name);
        if (*c.Display)
            environment.insert("DISPLAY", c.Display);
        const TRun run = RunProgram(Q(Installed("bin/pexaro")), {Q(pictures.Path())}, environment);
        EXPECT_EQ(run.ExitCode, 1) << c.Display << ": " << run.Errors;
        EXPECT_EQ(run.Errors.rfind(c.Line, 0), 0u) << run.Errors;
        EXPECT_EQ(std::count(run.Errors.begin(), run.Errors.end(), '\n'), 1) << run.Errors;
        EXPECT_NE(run.Errors.find("DISPLAY naming a running X server"), std::string::npos) << run.Errors;
    }
}

// The installed program as a new user meets it: a home of the test's own
// with the user's folders named in ~/.config/user-dirs.dirs, no session bus,
// and an Xvfb of the test's own, looked at through a second Qt program of the
// test's (this one has no window system of its own).
class InstalledShow : public InstalledTree {
protected:
    void SetUp() override
    {
        InstalledTree::SetUp();
        ::chmod(Runtime.Path().c_str(), 0700);
        std::filesystem::create_directories(Home.File(".config/pexaro"));
        std::ofstream(Home.File(".config/user-dirs.dirs")) << "XDG_PICTURES_DIR=\"$HOME/Photos\"\n";
        // Something to find in the executable's folder, which an installed
        // program must not show.
        WriteJpeg(Installed("bin/beside.jpg"), 320, 240, SolidPattern(0xFFFF00));
        Xvfb = std::make_unique<TXvfb>(800, 600);
        ASSERT_FALSE(Xvfb->Display().empty()) << "cannot start Xvfb";
        Environment.insert("PATH", qEnvironmentVariable("PATH"));
        Environment.insert("HOME", Q(Home.Path()));
        Environment.insert("XDG_RUNTIME_DIR", Q(Runtime.Path()));
        Environment.insert("DISPLAY", Q(Xvfb->Display()));
        Environment.insert("QT_QPA_PLATFORM", "xcb");
        Environment.insert("LANG", "C.UTF-8");
        Environment.insert("SDL_AUDIODRIVER", "dummy");
        Environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    }

    void Start(const QStringList& arguments, const std::string& ini = "[DEF]\nTIME=1\nBUTTON=1\n")
    {
        std::ofstream(Home.File(".config/pexaro/pexaro.ini")) << ini;
        Show.setProcessEnvironment(Environment);
        Show.setChildProcessModifier(EndWithTheTest);
        Show.start(Q(Installed("bin/pexaro")), arguments);
        ASSERT_TRUE(Show.waitForStarted(10000));
    }

    // The colour in the middle of the screen, once it is one of colours;
    // 0 when none came within a minute.
    QRgb WaitForColour(const std::vector<QRgb>& colours)
    {
        QRgb seen = 0;
        WaitUntil(
            [&] {
                RunProgram(PEXARO_GRAB_SCREEN, {Q(Shot.File("shot.png"))}, Environment);
                const QImage shot(Q(Shot.File("shot.png")));
                if (shot.isNull())
                    return false;
                const QRgb centre = shot.pixel(400, 300);
                for (QRgb colour : colours)
                    if (std::abs(qRed(centre) - qRed(colour)) < 40 && std::abs(qGreen(centre) - qGreen(colour)) < 40 &&
                        std::abs(qBlue(centre) - qBlue(colour)) < 40)
                        seen = colour;
                return seen != 0;
            },
            std::chrono::seconds(60), std::chrono::milliseconds(50));
        return seen;
    }

    void TearDown() override
    {
        if (Show.state() != QProcess::NotRunning) {
            Show.kill();
            Show.waitForFinished(10000);
        }
    }

    TTempFolder Home;
    TTempFolder Runtime;
    TTempFolder Shot;
    std::unique_ptr<TXvfb> Xvfb;
    QProcessEnvironment Environment;
    QProcess Show;
};

constexpr QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255), kYellow = qRgb(255, 255, 0);

TEST_F(InstalledShow, WithoutAnArgumentItShowsTheUsersPictures)
{
    std::filesystem::create_directories(Home.File("Photos/2024"));
    WriteJpeg(Home.File("Photos/2024/green.jpg"), 320, 240, SolidPattern(0x00FF00));
    Start({});
    EXPECT_EQ(WaitForColour({kGreen, kYellow}), kGreen) << "the show was not of XDG_PICTURES_DIR";
    EXPECT_EQ(Show.state(), QProcess::Running);
}

// What a file manager's "Open with" passes: the picture's own colour first,
// then the next picture of its folder in order.
TEST_F(InstalledShow, APictureStartsTheShowThereAndItGoesOnInOrder)
{
    TTempFolder pictures;
    WriteJpeg(pictures.File("1.jpg"), 320, 240, SolidPattern(0xFF0000));
    WriteJpeg(pictures.File("2.jpg"), 320, 240, SolidPattern(0x00FF00));
    WriteJpeg(pictures.File("3.jpg"), 320, 240, SolidPattern(0x0000FF));
    Start({Q(pictures.File("2.jpg"))});
    EXPECT_EQ(WaitForColour({kRed, kGreen, kBlue, kYellow}), kGreen);
    EXPECT_EQ(WaitForColour({kRed, kBlue, kYellow}), kBlue);
    EXPECT_EQ(WaitForColour({kRed, kGreen, kYellow}), kRed);
}

// A folder that is not there: one line says which folder is shown instead;
// that one (the home, without a pictures folder) has no picture, and after
// the message the status says so.
TEST_F(InstalledShow, AMissingFolderIsNamedOnStandardErrorAndTheStatusTellsNoPictures)
{
    Start({Q(Home.File("gone"))});
    const std::string message = WaitForWindow("^終了$", std::chrono::seconds(60), Xvfb->Display());
    ASSERT_FALSE(message.empty()) << "the message 画像がありません never appeared";
    ASSERT_TRUE(FocusWindow(message, std::chrono::seconds(20), Xvfb->Display())) << "the message never had the focus";
    const TRunOutcome key = RunWithin({"env", "DISPLAY=" + Xvfb->Display(), "xdotool", "key", "Return"});
    ASSERT_TRUE(key.Succeeded()) << key.Describe();
    ASSERT_TRUE(Show.waitForFinished(20000));
    EXPECT_EQ(Show.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Show.exitCode(), 2);
    EXPECT_EQ(Show.readAllStandardError().toStdString(),
              "pexaro: \"" + Home.File("gone") + "\" does not exist; showing " + Home.Text() + " instead\n");
}

// The package as cpack makes it from this build: its control data, then its
// files unpacked with dpkg -x and the program run from there. The settings
// are the user's, in XDG_CONFIG_HOME: SIZE=3 shows the picture at half size.
TEST_F(InstalledTree, TheDebianPackageInstallsAndShowsAPicture)
{
    TTempFolder output;
    // The tree just installed is what the package holds; cpack does not run
    // the build again.
    const TRun cpack = RunProgram(CPACK_COMMAND, {"-G", "DEB", "--config", PEXARO_BUILD_DIR "/CPackConfig.cmake", "-B",
                                                  Q(output.Path()), "-D", "CPACK_INSTALL_CMAKE_PROJECTS=", "-D",
                                                  Q("CPACK_INSTALLED_DIRECTORIES=" + Stage.Path() + ";.")});
    ASSERT_EQ(cpack.ExitCode, 0) << cpack.Output << cpack.Errors;
    const std::string deb = output.File("pexaro_" PEXARO_VERSION "_amd64.deb");
    ASSERT_TRUE(fs::is_regular_file(deb)) << cpack.Output;

    const TRun fields = RunProgram("dpkg-deb", {"--field", Q(deb), "Package", "Version", "Depends"});
    EXPECT_NE(fields.Output.find("Version: " PEXARO_VERSION "\n"), std::string::npos) << fields.Output;
    // Computed from the shared libraries, and the files opened by name.
    for (const char* dependency : {"libqt6widgets6", "libqt6dbus6", "libjpeg62-turbo", "libsdl2-mixer-2.0-0",
                                   "libx11-6", "fonts-ipafont-gothic", "timgm6mb-soundfont", "qt6-translations-l10n"})
        EXPECT_NE(fields.Output.find(dependency), std::string::npos) << dependency << " in " << fields.Output;

    TTempFolder root;
    const TRun unpack = RunProgram("dpkg", {"-x", Q(deb), Q(root.Path())});
    ASSERT_EQ(unpack.ExitCode, 0) << unpack.Errors;
    const std::string program = root.File("usr/bin/pexaro");
    ASSERT_TRUE(fs::is_regular_file(program));

    TTempFolder pictures;
    WriteJpeg(pictures.File("red.jpg"), 800, 600, SolidPattern(0xFF0000));
    TTempFolder config;
    fs::create_directories(config.File("pexaro"));
    std::ofstream(config.File("pexaro/pexaro.ini")) << "[DEF]\nSIZE=3\nBUTTON=1\n";

    const TXvfb xvfb(800, 600);
    const std::string& display = xvfb.Display();
    ASSERT_FALSE(display.empty()) << "cannot start Xvfb";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", Q(display));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("XDG_CONFIG_HOME", Q(config.Path()));
    environment.insert("SDL_AUDIODRIVER", "dummy");
    // A bus address that leads nowhere, so that libdbus does not launch a bus
    // from one of the program's threads.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", Q("unix:path=" + output.File("no-bus")));
    QProcess show;
    show.setProcessEnvironment(environment);
    show.setChildProcessModifier(EndWithTheTest);
    show.start(Q(program), {Q(pictures.Path())});
    ASSERT_TRUE(show.waitForStarted(10000));

    // Looks at the screen through a second Qt program of the test's, since
    // this one has no window system of its own.
    const std::string shotPath = output.File("shot.png");
    QImage shot;
    const bool seen = WaitUntil(
        [&] {
            RunProgram(PEXARO_GRAB_SCREEN, {Q(shotPath)}, environment);
            shot = QImage(Q(shotPath));
            return !shot.isNull() && qRed(shot.pixel(400, 300)) > 200 && qGreen(shot.pixel(400, 300)) < 60;
        },
        std::chrono::seconds(60), std::chrono::milliseconds(100));
    show.kill();
    show.waitForFinished(10000);
    ASSERT_TRUE(seen) << "the installed program showed no picture";
    // SIZE=3 from ~/.config/pexaro: a 400 × 300 picture area in the middle.
    EXPECT_GT(qRed(shot.pixel(205, 155)), 200);
    EXPECT_GT(qRed(shot.pixel(590, 445)), 200);
    EXPECT_EQ(shot.pixel(190, 300), qRgb(0, 0, 0));
    EXPECT_EQ(shot.pixel(400, 140), qRgb(0, 0, 0));
    EXPECT_EQ(shot.pixel(610, 460), qRgb(0, 0, 0));
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
