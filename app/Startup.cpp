#include "Startup.h"

#include <sys/stat.h>

std::string WithTrailingDelimiter(const std::string& folder)
{
    if (!folder.empty() && folder.back() == '/')
        return folder;
    return folder + "/";
}

std::string ChooseRootFolder(const std::vector<std::string>& arguments, const std::string& programFolder)
{
    if (!arguments.empty() && !arguments.front().empty()) {
        const std::string& given = arguments.front();
        struct stat info {};
        if (::stat(given.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return WithTrailingDelimiter(given);
    }
    return WithTrailingDelimiter(programFolder);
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
