#pragma once

#include "WholePicture.h"

// The TIFF through libtiff; its rows in the loader table (PictureLoader.h) are the
// WholePicture.h templates over this format.
extern const TWholeFormat kTiffFormat;
