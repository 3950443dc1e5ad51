#include "ExifOrientation.h"

#include "FileAccess.h"
#include "TiffBytes.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

constexpr std::uint16_t kTagOrientation = 0x0112;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;

constexpr std::uint64_t kSoiSearchLimit = 256;
constexpr std::uint64_t kEntrySize = 12;
// A picture's EXIF segment comes first or after a few other application
// segments (JFIF, a maker's own); looking further is looking in vain.
constexpr int kSegmentLimit = 32;

constexpr unsigned char kMarkerApp1 = 0xE1;
constexpr unsigned char kMarkerStartOfScan = 0xDA;
constexpr unsigned char kMarkerEndOfImage = 0xD9;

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

// Where the TIFF data of the first EXIF APP1 segment lies in the file: from
// its header to the segment's end (or the file's, when that comes first).
struct TTiffData {
    std::uint64_t Begin;
    std::uint64_t End;
};

std::optional<TTiffData> FindTiffData(const TTiffBytes& bytes, std::uint64_t soi, std::uint64_t fileSize)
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
            return TTiffData{position + 4 + 6, std::min(end, fileSize)};
        position = end;
    }
    return std::nullopt;
}

int Orientation(const unsigned char* data, std::size_t size)
{
    const TTiffBytes file(data, size);
    const std::optional<std::uint64_t> soi = FindStartOfImage(file);
    if (!soi)
        return kOrientationAsStored;
    const std::optional<TTiffData> tiff = FindTiffData(file, *soi, size);
    if (!tiff)
        return kOrientationAsStored;

    // Offsets count from the TIFF header and must stay within the segment:
    // what lies beyond it is the picture, not its tags.
    if (tiff->End < tiff->Begin)
        return kOrientationAsStored;
    TTiffBytes bytes(data + tiff->Begin, static_cast<std::size_t>(tiff->End - tiff->Begin));
    const unsigned char* order = bytes.At(0, 2);
    if (!order || order[0] != order[1] || (order[0] != 'I' && order[0] != 'M'))
        return kOrientationAsStored;
    bytes.SetBigEndian(order[0] == 'M');
    const std::optional<std::uint16_t> magic = bytes.Read16(2);
    const std::optional<std::uint32_t> ifd0Offset = bytes.Read32(4);
    if (magic != 42 || !ifd0Offset)
        return kOrientationAsStored;

    const std::uint64_t ifd0 = *ifd0Offset;
    const std::optional<std::uint16_t> entries = bytes.Read16(ifd0);
    if (!entries)
        return kOrientationAsStored;
    for (std::uint64_t i = 0; i < *entries; ++i) {
        const std::uint64_t entry = ifd0 + 2 + i * kEntrySize;
        if (!bytes.At(entry, kEntrySize))
            return kOrientationAsStored;
        if (bytes.Read16(entry) != kTagOrientation)
            continue;
        // The first orientation entry decides, whatever it holds.
        const std::uint16_t type = *bytes.Read16(entry + 2);
        const std::uint32_t count = *bytes.Read32(entry + 4);
        std::uint32_t value = 0;
        if (count == 1 && type == kTypeShort)
            value = *bytes.Read16(entry + 8);
        else if (count == 1 && type == kTypeLong)
            value = *bytes.Read32(entry + 8);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : kOrientationAsStored;
    }
    return kOrientationAsStored;
}

}  // namespace

int ReadOrientationFromBytes(const unsigned char* data, std::size_t size) noexcept
{
    if (!data)
        return kOrientationAsStored;
    return Orientation(data, size);
}

int ReadOrientation(const TRegularFile& file) noexcept
{
    try {
        if (!file.IsOpen())
            return kOrientationAsStored;
        const TMappedFile image(file);
        if (image.Error() != 0 || !image.Data())
            return kOrientationAsStored;
        const int orientation = Orientation(image.Data(), image.Size());
        // A file cut while it was read may have shown zeros for its tail.
        return image.Damaged() ? kOrientationAsStored : orientation;
    } catch (...) {
        // The tag only decorates the picture: whatever goes wrong in reading
        // it, the picture is shown as stored.
        return kOrientationAsStored;
    }
}

int ReadOrientation(const std::string& diskPath) noexcept
{
    TRegularFile file;
    if (file.Open(diskPath) != 0)
        return kOrientationAsStored;
    return ReadOrientation(file);
}
