#pragma once

#include <QThread>

#include <atomic>
#include <string>

class TPictureList;

// The picture search: walks a folder tree on its own thread and fills the
// picture list with every ".jpg" and ".bmp" file (any case) found in it.
class TMyThread : public QThread {
public:
    // Keeps List (not owned; it must outlive this object) and RootFolder (ending
    // in "/"), clears the finished flag, and starts the thread at once unless
    // CreateSuspended (then start() starts it).
    TMyThread(bool CreateSuspended, TPictureList* List, const std::string& RootFolder);

    // Waits until the thread has ended: the walk does not look at stop requests,
    // so this lasts until the walk is complete.
    ~TMyThread() override;

    // The thread's body: SearchFolder(RootFolder), then the list's Finish, then
    // the finished flag. Callable directly, for a search on the calling thread,
    // when the thread is not running.
    void Execute();

    // Walks Folder (a "/" is added when it lacks one) and every folder below it
    // depth first, adding each picture to the list. Dot-files are included;
    // folders that cannot be read add nothing; links are followed, but never into
    // a folder already on the way from Folder down (so a link back to an ancestor
    // ends). Only regular files are listed. Reports nothing.
    void SearchFolder(const std::string& Folder);

    // True once the list is complete and sorted; from then on the list belongs to
    // the reader. The acquire load pairs with the release store in Execute.
    bool SearchDone() const { return FSearchDone.load(std::memory_order_acquire); }

protected:
    void run() override;

private:
    TPictureList* FList;
    std::string FRootFolder;
    std::atomic<bool> FSearchDone{false};
};
