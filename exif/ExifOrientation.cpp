#include "ExifOrientation.h"

#include "FileAccess.h"
#include "JpegSegments.h"
#include "TiffBytes.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

constexpr std::uint16_t kTagOrientation = 0x0112;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;

constexpr std::uint64_t kEntrySize = 12;

// The orientation tag of IFD0 in the TIFF data of size bytes at data, every
// offset counting from its header and no read leaving it.
int TiffOrientation(const unsigned char* data, std::size_t size)
{
    TTiffBytes bytes(data, size);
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

int Orientation(const unsigned char* data, std::size_t size)
{
    const TTiffBytes file(data, size);
    const std::optional<std::uint64_t> soi = FindStartOfImage(file);
    if (!soi)
        return kOrientationAsStored;
    const std::optional<TTiffData> tiff = FindExifTiffData(file, *soi);
    // Offsets count from the TIFF header and must stay within the segment:
    // what lies beyond it is the picture, not its tags.
    if (!tiff || tiff->End < tiff->Begin)
        return kOrientationAsStored;
    return TiffOrientation(data + tiff->Begin, static_cast<std::size_t>(tiff->End - tiff->Begin));
}

}  // namespace

int ReadOrientationFromBytes(const unsigned char* data, std::size_t size) noexcept
{
    if (!data)
        return kOrientationAsStored;
    return Orientation(data, size);
}

int ReadOrientationFromTiff(const unsigned char* data, std::size_t size) noexcept
{
    if (!data)
        return kOrientationAsStored;
    return TiffOrientation(data, size);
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
