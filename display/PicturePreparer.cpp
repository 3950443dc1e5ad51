#include "PicturePreparer.h"

#include "PictureLoader.h"

#include <algorithm>
#include <future>
#include <memory>
#include <utility>

TPicturePreparer::TPicturePreparer(int width, int height, int sizeMode, bool orientation, bool allFormats,
                                   TWorkHook hook)
    : FWidth(width), FHeight(height), FSizeMode(sizeMode), FOrientation(orientation), FAllFormats(allFormats),
      FHook(std::move(hook)), FThread([this] { Run(); })
{
}

TPicturePreparer::~TPicturePreparer()
{
    {
        const std::lock_guard lock(FLock);
        FStop = true;
        FWorkingId = 0;
    }
    FChanged.notify_all();
    FThread.join();
}

int TPicturePreparer::HeldLocked() const
{
    // The worker's bitmap counts from the moment it takes a job until the
    // result is filed or the bitmap is back as the spare.
    int held = (FSpare.isNull() ? 0 : 1) + (FBusy ? 1 : 0);
    for (const TJob& job : FJobs)
        if (job.Result && !job.Result->Picture.Composed.isNull())
            ++held;
    return held;
}

void TPicturePreparer::DropLocked(std::list<TJob>::iterator job)
{
    if (job->State == TState::Working)
        FWorkingId = 0;  // the worker sees it at its next band or read
    FJobs.erase(job);
}

void TPicturePreparer::KeepSpareLocked(QImage bitmap)
{
    if (FSpare.isNull() && HeldLocked() < kMaxBitmaps)
        FSpare = std::move(bitmap);
}

void TPicturePreparer::Prepare(const std::vector<TPrepareRequest>& requests)
{
    {
        const std::lock_guard lock(FLock);
        std::list<TJob> ordered;
        for (const TPrepareRequest& request : requests) {
            if (static_cast<int>(ordered.size()) == kMaxBitmaps)
                break;
            const auto same = [&request](const TJob& job) { return job.Request == request; };
            if (std::any_of(ordered.begin(), ordered.end(), same))
                continue;
            const auto found = std::find_if(FJobs.begin(), FJobs.end(), same);
            if (found != FJobs.end())
                ordered.splice(ordered.end(), FJobs, found);
            else
                ordered.push_back({request, TState::Asked, FNextId++, std::nullopt});
        }
        while (!FJobs.empty())
            DropLocked(FJobs.begin());
        FJobs = std::move(ordered);
    }
    FChanged.notify_all();
}

void TPicturePreparer::Keep(const TPrepareRequest& request, TPreparedPicture picture)
{
    const std::lock_guard lock(FLock);
    for (auto job = FJobs.begin(); job != FJobs.end(); ++job)
        if (job->Request == request) {
            DropLocked(job);
            break;
        }
    if (HeldLocked() >= kMaxBitmaps && !FSpare.isNull())
        FSpare = QImage();
    if (HeldLocked() >= kMaxBitmaps)
        return;
    FJobs.push_back({request, TState::Done, FNextId++, std::move(picture)});
}

