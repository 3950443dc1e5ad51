#include "ShowStep.h"

#include "Geometry.h"
#include "Orientation.h"

#include <utility>

namespace {

constexpr unsigned kBlack = 0xFF000000u;

// Whether the picture's kind has a loader and its files carry no camera data.
bool WithoutCameraData(TPictureKind kind)
{
    const TPictureLoader* loader = PictureLoaderOf(kind);
    return loader && !loader->CameraData;
}

}  // namespace

TShowPictureLoad::TShowPictureLoad(const std::string& shownPath, const std::string& diskPath, bool orientation,
                                   bool allFormats)
    : FOrientation(orientation)
{
    FPicture.DiskPath = diskPath;
    const TPictureLoader* loader = PictureLoaderOf(shownPath, allFormats);
    FPicture.Kind = loader ? loader->Kind : TPictureKind::Other;
    if (!loader)
        return;
    FRead = loader->CheckHeader(shownPath, diskPath);
    FPicture.HeaderRead = FRead->HeaderRead();
    FPicture.Identity = FRead->Identity();
    if (!FPicture.HeaderRead || !loader->CameraData)
        return;
    try {
        // An empty JPEG passes the header read with nothing read and holds no
        // file; it has no camera data either, and its failure is the decoder's.
        FPicture.ExifLine = FRead->ExifLine(allFormats);
    } catch (...) {
        FPicture.ExifError = std::current_exception();
    }
}

TShowPictureLoad::~TShowPictureLoad() = default;

bool TShowPictureLoad::Compose(QImage& composed, int sizeMode, const std::function<bool()>& cancelled)
{
    if (!FRead || !FPicture.HeaderRead || FPicture.ExifError)
        return true;
    try {
        const bool done = FRead->Compose(composed, sizeMode, cancelled, FOrientation);
        FPicture.Identity = FRead->Identity();
        if (!done)
            return false;
    } catch (...) {
        FPicture.Identity = FRead->Identity();
        FPicture.PictureError = std::current_exception();
        // A picture that fails is not drawn at all, not even the bands
        // decoded before the failure.
        FillRect(composed, {0, 0, composed.width(), composed.height()}, kBlack);
    }
    return true;
}

std::optional<TShowPicture> LoadShowPicture(const std::string& shownPath, const std::string& diskPath, int width,
                                            int height, int sizeMode, QImage composed,
                                            const std::function<bool()>& cancelled, bool orientation, bool allFormats)
{
    if (composed.size() != QSize(width, height) || composed.format() != QImage::Format_RGB32 || !composed.isDetached())
        composed = QImage(width, height, QImage::Format_RGB32);
    FillRect(composed, {0, 0, width, height}, kBlack);
    TShowPictureLoad load(shownPath, diskPath, orientation, allFormats);
    if (!load.Compose(composed, sizeMode, cancelled))
        return std::nullopt;
    TShowPicture result = std::move(load.Picture());
    result.Composed = std::move(composed);
    return result;
}

TShowPreview LoadShowPreview(const std::string& shownPath, const std::string& diskPath, bool orientation,
                             TPixelBuffer* buffer, bool allFormats)
{
    TShowPreview result;
    result.DiskPath = diskPath;
    if (orientation)
        result.Orientation = PictureOrientation(shownPath, diskPath, allFormats);
    try {
        result.Picture = LoadPreviewPicture(shownPath, diskPath, buffer, &result.Identity, orientation, allFormats);
    } catch (...) {
        result.Picture.reset();
    }
    result.Failed = !result.Picture || result.Picture->isNull();
    return result;
}

bool StillTheSameFile(const std::optional<TFileIdentity>& identity, const std::string& diskPath)
{
    return identity && IdentityOfPath(diskPath) == identity;
}

void PlayOutHeader(const TShowPicture& picture, TExifLineOutput& lines)
{
    if (WithoutCameraData(picture.Kind))
        return;
    if (!picture.HeaderRead) {
        lines.SetExifLineNow(std::string());
        return;
    }
    if (picture.ExifError)
        std::rethrow_exception(picture.ExifError);
    lines.SetExifLineNow(picture.ExifLine);
}

void PlayOutPicture(const TShowPicture& picture, TExifLineOutput& lines)
{
    if (picture.PictureError)
        std::rethrow_exception(picture.PictureError);
    // A bitmap has no camera data; the old line stays on screen until the
    // show has handed control back.
    if (WithoutCameraData(picture.Kind))
        lines.ClearExifLineLater();
}

void PlayOutPreview(const TShowPreview& preview, QImage& offscreen, int Wp, int Hp, int left, int top)
{
    if (!preview.Failed && preview.Picture && !preview.Picture->isNull())
        ComposeUprightPreview(offscreen, *preview.Picture, Wp, Hp, preview.Orientation, left, top);
}
