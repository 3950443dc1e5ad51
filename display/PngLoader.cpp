#include "PngLoader.h"

#include <QtEndian>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

namespace {

constexpr const char* kKind = "PNG";
// libpng's own limits: no side beyond what our pixel limit can reach, and
// bounded memory for the chunks it keeps (text, unknown ones) however many a
// file holds.
constexpr png_uint_32 kMaxSide = 65535;
constexpr png_uint_32 kChunkCacheMax = 256;
constexpr png_alloc_size_t kChunkMallocMax = png_alloc_size_t(8) << 20;

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The ancillary chunks libpng would read and keep, none of which the show
// uses (tRNS, the transparency, stays). libpng takes the memory for some of
// them at the length the chunk claims, before reading it (eXIf: 2 GB for a
// file of 600 bytes); skipped, they cost nothing. The EXIF line reads eXIf
// from the file itself.
constexpr png_byte kSkippedChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0"
                                      "sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
constexpr int kSkippedChunkCount = 17;

// What libpng reads from: the file image, never past its end.
struct TPngInput {
    const unsigned char* Data;
    std::size_t Size;
    std::size_t Position = 0;
};

struct TPngState {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    std::jmp_buf Jump;
    char Reason[200] = "";
    TPngInput Input;

    ~TPngState() { png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr); }
};

[[noreturn]] void PngError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<TPngState*>(png_get_error_ptr(png));
    std::snprintf(state->Reason, sizeof state->Reason, "%s", message ? message : "error");
    std::longjmp(state->Jump, 1);
}

void PngWarning(png_structp, png_const_charp)
{
}

void PngRead(png_structp png, png_bytep out, png_size_t count)
{
    auto* state = static_cast<TPngState*>(png_get_io_ptr(png));
    TPngInput& in = state->Input;
    if (count > in.Size - in.Position)
        png_error(png, "the file ends early");
    std::memcpy(out, in.Data + in.Position, count);
    in.Position += count;
}

// Runs step, which calls into libpng, so that libpng's errors jump back here
// instead of unwinding through its C frames; step holds nothing that needs
// destroying. Returns false on an error, its reason in state.
template <class TStep>
[[gnu::noinline]] bool Protected(TPngState& state, TStep&& step)
{
    if (setjmp(state.Jump))
        return false;
    step();
    return true;
}

QImage DecodePng(const unsigned char* data, std::size_t size, bool, int)
{
    if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0)
        throw EPictureFormatError(kKind, "not a PNG file");
    TPngState state;
    state.Input = {data, size};
    state.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning);
    if (!state.Png)
        throw EPictureFormatError(kKind, "out of memory");
    state.Info = png_create_info_struct(state.Png);
    if (!state.Info)
        throw EPictureFormatError(kKind, "out of memory");

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    auto* s = &state;
    if (!Protected(state, [s, &width, &height] {
            png_set_read_fn(s->Png, s, PngRead);
            png_set_user_limits(s->Png, kMaxSide, kMaxSide);
            png_set_chunk_cache_max(s->Png, kChunkCacheMax);
            png_set_chunk_malloc_max(s->Png, kChunkMallocMax);
            png_set_keep_unknown_chunks(s->Png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, kSkippedChunkCount);
            png_set_keep_unknown_chunks(s->Png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
            png_read_info(s->Png, s->Info);
            width = png_get_image_width(s->Png, s->Info);
            height = png_get_image_height(s->Png, s->Info);
        }))
        throw EPictureFormatError(kKind, state.Reason);
    CheckPictureSize(kKind, width, height);

    bool alpha = false;
    if (!Protected(state, [s, &alpha] {
            // Every kind of PNG comes out as 8-bit B, G, R, A in memory: the
            // bytes of a native 0xAARRGGBB word.
            png_set_expand(s->Png);
            png_set_scale_16(s->Png);
            png_set_gray_to_rgb(s->Png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
            png_set_bgr(s->Png);
            png_set_filler(s->Png, 0xFF, PNG_FILLER_AFTER);
#else
            png_set_swap_alpha(s->Png);
            png_set_filler(s->Png, 0xFF, PNG_FILLER_BEFORE);
#endif
            png_set_interlace_handling(s->Png);
            png_read_update_info(s->Png, s->Info);
            alpha = (png_get_color_type(s->Png, s->Info) & PNG_COLOR_MASK_ALPHA) != 0;
        }))
        throw EPictureFormatError(kKind, state.Reason);

    QImage picture = NewPicture(kKind, static_cast<int>(width), static_cast<int>(height));
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = picture.scanLine(static_cast<int>(y));
    png_bytepp rowPointers = rows.data();
    if (!Protected(state, [s, rowPointers] { png_read_image(s->Png, rowPointers); }))
        throw EPictureFormatError(kKind, state.Reason);
    if (alpha)
        ComposeOverBlack(picture, false);
    return picture;
}

std::uint32_t BigEndian32(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The eXIf chunk, found by walking the chunks of the file image (before or
// after the picture data, as writers put it); a block that starts with the
// JPEG segment's "Exif\0\0", as some tools write it, loses it.
TExifBlock FindPngExif(const unsigned char* data, std::size_t size, bool)
{
    TExifBlock block;
    if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0)
        return block;
    std::size_t position = sizeof kSignature;
    while (size - position >= 12) {
        const std::uint64_t length = BigEndian32(data + position);
        const unsigned char* type = data + position + 4;
        if (length > size - position - 12)
            return block;
        if (std::memcmp(type, "eXIf", 4) == 0) {
            const unsigned char* chunk = data + position + 8;
            std::size_t chunkSize = static_cast<std::size_t>(length);
            if (chunkSize >= 6 && std::memcmp(chunk, "Exif\0\0", 6) == 0) {
                chunk += 6;
                chunkSize -= 6;
            }
            block.Data = chunk;
            block.Size = chunkSize;
            return block;
        }
        if (std::memcmp(type, "IEND", 4) == 0)
            return block;
        position += static_cast<std::size_t>(length) + 12;
    }
    return block;
}

}  // namespace

const TWholeFormat kPngFormat = {kKind, DecodePng, FindPngExif, false};