std::optional<TPreparedPicture> TPicturePreparer::Take(const std::string& diskPath, const std::string& previewDiskPath)
{
    std::unique_lock lock(FLock);
    FStillSince = std::chrono::steady_clock::now();
    const auto matches = [&](const TJob& job) {
        if (job.Request.DiskPath != diskPath)
            return false;
        // A preview drawn in already must be the one this step draws.
        return !job.Result || !job.Result->PreviewDrawn || job.Request.PreviewDiskPath == previewDiskPath;
    };
    auto wanted = std::find_if(FJobs.begin(), FJobs.end(), matches);
    const unsigned id = wanted == FJobs.end() ? 0 : wanted->Id;
    // A step cancels whatever was still to be done for another picture.
    for (auto job = FJobs.begin(); job != FJobs.end();) {
        const auto next = std::next(job);
        if (job->Id != id && job->State != TState::Done)
            DropLocked(job);
        job = next;
    }
    FChanged.notify_all();
    if (id == 0)
        return std::nullopt;
    const auto find = [this, id] {
        return std::find_if(FJobs.begin(), FJobs.end(), [id](const TJob& job) { return job.Id == id; });
    };
    // Being prepared, or about to be once the worker has left what was just
    // cancelled: the rest of that work is the shortest way to the picture,
    // as long as the worker gets on.
    unsigned long seen = FProgress;
    FAwaitedId = id;
    FChanged.notify_all();
    while (wanted->State != TState::Done) {
        const bool ended = FChanged.wait_for(lock, kStallLimit, [&] {
            wanted = find();
            return wanted == FJobs.end() || wanted->State == TState::Done;
        });
        if (ended)
            break;
        wanted = find();
        // A picture its library decodes whole tells no progress and cannot
        // stop; loading it here would be the same decode again, on this
        // thread, so the worker's is waited for to its end.
        if (FProgress == seen && FWorkingId == id && FWorkingWhole)
            continue;
        if (FProgress == seen) {
            FAwaitedId = 0;
            DropLocked(wanted);
            return std::nullopt;
        }
        seen = FProgress;
    }
    FAwaitedId = 0;
    if (wanted == FJobs.end())
        return std::nullopt;
    std::optional<TPreparedPicture> taken = std::move(wanted->Result);
    FJobs.erase(wanted);
    return taken;
}

void TPicturePreparer::Discard()
{
    const std::lock_guard lock(FLock);
    while (!FJobs.empty())
        DropLocked(FJobs.begin());
}

void TPicturePreparer::Release()
{
    const std::lock_guard lock(FLock);
    while (!FJobs.empty())
        DropLocked(FJobs.begin());
    FSpare = QImage();
}

void TPicturePreparer::GiveBack(QImage bitmap)
{
    const std::lock_guard lock(FLock);
    KeepSpareLocked(std::move(bitmap));
}

std::string TPicturePreparer::ReadyPath() const
{
    const std::lock_guard lock(FLock);
    return !FJobs.empty() && FJobs.front().State == TState::Done ? FJobs.front().Request.DiskPath : std::string();
}

bool TPicturePreparer::Ready(const std::string& diskPath) const
{
    const std::lock_guard lock(FLock);
    return std::any_of(FJobs.begin(), FJobs.end(), [&diskPath](const TJob& job) {
        return job.State == TState::Done && job.Request.DiskPath == diskPath;
    });
}

bool TPicturePreparer::Working() const
{
    const std::lock_guard lock(FLock);
    return std::any_of(FJobs.begin(), FJobs.end(), [](const TJob& job) { return job.State == TState::Working; });
}

bool TPicturePreparer::AllReady() const
{
    const std::lock_guard lock(FLock);
    return std::all_of(FJobs.begin(), FJobs.end(), [](const TJob& job) { return job.State == TState::Done; });
}

int TPicturePreparer::BitmapsHeld() const
{
    const std::lock_guard lock(FLock);
    return HeldLocked();
}

