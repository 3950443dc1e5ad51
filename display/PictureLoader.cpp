#include "PictureLoader.h"

#include "ExifOrientation.h"

#include <QImage>

#include <iterator>

namespace {

QImage DecodeJpeg(const std::string& shownPath, const std::string& diskPath, bool orientation)
{
    return LoadJpegPicture(shownPath, diskPath, orientation);
}

std::optional<QImage> DecodeJpegPreview(const std::string& shownPath, const std::string& diskPath, TPixelBuffer* buffer,
                                        std::optional<TFileIdentity>* identity, bool)
{
    return LoadJpegPreview(shownPath, diskPath, buffer, identity);
}

int JpegOrientation(const std::string& diskPath)
{
    return ReadOrientation(diskPath);
}

QImage DecodeBitmap(const std::string& shownPath, const std::string& diskPath, bool)
{
    return LoadBitmapPicture(shownPath, diskPath);
}

std::optional<QImage> DecodeBitmapPreview(const std::string& shownPath, const std::string& diskPath,
                                          TPixelBuffer* buffer, std::optional<TFileIdentity>* identity, bool)
{
    return LoadBitmapPreview(shownPath, diskPath, buffer, identity);
}

int AsStored(const std::string&)
{
    return kOrientationAsStored;
}

// The rows of a kind decoded whole by its own library (WholePicture.h).
template <const TWholeFormat& kFormat>
constexpr TPictureLoader WholeRow(TPictureKind kind, std::string_view extension)
{
    return {kind,
            extension,
            true,
            CheckWholeHeaderOf<kFormat>,
            LoadWholePictureOf<kFormat>,
            LoadWholePreviewOf<kFormat>,
            WholePictureOrientationOf<kFormat>,
            false};
}

// In the order the extensions are compared.
constexpr TPictureLoader kLoaders[] = {
    {TPictureKind::Jpeg, ".jpg", true, CheckJpegHeader, DecodeJpeg, DecodeJpegPreview, JpegOrientation, true},
    {TPictureKind::Bitmap, ".bmp", false, CheckBitmapHeader, DecodeBitmap, DecodeBitmapPreview, AsStored, false},
    {TPictureKind::Jpeg, ".jpeg", true, CheckJpegHeader, DecodeJpeg, DecodeJpegPreview, JpegOrientation, true},
    {TPictureKind::Jpeg, ".jpe", true, CheckJpegHeader, DecodeJpeg, DecodeJpegPreview, JpegOrientation, true},
    WholeRow<kPngFormat>(TPictureKind::Png, ".png"),
    WholeRow<kWebpFormat>(TPictureKind::Webp, ".webp"),
    WholeRow<kHeifFormat>(TPictureKind::Heif, ".heic"),
    WholeRow<kHeifFormat>(TPictureKind::Heif, ".heif"),
    WholeRow<kHeifFormat>(TPictureKind::Heif, ".avif"),
    WholeRow<kTiffFormat>(TPictureKind::Tiff, ".tif"),
    WholeRow<kTiffFormat>(TPictureKind::Tiff, ".tiff"),
};
// The rows of ".jpg" and ".bmp", the kinds read without FORMATS=ALL.
constexpr std::size_t kClassicRows = 2;

}  // namespace

TPictureKind PictureKindOf(const std::string& path, bool allFormats)
{
    const TPictureLoader* loader = PictureLoaderOf(path, allFormats);
    return loader ? loader->Kind : TPictureKind::Other;
}

const TPictureLoader* PictureLoaderOf(TPictureKind kind)
{
    for (const TPictureLoader& loader : kLoaders)
        if (loader.Kind == kind)
            return &loader;
    return nullptr;
}

const TPictureLoader* PictureLoaderOf(const std::string& path, bool allFormats)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return nullptr;
    const std::string_view extension = std::string_view(path).substr(dot);
    const std::size_t rows = allFormats ? std::size(kLoaders) : kClassicRows;
    for (std::size_t i = 0; i < rows; ++i)
        if (extension == kLoaders[i].Extension)
            return &kLoaders[i];
    return nullptr;
}

QImage LoadPicture(const std::string& shownPath, const std::string& diskPath, bool orientation, bool allFormats)
{
    const TPictureLoader* loader = PictureLoaderOf(shownPath, allFormats);
    if (!loader)
        loader = PictureLoaderOf(TPictureKind::Bitmap);
    return loader->Decode(shownPath, diskPath, orientation);
}

int PictureOrientation(const std::string& shownPath, const std::string& diskPath, bool allFormats)
{
    const TPictureLoader* loader = PictureLoaderOf(shownPath, allFormats);
    if (!loader || !loader->CameraData)
        return kOrientationAsStored;
    return loader->Orientation(diskPath);
}

std::optional<QImage> LoadPreviewPicture(const std::string& shownPath, const std::string& diskPath,
                                         TPixelBuffer* buffer, std::optional<TFileIdentity>* identity, bool upright,
                                         bool allFormats)
{
    if (identity)
        identity->reset();
    const TPictureLoader* loader = PictureLoaderOf(shownPath, allFormats);
    if (!loader)
        return std::nullopt;
    return loader->DecodePreview(shownPath, diskPath, buffer, identity, upright);
}
