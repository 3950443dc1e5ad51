#include "JpegLoader.h"

#include "ExifOrientation.h"
#include "FileAccess.h"
#include "Fitting.h"
#include "Orientation.h"

#include <QImage>
#include <QtEndian>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include <unistd.h>

#include <jerror.h>
#include <jpeglib.h>

#if !defined(JCS_ALPHA_EXTENSIONS)
#error "libjpeg-turbo with its extended colour spaces is required"
#endif

namespace {

// libjpeg writes straight into the 32-bit rows of the picture: the same RGB
// it would give for JCS_RGB, laid out as QImage::Format_RGB32 (0xffRRGGBB in
// native byte order) with the alpha byte set to 0xff, so no second pass over
// the pixels is needed.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kRGB32Space = JCS_EXT_BGRA;
#else
constexpr J_COLOR_SPACE kRGB32Space = JCS_EXT_ARGB;
#endif

// libjpeg asks for 4 KB at a time; reading 64 KB saves most of the read calls
// on a picture of several megabytes.
constexpr std::size_t kJpegReadChunk = 1 << 16;

struct TErrorManager {
    jpeg_error_mgr Pub;
    std::jmp_buf Jump;
};

[[noreturn]] void ErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<TErrorManager*>(info->err)->Jump, 1);
}

void EmitMessage(j_common_ptr, int)
{
}

void OutputMessage(j_common_ptr)
{
}

// Runs step, which calls into libjpeg, so that a fatal error jumps back to
// this frame instead of unwinding through libjpeg's C frames. step must hold
// nothing that needs destroying. Returns 0 when step ran to its end, else
// libjpeg's message number.
template <class TStep>
[[gnu::noinline]] int Protected(TErrorManager& error, TStep&& step)
{
    if (setjmp(error.Jump))
        return error.Pub.msg_code;
    step();
    return 0;
}

// Whether nothing but a hole (bytes never written, read as zeros) lies from
// offset to the end of the open file fd. A file system that does not track
// holes reports everything as data.
bool OnlyHoleFrom(int fd, std::uint64_t offset)
{
    return ::lseek(fd, static_cast<off_t>(offset), SEEK_DATA) < 0 && errno == ENXIO;
}

bool AllZero(const JOCTET* bytes, std::size_t count)
{
    return std::all_of(bytes, bytes + count, [](JOCTET b) { return b == 0; });
}

// libjpeg's data source over an open regular file: reads at most the size
// fstat gave at the open, so a file that grows while it is read, or a device
// put in its place, cannot make the read go on. The end of the data (also
// when the file was cut meanwhile) is libjpeg's usual warning and a fake
// end-of-image marker, as in libjpeg's own stdio source. A hole that runs to
// the end of the file is its end too: zeros hold no marker, so libjpeg would
// only read through them looking for one, gigabytes of a sparse file costing
// seconds. Cancelled, when set, is asked before each read; a yes stops the
// decoder there with a fatal error (WasCancelled tells it apart).
struct TFileSource {
    jpeg_source_mgr Pub{};
    int Fd = -1;
    std::uint64_t Offset = 0;
    std::uint64_t Remaining = 0;
    bool StartOfFile = true;
    const std::function<bool()>* Cancelled = nullptr;
    bool WasCancelled = false;
    std::unique_ptr<JOCTET[]> Buffer;

    static void Init(j_decompress_ptr) {}

