#pragma once

#include "WholePicture.h"

// The HEIF (HEIC through libde265, AVIF through its AV1 decoder) through libheif; its rows in the loader table
// (PictureLoader.h) are the WholePicture.h templates over this format.
extern const TWholeFormat kHeifFormat;
