#include "SlideShow.h"

#include "PictureList.h"
#include "PicturePreparer.h"

#include <algorithm>
#include <utility>

TSlideShow::TSlideShow(TPictureList& list, const TSlideShowSettings& settings, TKeepAwake keepAwake, TExists exists)
    : FList(list), FSettings(settings), FKeepAwake(std::move(keepAwake)), FExists(std::move(exists))
{
    if (FSettings.DecodeAhead)
        FPreparer =
            std::make_unique<TPicturePreparer>(FSettings.Width, FSettings.Height, FSettings.SizeMode,
                                               FSettings.Orientation, FSettings.AllFormats, FSettings.PrepareHook);
}

TSlideShow::~TSlideShow() = default;

void TSlideShow::PrepareFirstPicture()
{
    FindStartPicture();
    if (!FPreparer || FFirstPrepared)
        return;
    FFirstPrepared = true;
    if (FList.Count() > 0)
        Prepare(FPosition.FNextIndex);
}

void TSlideShow::FindStartPicture()
{
    if (FStartFound)
        return;
    FStartFound = true;
    if (FSettings.StartPicture.empty())
        return;
    for (int i = 0; i < FList.Count(); ++i)
        if (FList.DiskPath(i) == FSettings.StartPicture) {
            FPosition.FNextIndex = i;
            // A show that starts past the first picture has, as it were,
            // been at the first already: with LOOP off it ends after the
            // last picture, as a show from the first does.
            if (i > 0)
                FPosition.FFirstShownCount = 1;
            return;
        }
}

void TSlideShow::Begin()
{
    FBegun = true;
    // The first picture is decoded while the tables are built.
    PrepareFirstPicture();
    if (FList.Count() > 0)
        FJumps = BuildFolderJumps(FList);
}

TPassOver TSlideShow::PassOverFailed() const
{
    return [this](const std::string& diskPath) { return FailedBefore(diskPath); };
}

int TSlideShow::NextTarget() const
{
    return PassedOverTarget(FList, FPosition, FSettings.Loop, PassOverFailed());
}

TIndexStepResult TSlideShow::Step(TStepBy by)
{
    FReportStepError = true;
    const TIndexStepOutcome step =
        IndexStep(FList, FPosition, FSettings.Loop, FExists, by == TStepBy::Show ? PassOverFailed() : TPassOver());
    if (step.Dropped)
        FJumps = BuildFolderJumps(FList);  // the tables must keep naming the same runs
    return step.Result;
}

TPrepareRequest TSlideShow::RequestFor(int index) const
{
    // The picture at index, with the preview of the one after it.
    TPrepareRequest request{FList.Path(index), FList.DiskPath(index), FSettings.Preview, {}, {}};
    if (FSettings.Preview) {
        const int after = (index + 1) % FList.Count();
        request.PreviewShownPath = FList.Path(after);
        request.PreviewDiskPath = FList.DiskPath(after);
    }
    return request;
}

void TSlideShow::Prepare(int index)
{
    FNextAsked = FList.DiskPath(index);
    FPreparer->Prepare({RequestFor(index)});
}

std::vector<TPrepareRequest> TSlideShow::KeyTargets(int next) const
{
    const int n = FList.Count();
    if (n == 0)
        return {};
    const int current = FPosition.FCurrentIndex;
    // The timer's next (past the pictures that failed before), Right, Up,
    // Down, Left; the preparer drops repeats.
    const int targets[] = {next, FPosition.FNextIndex, JumpTarget(FJumps.Next, current, n),
                           JumpTarget(FJumps.Prev, current, n), StepBackIndex(FPosition.FNextIndex, n)};
    std::vector<TPrepareRequest> requests;
    for (const int target : targets)
        if (target >= 0 && target < n && !ArrivalEndsShow(FPosition, target, FSettings.Loop))
            requests.push_back(RequestFor(target));
    return requests;
}

void TSlideShow::PrepareKeyTargets()
{
    std::vector<TPrepareRequest> requests = KeyTargets(NextTarget());
    // What the off-screen bitmap holds already needs no preparing.
    if (FOffscreenHolds)
        std::erase(requests, FOffscreenHolds->Request);
    FPreparer->Prepare(requests);
}

bool TSlideShow::StillComposable(const TComposed& composed) const
{
    return StillTheSameFile(composed.Picture.Identity, composed.Request.DiskPath) &&
           (!composed.Request.WithPreview ||
            StillTheSameFile(composed.PreviewIdentity, composed.Request.PreviewDiskPath));
}

void TSlideShow::ComposePicture(QImage& offscreen, TExifLineOutput& lines)
{
    try {
        ComposeStepPicture(offscreen, lines);
    } catch (...) {
        // A file that fails once is reported once: a show left running in a
        // loop must not stack up a box for it at every round.
        FReportStepError = FFailedPictures.insert(FList.DiskPath(FPosition.FCurrentIndex)).second;
        throw;
    }
}

