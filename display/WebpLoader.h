#pragma once

#include "WholePicture.h"

// The WebP through libwebp (its demuxer for the EXIF chunk and animations); its rows in the loader table
// (PictureLoader.h) are the WholePicture.h templates over this format.
extern const TWholeFormat kWebpFormat;
