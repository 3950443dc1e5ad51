#pragma once

#include "ShowStep.h"

#include <QImage>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// What to prepare: the picture a show step will show and, when wanted, the
// preview that step will draw with it.
struct TPrepareRequest {
    std::string ShownPath;
    std::string DiskPath;
    bool WithPreview = false;
    std::string PreviewShownPath;
    std::string PreviewDiskPath;
};

struct TPreparedPicture {
    TShowPicture Picture;
    std::optional<TShowPreview> Preview;
};

// Prepares the show's next picture on a thread of its own while the current
// one is on screen (its preview on a second, short-lived thread beside it).
// It holds at most one request and its result: one picture of the picture
// area's size and one preview. The threads touch no widget and share nothing
// with the caller but this object's one slot, guarded by a mutex. Every
// public function is for one thread, the caller's (the user-interface thread).
// The pictures are loaded by the show step's own loaders (ShowStep.h).
class TPicturePreparer {
public:
    // Pictures are fitted into width × height with sizeMode as ComposePicture;
    // with orientation on, JPEGs and previews the right way up; allFormats as
    // TShowPictureLoad takes it.
    TPicturePreparer(int width, int height, int sizeMode, bool orientation = false, bool allFormats = false);
    // Cancels any work (a decode stops at its next band) and joins the thread.
    ~TPicturePreparer();
    TPicturePreparer(const TPicturePreparer&) = delete;
    TPicturePreparer& operator=(const TPicturePreparer&) = delete;

    // Asks for request to be prepared, dropping whatever was asked before
    // (work on it is cancelled, its result discarded).
    void Prepare(TPrepareRequest request);

    // Hands over what was prepared for diskPath, waiting while it is still
    // being prepared. Anything prepared for another path is discarded and
    // nothing is returned; the slot is empty afterwards either way.
    std::optional<TPreparedPicture> Take(const std::string& diskPath);

    // Drops the request and its result; work on it is cancelled.
    void Discard();

    // A picture-area bitmap the caller no longer needs, reused for the next
    // picture so that none is allocated afresh.
    void GiveBack(QImage bitmap);

    // The disk path of a request whose result is ready; empty otherwise.
    std::string ReadyPath() const;
    // Whether a request is being worked on now.
    bool Working() const;

private:
    enum class TState { Empty, Asked, Working, Done };

    void Run();

    const int FWidth;
    const int FHeight;
    const int FSizeMode;
    const bool FOrientation;
    const bool FAllFormats;

    mutable std::mutex FLock;
    std::condition_variable FChanged;
    TState FState = TState::Empty;
    unsigned FGeneration = 0;  // counts requests and discards; work for an older one is dropped
    bool FStop = false;
    TPrepareRequest FRequest;
    std::optional<TPreparedPicture> FResult;
    QImage FSpare;
    std::thread FThread;  // last: it starts once everything above exists
};
