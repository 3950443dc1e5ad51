#include "U_exif.h"

#include "FileAccess.h"
#include "JpegSegments.h"
#include "TiffBytes.h"
#include "Utf8OrCp932.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace {

constexpr std::uint16_t kTagMake = 0x010F;
constexpr std::uint16_t kTagModel = 0x0110;
constexpr std::uint16_t kTagExposureTime = 0x829A;
constexpr std::uint16_t kTagFNumber = 0x829D;
constexpr std::uint16_t kTagExifPointer = 0x8769;
constexpr std::uint16_t kTagExposureProgram = 0x8822;
constexpr std::uint16_t kTagIsoSpeed = 0x8827;
constexpr std::uint16_t kTagDateTimeOriginal = 0x9003;
constexpr std::uint16_t kTagCompressedBitsPerPixel = 0x9102;
constexpr std::uint16_t kTagShutterSpeedValue = 0x9201;
constexpr std::uint16_t kTagApertureValue = 0x9202;
constexpr std::uint16_t kTagExposureBias = 0x9204;
constexpr std::uint16_t kTagMaxAperture = 0x9205;
constexpr std::uint16_t kTagMeteringMode = 0x9207;
constexpr std::uint16_t kTagFlash = 0x9209;
constexpr std::uint16_t kTagFocalLength = 0x920A;
constexpr std::uint16_t kTagPixelXDimension = 0xA002;
constexpr std::uint16_t kTagPixelYDimension = 0xA003;

constexpr std::uint16_t kTypeLong = 4;

constexpr std::uint64_t kSoiSearchLimit = 256;
constexpr std::uint64_t kTiffHeaderOffset = 12;
constexpr std::uint64_t kEntrySize = 12;
constexpr std::uint64_t kValueFieldSize = 4;
// The walk position is a signed 32-bit quantity; a position beyond it cannot be walked.
constexpr std::uint64_t kLastWalkPosition = std::numeric_limits<std::int32_t>::max();

struct TNameRow {
    unsigned Value;
    const char* Text;
};

constexpr const char* kUnknownText = "不明";

constexpr TNameRow kExposurePrograms[] = {
    {1, "マニュアル"},       {2, "プログラム"},       {3, "絞り優先AE"},   {4, "シャッター速度優先AE"},
    {5, "低速プログラムAE"}, {6, "高速プログラムAE"}, {7, "ポートレイト"},
};

constexpr TNameRow kMeteringModes[] = {
    {1, "平均測光"}, {2, "中央部重点測光"}, {3, "スポット測光"}, {4, "多点スポット測光"}, {5, "マルチパターン測光"},
};

template <std::size_t N>
std::string NameFromTable(const TNameRow (&table)[N], unsigned value)
{
    for (const TNameRow& row : table)
        if (row.Value == value)
            return row.Text;
    return kUnknownText;
}

// The file image read as the walk reads it: a read that would leave the
// image is a read error.
class TFileImage {
public:
    TFileImage(const unsigned char* data, std::size_t size) : FBytes(data, size) {}

    std::uint64_t Size() const { return FBytes.Size(); }
    const unsigned char* Data() const { return FBytes.Data(); }
    void SetBigEndian(bool bigEndian) { FBytes.SetBigEndian(bigEndian); }

    const unsigned char* At(std::uint64_t position, std::uint64_t count) const
    {
        return Checked(FBytes.At(position, count));
    }
    std::uint16_t Read16(std::uint64_t position) const { return Checked(FBytes.Read16(position)); }
    std::uint32_t Read32(std::uint64_t position) const { return Checked(FBytes.Read32(position)); }

private:
    static const unsigned char* Checked(const unsigned char* read)
    {
        if (!read)
            throw EReadError();
        return read;
    }
    template <class T>
    static T Checked(std::optional<T> read)
    {
        if (!read)
            throw EReadError();
        return *read;
    }

    TTiffBytes FBytes;
};

struct TFraction {
    std::uint32_t Numerator;
    std::uint32_t Denominator;
};

// Cameras write 0/0 or 0/1 for a value they do not know. Such a fraction,
// and a power of two beyond extended precision, has no value: its field
// stays empty and the walk goes on.
using TValue = std::optional<long double>;

TValue Divide(long double dividend, long double divisor)
{
    if (divisor == 0)
        return std::nullopt;
    return dividend / divisor;
}

TValue PowerOfTwo(TValue exponent)
{
    if (!exponent)
        return std::nullopt;
    const long double result = std::exp2(*exponent);
    if (std::isinf(result))
        return std::nullopt;
    return result;
}

