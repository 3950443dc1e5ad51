#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using TBytes = std::vector<std::uint8_t>;

// Writes the start of a JPEG file: optional filler, SOI, an APP1 segment with
// a TIFF header, IFD0, an Exif sub-IFD (pointed to from IFD0 when it has
// entries), the values that do not fit into an entry, and the rest of the file.
// Every number is written in the chosen byte order.
class TExifBuilder {
public:
    enum : std::uint16_t { Ascii = 2, Short = 3, Long = 4, Rational = 5, SRational = 10 };

    explicit TExifBuilder(bool bigEndian) : FBigEndian(bigEndian) {}

    bool BigEndian() const { return FBigEndian; }

    // Entries go to IFD0 or to the Exif sub-IFD, in the order they are added.
    TExifBuilder& Ifd0()
    {
        FTarget = &FIfd0;
        return *this;
    }
    TExifBuilder& Exif()
    {
        FTarget = &FExif;
        return *this;
    }

    // `bytes` as stored, NUL included when wanted; count = its length.
    TExifBuilder& Text(std::uint16_t tag, const std::string& bytes)
    {
        return Add(tag, Ascii, std::uint32_t(bytes.size()), TBytes(bytes.begin(), bytes.end()));
    }
    TExifBuilder& Shorts(std::uint16_t tag, const std::vector<std::uint16_t>& values, std::uint16_t type = Short)
    {
        TBytes data;
        for (std::uint16_t v : values)
            Append16(data, v);
        return Add(tag, type, std::uint32_t(values.size()), data);
    }
    TExifBuilder& ShortValue(std::uint16_t tag, std::uint16_t value) { return Shorts(tag, {value}); }
    TExifBuilder& LongValue(std::uint16_t tag, std::uint32_t value)
    {
        TBytes data;
        Append32(data, value);
        return Add(tag, Long, 1, data);
    }
    // Numerator and denominator always go to the value area; `count` is what the entry claims.
    TExifBuilder& Fraction(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator,
                           std::uint32_t count = 1)
    {
        TBytes data;
        Append32(data, numerator);
        Append32(data, denominator);
        TEntry entry{tag, Rational, count, data, std::nullopt, true};
        FTarget->push_back(entry);
        return *this;
    }
    TExifBuilder& SignedFraction(std::uint16_t tag, std::int32_t numerator, std::uint32_t denominator)
    {
        return Fraction(tag, std::uint32_t(numerator), denominator);
    }
    // An entry whose value field holds `valueField` as it stands (an offset, say).
    TExifBuilder& Raw(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t valueField)
    {
        FTarget->push_back({tag, type, count, {}, valueField, false});
        return *this;
    }
    // Places IFD0's pointer to the Exif sub-IFD here rather than after IFD0's
    // last entry. With count above 1 the pointer goes to the value area.
    TExifBuilder& ExifPointerHere(std::uint32_t count = 1)
    {
        FIfd0.push_back({ExifPointerTag, Long, count, {}, std::nullopt, false});
        FPointerPlaced = true;
        return *this;
    }

    TExifBuilder& Filler(std::size_t bytesBeforeSoi)
    {
        FFiller = bytesBeforeSoi;
        return *this;
    }
    TExifBuilder& JfifFirst()
    {
        FJfifFirst = true;
        return *this;
    }
    TExifBuilder& Identifier(const std::string& sixBytes)
    {
        FIdentifier = sixBytes;
        return *this;
    }
    TExifBuilder& Ifd0Offset(std::uint32_t offset)
    {
        FIfd0Offset = offset;
        return *this;
    }
    TExifBuilder& Ifd0NextLink(std::uint32_t link)
    {
        FIfd0Link = link;
        return *this;
    }
    // What follows the TIFF data; by default the rest of an ordinary JPEG file.
    TExifBuilder& Tail(const TBytes& bytes)
    {
        FTail = bytes;
        return *this;
    }
    TExifBuilder& DropLastBytes(std::size_t count)
    {
        FDrop = count;
        return *this;
    }
    // Replaces the whole file by `bytes`.
    TExifBuilder& WholeFile(const TBytes& bytes)
    {
        FWholeFile = bytes;
        return *this;
    }

    // One 12-byte directory entry in this builder's byte order, for hand-made tails.
    TBytes EntryBytes(std::uint16_t tag, std::uint16_t type, std::uint32_t count, const TBytes& valueField) const
    {
        TBytes e;
        Append16(e, tag);
        Append16(e, type);
        Append32(e, count);
        e.insert(e.end(), valueField.begin(), valueField.end());
        e.resize(12, 0);
        return e;
    }

    // File position of the TIFF header, from which every offset counts.
    std::size_t TiffBase() const { return FFiller + (FJfifFirst ? JfifSegment().size() : 0) + 12; }

