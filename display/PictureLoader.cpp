#include "PictureLoader.h"

#include <QImage>

namespace {

// A bitmap carries no orientation tag.
QImage DecodeBitmap(const std::string& shownPath, const std::string& diskPath, bool)
{
    return LoadBitmapPicture(shownPath, diskPath);
}

// In the order the extensions are compared.
constexpr TPictureLoader kLoaders[] = {
    {TPictureKind::Jpeg, ".jpg", true, CheckJpegHeader, LoadJpegPicture, LoadJpegPreview},
    {TPictureKind::Bitmap, ".bmp", false, CheckBitmapHeader, DecodeBitmap, LoadBitmapPreview},
};

}  // namespace

TPictureKind PictureKindOf(const std::string& path)
{
    const TPictureLoader* loader = PictureLoaderOf(path);
    return loader ? loader->Kind : TPictureKind::Other;
}

const TPictureLoader* PictureLoaderOf(TPictureKind kind)
{
    for (const TPictureLoader& loader : kLoaders)
        if (loader.Kind == kind)
            return &loader;
    return nullptr;
}

const TPictureLoader* PictureLoaderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return nullptr;
    const std::string_view extension = std::string_view(path).substr(dot);
    for (const TPictureLoader& loader : kLoaders)
        if (extension == loader.Extension)
            return &loader;
    return nullptr;
}

QImage LoadPicture(const std::string& shownPath, const std::string& diskPath, bool orientation)
{
    const TPictureLoader* loader = PictureLoaderOf(shownPath);
    if (!loader)
        loader = PictureLoaderOf(TPictureKind::Bitmap);
    return loader->Decode(shownPath, diskPath, orientation);
}

std::optional<QImage> LoadPreviewPicture(const std::string& shownPath, const std::string& diskPath,
                                         TPixelBuffer* buffer, std::optional<TFileIdentity>* identity)
{
    if (identity)
        identity->reset();
    const TPictureLoader* loader = PictureLoaderOf(shownPath);
    if (!loader)
        return std::nullopt;
    return loader->DecodePreview(shownPath, diskPath, buffer, identity);
}