    static boolean Fill(j_decompress_ptr info)
    {
        auto* self = reinterpret_cast<TFileSource*>(info->src);
        if (self->Cancelled && *self->Cancelled && (*self->Cancelled)()) {
            self->WasCancelled = true;
            ERREXIT(info, JERR_INPUT_EOF);
        }
        ssize_t got = 0;
        if (self->Remaining > 0) {
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kJpegReadChunk, self->Remaining));
            do
                got = ::pread(self->Fd, self->Buffer.get(), want, static_cast<off_t>(self->Offset));
            while (got < 0 && errno == EINTR);
        }
        if (got <= 0) {
            if (self->StartOfFile)
                ERREXIT(info, JERR_INPUT_EMPTY);
            WARNMS(info, JWRN_JPEG_EOF);
            self->Buffer[0] = 0xFF;
            self->Buffer[1] = JPEG_EOI;
            got = 2;
            self->Remaining = 0;
        } else {
            self->Offset += static_cast<std::uint64_t>(got);
            self->Remaining -= static_cast<std::uint64_t>(got);
            // Only zeros came: when the rest is a hole, this is the end.
            if (self->Remaining > 0 && AllZero(self->Buffer.get(), static_cast<std::size_t>(got)) &&
                OnlyHoleFrom(self->Fd, self->Offset))
                self->Remaining = 0;
        }
        self->Pub.next_input_byte = self->Buffer.get();
        self->Pub.bytes_in_buffer = static_cast<std::size_t>(got);
        self->StartOfFile = false;
        return TRUE;
    }

    static void Skip(j_decompress_ptr info, long count)
    {
        auto* self = reinterpret_cast<TFileSource*>(info->src);
        if (count <= 0)
            return;
        auto skip = static_cast<std::uint64_t>(count);
        if (skip <= self->Pub.bytes_in_buffer) {
            self->Pub.next_input_byte += skip;
            self->Pub.bytes_in_buffer -= static_cast<std::size_t>(skip);
            return;
        }
        skip -= self->Pub.bytes_in_buffer;
        self->Pub.bytes_in_buffer = 0;
        if (skip >= self->Remaining) {
            self->Remaining = 0;
        } else {
            self->Offset += skip;
            self->Remaining -= skip;
        }
    }

    static void Term(j_decompress_ptr) {}
};

// CMYK as libjpeg gives it, turned into the RGB32 pixels in place. Adobe's
// tools write the inks inverted (255 is no ink); others write them plainly.
void CmykToRgb32(unsigned char* row, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x) {
        unsigned char* p = row + 4 * x;
        unsigned c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        const auto mix = [k](unsigned v) { return (v * k + 127) / 255; };
        const QRgb rgb = qRgb(static_cast<int>(mix(c)), static_cast<int>(mix(m)), static_cast<int>(mix(y)));
        std::memcpy(p, &rgb, 4);
    }
}

std::uint64_t Area(std::uint64_t width, std::uint64_t height)
{
    return width * height;
}

// A JPEG of one show step: the header read by the check, the EXIF line read
// from the same open file, the picture decoded in bands into the fit.
class TJpegRead : public TPictureRead {
public:
    explicit TJpegRead(const std::string& diskPath) : FHeaderRead(FJpeg.ReadHeader(diskPath)) {}

    bool HeaderRead() const override { return FHeaderRead; }
    const std::optional<TFileIdentity>& Identity() const override { return FJpeg.Identity(); }
    const TRegularFile* File() const override { return FJpeg.File(); }

    bool Compose(QImage& composed, int sizeMode, const std::function<bool()>& cancelled, bool orientation) override
    {
        return ComposeJpegPicture(composed, FJpeg, sizeMode, cancelled, orientation);
    }

private:
    TJpegPicture FJpeg;
    bool FHeaderRead;
};

}  // namespace

EJpegError::EJpegError(int code) : EPexaroError("JPEG エラー #" + std::to_string(code)), FCode(code)
{
}

struct TJpegPicture::TState {
    TRegularFile File;
    TFileSource Source;
    TErrorManager Error{};
    jpeg_decompress_struct Info{};
    bool Created = false;
    bool HeaderRead = false;
    bool Cmyk = false;
    bool InvertedInks = false;

    ~TState()
    {
        if (Created)
            jpeg_destroy_decompress(&Info);
    }
};

TJpegPicture::TJpegPicture() = default;
TJpegPicture::~TJpegPicture() = default;

