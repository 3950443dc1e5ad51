#pragma once

#include <string>
#include <vector>

// The folder the search starts in, ending in "/": the first argument as
// given when it names an existing folder (a relative name counts from the
// working folder and stays relative), otherwise programFolder. Further
// arguments are ignored.
std::string ChooseRootFolder(const std::vector<std::string>& arguments, const std::string& programFolder);

// Appends "/" unless the text already ends in one.
std::string WithTrailingDelimiter(const std::string& folder);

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
