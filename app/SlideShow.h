#pragma once

#include "PictureLoader.h"
#include "PicturePreparer.h"
#include "ShowRules.h"
#include "ShowStep.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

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
    int PreviewWidth = 0;  // the preview box, device pixels
    int PreviewHeight = 0;
    int PreviewLeft = kPreviewLeft;  // its top-left corner in the area, device pixels
    int PreviewTop = kPreviewTop;
    // Whether the picture the next step shows is decoded ahead on a thread
    // of its own while the current one is on screen.
    bool DecodeAhead = true;
    // Run on the worker before each preparation (tests hold the worker with it).
    TPicturePreparer::TWorkHook PrepareHook;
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
    // The show's own step passes over the pictures that failed before, so
    // that the good ones keep coming; a user's step shows what was asked for.
    TIndexStepResult Step(TStepBy by = TStepBy::User);
    // The picture of this step into offscreen (the picture area's size,
    // whatever it held before): the one decoded ahead when its file is still
    // the same file, swapped in whole, else made black and loaded now, on
    // this thread, by the same loader; then the next
    // step's picture is asked for. Its EXIF line goes to lines, and its error
    // is raised, in the show's order (ShowStep's play-out), and the file is
    // noted as one that failed.
    void ComposePicture(QImage& offscreen, TExifLineOutput& lines);
    // With PREVIEW on, the preview of the picture the next step shows, over
    // offscreen: the one decoded ahead when still the same file, else loaded
    // now. A preview that cannot be made leaves its box as it is: that
    // picture's error is its own step's.
    void ComposePreview(QImage& offscreen);
    // After an error has ended this step: whether it is to be reported. A
    // picture's own error is, the first time its file fails in this run of
    // the program, and never again; any other error always is. Either way the
    // show goes on at its next interval, the step having moved on already.
    bool ReportStepError() const { return FReportStepError; }
    // Whether the picture at diskPath has failed in this run.
    bool FailedBefore(const std::string& diskPath) const { return FFailedPictures.count(diskPath) > 0; }
    // The window brought the composed bitmap onto the screen by swapping it
    // with the screen's own (no transition drawn): its off-screen bitmap now
    // holds what was on screen before.
    void Swapped();
    // The step's picture is on screen: from now on the screen stays awake
    // unless the show is held. While the show waits, the pictures the other
    // keys would show are prepared after the next one.
    void Shown();

    // Moves that the next step then shows: the picture before the current
    // one (from the first, the last), the first picture of the next or the
    // previous folder run, or the picture at index.
    void StepBack();
    void NextFolder();
    void PreviousFolder();
    void GoTo(int index);

    // Holds the show or lets it run on; the timer of the show runs exactly
    // while it is not paused. Pause is the print button's: what was prepared
    // ahead is given back, for the print dialog's own picture.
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

    // The picture decoded ahead: the disk path of the next step's picture
    // when it is ready (prepared, or still held from an earlier step), else of
    // the first one asked when that is ready (empty when none is); whether
    // one is being decoded now; and how many steps have shown the picture
    // asked for as the next one, prepared or held.
    std::string PreparedPicturePath() const;
    bool PreparingPicture() const;
    int PreparedPicturesShown() const { return FPreparedShown; }
    // How many steps showed a picture prepared or kept for another key
    // (Left, Up, Down, or a jump that lands where one of them would).
    int KeyPicturesShown() const { return FKeyPicturesShown; }
    // Whether everything asked of the preparer is ready, and how many
    // picture-area bitmaps it holds (prepared, kept or spare).
    bool PreparationsReady() const;
    int PreparedBitmaps() const;

private:
    // A picture composed by a step of the show: what it was composed for and
    // what its play-out needs again; the bitmap lives elsewhere.
    struct TComposed {
        TPrepareRequest Request;
        TShowPicture Picture;  // without its bitmap
        std::optional<TFileIdentity> PreviewIdentity;
    };

    void FindStartPicture();
    TPrepareRequest RequestFor(int index) const;
    void Prepare(int index);
    void ComposeStepPicture(QImage& offscreen, TExifLineOutput& lines);
    // The picture of wanted loaded on this thread into offscreen, made black
    // first, and played out; what its play-out needs again is returned.
    TShowPicture LoadNow(const TPrepareRequest& wanted, QImage& offscreen, TExifLineOutput& lines) const;
    TPassOver PassOverFailed() const;
    // The picture the show's own next step would show.
    int NextTarget() const;
    // What the next step and the other keys would show, in the order they
    // are prepared: the next picture, the next and previous folders' first
    // pictures, the picture before; none whose arrival ends the show.
    std::vector<TPrepareRequest> KeyTargets(int next) const;
    void PrepareKeyTargets();
    bool StillComposable(const TComposed& composed) const;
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
    int FKeyPicturesShown = 0;
    // The disk paths of the pictures whose own error ended a step, each
    // reported once.
    std::unordered_set<std::string> FFailedPictures;
    bool FReportStepError = true;
    // The disk path of the picture last asked for as the next step's.
    std::string FNextAsked;
    // The preview handed over with this step's picture, until the step draws
    // it; or it is in the composed picture already.
    std::optional<TShowPreview> FTakenPreview;
    bool FPreviewDrawn = false;
    // What this step composed, once it composed without an error; what the
    // window's off-screen bitmap holds when the next step begins; what the
    // screen's bitmap holds (known only when it came there by a swap).
    std::optional<TComposed> FStepComposed;
    std::optional<TComposed> FOffscreenHolds;
    std::optional<TComposed> FScreenHolds;
    bool FSwappedThisStep = false;
    // Pixel memory the preview decoded in a step reuses from run to run.
    TPixelBuffer FPreviewBuffer;
    // Empty when decode-ahead is off. Last, so that it goes first.
    std::unique_ptr<TPicturePreparer> FPreparer;
};
