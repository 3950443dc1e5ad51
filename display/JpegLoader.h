#pragma once

#include "PexaroError.h"
#include "PictureRead.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QImage;
class TRegularFile;

// The JPEG loader: libjpeg over our own bounded file source, decoding at full
// size, at 1/8 for the preview, or a band of rows at a time into the fitted
// bitmap of the show.

// libjpeg's own memory: a progressive or multi-scan picture keeps all its
// coefficients, 2 bytes a sample (a 170 MP 4:4:4 or 350 MP 4:2:0 picture
// fits); beyond this the decode fails with libjpeg's out-of-memory number.
constexpr std::uint64_t kJpegDecoderMemoryBytes = std::uint64_t(1) << 30;

// A fatal libjpeg error while decoding. Code() is libjpeg's message number.
class EJpegError : public EPexaroError {
public:
    explicit EJpegError(int code);
    int Code() const { return FCode; }

private:
    int FCode;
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
    // kMaxPicturePixels, when libjpeg would need more than
    // kJpegDecoderMemoryBytes, or when the pixels cannot be had.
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
    // reads, when given, says whether a row is wanted at all: rows it refuses
    // are skipped by libjpeg without their colour conversion (and, for whole
    // rows of blocks, without their inverse DCT), never given to rows, and
    // nothing is read past the last wanted row. The rows given have exactly
    // the pixels of a decode of every row.
    using TBandBegin = std::function<void(int width, int height)>;
    using TBandRows = std::function<void(int first, int count, const unsigned char* const* rows)>;
    using TRowWanted = std::function<bool(int row)>;
    bool DecodeInBands(const TBandBegin& begin, const TBandRows& rows, const std::function<bool()>& cancelled = {},
                       const TRowWanted& reads = {});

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
    // Skips count rows without handing them out; returns how many went. Throws EJpegError.
    int SkipRows(TState& state, int count);

    // Opens the file and reads its header into a fresh state. Returns 0, or
    // the errno (notOpened set) or libjpeg's message number.
    int Open(const std::string& diskPath, bool& notOpened);

    std::unique_ptr<TState> FState;
    std::optional<TFileIdentity> FIdentity;
};

// Decodes a JPEG whose header was read and fits it into offscreen as
// ComposePicture would, a band of rows at a time, without holding the whole
// picture. With orientation on, the picture is fitted and drawn the right
// way up as the orientation tag of the same open file says. Returns false
// when cancelled returned true (offscreen then partly drawn). Throws what
// TJpegPicture::DecodeInBands throws.
bool ComposeJpegPicture(QImage& offscreen, TJpegPicture& jpeg, int sizeMode,
                        const std::function<bool()>& cancelled = {}, bool orientation = false);

// The JPEG row of the loader table (PictureLoader.h).
// The header check: the guarded read of the file and its JPEG header (a file
// that cannot be opened, or whose header is not valid, fails silently; an
// empty file passes and fails in the decode). The decode goes in bands.
std::unique_ptr<TPictureRead> CheckJpegHeader(const std::string& shownPath, const std::string& diskPath);
// The whole picture at full size, unguarded: throws EFOpenError when the file
// cannot be opened and EJpegError when the header or the data is not valid.
// With orientation on, the picture is turned the right way up as the
// orientation tag of the same open file says.
QImage LoadJpegPicture(const std::string& shownPath, const std::string& diskPath, bool orientation = false);
// The picture at 1/8 scale, in buffer when one is given; nothing when the
// guarded header read fails. Throws what Decode throws. identity, when given,
// receives the opened file's identity (empty when it could not be opened).
std::optional<QImage> LoadJpegPreview(const std::string& shownPath, const std::string& diskPath, TPixelBuffer* buffer,
                                      std::optional<TFileIdentity>* identity);
