#include "Startup.h"

#include "FileAccess.h"
#include "Fitting.h"
#include "PathText.h"
#include "Settings.h"
#include "U_Thread.h"

#include <cmath>

#include <sys/stat.h>

std::string WithTrailingDelimiter(const std::string& folder)
{
    if (!folder.empty() && folder.back() == '/')
        return folder;
    return folder + "/";
}

std::string ChooseRootFolder(const std::vector<std::string>& arguments, const std::string& programFolder)
{
    if (!arguments.empty() && !arguments.front().empty() && IsFolder(arguments.front()))
        return WithTrailingDelimiter(arguments.front());
    return WithTrailingDelimiter(programFolder);
}

bool IsInstalledProgram(const std::string& executableFolder, const std::string& desktopEntryId)
{
    std::string folder = executableFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const bool inBin = folder == "bin" || (folder.size() > 4 && folder.compare(folder.size() - 4, 4, "/bin") == 0);
    const std::string own = WithTrailingDelimiter(folder);
    return inBin && IsRegularFile(own + "../share/applications/" + desktopEntryId + ".desktop") &&
           !IsRegularFile(own + "pexaro.ini");
}

std::string UserPicturesFolder(const std::string& picturesLocation, const std::string& home)
{
    if (!picturesLocation.empty() && IsFolder(picturesLocation))
        return WithTrailingDelimiter(picturesLocation);
    return WithTrailingDelimiter(home);
}

namespace {

// The argument as one line of standard error: what cannot be shown as UTF-8
// is shown as the show shows it, and control characters (a line break in a
// name) as "?".
std::string OnOneLine(const std::string& text)
{
    std::string line = ShowableText(text);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return line;
}

}  // namespace

TStartFolder ChooseStartFolder(const std::vector<std::string>& arguments, const std::string& fallbackFolder,
                               bool installed, bool allFormats)
{
    TStartFolder start;
    start.Root = WithTrailingDelimiter(fallbackFolder);
    if (arguments.empty() || arguments.front().empty())
        return start;
    const std::string& argument = arguments.front();
    if (IsFolder(argument)) {
        start.Root = WithTrailingDelimiter(argument);
        return start;
    }
    const bool isFile = IsRegularFile(argument);
    const std::string name = argument.substr(argument.rfind('/') + 1);
    if (installed && isFile && IsPictureName(name, allFormats)) {
        // The picture's folder as written, so that its path in the list is
        // the folder and the name as the search finds them.
        const std::string folder = argument.substr(0, argument.size() - name.size());
        start.Root = folder.empty() ? "./" : folder;
        start.StartPicture = start.Root + name;
        return start;
    }
    struct stat info {};
    const bool exists = StatPath(argument, info) == 0;
    const char* what = !exists ? "does not exist" : installed ? "is neither a folder nor a picture" : "is not a folder";
    start.Notice =
        "pexaro: \"" + OnOneLine(argument) + "\" " + what + "; showing " + OnOneLine(start.Root) + " instead\n";
    return start;
}

bool ShowsAllFormats(const std::string& programFolder)
{
    return ReadSettings(programFolder + "pexaro.ini").FAllFormats;
}

std::string UserConfigFolder(const std::string& xdgConfigHome, const std::string& home)
{
    // Only an absolute XDG_CONFIG_HOME is valid; a relative one would depend
    // on the working folder the desktop happened to start the program in.
    if (!xdgConfigHome.empty() && xdgConfigHome.front() == '/')
        return WithTrailingDelimiter(xdgConfigHome) + "pexaro/";
    if (!home.empty() && home.front() == '/')
        return WithTrailingDelimiter(home) + ".config/pexaro/";
    return {};
}

std::string ChooseProgramFolder(const std::string& executableFolder, const std::string& xdgConfigHome,
                                const std::string& home)
{
    const std::string own = WithTrailingDelimiter(executableFolder);
    if (IsRegularFile(own + "pexaro.ini"))
        return own;
    const std::string user = UserConfigFolder(xdgConfigHome, home);
    if (!user.empty() && IsFolder(user))
        return user;
    return own;
}

namespace {

std::string Variable(const char* name, const std::string& value)
{
    return value.empty() ? std::string(name) + " not set" : std::string(name) + "=" + value;
}

}  // namespace

std::string NoDisplayText(const std::string& qpaPlatform, const std::string& display, const std::string& waylandDisplay)
{
    std::string tried;
    if (!qpaPlatform.empty())
        tried = Variable("QT_QPA_PLATFORM", qpaPlatform) + ", ";
    tried += Variable("DISPLAY", display) + ", " + Variable("WAYLAND_DISPLAY", waylandDisplay);
    return "pexaro: cannot open a display (" + tried +
           "): start it from a desktop session, or with DISPLAY naming a running X server\n";
}

int CentredOffset(int outer, int inner)
{
    return (outer - inner) / 2;
}

TPictureAreaGeometry PictureAreaGeometry(int screenWidth, int screenHeight, int percentage)
{
    TPictureAreaGeometry area;
    area.Width = static_cast<int>(static_cast<long long>(screenWidth) * percentage / 100);
    area.Height = static_cast<int>(static_cast<long long>(screenHeight) * percentage / 100);
    area.Left = CentredOffset(screenWidth, area.Width);
    area.Top = CentredOffset(screenHeight, area.Height);
    area.PreviewWidth = area.Width / 15;
    area.PreviewHeight = area.Height / 15;
    return area;
}

int DeviceLength(int logical, double ratio)
{
    return static_cast<int>(std::lround(logical * ratio));
}

TDevicePictureArea DevicePictureArea(int logicalWidth, int logicalHeight, double ratio, int percentage)
{
    TDevicePictureArea area;
    area.ScreenWidth = DeviceLength(logicalWidth, ratio);
    area.ScreenHeight = DeviceLength(logicalHeight, ratio);
    area.Device = PictureAreaGeometry(area.ScreenWidth, area.ScreenHeight, percentage);
    // The widget that shows the area starts at the logical pixel nearest to
    // the device area's corner and is as large as the device area.
    area.Logical.Left = static_cast<int>(std::lround(area.Device.Left / ratio));
    area.Logical.Top = static_cast<int>(std::lround(area.Device.Top / ratio));
    area.Logical.Width = static_cast<int>(std::lround(area.Device.Width / ratio));
    area.Logical.Height = static_cast<int>(std::lround(area.Device.Height / ratio));
    area.PreviewLeft = DeviceLength(kPreviewLeft, ratio);
    area.PreviewTop = DeviceLength(kPreviewTop, ratio);
    return area;
}
