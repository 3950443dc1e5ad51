#pragma once

#include <string>
#include <vector>

// The folder the search starts in, ending in "/": the first argument as
// given when it names an existing folder (a relative name counts from the
// working folder and stays relative), otherwise programFolder. Further
// arguments are ignored.
std::string ChooseRootFolder(const std::vector<std::string>& arguments, const std::string& programFolder);

// Whether the executable is an installed program rather than one run from
// its own build or unpacked folder: its folder is named "bin", the
// desktop entry desktopEntryId + ".desktop" lies in ../share/applications/
// beside it (as in /usr, /usr/local, or a DESTDIR tree of either), and no
// pexaro.ini lies beside it (a program given settings of its own in its
// folder keeps that folder's rules).
bool IsInstalledProgram(const std::string& executableFolder, const std::string& desktopEntryId);

// The user's pictures folder, ending in "/": picturesLocation (Qt's, from
// XDG_PICTURES_DIR) when it is an existing folder, otherwise home.
std::string UserPicturesFolder(const std::string& picturesLocation, const std::string& home);

// Where the show starts, from the command line's arguments.
struct TStartFolder {
    std::string Root;          // the folder searched, ending in "/"
    std::string StartPicture;  // Root + the name of the picture shown first; empty: the first in order
    std::string Notice;        // a line for standard error, ending in a newline; empty when none is due
};

// The first argument when it names an existing folder (as ChooseRootFolder
// takes it); for an installed program, a picture file's folder ("./" for a
// bare name) starting at that picture; otherwise fallbackFolder, with a
// notice naming the argument and the folder shown instead. No argument, or
// an empty one, gives fallbackFolder without a notice. allFormats: a picture
// is any name the search lists with FORMATS=ALL.
TStartFolder ChooseStartFolder(const std::vector<std::string>& arguments, const std::string& fallbackFolder,
                               bool installed, bool allFormats = false);

// Whether the pexaro.ini of programFolder (ending in "/") says FORMATS=ALL.
bool ShowsAllFormats(const std::string& programFolder);

// Appends "/" unless the text already ends in one.
std::string WithTrailingDelimiter(const std::string& folder);

// The folder that holds pexaro.ini and the music, ending in "/": the
// executable's folder when a pexaro.ini lies in it; otherwise the program's
// folder in the user's configuration ($XDG_CONFIG_HOME/pexaro/, by default
// $HOME/.config/pexaro/) when that folder exists; otherwise the executable's
// folder again, so that a program run from its own folder behaves as it always
// has. xdgConfigHome and home are the environment's values, empty when unset;
// a relative XDG_CONFIG_HOME counts as unset. Nothing is created or written.
std::string ChooseProgramFolder(const std::string& executableFolder, const std::string& xdgConfigHome,
                                const std::string& home);

// The user's configuration folder for the program, ending in "/", by the same
// rules; empty when neither XDG_CONFIG_HOME nor HOME is usable.
std::string UserConfigFolder(const std::string& xdgConfigHome, const std::string& home);

// The program's exit statuses besides 0, the end of a show: it could not
// start (no window system, no printing system), or the show ended because
// there was no picture to show.
constexpr int kExitCannotStart = 1;
constexpr int kExitNoPictures = 2;

// The line printed on standard error, ending in a newline, when no window
// system could be opened: the variables that chose the display, as they are
// ("not set" when empty), and how to run the program.
std::string NoDisplayText(const std::string& qpaPlatform, const std::string& display,
                          const std::string& waylandDisplay);

// The picture area: percent of the screen, centred, and the size of the
// next-picture thumbnail (a fifteenth of the area each way).
struct TPictureAreaGeometry {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int PreviewWidth = 0;
    int PreviewHeight = 0;
    friend bool operator==(const TPictureAreaGeometry&, const TPictureAreaGeometry&) = default;
};

TPictureAreaGeometry PictureAreaGeometry(int screenWidth, int screenHeight, int percentage);

// Centres a box of the given size in the window: ((outer - inner) div 2).
int CentredOffset(int outer, int inner);
