#include "HeifLoader.h"

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <libheif/heif.h>

#include <sched.h>

namespace {

constexpr const char* kKind = "HEIF";
// libheif's own limit, which it takes as a side and holds every image item
// of the file to (area at most its square): a grid's tiles, an alpha plane
// or a thumbnail each allocate their own planes, on up to one thread a core,
// so each is held to 8192² pixels (a phone's tiles are 512²); the whole
// picture's area is held to our pixel limit from the handle's size before
// anything is decoded.
constexpr int kMaxSide = 8192;
// The embedded thumbnail serves the preview when it is at least this large
// both ways: the preview box is a fifteenth of the picture area, 256 × 144 on
// a 4K screen; a phone's thumbnail (320 × 240) is enough for any screen up to
// that.
constexpr int kThumbnailMinSide = 240;

struct TContextDelete {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct THandleDelete {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct TImageDelete {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct TOptionsDelete {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

using TContext = std::unique_ptr<heif_context, TContextDelete>;
using THandle = std::unique_ptr<heif_image_handle, THandleDelete>;

int UsableCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::max(1, CPU_COUNT(&cores));
}

void Check(const heif_error& error)
{
    if (error.code != heif_error_Ok)
        throw EPictureFormatError(kKind, error.message ? error.message : "error");
}

// The file image read into a context, without a copy: the image outlives it.
TContext ReadContext(const unsigned char* data, std::size_t size)
{
    TContext context(heif_context_alloc());
    if (!context)
        throw EPictureFormatError(kKind, "out of memory");
    heif_context_set_maximum_image_size_limit(context.get(), kMaxSide);
    // Phones store their photos as grids of tiles, decoded in parallel on
    // the cores this process may use.
    heif_context_set_max_decoding_threads(context.get(), UsableCores());
    Check(heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr));
    return context;
}

THandle PrimaryImage(heif_context* context)
{
    heif_image_handle* handle = nullptr;
    Check(heif_context_get_primary_image_handle(context, &handle));
    return THandle(handle);
}

// The thumbnail that can stand in for a preview, if there is one.
THandle PreviewThumbnail(heif_image_handle* handle)
{
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_thumbnail_IDs(handle, &id, 1) < 1)
        return {};
    heif_image_handle* thumbnail = nullptr;
    if (heif_image_handle_get_thumbnail(handle, id, &thumbnail).code != heif_error_Ok)
        return {};
    THandle owned(thumbnail);
    if (heif_image_handle_get_width(thumbnail) < kThumbnailMinSide ||
        heif_image_handle_get_height(thumbnail) < kThumbnailMinSide)
        return {};
    return owned;
}

QImage DecodeHandle(heif_image_handle* handle, bool upright)
{
    // Both the stored and the shown size are held to the limit.
    CheckPictureSize(kKind, std::uint64_t(std::max(heif_image_handle_get_width(handle), 0)),
                     std::uint64_t(std::max(heif_image_handle_get_height(handle), 0)));
    CheckPictureSize(kKind, std::uint64_t(std::max(heif_image_handle_get_ispe_width(handle), 0)),
                     std::uint64_t(std::max(heif_image_handle_get_ispe_height(handle), 0)));
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    const std::unique_ptr<heif_decoding_options, TOptionsDelete> options(heif_decoding_options_alloc());
    if (!options)
        throw EPictureFormatError(kKind, "out of memory");
    // The file's rotation and mirroring (irot, imir) are the picture's own
    // way up; its EXIF orientation tag is never applied on top of them.
    options->ignore_transformations = upright ? 0 : 1;
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    Check(heif_decode_image(handle, &decoded, heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get()));
    const std::unique_ptr<heif_image, TImageDelete> image(decoded);
    const int width = heif_image_get_width(decoded, heif_channel_interleaved);
    const int height = heif_image_get_height(decoded, heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    if (!plane || width <= 0 || height <= 0)
        throw EPictureFormatError(kKind, "no picture decoded");
    QImage picture = NewPicture(kKind, width, height);
    const int step = alpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = plane + std::size_t(y) * std::size_t(stride);
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x, in += step) {
            if (!alpha) {
                out[x] = qRgb(in[0], in[1], in[2]);
                continue;
            }
            const unsigned a = in[3];
            const auto over = [a](unsigned c) { return static_cast<int>((c * a + 127) / 255); };
            out[x] = qRgb(over(in[0]), over(in[1]), over(in[2]));
        }
    }
    return picture;
}

QImage DecodeHeif(const unsigned char* data, std::size_t size, bool upright, int reduce)
{
    const TContext context = ReadContext(data, size);
    const THandle primary = PrimaryImage(context.get());
    if (reduce > 1)
        if (const THandle thumbnail = PreviewThumbnail(primary.get()))
            return DecodeHandle(thumbnail.get(), upright);
    return DecodeHandle(primary.get(), upright);
}

// The primary image's Exif item. Its data begins with a 4-byte big-endian
// offset from the end of those bytes to the TIFF header (past an "Exif\0\0"
// the writer may have put there).
TExifBlock FindHeifExif(const unsigned char* data, std::size_t size, bool)
{
    TExifBlock block;
    try {
        const TContext context = ReadContext(data, size);
        const THandle primary = PrimaryImage(context.get());
        heif_item_id id = 0;
        if (heif_image_handle_get_list_of_metadata_block_IDs(primary.get(), "Exif", &id, 1) < 1)
            return block;
        const std::size_t itemSize = heif_image_handle_get_metadata_size(primary.get(), id);
        // An Exif item lies within the file: a larger declared size is damage.
        if (itemSize < 4 || itemSize > size)
            return block;
        std::vector<unsigned char> item(itemSize);
        if (heif_image_handle_get_metadata(primary.get(), id, item.data()).code != heif_error_Ok)
            return block;
        const std::uint64_t offset =
            std::uint64_t(item[0]) << 24 | std::uint64_t(item[1]) << 16 | std::uint64_t(item[2]) << 8 | item[3];
        if (offset > itemSize - 4)
            return block;
        block.Owned.assign(item.begin() + static_cast<std::ptrdiff_t>(4 + offset), item.end());
        block.Data = block.Owned.data();
        block.Size = block.Owned.size();
    } catch (const EPictureFormatError&) {
        // A file libheif cannot read has no camera data to show; the decode
        // reports why.
    }
    return block;
}

}  // namespace

const TWholeFormat kHeifFormat = {kKind, DecodeHeif, FindHeifExif, true};