void TSlideShow::ComposeStepPicture(QImage& offscreen, TExifLineOutput& lines)
{
    FTakenPreview.reset();
    FPreviewDrawn = false;
    FStepComposed.reset();
    FSwappedThisStep = false;
    const TPrepareRequest wanted = RequestFor(FPosition.FCurrentIndex);
    const std::string& diskPath = wanted.DiskPath;
    if (!FPreparer) {
        LoadNow(wanted, offscreen, lines);
        return;
    }
    const bool wasNext = FNextAsked == diskPath;
    // Whatever happens below, the off-screen bitmap is this step's from now on.
    std::optional<TComposed> held = std::move(FOffscreenHolds);
    FOffscreenHolds.reset();

    // What was prepared for this step, handed over; everything else under
    // way is cancelled, and the pictures the keys would show after this step
    // are asked for (the next one first) to be prepared while this one is
    // composed and shown.
    std::optional<TPreparedPicture> prepared = FPreparer->Take(diskPath, wanted.PreviewDiskPath);
    const int next = NextTarget();
    const std::vector<TPrepareRequest> targets = KeyTargets(next);
    FNextAsked = targets.empty() || next < 0 || targets.front().DiskPath != FList.DiskPath(next)
                     ? std::string()
                     : targets.front().DiskPath;

    // The off-screen bitmap may hold this very picture already (a step back
    // to the picture shown before), composed by an earlier step.
    if (held && held->Request == wanted && StillComposable(*held)) {
        if (prepared)
            FPreparer->GiveBack(std::move(prepared->Picture.Composed));
        FPreparer->Prepare(targets);
        ++(wasNext ? FPreparedShown : FKeyPicturesShown);
        FPreviewDrawn = true;
        PlayOutHeader(held->Picture, lines);
        PlayOutPicture(held->Picture, lines);
        FStepComposed = std::move(held);
        return;
    }

    // Something prepared is used only when the file about to be opened is
    // still the very file it was decoded from. It replaces the whole of
    // offscreen, which therefore is not made black first; a picture that
    // failed was prepared black, as it would be now.
    if (prepared && prepared->Picture.Composed.size() == offscreen.size() &&
        StillTheSameFile(prepared->Picture.Identity, diskPath) &&
        (!prepared->PreviewDrawn ||
         (prepared->Preview && StillTheSameFile(prepared->Preview->Identity, wanted.PreviewDiskPath)))) {
        offscreen.swap(prepared->Picture.Composed);
        // The plan first, so that what it no longer needs leaves room; then
        // the bitmap that goes out is kept when a key would show its picture
        // again, else reused.
        FPreparer->Prepare(targets);
        QImage outgoing = std::move(prepared->Picture.Composed);
        if (held && std::find(targets.begin(), targets.end(), held->Request) != targets.end()) {
            TPreparedPicture kept;
            kept.Picture = std::move(held->Picture);
            kept.Picture.Composed = std::move(outgoing);
            if (held->Request.WithPreview) {
                kept.Preview = TShowPreview{held->Request.PreviewDiskPath, held->PreviewIdentity, {}, {}, 1};
                kept.PreviewDrawn = true;
            }
            FPreparer->Keep(held->Request, std::move(kept));
        } else {
            FPreparer->GiveBack(std::move(outgoing));
        }
        ++(wasNext ? FPreparedShown : FKeyPicturesShown);
        TComposed composed{wanted, std::move(prepared->Picture), {}};
        if (prepared->PreviewDrawn) {
            FPreviewDrawn = true;
            composed.PreviewIdentity = prepared->Preview->Identity;
        } else if (prepared->Preview) {
            FTakenPreview = std::move(prepared->Preview);
        }
        PlayOutHeader(composed.Picture, lines);
        PlayOutPicture(composed.Picture, lines);
        FStepComposed = std::move(composed);
        return;
    }
    if (prepared)
        FPreparer->GiveBack(std::move(prepared->Picture.Composed));
    FPreparer->Prepare(targets);
    FStepComposed = TComposed{wanted, LoadNow(wanted, offscreen, lines), {}};
}

TShowPicture TSlideShow::LoadNow(const TPrepareRequest& wanted, QImage& offscreen, TExifLineOutput& lines) const
{
    offscreen.fill(Qt::black);
    TShowPictureLoad load(wanted.ShownPath, wanted.DiskPath, FSettings.Orientation, FSettings.AllFormats);
    PlayOutHeader(load.Picture(), lines);
    load.Compose(offscreen, FSettings.SizeMode);
    PlayOutPicture(load.Picture(), lines);
    return std::move(load.Picture());
}