void TPicturePreparer::Run()
{
    std::unique_lock lock(FLock);
    for (;;) {
        auto job = FJobs.end();
        FChanged.wait(lock, [&] {
            // What a step waits for comes first, else the first asked.
            job = std::find_if(FJobs.begin(), FJobs.end(),
                               [this](const TJob& j) { return j.State == TState::Asked && j.Id == FAwaitedId; });
            if (job == FJobs.end())
                job = std::find_if(FJobs.begin(), FJobs.end(), [](const TJob& j) { return j.State == TState::Asked; });
            return FStop || job != FJobs.end();
        });
        if (FStop)
            return;
        // The pictures of the other keys only once the show has stood still
        // for a moment since its last step and since the last picture was
        // ready: a show stepping on at once (TIME 0) would cancel them
        // unfinished, and meanwhile they take a core from the step.
        if (job != FJobs.begin() && job->Id != FAwaitedId) {
            const auto due = FStillSince + kQuietBeforeOthers;
            if (std::chrono::steady_clock::now() < due) {
                FChanged.wait_until(lock, due);
                continue;
            }
        }
        const unsigned id = job->Id;
        const TPrepareRequest request = job->Request;
        QImage bitmap = std::move(FSpare);
        FSpare = QImage();
        job->State = TState::Working;
        FWorkingId = id;
        const TPictureLoader* loader = PictureLoaderOf(request.ShownPath, FAllFormats);
        FWorkingWhole = loader && !loader->Banded;
        FBusy = true;
        lock.unlock();

        if (FHook)
            FHook(request);
        // Asked between bands of the decode and before every read: a step
        // for another picture, a newer plan, a discard or the end makes this
        // work worthless. Each question is also a sign of progress.
        const auto cancelled = [this, id] {
            const std::lock_guard check(FLock);
            ++FProgress;
            return FWorkingId != id;
        };
        TPreparedPicture prepared;
        std::optional<TShowPicture> picture;
        bool failed = false;
        try {
            // The preview is decoded beside the picture, on a thread of its
            // own: a 1/8 decode still reads every block of its file, so
            // one after the other would take nearly twice as long.
            std::future<TShowPreview> preview;
            const auto previewDone = std::make_shared<bool>(false);
            if (request.WithPreview) {
                // One preview left to finish by a dropped job at most.
                if (FDraining.valid())
                    FDraining.wait();
                FDraining = {};
                preview = std::async(std::launch::async,
                                     [this, previewDone, shown = request.PreviewShownPath,
                                      disk = request.PreviewDiskPath, turn = FOrientation, all = FAllFormats] {
                                         // Said under the lock, however the preview ends, so that
                                         // the worker waiting for it cannot miss it.
                                         struct TSayDone {
                                             TPicturePreparer& Preparer;
                                             bool& Done;
                                             ~TSayDone()
                                             {
                                                 {
                                                     const std::lock_guard lock(Preparer.FLock);
                                                     Done = true;
                                                 }
                                                 Preparer.FChanged.notify_all();
                                             }
                                         } sayDone{*this, *previewDone};
                                         return LoadShowPreview(shown, disk, turn, nullptr, all);
                                     });
            }
            picture = LoadShowPicture(request.ShownPath, request.DiskPath, FWidth, FHeight, FSizeMode,
                                      std::move(bitmap), cancelled, FOrientation, FAllFormats);
            if (preview.valid()) {
                // The loaders cannot stop a preview: a dropped job leaves it
                // to finish on its own, so that the worker is free at once for
                // the picture a step waits for. Waiting for it is no progress.
                bool ready = false;
                if (picture) {
                    std::unique_lock wait(FLock);
                    FChanged.wait(wait, [&] { return *previewDone || FWorkingId != id; });
                    ready = *previewDone;
                }
                if (ready)
                    prepared.Preview = preview.get();
                else
                    FDraining = std::move(preview);
            }
        } catch (...) {
            // Only the memory for the paths or the results can fail here; the
            // step then loads the picture itself, as it would have anyway.
            picture.reset();
            failed = true;
        }

        lock.lock();
        const auto mine = std::find_if(FJobs.begin(), FJobs.end(), [id](const TJob& j) { return j.Id == id; });
        const bool wanted = FWorkingId == id && mine != FJobs.end();
        FWorkingId = 0;
        FBusy = false;
        // A show that steps on at once takes this picture now; the others
        // wait to see whether it does.
        FStillSince = std::chrono::steady_clock::now();
        if (wanted && (picture || failed)) {
            if (picture) {
                prepared.Picture = std::move(*picture);
                mine->Result = std::move(prepared);
            }
            mine->State = TState::Done;
        } else {
            if (mine != FJobs.end())
                FJobs.erase(mine);
            if (picture)
                KeepSpareLocked(std::move(picture->Composed));
        }
        FChanged.notify_all();
    }
}
