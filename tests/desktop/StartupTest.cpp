// The program's start as a desktop program: the command line and the folder
// the settings and the music come from.

#include "Startup.h"
#include "BackgroundMusic.h"
#include "CommandLine.h"
#include "FileManager.h"
#include "Fixtures.h"
#include "MediaPlayer.h"
#include "PictureList.h"
#include "Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using TArguments = std::vector<std::string>;
using TRequest = TCommandLine::TRequest;

TEST(CommandLine, OptionsAreTakenOutAndEverythingElseNamesTheFolder)
{
    const struct {
        TArguments Given;
        TRequest Request;
        TArguments Arguments;
        bool Pictures;
    } cases[] = {
        {{}, TRequest::Show, {}, false},
        {{"pics"}, TRequest::Show, {"pics"}, false},
        {{"pics", "more", "-x"}, TRequest::Show, {"pics", "more", "-x"}, false},
        {{"--help"}, TRequest::Help, {}, false},
        {{"-h"}, TRequest::Help, {}, false},
        {{"--help-all"}, TRequest::Help, {}, false},
        {{"--version"}, TRequest::Version, {}, false},
        {{"-v"}, TRequest::Version, {}, false},
        {{"pics", "--version"}, TRequest::Version, {"pics"}, false},
        {{"--version", "--help"}, TRequest::Help, {}, false},
        // Not options of the program: folder names, as they always were.
        {{"-x"}, TRequest::Show, {"-x"}, false},
        {{"-help"}, TRequest::Show, {"-help"}, false},
        {{"--versions"}, TRequest::Show, {"--versions"}, false},
        {{"-"}, TRequest::Show, {"-"}, false},
        // "--" ends the options, once.
        {{"--", "--help"}, TRequest::Show, {"--help"}, false},
        {{"--", "-x", "--version"}, TRequest::Show, {"-x", "--version"}, false},
        {{"--", "--"}, TRequest::Show, {"--"}, false},
        {{"pics", "--", "-v"}, TRequest::Show, {"pics", "-v"}, false},
        {{"--pictures"}, TRequest::Show, {}, true},
        {{"--pictures", "other"}, TRequest::Show, {"other"}, true},
    };
    for (const auto& c : cases) {
        std::string name;
        for (const std::string& a : c.Given)
            name += "[" + a + "]";
        const TCommandLine parsed = ParseCommandLine(c.Given);
        EXPECT_EQ(parsed.Request, c.Request) << name;
        EXPECT_EQ(parsed.Arguments, c.Arguments) << name;
        EXPECT_EQ(parsed.Pictures, c.Pictures) << name;
    }
}

TEST(CommandLine, AFolderCalledLikeAnOptionIsShownAfterTheEndOfOptions)
{
    TTempFolder folder;
    std::filesystem::create_directory(folder.File("-x"));
    std::filesystem::create_directory(folder.File("--help"));
    const std::string program = folder.File("bin");
    std::filesystem::create_directory(program);
    for (const char* name : {"-x", "--help"}) {
        const std::string path = folder.File(name);
        const TCommandLine parsed = ParseCommandLine({"--", path});
        EXPECT_EQ(ChooseRootFolder(parsed.Arguments, program), path + "/") << name;
    }
    // A relative "-x" without "--" is a folder too.
    const std::filesystem::path working = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    EXPECT_EQ(ChooseRootFolder(ParseCommandLine({"-x"}).Arguments, program), "-x/");
    std::filesystem::current_path(working);
}

