#pragma once

#include "FileIdentity.h"
#include "PictureLoader.h"

#include <QImage>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// What loading the picture of one show step gave, step by step, kept so that
// the step can be played out later exactly as if it were loaded then: the
// guarded header read, the EXIF line or its error, the picture fitted into a
// bitmap of the picture area's size or the error of its decoding.
struct TShowPicture {
    std::string DiskPath;
    // The file as it was opened; empty when it could not be opened (or the
    // kind of picture opens no file).
    std::optional<TFileIdentity> Identity;
    // JPEG: the guarded header read passed. Always true for a bitmap.
    bool HeaderRead = false;
    // JPEG whose header was read: the EXIF line, or the reader's error.
    std::string ExifLine;
    std::exception_ptr ExifError;
    // The picture area's size: black, with the picture fitted when it was
    // decoded; black also when it failed.
    QImage Composed;
    // The unguarded load's error (decoder or bitmap reader).
    std::exception_ptr PictureError;
};

// The preview of the picture after it, loaded as the step loads it.
struct TShowPreview {
    std::string DiskPath;
    std::optional<TFileIdentity> Identity;  // as for TShowPicture
    std::optional<QImage> Picture;          // LoadPreviewPicture's result
    std::exception_ptr Error;
    // How the preview is to be turned upright (1: as stored).
    int Orientation = 1;
};

// Decodes a JPEG whose header was read and fits it into offscreen as
// ComposePicture would, a band of rows at a time, without holding the whole
// picture. With orientation on, the picture is fitted and drawn the right
// way up as the orientation tag of the same open file says. Returns false
// when cancelled returned true (offscreen then partly drawn). Throws what
// TJpegPicture::DecodeInBands throws.
bool ComposeJpegPicture(QImage& offscreen, TJpegPicture& jpeg, int sizeMode,
                        const std::function<bool()>& cancelled = {}, bool orientation = false);

// Loads the picture at shownPath/diskPath as a show step does and fits it
// into composed, which is made width × height (reused when it already is and
// not shared) and filled black first. Errors are kept in the result, never
// thrown; an unknown extension gives a black picture with no header read.
// Returns nothing when cancelled returned true. Any thread; touches no widget.
std::optional<TShowPicture> LoadShowPicture(const std::string& shownPath, const std::string& diskPath, int width,
                                            int height, int sizeMode, QImage composed,
                                            const std::function<bool()>& cancelled = {}, bool orientation = false);

// Loads the preview at shownPath/diskPath as a show step does; errors kept.
// With orientation on, a JPEG's orientation tag is read too.
TShowPreview LoadShowPreview(const std::string& shownPath, const std::string& diskPath, bool orientation = false);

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
// with the caller but this object's one slot, guarded by a mutex. Every public function is for one thread, the caller's
// (the user-interface thread).
class TPicturePreparer {
public:
    // Pictures are fitted into width × height with sizeMode as ComposePicture;
    // with orientation on, JPEGs and previews the right way up.
    TPicturePreparer(int width, int height, int sizeMode, bool orientation = false);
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
