#pragma once

#include "FileIdentity.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QImage;
class TRegularFile;

// What every picture loader shares: the limits, the pixel buffer decoded
// pictures can live in, and the read of one show step that a loader's header
// check starts. Every picture loaded is a QImage::Format_RGB32 image. Paths
// come in two forms: the shown path, the text the user sees in messages, and
// the disk path, the raw bytes handed to the file system. All of it runs on
// one thread at a time; nothing is shared between loads. Every file is opened
// without blocking and must be a regular file; nothing past the size it had
// when it was opened is read.

// The limits a picture must keep to, taken from what real cameras write: the
// largest phone and camera sensors give about 200 million pixels (16320 ×
// 12240), the largest camera JPEGs (multi-shot modes) under 190 million. A
// declared size beyond them is refused before any buffer is made.
// Pixels of one picture, of any kind: 2^28 (16384 × 16384), 1 GiB as RGB32.
constexpr std::uint64_t kMaxPicturePixels = std::uint64_t(1) << 28;
// A reused pixel buffer holding more than this is given back when a picture
// needs less than a quarter of it.
constexpr std::size_t kPixelBufferKeepBytes = std::size_t(64) << 20;

// Pixel storage that decoded pictures can live in. It grows to the largest
// picture asked of it and is then reused, so that showing picture after
// picture does not fault in a fresh, large block of memory each time; after
// one very large picture (more than kPixelBufferKeepBytes held, less than a
// quarter needed) it shrinks to what is needed.
class TPixelBuffer {
public:
    TPixelBuffer();
    ~TPixelBuffer();
    TPixelBuffer(const TPixelBuffer&) = delete;
    TPixelBuffer& operator=(const TPixelBuffer&) = delete;

    // Returns a Format_RGB32 image of width × height over this buffer, with
    // undefined contents, or a null image when the memory cannot be had. The
    // image's pixels are valid until the next call or the buffer's end; a
    // copy that must outlive them has to be detached (QImage::copy).
    QImage Image(int width, int height);

    // The bytes held now.
    std::size_t Capacity() const;

private:
    std::unique_ptr<unsigned char[]> FData;
    std::size_t FSize = 0;
};

// One show step's picture between its loader's header check and its decode,
// holding what the check opened until the decode or its own end.
class TPictureRead {
public:
    virtual ~TPictureRead() = default;

    // Whether the guarded header check passed. A kind whose file is checked
    // only as it is decoded always passes.
    virtual bool HeaderRead() const = 0;

    // The file as it was opened, by the header check or by the decode (then
    // also when the decode failed); empty before, or when it could not be.
    virtual const std::optional<TFileIdentity>& Identity() const = 0;

    // The open file after a passed header check and before the decode, for
    // readers that must see the same bytes (the EXIF line); nullptr when none
    // is held.
    virtual const TRegularFile* File() const = 0;

    // The EXIF line of a kind with camera data, after a passed header check:
    // by default the JPEG reader's over File() (anySegment as ReadExifLine
    // takes it), empty when no file is held. Throws the EXIF reader's errors.
    virtual std::string ExifLine(bool anySegment) const;

    // The decode, once, after a passed header check: fits the picture at full
    // size into composed, a black bitmap of the picture area's size, with
    // sizeMode as ComposePicture does; with orientation on, a kind that
    // carries camera data is drawn the right way up as its orientation tag
    // says. Returns false when cancelled returned true (composed then partly
    // drawn). Throws the loader's errors (composed then perhaps partly drawn).
    virtual bool Compose(QImage& composed, int sizeMode, const std::function<bool()>& cancelled, bool orientation) = 0;
};

// The system's reason for the errno value error, as EFOpenError shows it.
std::string SystemReason(int error);
