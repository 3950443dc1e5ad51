#include "PicturePreparer.h"

#include <future>
#include <utility>

TPicturePreparer::TPicturePreparer(int width, int height, int sizeMode, bool orientation, bool allFormats)
    : FWidth(width), FHeight(height), FSizeMode(sizeMode), FOrientation(orientation), FAllFormats(allFormats),
      FThread([this] { Run(); })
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
                    return LoadShowPreview(request.PreviewShownPath, request.PreviewDiskPath, FOrientation, nullptr,
                                           FAllFormats);
                });
            picture = LoadShowPicture(request.ShownPath, request.DiskPath, FWidth, FHeight, FSizeMode,
                                      std::move(bitmap), cancelled, FOrientation, FAllFormats);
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