using TText = std::optional<std::string>;

TText Format(TValue value, const char* suffix = "")
{
    if (!value)
        return std::nullopt;
    return FormatFloat(*value) + suffix;
}

// Round half to even, independent of the floating-point environment's rounding mode.
long double RoundHalfEven(long double value)
{
    const long double below = std::floor(value);
    const long double fraction = value - below;
    if (fraction < 0.5L)
        return below;
    if (fraction > 0.5L)
        return below + 1;
    return std::fmod(below, 2.0L) == 0 ? below : below + 1;
}

// The F-number from an APEX aperture value, to one decimal.
TText ApexAperture(const TFraction& f)
{
    const TValue power = PowerOfTwo(Divide(f.Numerator, f.Denominator));
    if (!power)
        return std::nullopt;
    return FormatFloat(RoundHalfEven(std::sqrt(*power) * 10) / 10);
}

// A field counts as absent when only spaces and control characters remain.
bool IsBlank(const std::string& text)
{
    for (unsigned char c : text)
        if (c > ' ')
            return false;
    return true;
}

// Answers whether a stretch of the image holds a byte above space, which is
// what decides whether a text is stored. Long stretches are answered from
// per-block counts made on first use, so that a crafted file whose every
// entry names a long text costs linear time, not quadratic.
class TVisibleBytes {
public:
    explicit TVisibleBytes(const TFileImage& image) : FImage(image) {}

    bool Any(std::uint64_t position, std::uint64_t count)
    {
        const std::uint64_t end = position + count;
        if (count <= 2 * kBlockSize)
            return Scan(position, end);
        if (FBefore.empty())
            CountBlocks();
        const std::uint64_t firstBlock = (position + kBlockSize - 1) / kBlockSize;
        const std::uint64_t endBlock = end / kBlockSize;
        return Scan(position, firstBlock * kBlockSize) || FBefore[endBlock] != FBefore[firstBlock] ||
               Scan(endBlock * kBlockSize, end);
    }

private:
    static constexpr std::uint64_t kBlockSize = 64;

    bool Scan(std::uint64_t from, std::uint64_t to) const
    {
        const unsigned char* data = FImage.Data();
        for (std::uint64_t i = from; i < to; ++i)
            if (data[i] > ' ')
                return true;
        return false;
    }

    // FBefore[k]: bytes above space in the whole blocks before block k.
    void CountBlocks()
    {
        const std::uint64_t blocks = FImage.Size() / kBlockSize;
        FBefore.assign(blocks + 1, 0);
        const unsigned char* data = FImage.Data();
        for (std::uint64_t k = 0; k < blocks; ++k) {
            std::uint64_t visible = 0;
            for (std::uint64_t i = k * kBlockSize; i < (k + 1) * kBlockSize; ++i)
                visible += data[i] > ' ';
            FBefore[k + 1] = FBefore[k] + visible;
        }
    }

    const TFileImage& FImage;
    std::vector<std::uint64_t> FBefore;
};

class TDirectoryWalk {
public:
    TDirectoryWalk(const TFileImage& image, std::uint64_t tiffBase, TExifSummary& summary)
        : FImage(image), FBase(tiffBase), FSummary(summary), FVisible(image)
    {
    }

    // Walks entries from the directory at `ifdOffset` in 12-byte steps until
    // tag 0 or the end of the image. The texts are written on every way out.
    void Run(std::uint32_t ifdOffset)
    {
        try {
            Walk(ifdOffset);
        } catch (...) {
            WriteTexts();
            throw;
        }
        WriteTexts();
    }

private:
    // Where the text to be stored in a field lies. Only the last text stored in
    // a field survives the walk, so each is built once, at the end.
    struct TPendingText {
        std::string* Field;
        std::uint64_t Position = 0;
        std::uint32_t Count = 0;
        bool Stored = false;
    };

    void Walk(std::uint32_t ifdOffset)
    {
        std::uint64_t position = EnterDirectory(ifdOffset);
        while (position < FImage.Size()) {
            if (position > kLastWalkPosition)
                throw EReadError();
            FImage.At(position, kEntrySize);
            const std::uint16_t tag = FImage.Read16(position);
            if (tag == 0)
                return;
            // Following the pointer only once keeps a pointer back into walked data from looping.
            if (tag == kTagExifPointer && !FExifPointerFollowed) {
                FExifPointerFollowed = true;
                position = EnterDirectory(ReadExifPointer(position));
                continue;
            }
            HandleEntry(tag, position);
            position += kEntrySize;
        }
    }

