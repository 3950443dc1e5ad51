#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Positioned reads in a file image (not owned, read only), numbers in the byte
// order a TIFF header names: little-endian ("II") unless set to big-endian
// ("MM"). Every read is checked against the image; one that would leave it
// gives nothing. The EXIF reader and the orientation reader both read through
// it, each deciding what a read outside the image means.
class TTiffBytes {
public:
    TTiffBytes(const unsigned char* data, std::size_t size) : FData(data), FSize(size) {}

    std::uint64_t Size() const { return FSize; }
    const unsigned char* Data() const { return FData; }
    void SetBigEndian(bool bigEndian) { FBigEndian = bigEndian; }

    // The count bytes at position, or nullptr unless all of them lie in the image.
    const unsigned char* At(std::uint64_t position, std::uint64_t count) const
    {
        if (position > FSize || count > FSize - position)
            return nullptr;
        return FData + position;
    }

    std::optional<std::uint16_t> Read16(std::uint64_t position) const
    {
        const unsigned char* p = At(position, 2);
        if (!p)
            return std::nullopt;
        return FBigEndian ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[1] << 8 | p[0]);
    }

    std::optional<std::uint32_t> Read32(std::uint64_t position) const
    {
        const unsigned char* p = At(position, 4);
        if (!p)
            return std::nullopt;
        if (FBigEndian)
            return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
        return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }

private:
    const unsigned char* FData;
    std::uint64_t FSize;
    bool FBigEndian = false;
};
