#include "PictureLoader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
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
constexpr J_COLOR_SPACE RGB32Space = JCS_EXT_BGRA;
#else
constexpr J_COLOR_SPACE RGB32Space = JCS_EXT_ARGB;
#endif

// Beyond this a decoded picture is refused as libjpeg refuses what it cannot
// allocate, rather than committing the machine's memory to a crafted header.
constexpr std::uint64_t MaxPictureBytes = std::uint64_t(1) << 31;

// Qt's default limit for images read through QImageReader is 128 MB, which
// turns a large but valid bitmap into an "invalid" one.
constexpr int MaxBitmapMegabytes = 2048;

std::string SystemReason(int error)
{
    return std::generic_category().message(error);
}

struct TErrorManager {
    jpeg_error_mgr Pub;
    std::jmp_buf Jump;
};

[[noreturn]] void ErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<TErrorManager*>(info->err)->Jump, 1);
}

void EmitMessage(j_common_ptr, int) {}

void OutputMessage(j_common_ptr) {}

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

struct TFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct TDescriptor {
    int Fd = -1;
    explicit TDescriptor(int fd) : Fd(fd) {}
    ~TDescriptor()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
};

// The whole file as bytes; any failure to open or read it is an open error,
// as it would be for a folder of that name.
QByteArray ReadWholeFile(const std::string& shownPath, const std::string& diskPath)
{
    const TDescriptor file(::open(diskPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Fd < 0)
        throw EFOpenError(shownPath, SystemReason(errno));
    struct stat status {};
    if (::fstat(file.Fd, &status) != 0)
        throw EFOpenError(shownPath, SystemReason(errno));
    if (S_ISDIR(status.st_mode))
        throw EFOpenError(shownPath, SystemReason(EISDIR));

    QByteArray data;
    data.reserve(S_ISREG(status.st_mode) ? static_cast<qsizetype>(status.st_size) : 0);
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(file.Fd, chunk, sizeof chunk);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw EFOpenError(shownPath, SystemReason(errno));
        }
        data.append(chunk, got);
    }
    return data;
}

}  // namespace

EJpegError::EJpegError(int code) : EPexaroError("JPEG エラー #" + std::to_string(code)), FCode(code) {}

EInvalidGraphic::EInvalidGraphic() : EPexaroError("ビットマップイメージが不正です") {}

TPixelBuffer::TPixelBuffer() = default;
TPixelBuffer::~TPixelBuffer() = default;

QImage TPixelBuffer::Image(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    const std::size_t need = std::size_t(width) * std::size_t(height) * 4;
    if (need > FSize) {
        FData.reset();
        FSize = 0;
        FData.reset(new (std::nothrow) unsigned char[need]);
        if (!FData)
            return {};
        FSize = need;
    }
    return QImage(FData.get(), width, height, width * 4, QImage::Format_RGB32);
}

struct TJpegPicture::TState {
    std::unique_ptr<std::FILE, TFileCloser> File;
    TErrorManager Error{};
    jpeg_decompress_struct Info{};
    bool Created = false;
    bool HeaderRead = false;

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
    TState& state = *FState;
    notOpened = true;
    state.File.reset(std::fopen(diskPath.c_str(), "rbe"));
    if (!state.File)
        return errno != 0 ? errno : EIO;
    // libjpeg asks for 4 KB at a time; a larger stdio buffer saves most of
    // the read calls on a picture of several megabytes.
    std::setvbuf(state.File.get(), nullptr, _IOFBF, 1 << 16);
    struct stat status {};
    if (::fstat(::fileno(state.File.get()), &status) != 0)
        return errno != 0 ? errno : EIO;
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    notOpened = false;

    state.Info.err = jpeg_std_error(&state.Error.Pub);
    state.Error.Pub.error_exit = ErrorExit;
    state.Error.Pub.emit_message = EmitMessage;
    state.Error.Pub.output_message = OutputMessage;
    // jpeg_destroy_decompress copes with a half-made object, so it is marked
    // as made before the attempt.
    state.Created = true;
    auto* info = &state.Info;
    auto* file = state.File.get();
    if (const int code = Protected(state.Error, [info, file] {
            jpeg_create_decompress(info);
            jpeg_stdio_src(info, file);
        }))
        return code;

