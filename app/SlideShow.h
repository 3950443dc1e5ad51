#pragma once

#include "PictureLoader.h"
#include "ShowRules.h"
#include "ShowStep.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class TPicturePreparer;
class TPictureList;

// The settings one step of the show needs: from pexaro.ini, and the picture
// area the start-up made.
struct TSlideShowSettings {
    bool Loop = true;          // LOOP: the first picture follows the last
    int SizeMode = 0;          // FSizeMode: 1 keeps small pictures at their size
    bool Preview = false;      // PREVIEW=ON: the next picture drawn small
    bool Orientation = false;  // ORIENTATION=ON: JPEGs shown upright
    bool AllFormats = false;   // FORMATS=ALL: every kind the loader table has
    int Width = 0;             // the picture area, device pixels
    int Height = 0;
    int PreviewWidth = 0;  // the preview box
    int PreviewHeight = 0;
    // Whether the picture the next step shows is decoded ahead on a thread
    // of its own while the current one is on screen.
    bool DecodeAhead = true;
    // The disk path of the picture the show starts at, as the list will hold
    // it; empty, or not in the list: the first picture.
    std::string StartPicture;
};

// A picture's two paths: the list's text the user sees, and the raw bytes
// that reach the file.
struct TPicturePaths {
    std::string Shown;
    std::string Disk;
};

// The show itself, without a window: where it stands in the picture list,
// the folder-jump tables, pause, the end, and the picture of each step,
// decoded ahead on a thread of its own or loaded when it is due. The window
// owns the list, the timers and the drawing; it forwards its handlers here
// and draws what a step composed. Plain C++ and QImage; every function is for
// the user-interface thread.
class TSlideShow {
public:
    // Asked, with a picture's disk path, whether its file is still there.
    using TExists = std::function<bool(const std::string& diskPath)>;
    // Told whether the screen must now stay awake.
    using TKeepAwake = std::function<void(bool awake)>;

    // list is the window's and outlives the show; the search may still be
    // writing it, so nothing reads it before PrepareFirstPicture or Begin.
    // With decode-ahead on, starts the worker thread.
    TSlideShow(TPictureList& list, const TSlideShowSettings& settings, TKeepAwake keepAwake = {},
               TExists exists = FileExists);
    // Cancels a decode in progress and joins the worker.
    ~TSlideShow();
    TSlideShow(const TSlideShow&) = delete;
    TSlideShow& operator=(const TSlideShow&) = delete;

    // The search has set its finished flag: the show's position goes to the
    // picture it starts at, once, and that picture (with its preview) is
    // decoded ahead, once, when decode-ahead is on.
    void PrepareFirstPicture();
    // The show begins after the search: builds the folder-jump tables and
    // has the first picture prepared, unless that was done already.
    void Begin();
    bool Begun() const { return FBegun; }

    // The index step of a show-picture run (ShowRules' IndexStep), the jump
    // tables rebuilt when vanished files were dropped. Show: FCurrentIndex
    // is the picture to draw; NoPictures or EndOfShow: nothing is to be drawn.
    TIndexStepResult Step();
    // The picture of this step into offscreen (the picture area's size,
    // black): the one decoded ahead when its file is still the same file,
    // else loaded now, on this thread, by the same loader; then the next
    // step's picture is asked for. Its EXIF line goes to lines, and its error
    // is raised, in the show's order (ShowStep's play-out).
    void ComposePicture(QImage& offscreen, TExifLineOutput& lines);
    // With PREVIEW on, the preview of the picture the next step shows, over
    // offscreen: the one decoded ahead when still the same file, else loaded
    // now. Raises its error.
    void ComposePreview(QImage& offscreen);
    // The step's picture is on screen: from now on the screen stays awake
    // unless the show is held.
    void Shown();

    // Moves that the next step then shows: the picture before the current
    // one (from the first, the last), the first picture of the next or the
    // previous folder run, or the picture at index.
    void StepBack();
    void NextFolder();
    void PreviousFolder();
    void GoTo(int index);

    // Holds the show or lets it run on; the timer of the show runs exactly
    // while it is not paused.
    void TogglePause();
    void Pause();
    bool Paused() const { return FPaused; }

    // The end: what was decoded ahead is dropped and no step follows.
    void End();
    bool Ended() const { return FEnded; }

    // Whether the screen must stay awake: from the start of the show on,
    // while it is neither paused nor over.
    bool KeepScreenAwake() const;

    // The paths of the picture on screen; nothing before the show began or
    // when the list is empty.
    std::optional<TPicturePaths> CurrentPicture() const;

    const TShowPosition& Position() const { return FPosition; }
    const TFolderJumps& FolderJumps() const { return FJumps; }
    const TSlideShowSettings& Settings() const { return FSettings; }

    // The picture decoded ahead: the disk path of one that is ready (empty
    // when none is), whether one is being decoded now, and how many steps
    // have shown a picture decoded ahead.
    std::string PreparedPicturePath() const;
    bool PreparingPicture() const;
    int PreparedPicturesShown() const { return FPreparedShown; }

private:
    void FindStartPicture();
    void Prepare(int index);
    void PrepareNextPicture();
    void ReportScreen() const;

    TPictureList& FList;
    const TSlideShowSettings FSettings;
    const TKeepAwake FKeepAwake;
    const TExists FExists;

    TShowPosition FPosition;
    TFolderJumps FJumps;
    bool FBegun = false;
    bool FPaused = false;
    bool FEnded = false;
    bool FFirstPrepared = false;
    bool FStartFound = false;
    int FPreparedShown = 0;
    // The preview handed over with this step's picture, until the step draws it.
    std::optional<TShowPreview> FTakenPreview;
    // Pixel memory the preview decoded in a step reuses from run to run.
    TPixelBuffer FPreviewBuffer;
    // Empty when decode-ahead is off. Last, so that it goes first.
    std::unique_ptr<TPicturePreparer> FPreparer;
};