void TSlideShow::ComposePreview(QImage& offscreen)
{
    if (!FSettings.Preview)
        return;
    // The step counts as composed only once its preview is drawn too.
    std::optional<TComposed> composed = std::move(FStepComposed);
    FStepComposed.reset();
    if (FPreviewDrawn) {
        FStepComposed = std::move(composed);
        return;
    }
    const std::string shownPath = FList.Path(FPosition.FNextIndex);
    const std::string diskPath = FList.DiskPath(FPosition.FNextIndex);
    std::optional<TShowPreview> taken = std::move(FTakenPreview);
    FTakenPreview.reset();
    std::optional<TFileIdentity> identity;
    if (taken && taken->DiskPath == diskPath && StillTheSameFile(taken->Identity, diskPath)) {
        PlayOutPreview(*taken, offscreen, FSettings.PreviewWidth, FSettings.PreviewHeight, FSettings.PreviewLeft,
                       FSettings.PreviewTop);
        identity = taken->Identity;
    } else {
        const TShowPreview loaded =
            LoadShowPreview(shownPath, diskPath, FSettings.Orientation, &FPreviewBuffer, FSettings.AllFormats);
        PlayOutPreview(loaded, offscreen, FSettings.PreviewWidth, FSettings.PreviewHeight, FSettings.PreviewLeft,
                       FSettings.PreviewTop);
        identity = loaded.Identity;
    }
    if (composed) {
        composed->PreviewIdentity = identity;
        FStepComposed = std::move(composed);
    }
}

void TSlideShow::Swapped()
{
    FSwappedThisStep = true;
    std::optional<TComposed> screen = std::move(FScreenHolds);
    FScreenHolds = FStepComposed;
    FOffscreenHolds = std::move(screen);
}

void TSlideShow::Shown()
{
    if (!FSwappedThisStep) {
        // A transition drew the picture onto the screen; the off-screen
        // bitmap still holds it.
        FOffscreenHolds = FStepComposed;
        FScreenHolds.reset();
    }
    FSwappedThisStep = false;
    FStepComposed.reset();
    if (FPreparer && !FEnded)
        PrepareKeyTargets();
    ReportScreen();
}

void TSlideShow::StepBack()
{
    FPosition.FNextIndex = StepBackIndex(FPosition.FNextIndex, FList.Count());
}

void TSlideShow::NextFolder()
{
    FPosition.FNextIndex = JumpTarget(FJumps.Next, FPosition.FCurrentIndex, FList.Count());
}

void TSlideShow::PreviousFolder()
{
    FPosition.FNextIndex = JumpTarget(FJumps.Prev, FPosition.FCurrentIndex, FList.Count());
}

void TSlideShow::GoTo(int index)
{
    FPosition.FNextIndex = index;
}

void TSlideShow::TogglePause()
{
    FPaused = !FPaused;
    if (FPreparer && FBegun && !FEnded && !FPaused)
        PrepareKeyTargets();
    ReportScreen();
}

void TSlideShow::Pause()
{
    FPaused = true;
    if (FPreparer)
        FPreparer->Release();
    ReportScreen();
}

void TSlideShow::End()
{
    FEnded = true;
    if (FPreparer)
        FPreparer->Discard();
    ReportScreen();
}

bool TSlideShow::KeepScreenAwake() const
{
    return FBegun && !FPaused && !FEnded;
}

void TSlideShow::ReportScreen() const
{
    if (FKeepAwake)
        FKeepAwake(KeepScreenAwake());
}

std::optional<TPicturePaths> TSlideShow::CurrentPicture() const
{
    if (!FBegun || FList.Count() == 0)
        return std::nullopt;
    const int index = std::min(FPosition.FCurrentIndex, FList.Count() - 1);
    return TPicturePaths{FList.Path(index), FList.DiskPath(index)};
}

std::string TSlideShow::PreparedPicturePath() const
{
    if (!FPreparer || !FBegun || FList.Count() == 0 || FPosition.FNextIndex >= FList.Count())
        return FPreparer ? FPreparer->ReadyPath() : std::string();
    const std::string next = FList.DiskPath(FPosition.FNextIndex);
    if ((FOffscreenHolds && FOffscreenHolds->Request.DiskPath == next) || FPreparer->Ready(next))
        return next;
    return FPreparer->ReadyPath();
}

bool TSlideShow::PreparingPicture() const
{
    return FPreparer && FPreparer->Working();
}

bool TSlideShow::PreparationsReady() const
{
    return !FPreparer || FPreparer->AllReady();
}

int TSlideShow::PreparedBitmaps() const
{
    return FPreparer ? FPreparer->BitmapsHeld() : 0;
}
