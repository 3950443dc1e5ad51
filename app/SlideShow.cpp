#include "SlideShow.h"

#include "PictureList.h"
#include "PicturePreparer.h"

#include <algorithm>
#include <utility>

TSlideShow::TSlideShow(TPictureList& list, const TSlideShowSettings& settings, TKeepAwake keepAwake, TExists exists)
    : FList(list), FSettings(settings), FKeepAwake(std::move(keepAwake)), FExists(std::move(exists))
{
    if (FSettings.DecodeAhead)
        FPreparer = std::make_unique<TPicturePreparer>(FSettings.Width, FSettings.Height, FSettings.SizeMode,
                                                       FSettings.Orientation, FSettings.AllFormats);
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

TIndexStepResult TSlideShow::Step()
{
    const TIndexStepOutcome step = IndexStep(FList, FPosition, FSettings.Loop, FExists);
    if (step.Dropped)
        FJumps = BuildFolderJumps(FList);  // the tables must keep naming the same runs
    return step.Result;
}

void TSlideShow::Prepare(int index)
{
    // The picture at index, with the preview of the one after it.
    const int after = (index + 1) % FList.Count();
    FPreparer->Prepare(
        {FList.Path(index), FList.DiskPath(index), FSettings.Preview, FList.Path(after), FList.DiskPath(after)});
}

void TSlideShow::PrepareNextPicture()
{
    // What the next step shows unless the user moves elsewhere, and not
    // when arriving there ends the show.
    const int next = FPosition.FNextIndex;
    if (next < 0 || next >= FList.Count() || ArrivalEndsShow(FPosition, next, FSettings.Loop))
        return;
    Prepare(next);
}

void TSlideShow::ComposePicture(QImage& offscreen, TExifLineOutput& lines)
{
    const std::string shownPath = FList.Path(FPosition.FCurrentIndex);
    const std::string diskPath = FList.DiskPath(FPosition.FCurrentIndex);

    // What was decoded ahead for this step, handed over; the next step's
    // picture is then decoded while this one is composed and shown.
    std::optional<TPreparedPicture> prepared;
    if (FPreparer) {
        prepared = FPreparer->Take(diskPath);
        PrepareNextPicture();
    }
    FTakenPreview.reset();
    if (prepared && prepared->Preview)
        FTakenPreview = std::move(prepared->Preview);

    // Something decoded ahead is used only when the file about to be opened
    // is still the very file it was decoded from.
    if (prepared && prepared->Picture.Composed.size() == offscreen.size() &&
        StillTheSameFile(prepared->Picture.Identity, diskPath)) {
        PlayOutHeader(prepared->Picture, lines);
        PlayOutPicture(prepared->Picture, lines);
        offscreen.swap(prepared->Picture.Composed);
        FPreparer->GiveBack(std::move(prepared->Picture.Composed));
        ++FPreparedShown;
        return;
    }
    TShowPictureLoad load(shownPath, diskPath, FSettings.Orientation, FSettings.AllFormats);
    PlayOutHeader(load.Picture(), lines);
    load.Compose(offscreen, FSettings.SizeMode);
    PlayOutPicture(load.Picture(), lines);
}

void TSlideShow::ComposePreview(QImage& offscreen)
{
    if (!FSettings.Preview)
        return;
    const std::string shownPath = FList.Path(FPosition.FNextIndex);
    const std::string diskPath = FList.DiskPath(FPosition.FNextIndex);
    std::optional<TShowPreview> taken = std::move(FTakenPreview);
    FTakenPreview.reset();
    if (taken && taken->DiskPath == diskPath && StillTheSameFile(taken->Identity, diskPath))
        PlayOutPreview(*taken, offscreen, FSettings.PreviewWidth, FSettings.PreviewHeight);
    else
        PlayOutPreview(
            LoadShowPreview(shownPath, diskPath, FSettings.Orientation, &FPreviewBuffer, FSettings.AllFormats),
            offscreen, FSettings.PreviewWidth, FSettings.PreviewHeight);
}

void TSlideShow::Shown()
{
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
    ReportScreen();
}

void TSlideShow::Pause()
{
    FPaused = true;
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
    return FPreparer ? FPreparer->ReadyPath() : std::string();
}

bool TSlideShow::PreparingPicture() const
{
    return FPreparer && FPreparer->Working();
}
