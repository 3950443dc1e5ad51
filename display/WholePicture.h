#pragma once

#include "PexaroError.h"
#include "PictureRead.h"

#include <QImage>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the loaders of the kinds decoded whole by their own library share (PNG,
// WebP, HEIF, TIFF): the file opened without blocking and mapped read-only, so
// the library reads memory and never past the size the file had when opened;
// the size limit checked from the header before any buffer; alpha composed
// over black; the EXIF block found in the file going through the same EXIF
// reader and line as a JPEG's. Each kind is a TWholeFormat; the rows of the
// loader table are the templates at the end, one instance per kind.

// A picture its library refuses: the text names the kind and gives the
// library's own reason, as the bitmap reader's refusal is reported.
class EPictureFormatError : public EPexaroError {
public:
    EPictureFormatError(const std::string& kind, const std::string& reason);
};

// An EXIF block of TIFF data starting with its TIFF header: in the mapped
// file (Data points into it) or copied out by the library (Owned).
struct TExifBlock {
    const unsigned char* Data = nullptr;
    std::size_t Size = 0;
    std::vector<unsigned char> Owned;
};

// How one kind is read.
struct TWholeFormat {
    // The kind's name in its error texts ("PNG").
    const char* Name;
    // Decodes the file image (data, size) as Format_RGB32, alpha composed
    // over black, the first frame or page of several. upright: the kind's own
    // turn (HEIF's transformations) is applied, else the picture is as
    // stored. reduce > 1 asks for a picture for a preview: up to reduce times
    // smaller each way where the library can decode smaller, never smaller
    // than a 1/reduce of the picture. Throws EPictureFormatError, and it with
    // the size as reason when the header declares more than
    // kMaxPicturePixels. Any thread.
    QImage (*Decode)(const unsigned char* data, std::size_t size, bool upright, int reduce);
    // The EXIF block of the file image; empty when there is none. forLine:
    // the block is wanted for the EXIF line, so a block without camera data
    // (a TIFF's own directory without maker, model or Exif directory) counts
    // as none; otherwise it is wanted for its orientation tag. Raises
    // nothing but std::bad_alloc.
    TExifBlock (*FindExif)(const unsigned char* data, std::size_t size, bool forLine);
    // Whether Decode turns the picture itself (HEIF), so that the EXIF
    // orientation tag is not to be applied.
    bool TurnsItself;
};

// Refuses a picture whose declared size exceeds kMaxPicturePixels, or is not
// positive, with EPictureFormatError(kind, ...). Before any buffer is made.
void CheckPictureSize(const char* kind, std::uint64_t width, std::uint64_t height);

// A Format_RGB32 image of width × height (checked as CheckPictureSize does),
// or EPictureFormatError when the memory cannot be had.
QImage NewPicture(const char* kind, int width, int height);

// Composes premultiplied 0xAARRGGBB pixels over black in place: the colour
// stays, the alpha becomes opaque. Unpremultiplied pixels are premultiplied
// first when premultiplied is false. Only area, when given, is composed (the
// rest is opaque already).
void ComposeOverBlack(QImage& picture, bool premultiplied, const QRect& area = QRect());

// The loader-table rows of a kind (PictureLoader.h), over its TWholeFormat.
// The header check opens and maps the file and always passes, as a bitmap's:
// the decode reports what is wrong. EFOpenError when the file cannot be
// opened, is no regular file or was cut while it was read.
std::unique_ptr<TPictureRead> CheckWholeHeader(const TWholeFormat& format, const std::string& shownPath,
                                               const std::string& diskPath);
QImage LoadWholePicture(const TWholeFormat& format, const std::string& shownPath, const std::string& diskPath,
                        bool upright);
std::optional<QImage> LoadWholePreview(const TWholeFormat& format, const std::string& shownPath,
                                       const std::string& diskPath, std::optional<TFileIdentity>* identity,
                                       bool upright);
// The EXIF orientation the caller applies after LoadWholePicture or
// LoadWholePreview: 1 for a kind that turns itself. Raises nothing.
int WholePictureOrientation(const TWholeFormat& format, const std::string& diskPath) noexcept;

template <const TWholeFormat& kFormat>
std::unique_ptr<TPictureRead> CheckWholeHeaderOf(const std::string& shownPath, const std::string& diskPath)
{
    return CheckWholeHeader(kFormat, shownPath, diskPath);
}

template <const TWholeFormat& kFormat>
QImage LoadWholePictureOf(const std::string& shownPath, const std::string& diskPath, bool upright)
{
    return LoadWholePicture(kFormat, shownPath, diskPath, upright);
}

template <const TWholeFormat& kFormat>
std::optional<QImage> LoadWholePreviewOf(const std::string& shownPath, const std::string& diskPath, TPixelBuffer*,
                                         std::optional<TFileIdentity>* identity, bool upright)
{
    return LoadWholePreview(kFormat, shownPath, diskPath, identity, upright);
}

template <const TWholeFormat& kFormat>
int WholePictureOrientationOf(const std::string& diskPath)
{
    return WholePictureOrientation(kFormat, diskPath);
}
