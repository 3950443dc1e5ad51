#include "BitmapLoader.h"

#include "FileAccess.h"
#include "Fitting.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <unistd.h>

namespace {

// Qt's default limit for images read through QImageReader is 128 MB, which
// turns a large but valid bitmap into an "invalid" one. Our own header checks
// come first and are tighter.
constexpr int kMaxBitmapMegabytes = 2048;

// The parts of a bitmap's headers that decide how much it needs.
struct TBitmapHeader {
    std::uint32_t HeaderSize = 0;
    std::int64_t Width = 0;
    std::int64_t Height = 0;  // negative: top-down
    unsigned BitCount = 0;
    std::uint32_t Compression = 0;
};

std::uint32_t LittleEndian32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

unsigned LittleEndian16(const unsigned char* p)
{
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

constexpr std::size_t kBitmapFileHeaderSize = 14;
constexpr std::size_t kOldBitmapHeaderSize = 12;  // OS/2 1.x: 16-bit sizes
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;

// Judges a bitmap by its headers alone, before any of the rest is read:
// the magic, the header size, and a size the file can really hold. An
// uncompressed bitmap must hold every row it declares; a run-length coded one
// can describe a large area in a few bytes, so its area has a limit of its own.
bool BitmapHeaderIsSound(const unsigned char* head, std::size_t got, std::uint64_t fileSize)
{
    if (got < kBitmapFileHeaderSize + 4 || head[0] != 'B' || head[1] != 'M')
        return false;
    TBitmapHeader h;
    h.HeaderSize = LittleEndian32(head + kBitmapFileHeaderSize);
    const unsigned char* info = head + kBitmapFileHeaderSize;
    if (h.HeaderSize < kOldBitmapHeaderSize || kBitmapFileHeaderSize + std::uint64_t(h.HeaderSize) > fileSize)
        return false;
    if (h.HeaderSize == kOldBitmapHeaderSize) {
        if (got < kBitmapFileHeaderSize + kOldBitmapHeaderSize)
            return false;
        h.Width = LittleEndian16(info + 4);
        h.Height = LittleEndian16(info + 6);
        h.BitCount = LittleEndian16(info + 10);
    } else {
        if (got < kBitmapFileHeaderSize + 16)
            return false;
        h.Width = static_cast<std::int32_t>(LittleEndian32(info + 4));
        h.Height = static_cast<std::int32_t>(LittleEndian32(info + 8));
        h.BitCount = LittleEndian16(info + 14);
        if (h.HeaderSize >= 20 && got >= kBitmapFileHeaderSize + 20)
            h.Compression = LittleEndian32(info + 16);
    }
    const std::int64_t rows = h.Height < 0 ? -h.Height : h.Height;
    // A size of 0 is left to the reader, which refuses it.
    if (h.Width <= 0 || rows == 0)
        return true;
    const std::uint64_t pixels = std::uint64_t(h.Width) * std::uint64_t(rows);
    if (pixels > kMaxPicturePixels)
        return false;
    if (h.Compression == kCompressionRle8 || h.Compression == kCompressionRle4)
        return pixels <= kMaxRunLengthBitmapPixels;
    // The rows start where the file header says, after headers and palette.
    const std::uint64_t dataOffset =
        std::max<std::uint64_t>(LittleEndian32(head + 10), kBitmapFileHeaderSize + h.HeaderSize);
    const std::uint64_t rowBytes = (std::uint64_t(h.Width) * h.BitCount + 31) / 32 * 4;
    return dataOffset + rowBytes * std::uint64_t(rows) <= fileSize;
}

// A bitmap of one show step: nothing is opened before the decode, which reads
// the whole file and fits it.
class TBitmapRead : public TPictureRead {
public:
    TBitmapRead(const std::string& shownPath, const std::string& diskPath) : FShownPath(shownPath), FDiskPath(diskPath)
    {
    }

    bool HeaderRead() const override { return true; }
    const std::optional<TFileIdentity>& Identity() const override { return FIdentity; }
    const TRegularFile* File() const override { return nullptr; }

    bool Compose(QImage& composed, int sizeMode, const std::function<bool()>&, bool) override
    {
        const QImage picture = LoadBitmapPicture(FShownPath, FDiskPath, &FIdentity);
        ComposePicture(composed, picture, sizeMode);
        return true;
    }

private:
    std::string FShownPath;
    std::string FDiskPath;
    std::optional<TFileIdentity> FIdentity;
};

}  // namespace

EInvalidGraphic::EInvalidGraphic() : EPexaroError("ビットマップイメージが不正です")
{
}

QImage LoadBitmapPicture(const std::string& shownPath, const std::string& diskPath,
                         std::optional<TFileIdentity>* identity)
{
    TRegularFile file;
    if (identity)
        identity->reset();
    if (const int error = file.Open(diskPath))
        throw EFOpenError(shownPath, SystemReason(error));
    if (identity)
        *identity = IdentityOfOpenFile(file.Fd());

    // The largest header a bitmap has: the file header and a version 5 header.
    unsigned char head[kBitmapFileHeaderSize + 124] = {};
    ssize_t got;
    do
        got = ::pread(file.Fd(), head, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof head, file.Size())), 0);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        throw EFOpenError(shownPath, SystemReason(errno));
    if (!BitmapHeaderIsSound(head, static_cast<std::size_t>(got), file.Size()))
        throw EInvalidGraphic();

    // Mapped, not copied: Qt's reader takes the pages it reads, no more.
    const TMappedFile map(file);
    if (map.Error() != 0)
        throw EFOpenError(shownPath, SystemReason(map.Error()));
    QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(map.Data()), static_cast<qsizetype>(map.Size()));
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, "bmp");
    // Only the BMP reader may judge the file: a PNG named .bmp is not a
    // bitmap.
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(kMaxBitmapMegabytes);
    QImage image;
    const bool read = reader.read(&image);
    // A file cut while it was read has lost what the picture showed.
    if (map.Damaged())
        throw EFOpenError(shownPath, SystemReason(EIO));
    if (!read || image.isNull())
        throw EInvalidGraphic();
    if (image.format() != QImage::Format_RGB32)
        image.convertTo(QImage::Format_RGB32);
    return image;
}

QImage LoadBitmapPicture(const std::string& shownPath, const std::string& diskPath)
{
    return LoadBitmapPicture(shownPath, diskPath, nullptr);
}

std::unique_ptr<TPictureRead> CheckBitmapHeader(const std::string& shownPath, const std::string& diskPath)
{
    return std::make_unique<TBitmapRead>(shownPath, diskPath);
}

std::optional<QImage> LoadBitmapPreview(const std::string& shownPath, const std::string& diskPath, TPixelBuffer*,
                                        std::optional<TFileIdentity>* identity)
{
    return LoadBitmapPicture(shownPath, diskPath, identity);
}
