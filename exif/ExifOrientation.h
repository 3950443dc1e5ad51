#pragma once

#include <cstddef>
#include <string>

class TRegularFile;

// The orientation tag (0x0112) of a JPEG's first image directory: how the
// stored picture is to be turned and mirrored to stand the right way up.
// Values 1..8 as the EXIF standard numbers them; 1 means "as stored".
constexpr int kOrientationAsStored = 1;

// Reads the orientation of the JPEG at diskPath (raw file-system bytes). The
// file is opened without blocking, must be a regular file and is mapped, not
// copied; nothing past the size it had when opened is read. Returns 1..8, or
// kOrientationAsStored when the file cannot be opened or read, has no EXIF
// APP1 segment, no orientation tag, a tag cut short or of another type, or a
// value outside 1..8. Raises nothing. Keeps no state; may run on any thread.
int ReadOrientation(const std::string& diskPath) noexcept;

// The same from a file that is already open, such as the one the picture
// decoder reads, so that the tag comes from the very file decoded.
int ReadOrientation(const TRegularFile& file) noexcept;

// The byte-level reader behind ReadOrientation over a whole file image (not
// owned, read only); the same results, never reading outside the image.
//
// Layout read: the first FF D8 (start of image) among the first 256 bytes,
// then the segments after it up to the start of the scan; the first APP1
// segment that carries "Exif\0\0" and a TIFF header ("II" or "MM", 42)
// gives the base from which every offset counts, and nothing outside that
// segment is read. IFD0's entries are read by its entry count; the first
// entry with tag 0x0112 decides: with type SHORT (or LONG) and a count of 1
// it gives its value, otherwise it counts as damaged.
int ReadOrientationFromBytes(const unsigned char* data, std::size_t size) noexcept;

// The orientation tag of IFD0 in a block of TIFF data (not owned, read only)
// that starts with its TIFF header, every offset counting from there: a PNG's
// eXIf chunk, a WebP's EXIF chunk, a TIFF file itself. Results as above;
// nothing outside the block is read.
int ReadOrientationFromTiff(const unsigned char* data, std::size_t size) noexcept;
