#include "JpegSegments.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr std::uint64_t kSoiSearchLimit = 256;
// A picture's EXIF segment comes first or after a few other application
// segments (JFIF, a maker's own); looking further is looking in vain.
constexpr int kSegmentLimit = 32;

constexpr unsigned char kMarkerApp1 = 0xE1;
constexpr unsigned char kMarkerStartOfScan = 0xDA;
constexpr unsigned char kMarkerEndOfImage = 0xD9;

bool IsExifSegment(const TTiffBytes& bytes, std::uint64_t payload, std::uint16_t length)
{
    static constexpr unsigned char kIdentifier[] = {'E', 'x', 'i', 'f', 0, 0};
    // The identifier and a TIFF header of eight bytes must fit in the segment.
    if (length < 2 + sizeof kIdentifier + 8)
        return false;
    const unsigned char* p = bytes.At(payload, sizeof kIdentifier);
    if (!p)
        return false;
    for (std::size_t i = 0; i < sizeof kIdentifier; ++i)
        if (p[i] != kIdentifier[i])
            return false;
    return true;
}

}  // namespace

std::optional<std::uint64_t> FindStartOfImage(const TTiffBytes& bytes)
{
    for (std::uint64_t i = 0; i < kSoiSearchLimit; ++i) {
        const unsigned char* p = bytes.At(i, 2);
        if (!p)
            return std::nullopt;
        if (p[0] == 0xFF && p[1] == 0xD8)
            return i;
    }
    return std::nullopt;
}

std::optional<TTiffData> FindExifTiffData(const TTiffBytes& bytes, std::uint64_t soi)
{
    std::uint64_t position = soi + 2;
    for (int segment = 0; segment < kSegmentLimit; ++segment) {
        const unsigned char* marker = bytes.At(position, 4);
        if (!marker || marker[0] != 0xFF)
            return std::nullopt;
        const unsigned char kind = marker[1];
        // Markers without a length (the restart markers, TEM, a stray SOI)
        // and the scan itself: no EXIF segment follows.
        if (kind == kMarkerStartOfScan || kind == kMarkerEndOfImage || kind == 0x01 || kind == 0xD8 ||
            (kind >= 0xD0 && kind <= 0xD7) || kind == 0xFF)
            return std::nullopt;
        const auto length = static_cast<std::uint16_t>(marker[2] << 8 | marker[3]);
        if (length < 2)
            return std::nullopt;
        const std::uint64_t end = position + 2 + std::uint64_t(length);
        if (kind == kMarkerApp1 && IsExifSegment(bytes, position + 4, length))
            return TTiffData{position + 4 + 6, std::min(end, bytes.Size())};
        position = end;
    }
    return std::nullopt;
}
