#pragma once

#include "PexaroError.h"
#include "PictureRead.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QImage;

// The bitmap (BMP) loader: our own checks of the headers, then Qt's BMP
// reader over a read-only mapping of the file.

// Pixels of a run-length coded bitmap (RLE4/RLE8), whose few bytes can
// declare any area: 2^26 (8192 × 8192). No paint program writes more.
constexpr std::uint64_t kMaxRunLengthBitmapPixels = std::uint64_t(1) << 26;

// A file that is not a valid bitmap.
class EInvalidGraphic : public EPexaroError {
public:
    EInvalidGraphic();
};

// Reads a bitmap (BMP) file through Qt's BMP reader alone, whatever its
// contents look like. Its headers are checked first: the "BM" magic, a
// header that fits in the file, at most kMaxPicturePixels
// (kMaxRunLengthBitmapPixels when run-length coded), and an uncompressed
// bitmap must hold all the rows it declares. The file is mapped, not copied.
// Throws EFOpenError when the file cannot be opened, is no regular file or
// was cut while it was read, and EInvalidGraphic when it is not a valid
// bitmap or fails the checks.
QImage LoadBitmapPicture(const std::string& shownPath, const std::string& diskPath);
// The same; identity receives the opened file's identity (left empty when it
// could not be opened), also when the load then fails.
QImage LoadBitmapPicture(const std::string& shownPath, const std::string& diskPath,
                         std::optional<TFileIdentity>* identity);

// The bitmap row of the loader table (PictureLoader.h).
// The header check passes always: a bitmap's headers are checked as it is
// read, in the decode, whose failures are reported.
std::unique_ptr<TPictureRead> CheckBitmapHeader(const std::string& shownPath, const std::string& diskPath);
// The preview is the whole bitmap at full size; buffer is not used.
std::optional<QImage> LoadBitmapPreview(const std::string& shownPath, const std::string& diskPath, TPixelBuffer* buffer,
                                        std::optional<TFileIdentity>* identity);
