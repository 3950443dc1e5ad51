#pragma once

#include "ShowStep.h"

#include <QImage>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// What to prepare: the picture a show step will show and, when wanted, the
// preview that step will draw with it.
struct TPrepareRequest {
    std::string ShownPath;
    std::string DiskPath;
    bool WithPreview = false;
    std::string PreviewShownPath;
    std::string PreviewDiskPath;

    friend bool operator==(const TPrepareRequest&, const TPrepareRequest&) = default;
};

struct TPreparedPicture {
    TShowPicture Picture;
    std::optional<TShowPreview> Preview;
    // The preview is drawn into Picture.Composed already: a picture the show
    // composed itself and kept (Preview then holds only its file's identity).
    bool PreviewDrawn = false;
};

// Prepares pictures the show may step to on a thread of its own while the
// current one is on screen (each one's preview on a second, short-lived
// thread beside it): first the picture the next step shows, then, at lower
// priority, the ones the other keys would show. It holds at most
// kMaxBitmaps picture-area bitmaps, prepared, being prepared, kept or spare.
// The threads touch no widget and share nothing with the caller but this
// object's jobs, guarded by a mutex. Every public function is for one thread,
// the caller's (the user-interface thread). The pictures are loaded by the
// show step's own loaders (ShowStep.h).
class TPicturePreparer {
public:
    static constexpr int kMaxBitmaps = 4;
    // How long a step waits for a picture being prepared that makes no
    // progress at all (no band decoded, nothing read) before it gives up on
    // it and loads the picture itself.
    static constexpr std::chrono::milliseconds kStallLimit{150};
    // How long after a step, and after the last picture was ready, the
    // pictures of the other keys wait before their preparation begins (the
    // next picture's begins at once).
    static constexpr std::chrono::milliseconds kQuietBeforeOthers{60};

    // Run on the worker before each preparation, with its request (for tests
    // that hold the worker).
    using TWorkHook = std::function<void(const TPrepareRequest&)>;

    // Pictures are fitted into width × height with sizeMode as ComposePicture;
    // with orientation on, JPEGs and previews the right way up; allFormats as
    // TShowPictureLoad takes it.
    TPicturePreparer(int width, int height, int sizeMode, bool orientation = false, bool allFormats = false,
                     TWorkHook hook = {});
    // Cancels any work (a decode stops at its next band or read) and joins
    // the thread.
    ~TPicturePreparer();
    TPicturePreparer(const TPicturePreparer&) = delete;
    TPicturePreparer& operator=(const TPicturePreparer&) = delete;

    // Asks for requests to be prepared in this order, the first before any
    // other (at most kMaxBitmaps). What was asked, is being prepared or is
    // ready for one of them is kept; everything else is dropped (work on it
    // cancelled, its result discarded).
    void Prepare(const std::vector<TPrepareRequest>& requests);

    // Holds picture, composed by the show itself for request, as if it had
    // been prepared, so that a step back to it shows it again undecoded.
    // Dropped when the bitmaps held already reach kMaxBitmaps.
    void Keep(const TPrepareRequest& request, TPreparedPicture picture);

    // Hands over what was prepared for diskPath (a kept picture only when
    // its drawn preview is of previewDiskPath), waiting while it is asked or
    // being prepared and the worker makes progress; after kStallLimit without
    // any, that work is cancelled and nothing is returned. Any other work not finished is
    // dropped: a step cancels everything prepared for another picture. What
    // is ready for other pictures stays until the next Prepare.
    std::optional<TPreparedPicture> Take(const std::string& diskPath, const std::string& previewDiskPath = {});

    // Drops every request and result; work on them is cancelled.
    void Discard();
    // As Discard, and the spare bitmap goes too: the memory is given back.
    void Release();

    // A picture-area bitmap the caller no longer needs, reused for the next
    // picture so that none is allocated afresh (dropped when kMaxBitmaps are
    // held already).
    void GiveBack(QImage bitmap);

    // The disk path of the first request when its result is ready; empty otherwise.
    std::string ReadyPath() const;
    // Whether something is ready for diskPath.
    bool Ready(const std::string& diskPath) const;
    // Whether a request is being worked on now.
    bool Working() const;
    // Whether every request is ready (or none is left).
    bool AllReady() const;
    // How many picture-area bitmaps are held now, spare included.
    int BitmapsHeld() const;

private:
    enum class TState { Asked, Working, Done };
    struct TJob {
        TPrepareRequest Request;
        TState State = TState::Asked;
        unsigned Id = 0;
        std::optional<TPreparedPicture> Result;
    };

    void Run();
    int HeldLocked() const;
    void DropLocked(std::list<TJob>::iterator job);
    void KeepSpareLocked(QImage bitmap);

    const int FWidth;
    const int FHeight;
    const int FSizeMode;
    const bool FOrientation;
    const bool FAllFormats;
    const TWorkHook FHook;

    mutable std::mutex FLock;
    std::condition_variable FChanged;
    std::list<TJob> FJobs;  // in the order they are to be prepared
    unsigned FNextId = 1;
    unsigned FWorkingId = 0;                            // the job the worker is on; 0 once it is dropped
    unsigned FAwaitedId = 0;                            // the job a step waits for
    bool FWorkingWhole = false;                         // its kind decodes whole, telling no progress
    unsigned long FProgress = 0;                        // counts the worker's bands and reads
    bool FBusy = false;                                 // the worker holds a bitmap of its own
    std::chrono::steady_clock::time_point FStillSince;  // the last Take, or the last job's end
    bool FStop = false;
    QImage FSpare;
    // A preview a dropped job left running; the worker's alone (and the
    // destructor's, which waits for it after the worker has ended).
    std::future<TShowPreview> FDraining;
    std::thread FThread;  // last: it starts once everything above exists
};
