#pragma once

#include "FileIdentity.h"
#include "PexaroError.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QImage;
class TRegularFile;

// Every picture loaded here is a QImage::Format_RGB32 image. Paths come in
// two forms: the shown path, the text the user sees in messages, and the disk
// path, the raw bytes handed to the file system. All of it runs on one thread
// at a time; nothing is shared between loads. Every file is opened without
// blocking and must be a regular file; nothing past the size it had when it
// was opened is read.

// The limits a picture must keep to, taken from what real cameras write: the
// largest phone and camera sensors give about 200 million pixels (16320 ×
// 12240), the largest camera JPEGs (multi-shot modes) under 190 million. A
// declared size beyond them is refused before any buffer is made.
// Pixels of one picture, JPEG or bitmap: 2^28 (16384 × 16384), 1 GiB as RGB32.
constexpr std::uint64_t MaxPicturePixels = std::uint64_t(1) << 28;
// Pixels of a run-length coded bitmap (RLE4/RLE8), whose few bytes can
// declare any area: 2^26 (8192 × 8192). No paint program writes more.
constexpr std::uint64_t MaxRunLengthBitmapPixels = std::uint64_t(1) << 26;
// libjpeg's own memory: a progressive or multi-scan picture keeps all its
// coefficients, 2 bytes a sample (a 170 MP 4:4:4 or 350 MP 4:2:0 picture
// fits); beyond this the decode fails with libjpeg's out-of-memory number.
constexpr std::uint64_t JpegDecoderMemoryBytes = std::uint64_t(1) << 30;
// A reused pixel buffer holding more than this is given back when a picture
// needs less than a quarter of it.
constexpr std::size_t PixelBufferKeepBytes = std::size_t(64) << 20;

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
// picture does not fault in a fresh, large block of memory each time; after
// one very large picture (more than PixelBufferKeepBytes held, less than a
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
    // false, and raises nothing, when the file cannot be opened, is no
    // regular file (FIFO, device, folder) or its header is not valid. A file
    // of zero bytes has no header to read and passes; its failure comes from
    // Decode.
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
    // ends early gives a picture whose missing part is mid-gray. Nothing after
    // the last row is read (a missing end marker, and whatever lies after the
    // picture, cost nothing), and a hole that runs to the end of the file
    // counts as the end of the data. CMYK and YCCK
    // pictures (Adobe's inverted inks or plain) are converted to RGB. Throws
    // EJpegError on a fatal decoder error, and with libjpeg's out-of-memory
    // number (JERR_OUT_OF_MEMORY) at any scale when the declared size exceeds
    // MaxPicturePixels, when libjpeg would need more than
    // JpegDecoderMemoryBytes, or when the pixels cannot be had.
    QImage Decode(int scaleDenom, TPixelBuffer* buffer = nullptr);

    // Decodes the picture at full size a band of a few rows at a time, so
    // that the whole picture is never held: begin(width, height) once the
    // size is known, then rows(first, count, rowPointers) for each band, top
    // to bottom, as RGB32 pixels valid during the call. Returns false when
    // cancelled (asked between bands and before every read of the file, so
    // also while a multi-scan picture is read in) returned true, true at the
    // end. Call once, after a successful header read; errors as Decode (no
    // picture-size buffer is needed, so its out-of-memory case is libjpeg's
    // own).
    using TBandBegin = std::function<void(int width, int height)>;
    using TBandRows = std::function<void(int first, int count, const unsigned char* const* rows)>;
    bool DecodeInBands(const TBandBegin& begin, const TBandRows& rows, const std::function<bool()>& cancelled = {});

    // The file the last header read opened, as it was then; nothing when it
    // could not be opened.
    const std::optional<TFileIdentity>& Identity() const { return FIdentity; }

    // The open file, after a successful header read and before Decode;
    // nullptr otherwise. For readers that must see the same file.
    const TRegularFile* File() const;

private:
    struct TState;

    // Checks the declared size, sets the show's decoder settings and starts
    // the decompression at 1/scaleDenom; throws EJpegError.
    void Start(TState& state, int scaleDenom);
    // Reads up to count rows into rows; returns how many came. Throws EJpegError.
    int ReadRows(TState& state, unsigned char** rows, int count);

    // Opens the file and reads its header into a fresh state. Returns 0, or
    // the errno (notOpened set) or libjpeg's message number.
    int Open(const std::string& diskPath, bool& notOpened);

    std::unique_ptr<TState> FState;
    std::optional<TFileIdentity> FIdentity;
};

// Reads a bitmap (BMP) file through Qt's BMP reader alone, whatever its
// contents look like. Its headers are checked first: the "BM" magic, a
// header that fits in the file, at most MaxPicturePixels
// (MaxRunLengthBitmapPixels when run-length coded), and an uncompressed
// bitmap must hold all the rows it declares. The file is mapped, not copied.
// Throws EFOpenError when the file cannot be opened, is no regular file or
// was cut while it was read, and EInvalidGraphic when it is not a valid
// bitmap or fails the checks.
// identity, when given, receives the opened file's identity (left empty when
// it could not be opened), also when the load then fails.
QImage LoadBitmapPicture(const std::string& shownPath, const std::string& diskPath,
                         std::optional<TFileIdentity>* identity = nullptr);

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
// ".bmp"; throws what Decode and LoadBitmapPicture throw. identity as for
// LoadBitmapPicture.
std::optional<QImage> LoadPreviewPicture(const std::string& shownPath, const std::string& diskPath,
                                         TPixelBuffer* buffer = nullptr,
                                         std::optional<TFileIdentity>* identity = nullptr);
