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

// The picture area on a screen of logicalWidth × logicalHeight at a
// device-pixel ratio: the controls are laid out in logical pixels, the
// pictures in the device's own. The percentage, the fitting and the preview
// box are worked out on the screen's device pixels; the preview box's corner
// is its logical place times the ratio. At ratio 1 every figure is the
// logical one.
struct TDevicePictureArea {
    int ScreenWidth = 0;  // the screen in device pixels
    int ScreenHeight = 0;
    TPictureAreaGeometry Device;   // the area and the preview box's size, device pixels
    TPictureAreaGeometry Logical;  // the area as a widget's geometry (no preview box)
    int PreviewLeft = 0;           // the preview box's top-left corner, device pixels
    int PreviewTop = 0;
    friend bool operator==(const TDevicePictureArea&, const TDevicePictureArea&) = default;
};

TDevicePictureArea DevicePictureArea(int logicalWidth, int logicalHeight, double ratio, int percentage);

// A logical length in device pixels at the ratio, as Qt rounds it.
int DeviceLength(int logical, double ratio);

// Centres a box of the given size in the window: ((outer - inner) div 2).
int CentredOffset(int outer, int inner);