    // The position of a directory's first entry; its entry count (not used) must lie in the image.
    std::uint64_t EnterDirectory(std::uint32_t offset) const
    {
        FImage.At(FBase + offset, 2);
        const std::uint64_t first = FBase + offset + 2;
        if (first > kLastWalkPosition)
            throw EReadError();
        return first;
    }

    std::uint32_t Count(std::uint64_t entry) const { return FImage.Read32(entry + 4); }
    std::uint64_t ValueField(std::uint64_t entry) const { return entry + 8; }

    // Values that do not fit into the value field lie at the offset it holds;
    // of several values the first is the one reported.
    std::uint64_t FirstValuePosition(std::uint64_t entry, std::uint64_t valueSize) const
    {
        if (std::uint64_t(Count(entry)) * valueSize > kValueFieldSize)
            return FBase + FImage.Read32(ValueField(entry));
        return ValueField(entry);
    }

    std::uint32_t ReadExifPointer(std::uint64_t entry) const { return FImage.Read32(FirstValuePosition(entry, 4)); }

    std::uint32_t ReadShort(std::uint64_t entry) const { return FImage.Read16(FirstValuePosition(entry, 2)); }

    // The pixel dimensions may be stored as 16- or 32-bit numbers; the type field tells which.
    std::uint32_t ReadDimension(std::uint64_t entry) const
    {
        if (FImage.Read16(entry + 2) == kTypeLong)
            return FImage.Read32(FirstValuePosition(entry, 4));
        return ReadShort(entry);
    }

    // A text of up to four bytes stands in the value field itself. Its bytes
    // below 20 are dropped, so it is stored when it holds a byte above space.
    void NoteText(TPendingText& pending, std::uint64_t entry)
    {
        const std::uint32_t count = Count(entry);
        const std::uint64_t position =
            count > kValueFieldSize ? FBase + FImage.Read32(ValueField(entry)) : ValueField(entry);
        FImage.At(position, count);
        if (FVisible.Any(position, count))
            pending = {pending.Field, position, count, true};
    }

    void WriteTexts()
    {
        for (const TPendingText& pending : {FMaker, FModel, FDateTime}) {
            if (!pending.Stored)
                continue;
            const unsigned char* bytes = FImage.At(pending.Position, pending.Count);
            std::string text;
            for (std::uint32_t i = 0; i < pending.Count; ++i)
                if (bytes[i] >= 20)
                    text += char(bytes[i]);
            // Japanese cameras and phones write their texts in Shift-JIS.
            *pending.Field = Utf8OrCp932(text);
        }
    }

    TFraction ReadFraction(std::uint64_t entry) const
    {
        const std::uint64_t position = FBase + FImage.Read32(ValueField(entry));
        return {FImage.Read32(position), FImage.Read32(position + 4)};
    }

    static bool Store(std::string& field, const TText& text)
    {
        if (!text || IsBlank(*text))
            return false;
        field = *text;
        return true;
    }

    void StoreImageSize()
    {
        if (!FWidth.empty() && !FHeight.empty())
            Store(FSummary.ImageSize, FWidth + "×" + FHeight);
    }

