#include "Startup.h"

#include "FileAccess.h"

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
