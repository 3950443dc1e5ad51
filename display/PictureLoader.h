#pragma once

#include "PexaroError.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

class QImage;

// Every picture loaded here is a QImage::Format_RGB32 image. Paths come in
// two forms: the shown path, the text the user sees in messages, and the disk
// path, the raw bytes handed to the file system. All of it runs on one thread
// at a time; nothing is shared between loads.

// A fatal libjpeg error while decoding. Code() is libjpeg's message number.
class EJpegError : public EPexaroError {
public:
    explicit EJpegError(int code);
    int Code() const { return FCode; }

private:
    int FCode;
};


// A file that is not a valid bitmap.
class EInvalidGraphic : public EPexaroError {
public:
    EInvalidGraphic();
};

// Pixel storage that decoded pictures can live in. It grows to the largest
// picture asked of it and is then reused, so that showing picture after
// picture does not fault in a fresh, large block of memory each time.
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

private:
    std::unique_ptr<unsigned char[]> FData;
    std::size_t FSize = 0;
};

// One JPEG file: its header is read first, then the picture is decoded once,
// from the same open file and the same decoder state. The file and every
// libjpeg object are released by the destructor, on every path.
class TJpegPicture {
public:
    TJpegPicture();
    ~TJpegPicture();
    TJpegPicture(const TJpegPicture&) = delete;
    TJpegPicture& operator=(const TJpegPicture&) = delete;

    // The guarded read: opens the file and reads its JPEG header. Returns
    // false, and raises nothing, when the file cannot be opened or its header
    // is not valid. A file of zero bytes has no header to read and passes;
    // its failure comes from Decode.
    bool ReadHeader(const std::string& diskPath);

    // The same read, unguarded: throws EFOpenError (with shownPath) when the
    // file cannot be opened and EJpegError when the header is not valid.
    void LoadHeader(const std::string& shownPath, const std::string& diskPath);

    // The picture's full size from its header; 0 × 0 before a header was read.
    int Width() const;
    int Height() const;

    // Decodes the picture at scale 1/scaleDenom (1 or 8; others as libjpeg
    // allows) into a Format_RGB32 image, in buffer when one is given. Call
    // once, after a successful header read. Warnings are ignored, so data that
    // ends early gives a picture whose missing part is mid-gray. Throws
    // EJpegError on a fatal decoder error, also when the picture is too large
    // to hold in memory (libjpeg's "insufficient memory" number).
    QImage Decode(int scaleDenom, TPixelBuffer* buffer = nullptr);

private:
    struct TState;

    // Opens the file and reads its header into a fresh state. Returns 0, or
    // the errno (notOpened set) or libjpeg's message number.
    int Open(const std::string& diskPath, bool& notOpened);

    std::unique_ptr<TState> FState;
};

// Reads a bitmap (BMP) file through Qt's BMP reader alone, whatever its
// contents look like. Throws EFOpenError when the file cannot be opened or
// read and EInvalidGraphic when it is not a valid bitmap.
QImage LoadBitmapPicture(const std::string& shownPath, const std::string& diskPath);

// The kind of a picture by its extension: the part of the file name from its
// last dot on, compared exactly (case-sensitively) with ".jpg" and ".bmp".
enum class TPictureKind { Jpeg, Bitmap, Other };
TPictureKind PictureKindOf(const std::string& path);

// Loads a JPEG at full size or a bitmap, unguarded throughout: a JPEG that
// cannot be opened throws EFOpenError, one whose header is invalid
// EJpegError. The kind comes from the shown path; anything but ".jpg" is read
// as a bitmap. For whole-picture uses outside the show, such as printing.
QImage LoadPicture(const std::string& shownPath, const std::string& diskPath);

// The small picture of the next entry, its kind from the shown path: a JPEG
// decoded at 1/8 scale, a bitmap at full size. Returns nothing when the
// JPEG's guarded header read fails or the extension is neither ".jpg" nor
// ".bmp"; throws what Decode and LoadBitmapPicture throw.
std::optional<QImage> LoadPreviewPicture(const std::string& shownPath, const std::string& diskPath,
                                         TPixelBuffer* buffer = nullptr);
