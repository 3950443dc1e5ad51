#include "PictureLoader.h"
#include "ShowStep.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

// The picture loaders read files, so each input becomes the contents of one
// in-memory file (memfd), opened by its /proc path as any picture is.
// PEXARO_FUZZ_MODE picks what is done with it: 1 the JPEG header read, 2 the
// full decode, 3 the 1/8 decode into a reused buffer, 4 the bitmap loader,
// 5 to 8 the PNG, WebP, HEIF and TIFF loaders: the EXIF line, then the whole
// picture (an input of even length) or the preview (odd length).
// Any input must end in a picture or in one of the program's own errors;
// a crash, a hang, a sanitizer report or memory beyond -rss_limit_mb is a
// finding.

namespace {

// Pictures up to this size are decoded; beyond it, up to kMaxPicturePixels,
// only the header is read, so that each run stays short. Anything declaring
// more must be refused at once, before a buffer is made.
constexpr std::uint64_t DecodedPixels = std::uint64_t(1) << 22;

const std::string& InputPath()
{
    static const std::string path = [] {
        const int fd = ::memfd_create("pexaro-fuzz", MFD_CLOEXEC);
        if (fd < 0)
            __builtin_trap();
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    return path;
}

void WriteInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = InputPath();
    const int fd = std::stoi(path.substr(path.rfind('/') + 1));
    if (::ftruncate(fd, 0) != 0 || (size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
        __builtin_trap();
}

void CheckImage(const QImage& image)
{
    if (image.isNull() || image.format() != QImage::Format_RGB32)
        __builtin_trap();
}

void FuzzJpeg(int mode)
{
    static TPixelBuffer buffer;
    TJpegPicture jpeg;
    if (!jpeg.ReadHeader(InputPath()))
        return;
    const std::uint64_t pixels = std::uint64_t(jpeg.Width()) * std::uint64_t(jpeg.Height());
    try {
        if (pixels > kMaxPicturePixels) {
            // Refused at every scale, whatever the mode.
            jpeg.Decode(mode == 2 ? 1 : 8, &buffer);
            __builtin_trap();
        }
        if (mode == 1 || pixels > DecodedPixels)
            return;
        CheckImage(mode == 2 ? jpeg.Decode(1) : jpeg.Decode(8, &buffer));
    } catch (const EJpegError&) {
    }
}

void FuzzBitmap()
{
    try {
        CheckImage(LoadBitmapPicture("fuzz.bmp", InputPath()));
    } catch (const EInvalidGraphic&) {
    }
}

// The loader of the kind named by extension, as a show step with every
// format on reads it.
void FuzzWhole(const char* extension)
{
    const std::string shown = std::string("/fuzz/picture") + extension;
    // The header check and the EXIF line keep their errors, never throw.
    const TShowPictureLoad load(shown, InputPath(), true, true);
    try {
        CheckImage(LoadPicture(shown, InputPath(), true, true));
    } catch (const EPexaroError&) {
    }
}

void FuzzWholePreview(const char* extension)
{
    const std::string shown = std::string("/fuzz/picture") + extension;
    try {
        const std::optional<QImage> preview = LoadPreviewPicture(shown, InputPath(), nullptr, nullptr, true, true);
        if (!preview)
            __builtin_trap();
        CheckImage(*preview);
    } catch (const EPexaroError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WriteInput(data, size);
    constexpr const char* kWholeKinds[] = {".png", ".webp", ".heic", ".tif"};
    if (PEXARO_FUZZ_MODE == 4) {
        FuzzBitmap();
    } else if (PEXARO_FUZZ_MODE >= 5) {
        const char* extension = kWholeKinds[PEXARO_FUZZ_MODE - 5];
        if (size % 2 == 0)
            FuzzWhole(extension);
        else
            FuzzWholePreview(extension);
    } else {
        FuzzJpeg(PEXARO_FUZZ_MODE);
    }
    return 0;
}
