#pragma once

#include "TiffBytes.h"

#include <cstdint>
#include <optional>

// Finding a JPEG's EXIF block among its segments: the one finder the
// orientation reader and the EXIF reader (when it looks past the first
// segment) both use. Reads only through the bounded reads of TTiffBytes, so
// nothing outside the image is ever touched; never raises.

// The position of the first FF D8 (start of image) among the first 256 bytes
// of bytes; nothing when there is none.
std::optional<std::uint64_t> FindStartOfImage(const TTiffBytes& bytes);

// Where the TIFF data of an EXIF APP1 segment lies: from its TIFF header to
// the segment's end (or the image's, when that comes first).
struct TTiffData {
    std::uint64_t Begin;
    std::uint64_t End;
};

// The TIFF data of the first APP1 segment carrying "Exif\0\0" among the
// segments after the start of image at soi, before the scan: after a JFIF
// APP0 or any other segments, looking through at most 32 of them. Nothing
// when there is none, or the segments are damaged.
std::optional<TTiffData> FindExifTiffData(const TTiffBytes& bytes, std::uint64_t soi);