// A settings file and a music file of their own in each place, so that a test
// can tell which place was read.
class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Executable = Root.File("usr/bin/");
        ConfigHome = Root.File("config/");
        Home = Root.File("home/");
        std::filesystem::create_directories(Executable);
        std::filesystem::create_directories(Home);
    }

    void ExecutableSettings() { std::ofstream(Executable + "pexaro.ini") << "[DEF]\nTIME=5\n"; }
    void UserSettings(const std::string& configHome)
    {
        std::filesystem::create_directories(configHome + "pexaro");
        std::ofstream(configHome + "pexaro/pexaro.ini") << "[DEF]\nTIME=7\nSOUND_LOOP=OFF\n";
        std::ofstream(configHome + "pexaro/Song.MID") << "MThd";
    }

    TTempFolder Root;
    std::string Executable;
    std::string ConfigHome;
    std::string Home;
};

TEST_F(ProgramFolderTest, TheExecutablesFolderWinsWhenItHoldsASettingsFile)
{
    ExecutableSettings();
    UserSettings(ConfigHome);
    const std::string folder = ChooseProgramFolder(Executable, ConfigHome, Home);
    EXPECT_EQ(folder, Executable);
    EXPECT_EQ(ReadSettings(folder + "pexaro.ini").Time, 5);
}

TEST_F(ProgramFolderTest, OtherwiseTheUsersConfigurationFolderGivesSettingsAndMusic)
{
    // XDG_CONFIG_HOME set, and unset (then ~/.config); a relative one counts as unset.
    const struct {
        const char* Name;
        std::string ConfigHome;
        std::string Filled;
    } cases[] = {
        {"XDG_CONFIG_HOME set", ConfigHome, ConfigHome},
        {"XDG_CONFIG_HOME set without a trailing slash", ConfigHome.substr(0, ConfigHome.size() - 1), ConfigHome},
        {"XDG_CONFIG_HOME unset", "", Home + ".config/"},
        {"XDG_CONFIG_HOME relative", "config", Home + ".config/"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(ConfigHome);
        std::filesystem::remove_all(Home + ".config");
        UserSettings(c.Filled);
        const std::string folder = ChooseProgramFolder(Executable, c.ConfigHome, Home);
        EXPECT_EQ(folder, c.Filled + "pexaro/") << c.Name;
        const TSettings settings = ReadSettings(folder + "pexaro.ini");
        EXPECT_TRUE(settings.FileFound) << c.Name;
        EXPECT_EQ(settings.Time, 7) << c.Name;

        TSdlMediaPlayer player;
        TBackgroundMusic music(player, folder, settings.FSoundLoop);
        EXPECT_EQ(music.FindMusic(), c.Filled + "pexaro/song.mid") << c.Name;
        ASSERT_EQ(music.MusicList().Count(), 1) << c.Name;
        EXPECT_EQ(music.MusicList().DiskPath(0), c.Filled + "pexaro/Song.MID") << c.Name;
    }
}

TEST_F(ProgramFolderTest, WithoutEitherTheExecutablesFolderAndTheDefaultsHold)
{
    std::ofstream(Executable + "Beside.wav") << "RIFF";
    for (const std::string& configHome : {ConfigHome, std::string()}) {
        const std::string folder = ChooseProgramFolder(Executable, configHome, Home);
        EXPECT_EQ(folder, Executable);
        EXPECT_FALSE(ReadSettings(folder + "pexaro.ini").FileFound);
        // Music beside a program run from its own folder plays as it always did.
        TSdlMediaPlayer player;
        TBackgroundMusic music(player, folder, false);
        EXPECT_EQ(music.FindMusic(), Executable + "beside.wav");
    }
    // Nothing was created on the way.
    EXPECT_FALSE(std::filesystem::exists(ConfigHome));
    EXPECT_FALSE(std::filesystem::exists(Home + ".config"));
}

TEST_F(ProgramFolderTest, AnEmptyConfigurationFolderStillTakesTheSettingsPlace)
{
    // The user has made the folder: it is theirs, even before a file is in it.
    std::filesystem::create_directories(ConfigHome + "pexaro");
    std::ofstream(Executable + "Beside.wav") << "RIFF";
    const std::string folder = ChooseProgramFolder(Executable, ConfigHome, Home);
    EXPECT_EQ(folder, ConfigHome + "pexaro/");
    EXPECT_FALSE(ReadSettings(folder + "pexaro.ini").FileFound);
}

TEST(UserConfigFolder, FollowsTheXdgRules)
{
    EXPECT_EQ(UserConfigFolder("/c", "/h"), "/c/pexaro/");
    EXPECT_EQ(UserConfigFolder("/c/", "/h"), "/c/pexaro/");
    EXPECT_EQ(UserConfigFolder("", "/h"), "/h/.config/pexaro/");
    EXPECT_EQ(UserConfigFolder("rel", "/h/"), "/h/.config/pexaro/");
    EXPECT_EQ(UserConfigFolder("", ""), "");
    EXPECT_EQ(UserConfigFolder("", "rel"), "");
}

// An installed tree as a package or `cmake --install` leaves it: bin/ with
// share/applications/ beside it.
class InstalledProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(Root.File("usr/bin"));
        std::filesystem::create_directories(Root.File("usr/share/applications"));
        std::ofstream(Root.File("usr/share/applications/io.github.pexaro.Pexaro.desktop")) << "[Desktop Entry]\n";
    }
    TTempFolder Root;
};