int TJpegPicture::Open(const std::string& diskPath, bool& notOpened)
{
    FState = std::make_unique<TState>();
    FIdentity.reset();
    TState& state = *FState;
    notOpened = true;
    if (const int error = state.File.Open(diskPath))
        return error;
    notOpened = false;
    FIdentity = IdentityOfOpenFile(state.File.Fd());

    state.Source.Fd = state.File.Fd();
    state.Source.Remaining = state.File.Size();
    state.Source.Buffer.reset(new JOCTET[kJpegReadChunk]);
    state.Source.Pub.init_source = TFileSource::Init;
    state.Source.Pub.fill_input_buffer = TFileSource::Fill;
    state.Source.Pub.skip_input_data = TFileSource::Skip;
    state.Source.Pub.resync_to_restart = jpeg_resync_to_restart;
    state.Source.Pub.term_source = TFileSource::Term;

    state.Info.err = jpeg_std_error(&state.Error.Pub);
    state.Error.Pub.error_exit = ErrorExit;
    state.Error.Pub.emit_message = EmitMessage;
    state.Error.Pub.output_message = OutputMessage;
    // jpeg_destroy_decompress copes with a half-made object, so it is marked
    // as made before the attempt.
    state.Created = true;
    auto* info = &state.Info;
    auto* source = &state.Source.Pub;
    if (const int code = Protected(state.Error, [info, source] {
            jpeg_create_decompress(info);
            // Multi-scan pictures keep every coefficient of the picture until
            // the end; beyond this libjpeg refuses instead of taking memory.
            info->mem->max_memory_to_use = static_cast<long>(kJpegDecoderMemoryBytes);
            info->src = source;
        }))
        return code;

    // An empty file has no header to read; reading it is left to the decode,
    // where it fails as the fatal error it is.
    if (state.File.Size() == 0)
        return 0;

    if (const int code = Protected(state.Error, [info] { jpeg_read_header(info, TRUE); }))
        return code;
    state.HeaderRead = true;
    return 0;
}

bool TJpegPicture::ReadHeader(const std::string& diskPath)
{
    bool notOpened = false;
    if (Open(diskPath, notOpened) == 0)
        return true;
    FState.reset();
    return false;
}

void TJpegPicture::LoadHeader(const std::string& shownPath, const std::string& diskPath)
{
    bool notOpened = false;
    const int detail = Open(diskPath, notOpened);
    if (detail == 0)
        return;
    FState.reset();
    if (notOpened)
        throw EFOpenError(shownPath, SystemReason(detail));
    throw EJpegError(detail);
}

int TJpegPicture::Width() const
{
    return FState && FState->HeaderRead ? static_cast<int>(FState->Info.image_width) : 0;
}

int TJpegPicture::Height() const
{
    return FState && FState->HeaderRead ? static_cast<int>(FState->Info.image_height) : 0;
}

const TRegularFile* TJpegPicture::File() const
{
    return FState && FState->HeaderRead ? &FState->File : nullptr;
}

void TJpegPicture::Start(TState& state, int scaleDenom)
{
    auto* info = &state.Info;
    if (!state.HeaderRead)
        if (const int code = Protected(state.Error, [info] { jpeg_read_header(info, TRUE); }))
            throw EJpegError(code);
    // The declared size decides before any buffer is made, whatever the
    // scale: even an eighth of it means reading every block of the picture.
    if (Area(info->image_width, info->image_height) > kMaxPicturePixels)
        throw EJpegError(JERR_OUT_OF_MEMORY);

    state.Cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    state.InvertedInks = state.Cmyk && info->saw_Adobe_marker;
    const bool cmyk = state.Cmyk;
    int code = Protected(state.Error, [info, scaleDenom, cmyk] {
        info->scale_num = 1;
        info->scale_denom = static_cast<unsigned>(scaleDenom);
        info->do_block_smoothing = TRUE;
        info->dct_method = JDCT_ISLOW;
        // CMYK has four bytes a pixel too; they are turned into RGB32 in place.
        info->out_color_space = cmyk ? JCS_CMYK : kRGB32Space;
        info->quantize_colors = FALSE;
        info->buffered_image = FALSE;
        jpeg_start_decompress(info);
    });
    // Without backing store, libjpeg says "no backing store" when a
    // multi-scan picture needs more than its memory limit.
    if (code == JERR_NO_BACKING_STORE)
        code = JERR_OUT_OF_MEMORY;
    if (code != 0)
        throw EJpegError(code);
}

