#include "ShowStep.h"

#include "ExifLine.h"
#include "ExifOrientation.h"
#include "Fitting.h"
#include "Geometry.h"
#include "Orientation.h"

#include <utility>

namespace {

constexpr unsigned Black = 0xFF000000u;

}  // namespace

bool ComposeJpegPicture(QImage& offscreen, TJpegPicture& jpeg, int sizeMode, const std::function<bool()>& cancelled,
                        bool orientation)
{
    const int value = orientation && jpeg.File() ? ReadOrientation(*jpeg.File()) : OrientationAsStored;
    if (value != OrientationAsStored) {
        TUprightBandDraw upright;
        return jpeg.DecodeInBands(
            [&](int width, int height) { upright = FitUprightInBands(offscreen, width, height, sizeMode, value); },
            [&](int first, int count, const unsigned char* const* rows) { upright.DrawRows(first, count, rows); },
            cancelled);
    }
    TBandDraw draw;
    return jpeg.DecodeInBands(
        [&](int width, int height) { draw = FitInBands(offscreen, width, height, sizeMode); },
        [&](int first, int count, const unsigned char* const* rows) { draw.DrawRows(first, count, rows); }, cancelled);
}

TShowPictureLoad::TShowPictureLoad(const std::string& shownPath, const std::string& diskPath, bool orientation)
    : FShownPath(shownPath), FOrientation(orientation)
{
    FPicture.DiskPath = diskPath;
    FPicture.Kind = PictureKindOf(shownPath);
    if (FPicture.Kind == TPictureKind::Bitmap) {
        FPicture.HeaderRead = true;
        return;
    }
    if (FPicture.Kind != TPictureKind::Jpeg)
        return;
    FPicture.HeaderRead = FJpeg.ReadHeader(diskPath);
    FPicture.Identity = FJpeg.Identity();
    if (!FPicture.HeaderRead)
        return;
    try {
        // An empty file passes the header read with nothing read; it has no
        // camera data either, and its failure is the decoder's.
        if (FJpeg.Width() > 0)
            FPicture.ExifLine = ReadExifLine(*FJpeg.File());
    } catch (...) {
        FPicture.ExifError = std::current_exception();
    }
}

TShowPictureLoad::~TShowPictureLoad() = default;

bool TShowPictureLoad::Compose(QImage& composed, int sizeMode, const std::function<bool()>& cancelled)
{
    switch (FPicture.Kind) {
    case TPictureKind::Bitmap:
        try {
            const QImage picture = LoadBitmapPicture(FShownPath, FPicture.DiskPath, &FPicture.Identity);
            ComposePicture(composed, picture, sizeMode);
        } catch (...) {
            FPicture.PictureError = std::current_exception();
        }
        break;
    case TPictureKind::Jpeg:
        if (!FPicture.HeaderRead || FPicture.ExifError)
            break;
        try {
            if (!ComposeJpegPicture(composed, FJpeg, sizeMode, cancelled, FOrientation))
                return false;
        } catch (...) {
            // A picture that fails is not drawn at all.
            FPicture.PictureError = std::current_exception();
            FillRect(composed, {0, 0, composed.width(), composed.height()}, Black);
        }
        break;
    case TPictureKind::Other: break;
    }
    return true;
}

std::optional<TShowPicture> LoadShowPicture(const std::string& shownPath, const std::string& diskPath, int width,
                                            int height, int sizeMode, QImage composed,
                                            const std::function<bool()>& cancelled, bool orientation)
{
    if (composed.size() != QSize(width, height) || composed.format() != QImage::Format_RGB32 || !composed.isDetached())
        composed = QImage(width, height, QImage::Format_RGB32);
    FillRect(composed, {0, 0, width, height}, Black);
    TShowPictureLoad load(shownPath, diskPath, orientation);
    if (!load.Compose(composed, sizeMode, cancelled))
        return std::nullopt;
    TShowPicture result = std::move(load.Picture());
    result.Composed = std::move(composed);
    return result;
}

TShowPreview LoadShowPreview(const std::string& shownPath, const std::string& diskPath, bool orientation,
                             TPixelBuffer* buffer)
{
    TShowPreview result;
    result.DiskPath = diskPath;
    if (orientation && PictureKindOf(shownPath) == TPictureKind::Jpeg)
        result.Orientation = ReadOrientation(diskPath);
    try {
        result.Picture = LoadPreviewPicture(shownPath, diskPath, buffer, &result.Identity);
    } catch (...) {
        result.Error = std::current_exception();
    }
    return result;
}

bool StillTheSameFile(const std::optional<TFileIdentity>& identity, const std::string& diskPath)
{
    return identity && IdentityOfPath(diskPath) == identity;
}

void PlayOutHeader(const TShowPicture& picture, TExifLineOutput& lines)
{
    if (picture.Kind == TPictureKind::Bitmap)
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
    if (picture.Kind == TPictureKind::Bitmap)
        lines.ClearExifLineLater();
}

void PlayOutPreview(const TShowPreview& preview, QImage& offscreen, int Wp, int Hp)
{
    if (preview.Error)
        std::rethrow_exception(preview.Error);
    if (preview.Picture && !preview.Picture->isNull())
        ComposeUprightPreview(offscreen, *preview.Picture, Wp, Hp, preview.Orientation);
}
