#include "WholePicture.h"

#include "ExifLine.h"
#include "ExifOrientation.h"
#include "FileAccess.h"
#include "Orientation.h"
#include "U_exif.h"

#include <cerrno>

namespace {

// The file of one load: opened without blocking, regular only, mapped.
class TOpenPicture {
public:
    // Opens and maps diskPath; Error() is 0 or the errno.
    explicit TOpenPicture(const std::string& diskPath)
    {
        FError = FFile.Open(diskPath);
        if (FError != 0)
            return;
        FIdentity = IdentityOfOpenFile(FFile.Fd());
        FMap = std::make_unique<TMappedFile>(FFile);
        FError = FMap->Error();
    }

    int Error() const { return FError; }
    const std::optional<TFileIdentity>& Identity() const { return FIdentity; }
    const unsigned char* Data() const { return FMap ? FMap->Data() : nullptr; }
    std::size_t Size() const { return FMap ? FMap->Size() : 0; }
    bool Damaged() const { return FMap && FMap->Damaged(); }

    // Throws EFOpenError when the file could not be opened or mapped.
    void Check(const std::string& shownPath) const
    {
        if (FError != 0)
            throw EFOpenError(shownPath, SystemReason(FError));
    }

    // Decodes the picture; a file cut while it was read has lost what the
    // picture showed, whatever the library made of the zeros.
    QImage Decode(const TWholeFormat& format, const std::string& shownPath, bool upright, int reduce) const
    {
        Check(shownPath);
        QImage picture;
        try {
            picture = format.Decode(Data(), Size(), upright, reduce);
        } catch (const EPictureFormatError&) {
            if (Damaged())
                throw EFOpenError(shownPath, SystemReason(EIO));
            throw;
        }
        if (Damaged())
            throw EFOpenError(shownPath, SystemReason(EIO));
        return picture;
    }

    // The EXIF orientation to apply after Decode.
    int Orientation(const TWholeFormat& format) const
    {
        if (FError != 0 || format.TurnsItself)
            return kOrientationAsStored;
        const TExifBlock block = format.FindExif(Data(), Size(), false);
        const int value = ReadOrientationFromTiff(block.Data, block.Size);
        return Damaged() ? kOrientationAsStored : value;
    }

private:
    TRegularFile FFile;
    std::unique_ptr<TMappedFile> FMap;
    std::optional<TFileIdentity> FIdentity;
    int FError = 0;
};

// One show step's picture of a whole-decoded kind: the file opened and mapped
// by the header check, so that the EXIF line and the picture come from the
// same bytes.
class TWholeRead : public TPictureRead {
public:
    TWholeRead(const TWholeFormat& format, const std::string& shownPath, const std::string& diskPath)
        : FFormat(format), FShownPath(shownPath), FOpen(diskPath)
    {
    }

    bool HeaderRead() const override { return true; }
    const std::optional<TFileIdentity>& Identity() const override { return FOpen.Identity(); }
    const TRegularFile* File() const override { return nullptr; }

    std::string ExifLine(bool) const override
    {
        if (FOpen.Error() != 0)
            return {};
        const TExifBlock block = FFormat.FindExif(FOpen.Data(), FOpen.Size(), true);
        std::string line = block.Size > 0 ? ExifLineOfTiff(block.Data, block.Size) : std::string();
        if (FOpen.Damaged())
            throw EReadError();
        return line;
    }

    bool Compose(QImage& composed, int sizeMode, const std::function<bool()>&, bool orientation) override
    {
        const QImage picture = FOpen.Decode(FFormat, FShownPath, orientation, 1);
        const int value = orientation ? FOpen.Orientation(FFormat) : kOrientationAsStored;
        ComposeUprightPicture(composed, picture, sizeMode, value);
        return true;
    }

private:
    const TWholeFormat& FFormat;
    std::string FShownPath;
    TOpenPicture FOpen;
};

}  // namespace

EPictureFormatError::EPictureFormatError(const std::string& kind, const std::string& reason)
    : EPexaroError(kind + " イメージが不正です: " + reason)
{
}

void CheckPictureSize(const char* kind, std::uint64_t width, std::uint64_t height)
{
    if (width == 0 || height == 0)
        throw EPictureFormatError(kind, "empty picture");
    // Both sides are at most 32 bits wide, so the product cannot wrap.
    if (width > 0xFFFFFFFFu || height > 0xFFFFFFFFu || width * height > kMaxPicturePixels)
        throw EPictureFormatError(kind, std::to_string(width) + " × " + std::to_string(height) +
                                            " pixels is larger than a picture can be");
}

QImage NewPicture(const char* kind, int width, int height)
{
    CheckPictureSize(kind, width > 0 ? std::uint64_t(width) : 0, height > 0 ? std::uint64_t(height) : 0);
    QImage picture(width, height, QImage::Format_RGB32);
    if (picture.isNull())
        throw EPictureFormatError(kind, "out of memory");
    return picture;
}

void ComposeOverBlack(QImage& picture, bool premultiplied, const QRect& area)
{
    const QRect rows = area.isNull() ? picture.rect() : area.intersected(picture.rect());
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = rows.left(); x <= rows.right(); ++x) {
            const QRgb p = row[x];
            const unsigned a = qAlpha(p);
            if (a == 255 || premultiplied) {
                row[x] = p | 0xFF000000u;
                continue;
            }
            const auto over = [a](unsigned c) { return static_cast<int>((c * a + 127) / 255); };
            row[x] = qRgb(over(unsigned(qRed(p))), over(unsigned(qGreen(p))), over(unsigned(qBlue(p))));
        }
    }
}

std::unique_ptr<TPictureRead> CheckWholeHeader(const TWholeFormat& format, const std::string& shownPath,
                                               const std::string& diskPath)
{
    return std::make_unique<TWholeRead>(format, shownPath, diskPath);
}

QImage LoadWholePicture(const TWholeFormat& format, const std::string& shownPath, const std::string& diskPath,
                        bool upright)
{
    const TOpenPicture open(diskPath);
    const QImage picture = open.Decode(format, shownPath, upright, 1);
    // A kind that turns itself came upright from its decode; the others take
    // the tag of the same open file.
    return upright ? TurnUpright(picture, open.Orientation(format)) : picture;
}

std::optional<QImage> LoadWholePreview(const TWholeFormat& format, const std::string& shownPath,
                                       const std::string& diskPath, std::optional<TFileIdentity>* identity,
                                       bool upright)
{
    const TOpenPicture open(diskPath);
    if (identity)
        *identity = open.Identity();
    return open.Decode(format, shownPath, upright, 8);
}

int WholePictureOrientation(const TWholeFormat& format, const std::string& diskPath) noexcept
{
    // A kind that turns itself needs nothing of its file for this answer.
    if (format.TurnsItself)
        return kOrientationAsStored;
    try {
        return TOpenPicture(diskPath).Orientation(format);
    } catch (...) {
        return kOrientationAsStored;
    }
}
