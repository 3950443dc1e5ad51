#include "TiffLoader.h"

#include "TiffBytes.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <tiffio.h>

namespace {

constexpr const char* kKind = "TIFF";
// libtiff's largest single allocation (a strip or tile buffer, a tag's
// values); our own picture buffer is held to the pixel limit.
constexpr tmsize_t kMaxSingleAllocation = tmsize_t(256) << 20;
constexpr std::uint16_t kTagMake = 0x010F;
constexpr std::uint16_t kTagModel = 0x0110;
constexpr std::uint16_t kTagExifPointer = 0x8769;
// How many pages after the first are looked at for a reduced-resolution one.
constexpr int kReducedPageSearch = 8;

// libtiff reads the file image through these: no file, no copy.
struct TTiffInput {
    const unsigned char* Data;
    std::uint64_t Size;
    std::uint64_t Position = 0;
    std::string Reason;
};

tmsize_t ReadInput(thandle_t handle, void* out, tmsize_t count)
{
    auto* in = static_cast<TTiffInput*>(handle);
    if (count <= 0 || in->Position >= in->Size)
        return 0;
    const std::uint64_t n = std::min<std::uint64_t>(std::uint64_t(count), in->Size - in->Position);
    std::memcpy(out, in->Data + in->Position, static_cast<std::size_t>(n));
    in->Position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t WriteInput(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t SeekInput(thandle_t handle, toff_t offset, int whence)
{
    auto* in = static_cast<TTiffInput*>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = in->Position;
    else if (whence == SEEK_END)
        base = in->Size;
    if (offset > ~std::uint64_t(0) - base)
        return static_cast<toff_t>(-1);
    in->Position = base + offset;
    return in->Position;
}

int CloseInput(thandle_t)
{
    return 0;
}

toff_t SizeOfInput(thandle_t handle)
{
    return static_cast<TTiffInput*>(handle)->Size;
}

int MapInput(thandle_t handle, void** base, toff_t* size)
{
    auto* in = static_cast<TTiffInput*>(handle);
    *base = const_cast<unsigned char*>(in->Data);
    *size = in->Size;
    return 1;
}

void UnmapInput(thandle_t, void*, toff_t)
{
}

int KeepError(TIFF*, void* user, const char*, const char* format, va_list arguments)
{
    char text[256];
    std::vsnprintf(text, sizeof text, format, arguments);
    auto* in = static_cast<TTiffInput*>(user);
    // The first error is the reason; later ones follow from it.
    if (in->Reason.empty())
        in->Reason = text;
    return 1;
}

int DropWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

struct TTiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct TOptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

[[noreturn]] void Refuse(const TTiffInput& in, const char* fallback)
{
    throw EPictureFormatError(kKind, in.Reason.empty() ? fallback : in.Reason);
}

std::uint32_t Field32(TIFF* tiff, ttag_t tag)
{
    std::uint32_t value = 0;
    TIFFGetField(tiff, tag, &value);
    return value;
}

// The smallest reduced-resolution page after the first that is still at
// least a 1/reduce of the picture each way; 0 (the first page) when none.
tdir_t ReducedPage(TIFF* tiff, std::uint32_t width, std::uint32_t height, int reduce)
{
    tdir_t best = 0;
    std::uint32_t bestWidth = width;
    for (int i = 1; i <= kReducedPageSearch; ++i) {
        if (!TIFFSetDirectory(tiff, static_cast<tdir_t>(i)))
            break;
        std::uint32_t kind = 0;
        TIFFGetField(tiff, TIFFTAG_SUBFILETYPE, &kind);
        const std::uint32_t w = Field32(tiff, TIFFTAG_IMAGEWIDTH);
        const std::uint32_t h = Field32(tiff, TIFFTAG_IMAGELENGTH);
        if ((kind & FILETYPE_REDUCEDIMAGE) && w > 0 && h > 0 && std::uint64_t(w) * unsigned(reduce) >= width &&
            std::uint64_t(h) * unsigned(reduce) >= height && w < bestWidth) {
            best = static_cast<tdir_t>(i);
            bestWidth = w;
        }
    }
    return best;
}

QImage DecodeTiff(const unsigned char* data, std::size_t size, bool, int reduce)
{
    TTiffInput in{data, size, 0, {}};
    const std::unique_ptr<TIFFOpenOptions, TOptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options)
        throw EPictureFormatError(kKind, "out of memory");
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxSingleAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepError, &in);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), DropWarning, nullptr);
    const std::unique_ptr<TIFF, TTiffClose> tiff(TIFFClientOpenExt("picture", "r", &in, ReadInput, WriteInput,
                                                                   SeekInput, CloseInput, SizeOfInput, MapInput,
                                                                   UnmapInput, options.get()));
    if (!tiff)
        Refuse(in, "not a TIFF file");
    std::uint32_t width = Field32(tiff.get(), TIFFTAG_IMAGEWIDTH);
    std::uint32_t height = Field32(tiff.get(), TIFFTAG_IMAGELENGTH);
    CheckPictureSize(kKind, width, height);
    if (reduce > 1) {
        const tdir_t page = ReducedPage(tiff.get(), width, height, reduce);
        if (!TIFFSetDirectory(tiff.get(), page))
            Refuse(in, "damaged page");
        width = Field32(tiff.get(), TIFFTAG_IMAGEWIDTH);
        height = Field32(tiff.get(), TIFFTAG_IMAGELENGTH);
        CheckPictureSize(kKind, width, height);
    }
    char message[1024] = "";
    if (!TIFFRGBAImageOK(tiff.get(), message))
        throw EPictureFormatError(kKind, in.Reason.empty() ? std::string(message) : in.Reason);

    QImage picture = NewPicture(kKind, static_cast<int>(width), static_cast<int>(height));
    // Asking for the page's own orientation keeps the rows as stored: the
    // EXIF-style turn is the show's, with ORIENTATION on.
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
    if (orientation < ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT)
        orientation = ORIENTATION_TOPLEFT;
    auto* raster = reinterpret_cast<std::uint32_t*>(picture.bits());
    if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster, orientation, 1))
        Refuse(in, "damaged picture data");
    // libtiff gives premultiplied A, B, G, R bytes: over black once opaque.
    for (std::uint64_t i = 0, n = std::uint64_t(width) * height; i < n; ++i) {
        const std::uint32_t abgr = raster[i];
        raster[i] =
            qRgb(static_cast<int>(TIFFGetR(abgr)), static_cast<int>(TIFFGetG(abgr)), static_cast<int>(TIFFGetB(abgr)));
    }
    return picture;
}