TEST_F(InstalledProgramTest, IsToldByItsFolderItsDesktopEntryAndNoSettingsBesideIt)
{
    const std::string id = "io.github.pexaro.Pexaro";
    EXPECT_TRUE(IsInstalledProgram(Root.File("usr/bin/"), id));
    EXPECT_TRUE(IsInstalledProgram(Root.File("usr/bin"), id));
    // Another entry, or none: a program that is not this one's installation.
    EXPECT_FALSE(IsInstalledProgram(Root.File("usr/bin/"), "other.App"));
    std::filesystem::create_directories(Root.File("build/bin"));
    EXPECT_FALSE(IsInstalledProgram(Root.File("build/bin/"), id));
    // A folder not named bin, though the entry lies beside it.
    std::filesystem::create_directories(Root.File("usr/package"));
    EXPECT_FALSE(IsInstalledProgram(Root.File("usr/package/"), id));
    std::filesystem::create_directories(Root.File("usr/sbin"));
    EXPECT_FALSE(IsInstalledProgram(Root.File("usr/sbin/"), id));
    // Settings of its own beside it: the program's folder rules.
    std::ofstream(Root.File("usr/bin/pexaro.ini")) << "[DEF]\n";
    EXPECT_FALSE(IsInstalledProgram(Root.File("usr/bin/"), id));
}

TEST(UserPicturesFolder, IsThePicturesLocationWhenItExistsElseHome)
{
    TTempFolder home;
    std::filesystem::create_directories(home.File("Bilder"));
    EXPECT_EQ(UserPicturesFolder(home.File("Bilder"), home.Path()), home.File("Bilder/"));
    EXPECT_EQ(UserPicturesFolder(home.File("Pictures"), home.Path()), home.Text());
    EXPECT_EQ(UserPicturesFolder("", home.Path()), home.Text());
}