    void HandleEntry(std::uint16_t tag, std::uint64_t entry)
    {
        // A fraction without values (count 0) has nothing to show.
        const bool hasFraction = Count(entry) >= 1;
        switch (tag) {
        case kTagMake: NoteText(FMaker, entry); break;
        case kTagModel: NoteText(FModel, entry); break;
        case kTagDateTimeOriginal: NoteText(FDateTime, entry); break;
        case kTagExposureTime:
            if (hasFraction && Store(FSummary.ShutterSpeed, ExposureTimeText(ReadFraction(entry))))
                FExposureTimeFound = true;
            break;
        case kTagFNumber: {
            // Unlike the other fractions, the F-number is read whatever its count.
            const TFraction f = ReadFraction(entry);
            if (Store(FSummary.Aperture, Format(Divide(f.Numerator, f.Denominator))))
                FFNumberFound = true;
            break;
        }
        case kTagShutterSpeedValue:
            if (hasFraction && !FExposureTimeFound)
                Store(FSummary.ShutterSpeed, ShutterSpeedValueText(ReadFraction(entry)));
            break;
        case kTagApertureValue:
            if (hasFraction && !FFNumberFound)
                Store(FSummary.Aperture, ApexAperture(ReadFraction(entry)));
            break;
        case kTagMaxAperture:
            if (hasFraction)
                Store(FSummary.MaxAperture, ApexAperture(ReadFraction(entry)));
            break;
        case kTagCompressedBitsPerPixel:
            if (hasFraction) {
                const TFraction f = ReadFraction(entry);
                if (const TValue ratio = Divide(f.Numerator, f.Denominator))
                    Store(FSummary.CompressionRatio,
                          std::to_string(static_cast<std::uint64_t>(std::trunc(*ratio))) + "/1");
            }
            break;
        case kTagExposureBias:
            if (hasFraction)
                Store(FSummary.ExposureBias, ExposureBiasText(ReadFraction(entry)));
            break;
        case kTagFocalLength:
            if (hasFraction) {
                const TFraction f = ReadFraction(entry);
                Store(FSummary.FocalLength, Format(Divide(f.Numerator, f.Denominator), "mm"));
            }
            break;
        case kTagExposureProgram:
            Store(FSummary.ExposureProgram, NameFromTable(kExposurePrograms, ReadShort(entry)));
            break;
        case kTagIsoSpeed: Store(FSummary.IsoSpeed, std::to_string(ReadShort(entry))); break;
        case kTagMeteringMode: Store(FSummary.MeteringMode, NameFromTable(kMeteringModes, ReadShort(entry))); break;
        case kTagFlash: {
            const std::uint32_t flash = ReadShort(entry);
            Store(FSummary.Flash, flash == 0 ? "OFF" : flash == 1 ? "ON" : kUnknownText);
            break;
        }
        case kTagPixelXDimension:
            FWidth = std::to_string(ReadDimension(entry));
            StoreImageSize();
            break;
        case kTagPixelYDimension:
            FHeight = std::to_string(ReadDimension(entry));
            StoreImageSize();
            break;
        default: break;
        }
    }

    static TText ExposureTimeText(const TFraction& f)
    {
        if (f.Denominator > f.Numerator) {
            const TText reciprocal = Format(Divide(f.Denominator, f.Numerator), "(s)");
            return reciprocal ? "1/" + *reciprocal : reciprocal;
        }
        return Format(Divide(f.Numerator, f.Denominator), "(s)");
    }

    // The APEX shutter speed is signed: a negative value is an exposure of more
    // than a second, shown in seconds like a long exposure time.
    static TText ShutterSpeedValueText(const TFraction& f)
    {
        const TValue apex = Divide(static_cast<std::int32_t>(f.Numerator), f.Denominator);
        if (!apex)
            return std::nullopt;
        if (*apex >= 0) {
            const TValue power = PowerOfTwo(apex);
            return power ? "1/" + FormatFloat(RoundHalfEven(*power)) : TText();
        }
        const TValue power = PowerOfTwo(-*apex);
        return power ? FormatFloat(RoundHalfEven(*power * 10) / 10) + "(s)" : TText();
    }

    static TText ExposureBiasText(const TFraction& f)
    {
        const TValue bias = Divide(static_cast<std::int32_t>(f.Numerator), f.Denominator);
        if (!bias)
            return std::nullopt;
        const long double tenths = RoundHalfEven(*bias * 10);
        std::string text = tenths > 0 ? "+" : "";
        text += FormatFloat(tenths / 10);
        text += "(EV)";
        return text;
    }

    const TFileImage& FImage;
    const std::uint64_t FBase;
    TExifSummary& FSummary;
    TVisibleBytes FVisible;
    TPendingText FMaker{&FSummary.Maker};
    TPendingText FModel{&FSummary.Model};
    TPendingText FDateTime{&FSummary.DateTime};
    bool FExposureTimeFound = false;
    bool FFNumberFound = false;
    bool FExifPointerFollowed = false;
    std::string FWidth;
    std::string FHeight;
};

bool HasJpgExtension(const std::string& path)
{
    const std::size_t nameStart = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return false;
    std::string extension = path.substr(dot);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return extension == ".jpg";
}

// Opens the picture without blocking. A folder can be opened but not read;
// anything else that is no regular file cannot be opened.
void OpenPicture(const std::string& path, TRegularFile& file)
{
    const int error = file.Open(path);
    if (error == EISDIR)
        throw EReadError();
    if (error != 0)
        throw EFOpenError(path, std::generic_category().message(error));
}

}  // namespace

