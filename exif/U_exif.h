#pragma once

#include "PexaroError.h"

#include <cstddef>
#include <string>

// The camera settings of one JPEG, as ready-made UTF-8 texts. A text copied
// from the file (Maker, Model, DateTime) is kept when it is valid UTF-8 and
// is otherwise read as CP932 (Shift-JIS as Japanese cameras write it), bytes
// that are neither becoming U+FFFD. An empty field means "not in the file",
// or a value that cannot be computed (a fraction with a zero denominator, a
// power of two beyond extended precision).
struct TExifSummary {
    std::string Maker{};
    std::string Model{};
    std::string ShutterSpeed{};
    std::string Aperture{};
    std::string ExposureProgram{};
    std::string IsoSpeed{};
    std::string DateTime{};
    std::string CompressionRatio{};
    std::string ExposureBias{};
    std::string MaxAperture{};
    std::string MeteringMode{};
    std::string Flash{};
    std::string FocalLength{};
    std::string ImageSize{};

    bool operator==(const TExifSummary&) const = default;
};

// A positioned read ran past the end of the file image, or the file could not
// be read after it was opened.
class EReadError : public EPexaroError {
public:
    EReadError() : EPexaroError("ストリームからの読み込みエラー") {}
};

// Reads the EXIF summary of the JPEG at `path` into the fourteen out-parameters,
// which are emptied first on every call. Returns false without opening the file
// unless the extension is ".jpg" (any case); false when the file does not start
// with SOI (within its first 256 bytes) directly followed by an APP1 segment;
// true once the directory walk has run. The file is opened without blocking
// and mapped, never copied. Throws EFOpenError when the file cannot be opened
// or is no regular file (a FIFO, a device), EReadError for a folder and when
// the file was cut while it was read, and the errors of ReadExifFromBytes; the
// out-parameters then hold the fields stored before the failure. No state is
// kept between calls.
bool ReadExif(const std::string& path, std::string& Maker, std::string& Model, std::string& ShutterSpeed,
              std::string& Aperture, std::string& ExposureProgram, std::string& IsoSpeed, std::string& DateTime,
              std::string& CompressionRatio, std::string& ExposureBias, std::string& MaxAperture,
              std::string& MeteringMode, std::string& Flash, std::string& FocalLength, std::string& ImageSize);

// The byte-level reader behind ReadExif: `data` is the whole file image (not
// owned, read only). Empties `summary` first; returns as ReadExif after its
// extension check. Throws EReadError when a read would leave the image;
// `summary` then keeps the fields stored before the failure.
// With anySegment, a file whose first segment is not APP1 (a JFIF APP0, or
// another application segment) is also read when an APP1 segment carrying
// "Exif\0\0" follows among the segments before the picture data, its TIFF
// header then the base; without, only an APP1 directly after SOI counts.
bool ReadExifFromBytes(const unsigned char* data, std::size_t size, TExifSummary& summary, bool anySegment = false);

// The same walk over a block of TIFF data that starts with its TIFF header
// (the base of every offset): a HEIF Exif item, a WebP EXIF chunk, a PNG eXIf
// chunk, a TIFF file itself. Empties summary first; returns true once the
// walk has run (false for a block too short for a TIFF header). A read that
// would leave the block ends the walk, keeping the fields stored before it:
// such blocks often end right after their last directory.
bool ReadExifFromTiff(const unsigned char* data, std::size_t size, TExifSummary& summary);

// Formats `value` in the general format with at most 15 significant digits:
// no trailing zeros, no point for whole numbers, "." as the point, "-" for
// negatives (never "-0"); exponent form such as 1E20 or 1.5E-6 when the decimal
// exponent of the rounded value is 15 or more, or below -5. "INF", "-INF", "NAN"
// for the non-finite values.
std::string FormatFloat(long double value);