// Whether IFD0 of the TIFF data names a maker, a model or an Exif
// directory: camera data, where a scanner's or an editor's TIFF holds none.
bool HasCameraTags(const TTiffBytes& bytes)
{
    const std::optional<std::uint32_t> ifd0 = bytes.Read32(4);
    const std::optional<std::uint16_t> entries = ifd0 ? bytes.Read16(*ifd0) : std::nullopt;
    if (!entries)
        return false;
    for (std::uint64_t i = 0; i < *entries; ++i) {
        const std::optional<std::uint16_t> tag = bytes.Read16(*ifd0 + 2 + i * 12);
        if (!tag)
            return false;
        if (*tag == kTagMake || *tag == kTagModel || *tag == kTagExifPointer)
            return true;
    }
    return false;
}

// A TIFF file is its own EXIF block: IFD0 at its header, the Exif IFD it
// points to.
TExifBlock FindTiffExif(const unsigned char* data, std::size_t size, bool forLine)
{
    TExifBlock block;
    if (size < 8 || (std::memcmp(data, "II*\0", 4) != 0 && std::memcmp(data, "MM\0*", 4) != 0))
        return block;
    TTiffBytes bytes(data, size);
    bytes.SetBigEndian(data[0] == 'M');
    if (!forLine || HasCameraTags(bytes)) {
        block.Data = data;
        block.Size = size;
    }
    return block;
}

}  // namespace

const TWholeFormat kTiffFormat = {kKind, DecodeTiff, FindTiffExif, false};
