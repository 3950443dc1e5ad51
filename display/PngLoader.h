#pragma once

#include "WholePicture.h"

// The PNG through libpng; its rows in the loader table (PictureLoader.h) are the
// WholePicture.h templates over this format.
extern const TWholeFormat kPngFormat;
