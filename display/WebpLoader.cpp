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
    case VP8_STATUS_OUT_OF_MEMORY:
        return "out of memory";
    case VP8_STATUS_INVALID_PARAM:
        return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
        return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return "unsupported feature";
    case VP8_STATUS_SUSPENDED:
        return "suspended";
    case VP8_STATUS_USER_ABORT:
        return "aborted";
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return "not enough data";
    default:
        return "error";
    }
}

struct TAnimDecoderDelete {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

struct TDemuxDelete {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};

// The first frame of an animation, as the canvas shows it.
QImage FirstFrame(const unsigned char* data, std::size_t size)
{
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        throw EPictureFormatError(kKind, "library version mismatch");
    options.color_mode = kPremultipliedMode == MODE_bgrA ? MODE_bgrA : MODE_rgbA;
    options.use_threads = 1;
    const WebPData input = {data, size};
    // The demuxer inside checks the canvas size against the frames; ours is
    // checked from the headers before anything of the picture's size is made.
    WebPBitstreamFeatures features;
    if (const VP8StatusCode status = WebPGetFeatures(data, size, &features); status != VP8_STATUS_OK)
        throw EPictureFormatError(kKind, StatusText(status));
    CheckPictureSize(kKind, std::uint64_t(std::max(features.width, 0)), std::uint64_t(std::max(features.height, 0)));
    const std::unique_ptr<WebPAnimDecoder, TAnimDecoderDelete> decoder(WebPAnimDecoderNew(&input, &options));
    if (!decoder)
        throw EPictureFormatError(kKind, "damaged animation");
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(decoder.get(), &info))
        throw EPictureFormatError(kKind, "damaged animation");
    QImage picture = NewPicture(kKind, static_cast<int>(info.canvas_width), static_cast<int>(info.canvas_height));
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp) || !frame)
        throw EPictureFormatError(kKind, "damaged animation");
    const std::size_t rowBytes = std::size_t(info.canvas_width) * 4;
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(picture.scanLine(y), frame + std::size_t(y) * rowBytes, rowBytes);
    // rgbA as ARGB words on a big-endian machine is not what Qt holds; the
    // show runs on little-endian machines, where bgrA is.
    ComposeOverBlack(picture, true);
    return picture;
}

QImage DecodeWebp(const unsigned char* data, std::size_t size, bool, int reduce)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        throw EPictureFormatError(kKind, "library version mismatch");
    if (const VP8StatusCode status = WebPGetFeatures(data, size, &config.input); status != VP8_STATUS_OK)
        throw EPictureFormatError(kKind, StatusText(status));
    if (config.input.has_animation)
        return FirstFrame(data, size);
    const int width = config.input.width;
    const int height = config.input.height;
    CheckPictureSize(kKind, std::uint64_t(std::max(width, 0)), std::uint64_t(std::max(height, 0)));

    // A preview is decoded scaled: libwebp then makes only the small picture.
    int outWidth = width;
    int outHeight = height;
    if (reduce > 1) {
        outWidth = std::max(1, width / reduce);
        outHeight = std::max(1, height / reduce);
        config.options.use_scaling = 1;
        config.options.scaled_width = outWidth;
        config.options.scaled_height = outHeight;
    }
    config.options.use_threads = 1;
    QImage picture = NewPicture(kKind, outWidth, outHeight);
    config.output.colorspace = kPremultipliedMode;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = picture.bits();
    config.output.u.RGBA.stride = static_cast<int>(picture.bytesPerLine());
    config.output.u.RGBA.size = static_cast<std::size_t>(picture.sizeInBytes());
    const VP8StatusCode status = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        throw EPictureFormatError(kKind, StatusText(status));
    if (config.input.has_alpha)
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