    // An empty file has no header to read; reading it is left to the decode,
    // where it fails as the fatal error it is.
    if (S_ISREG(status.st_mode) && status.st_size == 0)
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

QImage TJpegPicture::Decode(int scaleDenom, TPixelBuffer* buffer)
{
    if (!FState)
        throw std::logic_error("TJpegPicture::Decode without a header read");
    if (scaleDenom < 1)
        throw std::invalid_argument("TJpegPicture::Decode: scale denominator below 1");
    // Whatever happens below, the file and the decoder go with this run.
    const std::unique_ptr<TState> state = std::move(FState);
    auto* info = &state->Info;
    const bool headerRead = state->HeaderRead;

    int code = Protected(state->Error, [info, headerRead, scaleDenom] {
        if (!headerRead)
            jpeg_read_header(info, TRUE);
        info->scale_num = 1;
        info->scale_denom = static_cast<unsigned>(scaleDenom);
        info->do_block_smoothing = TRUE;
        info->dct_method = JDCT_ISLOW;
        info->out_color_space = RGB32Space;
        info->quantize_colors = FALSE;
        info->buffered_image = FALSE;
        jpeg_start_decompress(info);
    });
    if (code != 0)
        throw EJpegError(code);

    const int width = static_cast<int>(info->output_width);
    const int height = static_cast<int>(info->output_height);
    if (std::uint64_t(width) * std::uint64_t(height) * 4 > MaxPictureBytes)
        throw EJpegError(JERR_OUT_OF_MEMORY);
    QImage image = buffer ? buffer->Image(width, height) : QImage(width, height, QImage::Format_RGB32);
    if (image.isNull())
        throw EJpegError(JERR_OUT_OF_MEMORY);
    unsigned char* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();

    code = Protected(state->Error, [info, bits, stride] {
        constexpr int RowsPerCall = 16;
        JSAMPROW rows[RowsPerCall];
        while (info->output_scanline < info->output_height) {
            const JDIMENSION first = info->output_scanline;
            const JDIMENSION count = std::min<JDIMENSION>(RowsPerCall, info->output_height - first);
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = bits + (first + i) * stride;
            if (jpeg_read_scanlines(info, rows, count) == 0)
                break;
        }
        jpeg_finish_decompress(info);
    });
    if (code != 0)
        throw EJpegError(code);
    return image;
}

QImage LoadBitmapPicture(const std::string& shownPath, const std::string& diskPath)
{
    QByteArray data = ReadWholeFile(shownPath, diskPath);
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, "bmp");
    // Only the BMP reader may judge the file: a PNG named .bmp is not a
    // bitmap.
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(MaxBitmapMegabytes);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        throw EInvalidGraphic();
    if (image.format() != QImage::Format_RGB32)
        image.convertTo(QImage::Format_RGB32);
    return image;
}

TPictureKind PictureKindOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return TPictureKind::Other;
    const std::string_view extension = std::string_view(path).substr(dot);
    if (extension == ".jpg")
        return TPictureKind::Jpeg;
    if (extension == ".bmp")
        return TPictureKind::Bitmap;
    return TPictureKind::Other;
}

QImage LoadPicture(const std::string& shownPath, const std::string& diskPath)
{
    if (PictureKindOf(shownPath) != TPictureKind::Jpeg)
        return LoadBitmapPicture(shownPath, diskPath);
    TJpegPicture jpeg;
    jpeg.LoadHeader(shownPath, diskPath);
    return jpeg.Decode(1);
}

std::optional<QImage> LoadPreviewPicture(const std::string& shownPath, const std::string& diskPath,
                                         TPixelBuffer* buffer)
{
    switch (PictureKindOf(shownPath)) {
    case TPictureKind::Jpeg: {
        TJpegPicture jpeg;
        if (!jpeg.ReadHeader(diskPath))
            return std::nullopt;
        return jpeg.Decode(8, buffer);
    }
    case TPictureKind::Bitmap:
        return LoadBitmapPicture(shownPath, diskPath);
    case TPictureKind::Other:
        break;
    }
    return std::nullopt;
}