int TJpegPicture::ReadRows(TState& state, unsigned char** rows, int count)
{
    auto* info = &state.Info;
    JDIMENSION got = 0;
    if (const int code = Protected(state.Error, [info, rows, count, &got] {
            got = jpeg_read_scanlines(info, rows, static_cast<JDIMENSION>(count));
        }))
        throw EJpegError(code);
    if (state.Cmyk)
        for (JDIMENSION i = 0; i < got; ++i)
            CmykToRgb32(rows[i], info->output_width, state.InvertedInks);
    return static_cast<int>(got);
}

QImage TJpegPicture::Decode(int scaleDenom, TPixelBuffer* buffer)
{
    if (!FState)
        throw std::logic_error("TJpegPicture::Decode without a header read");
    if (scaleDenom < 1)
        throw std::invalid_argument("TJpegPicture::Decode: scale denominator below 1");
    // Whatever happens below, the file and the decoder go with this run.
    const std::unique_ptr<TState> state = std::move(FState);
    auto* info = &state->Info;
    Start(*state, scaleDenom);

    const int width = static_cast<int>(info->output_width);
    const int height = static_cast<int>(info->output_height);
    QImage image = buffer ? buffer->Image(width, height) : QImage(width, height, QImage::Format_RGB32);
    if (image.isNull())
        throw EJpegError(JERR_OUT_OF_MEMORY);
    unsigned char* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();

    constexpr int kRowsPerCall = 16;
    JSAMPROW rows[kRowsPerCall];
    while (info->output_scanline < info->output_height) {
        const JDIMENSION first = info->output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(kRowsPerCall, info->output_height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = bits + (first + i) * stride;
        if (ReadRows(*state, rows, static_cast<int>(count)) == 0)
            break;
    }
    // Every row is out: what follows the last scan (the end marker, or
    // whatever a damaged file holds instead) has nothing to add, so it is not
    // read; the decoder goes with the state.
    return image;
}

int TJpegPicture::SkipRows(TState& state, int count)
{
    auto* info = &state.Info;
    JDIMENSION skipped = 0;
    if (const int code = Protected(state.Error, [info, count, &skipped] {
            skipped = jpeg_skip_scanlines(info, static_cast<JDIMENSION>(count));
        }))
        throw EJpegError(code);
    return static_cast<int>(skipped);
}

bool TJpegPicture::DecodeInBands(const TBandBegin& begin, const TBandRows& rows, const std::function<bool()>& cancelled,
                                 const TRowWanted& reads)
{
    if (!FState)
        throw std::logic_error("TJpegPicture::DecodeInBands without a header read");
    const std::unique_ptr<TState> state = std::move(FState);
    auto* info = &state->Info;
    // A multi-scan picture is read whole before its first row comes, so the
    // cancel is also asked before every read of the file.
    state->Source.Cancelled = &cancelled;
    try {
        Start(*state, 1);
    } catch (const EJpegError&) {
        if (state->Source.WasCancelled)
            return false;
        throw;
    }

    const int width = static_cast<int>(info->output_width);
    const int height = static_cast<int>(info->output_height);
    begin(width, height);

    // A band as libjpeg gives it at most (16 rows for 4:2:0): small enough to
    // stay in the cache between the decoder and the fit.
    constexpr int kRowsPerBand = 16;
    const std::size_t stride = std::size_t(width) * 4;
    const std::unique_ptr<unsigned char[]> band(new (std::nothrow) unsigned char[stride * kRowsPerBand]);
    if (!band)
        throw EJpegError(JERR_OUT_OF_MEMORY);
    JSAMPROW pointers[kRowsPerBand];
    const auto wanted = [&reads](int row) { return !reads || reads(row); };
    while (info->output_scanline < info->output_height) {
        if (cancelled && cancelled())
            return false;
        const int first = static_cast<int>(info->output_scanline);
        if (!wanted(first)) {
            int unwanted = 1;
            while (first + unwanted < height && !wanted(first + unwanted))
                ++unwanted;
            if (first + unwanted >= height)
                break;  // no row further down is drawn: nothing more is read
            int skipped = 0;
            try {
                skipped = SkipRows(*state, unwanted);
            } catch (const EJpegError&) {
                if (state->Source.WasCancelled)
                    return false;
                throw;
            }
            if (skipped == 0)
                break;
            continue;
        }
        // A band of consecutive wanted rows only, so that no row is
        // colour-converted for nothing.
        int count = 1;
        while (count < kRowsPerBand && first + count < height && wanted(first + count))
            ++count;
        // libjpeg may give fewer rows than asked; more are asked until the band is full.
        int got = 0;
        while (got < count) {
            for (int i = got; i < count; ++i)
                pointers[i] = band.get() + std::size_t(i) * stride;
            int more = 0;
            try {
                more = ReadRows(*state, pointers + got, count - got);
            } catch (const EJpegError&) {
                if (state->Source.WasCancelled)
                    return false;
                throw;
            }
            if (more == 0)
                break;
            got += more;
        }
        for (int i = 0; i < got; ++i)
            pointers[i] = band.get() + std::size_t(i) * stride;
        if (got > 0)
            rows(first, got, pointers);
        if (got < count)
            break;
    }
    // As in Decode, nothing after the last row is read.
    return true;
}

bool ComposeJpegPicture(QImage& offscreen, TJpegPicture& jpeg, int sizeMode, const std::function<bool()>& cancelled,
                        bool orientation)
{
    const int value = orientation && jpeg.File() ? ReadOrientation(*jpeg.File()) : kOrientationAsStored;
    if (value != kOrientationAsStored) {
        TUprightBandDraw upright;
        return jpeg.DecodeInBands(
            [&](int width, int height) { upright = FitUprightInBands(offscreen, width, height, sizeMode, value); },
            [&](int first, int count, const unsigned char* const* rows) { upright.DrawRows(first, count, rows); },
            cancelled);
    }
    TBandDraw draw;
    return jpeg.DecodeInBands(
        [&](int width, int height) { draw = FitInBands(offscreen, width, height, sizeMode); },
        [&](int first, int count, const unsigned char* const* rows) { draw.DrawRows(first, count, rows); }, cancelled,
        [&](int row) { return draw.ReadsRow(row); });
}

std::unique_ptr<TPictureRead> CheckJpegHeader(const std::string&, const std::string& diskPath)
{
    return std::make_unique<TJpegRead>(diskPath);
}

QImage LoadJpegPicture(const std::string& shownPath, const std::string& diskPath, bool orientation)
{
    TJpegPicture jpeg;
    jpeg.LoadHeader(shownPath, diskPath);
    // The tag comes from the file the decoder holds open, as in the show.
    const int value = orientation && jpeg.File() ? ReadOrientation(*jpeg.File()) : kOrientationAsStored;
    QImage picture = jpeg.Decode(1);
    if (value == kOrientationAsStored)
        return picture;
    return TurnUpright(picture, value);
}

std::optional<QImage> LoadJpegPreview(const std::string&, const std::string& diskPath, TPixelBuffer* buffer,
                                      std::optional<TFileIdentity>* identity)
{
    TJpegPicture jpeg;
    const bool read = jpeg.ReadHeader(diskPath);
    if (identity)
        *identity = jpeg.Identity();
    if (!read)
        return std::nullopt;
    return jpeg.Decode(8, buffer);
}
