#pragma once

#include <QThread>

#include <atomic>
#include <string>

class TPictureList;

// Whether the search lists a file of this name: ".jpg" or ".bmp", any case;
// with allFormats (FORMATS=ALL) also ".jpeg", ".jpe", ".png", ".webp",
// ".heic", ".heif", ".avif", ".tif" and ".tiff", any case.
bool IsPictureName(const std::string& name, bool allFormats = false);

// The picture search: walks a folder tree on its own thread and fills the
// picture list with every ".jpg" and ".bmp" file (any case) found in it.
class TMyThread : public QThread {
public:
    // Keeps list (not owned; it must outlive this object) and rootFolder (ending
    // in "/"), clears the finished flag, and starts the thread at once unless
    // createSuspended (then start() starts it).
    // allFormats as IsPictureName takes it.
    TMyThread(bool createSuspended, TPictureList* list, const std::string& rootFolder, bool allFormats = false);

    // Asks the walk to stop (RequestStop) and waits until the thread has ended,
    // which takes at most the time between two entries of the walk, or the
    // list's Finish when the walk was already complete. Only then may the list go.
    ~TMyThread() override;

    // Asks the walk to stop at its next entry; from any thread, at any time. A
    // stopped search never raises the finished flag, and leaves the list
    // unfinished (it may only be deleted).
    void RequestStop() { FStopRequested.store(true, std::memory_order_relaxed); }
    bool StopRequested() const { return FStopRequested.load(std::memory_order_relaxed); }

    // The thread's body: SearchFolder(RootFolder), then, unless a stop was
    // requested, the list's Finish and the finished flag. Callable directly, for
    // a search on the calling thread, when the thread is not running.
    void Execute();

    // Walks folder (a "/" is added when it lacks one) and every folder below it
    // depth first, adding each picture to the list. Dot-files are included;
    // folders that cannot be read add nothing. Links are followed, but never into
    // a folder already on the way from folder down (so a link back to an ancestor
    // ends), nor into a folder (device and inode) this walk has entered before;
    // real subfolders are always walked. Only regular files are listed. Returns
    // early, between two entries, once a stop is requested. Reports nothing.
    void SearchFolder(const std::string& folder);

    // True once the list is complete and sorted; from then on the list belongs to
    // the reader. The acquire load pairs with the release store in Execute.
    bool SearchDone() const { return FSearchDone.load(std::memory_order_acquire); }

protected:
    void run() override;

private:
    TPictureList* FList;
    std::string FRootFolder;
    bool FAllFormats;
    std::atomic<bool> FSearchDone{false};
    std::atomic<bool> FStopRequested{false};
};