TEST(ChooseStartFolder, AFolderAPictureOrTheFallbackWithANotice)
{
    TTempFolder root;
    std::filesystem::create_directories(root.File("photos"));
    WriteJpeg(root.File("photos/IMG_1.JPG"), 8, 8, SolidPattern(0xFF0000));
    std::ofstream(root.File("photos/notes.txt")) << "text";
    const std::string fallback = root.File("fallback");
    const std::string photos = root.File("photos");
    const struct {
        const char* Name;
        std::vector<std::string> Arguments;
        bool Installed;
        std::string Root, StartPicture, Notice;
    } cases[] = {
        {"no argument", {}, true, fallback + "/", "", ""},
        {"an empty argument (the menu's %f)", {""}, true, fallback + "/", "", ""},
        {"a folder", {photos, "ignored"}, true, photos + "/", "", ""},
        {"a folder, run from the build", {photos + "/"}, false, photos + "/", "", ""},
        {"a picture", {photos + "/IMG_1.JPG"}, true, photos + "/", photos + "/IMG_1.JPG", ""},
        {"a picture, run from the build",
         {photos + "/IMG_1.JPG"},
         false,
         fallback + "/",
         "",
         "pexaro: \"" + photos + "/IMG_1.JPG\" is not a folder; showing " + fallback + "/ instead\n"},
        {"a file that is no picture",
         {photos + "/notes.txt"},
         true,
         fallback + "/",
         "",
         "pexaro: \"" + photos + "/notes.txt\" is neither a folder nor a picture; showing " + fallback + "/ instead\n"},
        {"a missing folder",
         {root.File("gone")},
         true,
         fallback + "/",
         "",
         "pexaro: \"" + root.File("gone") + "\" does not exist; showing " + fallback + "/ instead\n"},
        {"a missing folder, run from the build",
         {root.File("gone")},
         false,
         fallback + "/",
         "",
         "pexaro: \"" + root.File("gone") + "\" does not exist; showing " + fallback + "/ instead\n"},
        // A name cannot break the notice's line.
        {"a line break in a name",
         {root.File("a\nb")},
         true,
         fallback + "/",
         "",
         "pexaro: \"" + root.File("a?b") + "\" does not exist; showing " + fallback + "/ instead\n"},
    };
    for (const auto& c : cases) {
        const TStartFolder start = ChooseStartFolder(c.Arguments, fallback, c.Installed);
        EXPECT_EQ(start.Root, c.Root) << c.Name;
        EXPECT_EQ(start.StartPicture, c.StartPicture) << c.Name;
        EXPECT_EQ(start.Notice, c.Notice) << c.Name;
    }

    // A picture named without a folder is in the working folder.
    const std::filesystem::path working = std::filesystem::current_path();
    std::filesystem::current_path(photos);
    const TStartFolder bare = ChooseStartFolder({"IMG_1.JPG"}, fallback, true);
    EXPECT_EQ(bare.Root, "./");
    EXPECT_EQ(bare.StartPicture, "./IMG_1.JPG");
    std::filesystem::current_path(working);
}

TEST(FileUri, IsAbsoluteCleanAndEncoded)
{
    const struct {
        const char* Path;
        const char* Uri;
    } cases[] = {
        {"/home/u/Photos/a.jpg", "file:///home/u/Photos/a.jpg"},
        {"photos/2024", "file:///work/photos/2024"},
        {"./photos//2024/", "file:///work/photos/2024"},
        {"../up", "file:///work/../up"},
        {".", "file:///work"},
        {"/", "file:///"},
        {"/a b/c#d?e%f", "file:///a%20b/c%23d%3Fe%25f"},
        {"/写真/a-b_c.~", "file:///%E5%86%99%E7%9C%9F/a-b_c.~"},
        // Bytes that are no UTF-8 reach the file as they are.
        {"/\x82\xA0.jpg", "file:///%82%A0.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileUri(c.Path, "/work"), c.Uri) << c.Path;
}

TEST(NoDisplayText, NamesTheDisplayTriedAndHowToRunTheProgram)
{
    const std::string advice = "): start it from a desktop session, or with DISPLAY naming a running X server\n";
    EXPECT_EQ(NoDisplayText("", "", ""),
              "pexaro: cannot open a display (DISPLAY not set, WAYLAND_DISPLAY not set" + advice);
    EXPECT_EQ(NoDisplayText("", ":7", ""),
              "pexaro: cannot open a display (DISPLAY=:7, WAYLAND_DISPLAY not set" + advice);
    EXPECT_EQ(NoDisplayText("wayland", "", "wayland-1"),
              "pexaro: cannot open a display (QT_QPA_PLATFORM=wayland, DISPLAY not set, WAYLAND_DISPLAY=wayland-1" +
                  advice);
}

}  // namespace
