#include "PicturePreparer.h"

#include "ExifLine.h"
#include "ExifOrientation.h"
#include "Fitting.h"
#include "Geometry.h"
#include "Orientation.h"

#include <future>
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

std::optional<TShowPicture> LoadShowPicture(const std::string& shownPath, const std::string& diskPath, int width,
                                            int height, int sizeMode, QImage composed,
                                            const std::function<bool()>& cancelled, bool orientation)
{
    TShowPicture result;
    result.DiskPath = diskPath;
    if (composed.size() != QSize(width, height) || composed.format() != QImage::Format_RGB32 || !composed.isDetached())
        composed = QImage(width, height, QImage::Format_RGB32);
    result.Composed = std::move(composed);
    FillRect(result.Composed, {0, 0, width, height}, Black);

    switch (PictureKindOf(shownPath)) {
    case TPictureKind::Bitmap:
        result.HeaderRead = true;
        try {
            const QImage picture = LoadBitmapPicture(shownPath, diskPath, &result.Identity);
            ComposePicture(result.Composed, picture, sizeMode);
        } catch (...) {
            result.PictureError = std::current_exception();
        }
        break;
    case TPictureKind::Jpeg: {
        TJpegPicture jpeg;
        result.HeaderRead = jpeg.ReadHeader(diskPath);
        result.Identity = jpeg.Identity();
        if (!result.HeaderRead)
            break;
        try {
            // An empty file passes the header read with nothing read; it has
            // no camera data either, and its failure is the decoder's.
            if (jpeg.Width() > 0)
                result.ExifLine = ReadExifLine(*jpeg.File());
        } catch (...) {
            result.ExifError = std::current_exception();
            break;
        }
        try {
            if (!ComposeJpegPicture(result.Composed, jpeg, sizeMode, cancelled, orientation))
                return std::nullopt;
        } catch (...) {
            result.PictureError = std::current_exception();
            FillRect(result.Composed, {0, 0, width, height}, Black);
        }
        break;
    }
    case TPictureKind::Other: break;
    }
    return result;
}

TShowPreview LoadShowPreview(const std::string& shownPath, const std::string& diskPath, bool orientation)
{
    TShowPreview result;
    result.DiskPath = diskPath;
    if (orientation && PictureKindOf(shownPath) == TPictureKind::Jpeg)
        result.Orientation = ReadOrientation(diskPath);
    try {
        // A fresh image each time: the result leaves this thread.
        result.Picture = LoadPreviewPicture(shownPath, diskPath, nullptr, &result.Identity);
    } catch (...) {
        result.Error = std::current_exception();
    }
    return result;
}

TPicturePreparer::TPicturePreparer(int width, int height, int sizeMode, bool orientation)
    : FWidth(width), FHeight(height), FSizeMode(sizeMode), FOrientation(orientation), FThread([this] { Run(); })
{
}

TPicturePreparer::~TPicturePreparer()
{
    {
        const std::lock_guard lock(FLock);
        FStop = true;
        ++FGeneration;
    }
    FChanged.notify_all();
    FThread.join();
}

void TPicturePreparer::Prepare(TPrepareRequest request)
{
    {
        const std::lock_guard lock(FLock);
        ++FGeneration;
        FRequest = std::move(request);
        FResult.reset();
        FState = TState::Asked;
    }
    FChanged.notify_all();
}

std::optional<TPreparedPicture> TPicturePreparer::Take(const std::string& diskPath)
{
    std::unique_lock lock(FLock);
    std::optional<TPreparedPicture> taken;
    if (FState != TState::Empty && FRequest.DiskPath == diskPath) {
        FChanged.wait(lock, [this] { return FState == TState::Done; });
        taken = std::move(FResult);
    } else if (FState != TState::Empty) {
        ++FGeneration;
    }
    FResult.reset();
    FState = TState::Empty;
    return taken;
}

void TPicturePreparer::Discard()
{
    const std::lock_guard lock(FLock);
    ++FGeneration;
    FResult.reset();
    FState = TState::Empty;
}

void TPicturePreparer::GiveBack(QImage bitmap)
{
    const std::lock_guard lock(FLock);
    FSpare = std::move(bitmap);
}

std::string TPicturePreparer::ReadyPath() const
{
    const std::lock_guard lock(FLock);
    return FState == TState::Done ? FRequest.DiskPath : std::string();
}

bool TPicturePreparer::Working() const
{
    const std::lock_guard lock(FLock);
    return FState == TState::Working;
}

void TPicturePreparer::Run()
{
    std::unique_lock lock(FLock);
    for (;;) {
        FChanged.wait(lock, [this] { return FStop || FState == TState::Asked; });
        if (FStop)
            return;
        const unsigned generation = FGeneration;
        const TPrepareRequest request = FRequest;
        QImage bitmap = std::move(FSpare);
        FSpare = QImage();
        FState = TState::Working;
        lock.unlock();

        // Asked between bands of the decode: a newer request, a discard or
        // the end makes this work worthless.
        const auto cancelled = [this, generation] {
            const std::lock_guard check(FLock);
            return FGeneration != generation;
        };
        TPreparedPicture prepared;
        std::optional<TShowPicture> picture;
        bool failed = false;
        try {
            // The preview is decoded beside the picture, on a thread of its
            // own: a 1/8 decode still reads every block of its file, so
            // one after the other would take nearly twice as long.
            std::future<TShowPreview> preview;
            if (request.WithPreview)
                preview = std::async(std::launch::async, [this, &request] {
                    return LoadShowPreview(request.PreviewShownPath, request.PreviewDiskPath, FOrientation);
                });
            picture = LoadShowPicture(request.ShownPath, request.DiskPath, FWidth, FHeight, FSizeMode,
                                      std::move(bitmap), cancelled, FOrientation);
            if (preview.valid())
                prepared.Preview = preview.get();
        } catch (...) {
            // Only the memory for the paths or the results can fail here; the
            // step then loads the picture itself, as it would have anyway.
            picture.reset();
            failed = true;
        }

        lock.lock();
        if (FGeneration == generation && (picture || failed)) {
            if (picture) {
                prepared.Picture = std::move(*picture);
                FResult = std::move(prepared);
            }
            FState = TState::Done;
        } else if (picture && FSpare.isNull()) {
            FSpare = std::move(picture->Composed);
        }
        FChanged.notify_all();
    }
}
