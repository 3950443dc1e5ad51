#include "WebpLoader.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include <webp/decode.h>
#include <webp/demux.h>

namespace {

constexpr const char* kKind = "WebP";

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
// Premultiplied B, G, R, A bytes: a native 0xAARRGGBB word already over black
// once its alpha is set opaque.
constexpr WEBP_CSP_MODE kPremultipliedMode = MODE_bgrA;
#else
constexpr WEBP_CSP_MODE kPremultipliedMode = MODE_Argb;
#endif

std::string StatusText(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
    case VP8_STATUS_SUSPENDED: return "suspended";
    case VP8_STATUS_USER_ABORT: return "aborted";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "not enough data";
    default: return "error";
    }
}

struct TDemuxDelete {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};

struct TFrameRelease {
    void operator()(WebPIterator* frame) const { WebPDemuxReleaseIterator(frame); }
};

// Decodes a still bitstream, or an animation frame's, (data, size) into the
// width x height rectangle at (x, y) of picture, premultiplied; scaled: the
// bitstream is decoded scaled to that size.
void DecodeInto(const std::uint8_t* data, std::size_t size, QImage& picture, int x, int y, int width, int height,
                bool scaled)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        throw EPictureFormatError(kKind, "library version mismatch");
    if (scaled) {
        config.options.use_scaling = 1;
        config.options.scaled_width = width;
        config.options.scaled_height = height;
    }
    config.options.use_threads = 1;
    const qsizetype stride = picture.bytesPerLine();
    config.output.colorspace = kPremultipliedMode;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = picture.bits() + y * stride + x * 4;
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size = static_cast<std::size_t>(stride) * std::size_t(height - 1) + std::size_t(width) * 4;
    const VP8StatusCode status = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        throw EPictureFormatError(kKind, StatusText(status));
}

// The first frame of an animation as the canvas shows it: the frame at its
// place on a clear canvas, over black. Only the canvas is made, no second
// one for the frames to come.
QImage FirstFrame(const unsigned char* data, std::size_t size)
{
    const WebPData input = {data, size};
    const std::unique_ptr<WebPDemuxer, TDemuxDelete> demux(WebPDemux(&input));
    if (!demux)
        throw EPictureFormatError(kKind, "damaged animation");
    const std::uint32_t width = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
    const std::uint32_t height = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
    CheckPictureSize(kKind, width, height);
    WebPIterator frame;
    if (!WebPDemuxGetFrame(demux.get(), 1, &frame))
        throw EPictureFormatError(kKind, "damaged animation");
    const std::unique_ptr<WebPIterator, TFrameRelease> release(&frame);
    // The demuxer keeps every frame within the canvas.
    if (frame.width <= 0 || frame.height <= 0 || frame.x_offset < 0 || frame.y_offset < 0 ||
        std::uint64_t(frame.x_offset) + std::uint64_t(frame.width) > width ||
        std::uint64_t(frame.y_offset) + std::uint64_t(frame.height) > height)
        throw EPictureFormatError(kKind, "damaged animation");
    QImage picture = NewPicture(kKind, static_cast<int>(width), static_cast<int>(height));
    picture.fill(0xFF000000u);
    DecodeInto(frame.fragment.bytes, frame.fragment.size, picture, frame.x_offset, frame.y_offset, frame.width,
               frame.height, false);
    // The canvas around the frame is black and opaque already; a canvas far
    // larger than its frame costs its fill, not a pass over every pixel.
    ComposeOverBlack(picture, true, QRect(frame.x_offset, frame.y_offset, frame.width, frame.height));
    return picture;
}

QImage DecodeWebp(const unsigned char* data, std::size_t size, bool, int reduce)
{
    WebPBitstreamFeatures features;
    if (const VP8StatusCode status = WebPGetFeatures(data, size, &features); status != VP8_STATUS_OK)
        throw EPictureFormatError(kKind, StatusText(status));
    if (features.has_animation)
        return FirstFrame(data, size);
    CheckPictureSize(kKind, std::uint64_t(std::max(features.width, 0)), std::uint64_t(std::max(features.height, 0)));
    // A preview is decoded scaled: libwebp then makes only the small picture.
    int width = features.width;
    int height = features.height;
    if (reduce > 1) {
        width = std::max(1, width / reduce);
        height = std::max(1, height / reduce);
    }
    QImage picture = NewPicture(kKind, width, height);
    DecodeInto(data, size, picture, 0, 0, width, height, reduce > 1);
    if (features.has_alpha)
        ComposeOverBlack(picture, true);
    return picture;
}

// The EXIF chunk through the demuxer; a block that starts with the JPEG
// segment's "Exif\0\0", as some tools write it, loses it.
TExifBlock FindWebpExif(const unsigned char* data, std::size_t size, bool)
{
    TExifBlock block;
    const WebPData input = {data, size};
    const std::unique_ptr<WebPDemuxer, TDemuxDelete> demux(WebPDemux(&input));
    if (!demux)
        return block;
    WebPChunkIterator chunk;
    if (!WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk))
        return block;
    const unsigned char* bytes = chunk.chunk.bytes;
    std::size_t count = chunk.chunk.size;
    if (count >= 6 && std::memcmp(bytes, "Exif\0\0", 6) == 0) {
        bytes += 6;
        count -= 6;
    }
    // The chunk lies in the file image, which outlives the demuxer.
    block.Data = bytes;
    block.Size = count;
    WebPDemuxReleaseChunkIterator(&chunk);
    return block;
}

}  // namespace

const TWholeFormat kWebpFormat = {kKind, DecodeWebp, FindWebpExif, false};
