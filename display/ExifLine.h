#pragma once

#include <cstddef>
#include <string>

class QString;
class TRegularFile;

// The eight camera-data fields the EXIF line shows, as the reader returns them.
struct TExifLineFields {
    std::string Maker;
    std::string Model;
    std::string DateTime;
    std::string MaxAperture;
    std::string ShutterSpeed;
    std::string MeteringMode;
    std::string Flash;
    std::string IsoSpeed;
};

// The EXIF line: each field after its label, " ," between items, empty
// fields still labelled. UTF-8 labels; field bytes as read.
std::string BuildExifLine(const TExifLineFields& fields);

// Reads the camera data of a JPEG already open as file and builds its line;
// empty when the file carries none. The file is read through a read-only
// mapping of it, so that the line and the picture come from the same bytes.
// Throws what ReadExif throws once the file is open (EReadError when it
// cannot be mapped or was cut while it was read). Any thread.
// With anySegment, the EXIF segment of a JPEG is also found after a JFIF or
// other application segment (ReadExifFromBytes).
std::string ReadExifLine(const TRegularFile& file, bool anySegment = false);

// The line of a block of TIFF data starting with its TIFF header (a HEIF
// Exif item, a WebP EXIF chunk, a PNG eXIf chunk, a TIFF file), through the
// same reader; empty when the block is too short. Throws what
// ReadExifFromTiff throws.
std::string ExifLineOfTiff(const unsigned char* data, std::size_t size);

// A text for a label: UTF-8, with bytes that are not valid UTF-8 shown as
// replacement characters rather than dropped.
QString ShowableLabelText(const std::string& text);