    TBytes Build() const
    {
        if (FWholeFile)
            return *FWholeFile;

        std::vector<TEntry> ifd0 = FIfd0;
        if (!FExif.empty() && !FPointerPlaced)
            ifd0.push_back({ExifPointerTag, Long, 1, {}, std::nullopt, false});

        const std::uint32_t ifd0Offset = 8;
        const std::uint32_t exifOffset = ifd0Offset + DirectorySize(ifd0);
        std::uint32_t dataOffset = exifOffset + (FExif.empty() ? 0 : DirectorySize(FExif));

        TBytes data;
        TBytes tiff;
        tiff.push_back(FBigEndian ? 'M' : 'I');
        tiff.push_back(FBigEndian ? 'M' : 'I');
        Append16(tiff, 42);
        Append32(tiff, FIfd0Offset.value_or(ifd0Offset));
        WriteDirectory(tiff, ifd0, FIfd0Link, exifOffset, dataOffset, data);
        if (!FExif.empty())
            WriteDirectory(tiff, FExif, 0, exifOffset, dataOffset, data);
        tiff.insert(tiff.end(), data.begin(), data.end());

        TBytes file(FFiller, 0x00);
        file.push_back(0xFF);
        file.push_back(0xD8);
        if (FJfifFirst) {
            const TBytes jfif = JfifSegment();
            file.insert(file.end(), jfif.begin(), jfif.end());
        }
        file.push_back(0xFF);
        file.push_back(0xE1);
        const std::size_t length = std::min<std::size_t>(2 + 6 + tiff.size(), 0xFFFF);
        file.push_back(std::uint8_t(length >> 8));
        file.push_back(std::uint8_t(length));
        file.insert(file.end(), FIdentifier.begin(), FIdentifier.end());
        file.insert(file.end(), tiff.begin(), tiff.end());
        file.insert(file.end(), FTail.begin(), FTail.end());
        file.resize(file.size() - std::min(FDrop, file.size()));
        return file;
    }

    void Append16(TBytes& out, std::uint16_t v) const
    {
        if (FBigEndian) {
            out.push_back(std::uint8_t(v >> 8));
            out.push_back(std::uint8_t(v));
        } else {
            out.push_back(std::uint8_t(v));
            out.push_back(std::uint8_t(v >> 8));
        }
    }
    void Append32(TBytes& out, std::uint32_t v) const
    {
        if (FBigEndian) {
            Append16(out, std::uint16_t(v >> 16));
            Append16(out, std::uint16_t(v));
        } else {
            Append16(out, std::uint16_t(v));
            Append16(out, std::uint16_t(v >> 16));
        }
    }

private:
    static constexpr std::uint16_t ExifPointerTag = 0x8769;

    struct TEntry {
        std::uint16_t Tag;
        std::uint16_t Type;
        std::uint32_t Count;
        TBytes Data;
        std::optional<std::uint32_t> ValueField;
        bool DataOutside;
    };

    TExifBuilder& Add(std::uint16_t tag, std::uint16_t type, std::uint32_t count, const TBytes& data)
    {
        FTarget->push_back({tag, type, count, data, std::nullopt, false});
        return *this;
    }

    static std::uint32_t DirectorySize(const std::vector<TEntry>& entries)
    {
        return std::uint32_t(2 + entries.size() * 12 + 4);
    }

    static TBytes JfifSegment()
    {
        return {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    }

    void WriteDirectory(TBytes& tiff, const std::vector<TEntry>& entries, std::uint32_t link, std::uint32_t exifOffset,
                        std::uint32_t& dataOffset, TBytes& data) const
    {
        Append16(tiff, std::uint16_t(entries.size()));
        for (const TEntry& e : entries) {
            Append16(tiff, e.Tag);
            Append16(tiff, e.Type);
            Append32(tiff, e.Count);
            TBytes value = e.Data;
            if (e.Tag == ExifPointerTag && !e.ValueField) {
                value.clear();
                for (std::uint32_t i = 0; i < e.Count; ++i)
                    Append32(value, i == 0 ? exifOffset : 0);
                if (e.Count == 0)
                    Append32(value, exifOffset);
            }
            if (e.ValueField) {
                Append32(tiff, *e.ValueField);
            } else if (value.size() > 4 || e.DataOutside) {
                Append32(tiff, dataOffset);
                data.insert(data.end(), value.begin(), value.end());
                dataOffset += std::uint32_t(value.size());
            } else {
                value.resize(4, 0);
                tiff.insert(tiff.end(), value.begin(), value.end());
            }
        }
        Append32(tiff, link);
    }

    bool FBigEndian;
    std::vector<TEntry> FIfd0;
    std::vector<TEntry> FExif;
    std::vector<TEntry>* FTarget = &FIfd0;
    bool FPointerPlaced = false;
    std::size_t FFiller = 0;
    bool FJfifFirst = false;
    std::string FIdentifier = std::string("Exif\0\0", 6);
    std::optional<std::uint32_t> FIfd0Offset;
    std::uint32_t FIfd0Link = 0;
    // Quantisation-table marker and filler standing in for the compressed picture, then EOI.
    TBytes FTail = [] {
        TBytes t{0xFF, 0xDB, 0x00, 0x43, 0x00};
        t.resize(t.size() + 64, 0x10);
        t.push_back(0xFF);
        t.push_back(0xD9);
        return t;
    }();
    std::size_t FDrop = 0;
    std::optional<TBytes> FWholeFile;
};

inline void WriteBytes(const std::string& path, const TBytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