bool ReadExifFromBytes(const unsigned char* data, std::size_t size, TExifSummary& summary, bool anySegment)
{
    summary = TExifSummary{};
    TFileImage image(data, size);

    std::uint64_t soi = 0;
    for (; soi < kSoiSearchLimit; ++soi) {
        const unsigned char* p = image.At(soi, 2);
        if (p[0] == 0xFF && p[1] == 0xD8)
            break;
    }
    if (soi == kSoiSearchLimit)
        return false;

    const unsigned char* marker = image.At(soi + 2, 2);
    std::uint64_t tiffBase = soi + kTiffHeaderOffset;
    if (marker[0] != 0xFF || marker[1] != 0xE1) {
        if (!anySegment)
            return false;
        const std::optional<TTiffData> tiff = FindExifTiffData(TTiffBytes(data, size), soi);
        if (!tiff)
            return false;
        tiffBase = tiff->Begin;
    }

    const unsigned char* byteOrder = image.At(tiffBase, 2);
    image.SetBigEndian(byteOrder[0] == 'M' && byteOrder[1] == 'M');
    const std::uint32_t ifd0Offset = image.Read32(tiffBase + 4);

    TDirectoryWalk(image, tiffBase, summary).Run(ifd0Offset);
    return true;
}

bool ReadExifFromTiff(const unsigned char* data, std::size_t size, TExifSummary& summary)
{
    summary = TExifSummary{};
    // A byte order and an IFD0 offset, at least.
    if (!data || size < 8)
        return false;
    TFileImage image(data, size);
    image.SetBigEndian(data[0] == 'M' && data[1] == 'M');
    // A block ends where its container says, often right after the last
    // directory's next-directory link, so the walk's next step can lie past
    // its end: that end is the end of the walk, with what it found.
    try {
        const std::uint32_t ifd0Offset = image.Read32(4);
        TDirectoryWalk(image, 0, summary).Run(ifd0Offset);
    } catch (const EReadError&) {
    }
    return true;
}

bool ReadExif(const std::string& path, std::string& Maker, std::string& Model, std::string& ShutterSpeed,
              std::string& Aperture, std::string& ExposureProgram, std::string& IsoSpeed, std::string& DateTime,
              std::string& CompressionRatio, std::string& ExposureBias, std::string& MaxAperture,
              std::string& MeteringMode, std::string& Flash, std::string& FocalLength, std::string& ImageSize)
{
    TExifSummary summary;
    // Runs on every way out, so that fields stored before an error reach the caller too.
    const auto deliver = [&] {
        Maker = std::move(summary.Maker);
        Model = std::move(summary.Model);
        ShutterSpeed = std::move(summary.ShutterSpeed);
        Aperture = std::move(summary.Aperture);
        ExposureProgram = std::move(summary.ExposureProgram);
        IsoSpeed = std::move(summary.IsoSpeed);
        DateTime = std::move(summary.DateTime);
        CompressionRatio = std::move(summary.CompressionRatio);
        ExposureBias = std::move(summary.ExposureBias);
        MaxAperture = std::move(summary.MaxAperture);
        MeteringMode = std::move(summary.MeteringMode);
        Flash = std::move(summary.Flash);
        FocalLength = std::move(summary.FocalLength);
        ImageSize = std::move(summary.ImageSize);
    };
    try {
        bool result = false;
        if (HasJpgExtension(path)) {
            TRegularFile file;
            OpenPicture(path, file);
            // The file is mapped, not copied: the walk sees the whole file as
            // one image while only the pages it reads are brought in.
            const TMappedFile image(file);
            if (image.Error() != 0)
                throw EReadError();
            result = ReadExifFromBytes(image.Data(), image.Size(), summary);
            if (image.Damaged())
                throw EReadError();
        }
        deliver();
        return result;
    } catch (...) {
        deliver();
        throw;
    }
}

std::string FormatFloat(long double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0";

    // Let the C library round to 15 significant digits; only its digits and
    // exponent are taken, so the locale's decimal point does not matter.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14Le", std::fabs(value));
    std::string digits;
    const char* p = buffer;
    for (; *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    const int exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string text = value < 0 ? "-" : "";
    if (exponent >= 15 || exponent < -5) {
        text += digits[0];
        if (digits.size() > 1) {
            text += '.';
            text.append(digits, 1);
        }
        text += 'E';
        text += std::to_string(exponent);
    } else if (exponent >= 0) {
        const std::size_t wholeDigits = std::size_t(exponent) + 1;
        if (digits.size() <= wholeDigits)
            text += digits + std::string(wholeDigits - digits.size(), '0');
        else
            text += digits.substr(0, wholeDigits) + "." + digits.substr(wholeDigits);
    } else {
        text += "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
    }
    return text;
}
