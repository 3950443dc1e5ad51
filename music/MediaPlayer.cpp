#include "MediaPlayer.h"

#include "MixerThread.h"
#include "PexaroError.h"

namespace {

// FluidSynth (2.3) reports a MIDI track playing until its voices are silent
// and two more seconds have passed, so the next track would follow the last
// note only after three to four seconds. A MIDI track ends instead this long
// after its last event: long enough for the usual release of a note.
constexpr double kMidiReleaseSeconds = 0.5;

static_assert(kDeviceOpenTimeout == std::chrono::seconds(5), "kDeviceTimedOut names the time-out");

}  // namespace

TSdlMediaPlayer::TSdlMediaPlayer() = default;

TSdlMediaPlayer::~TSdlMediaPlayer()
{
    FTrack.reset();
    FMixer.reset();
}

void TSdlMediaPlayer::SetFileName(const std::string& fileName, const std::string& diskPath)
{
    FFileName = fileName;
    FDiskPath = diskPath;
}

void TSdlMediaPlayer::Open()
{
    if (!FMixer)
        FMixer = std::make_unique<TMixerThread>();
    FTrack = FMixer->Open(FDiskPath);
    FPlayAsked = false;
    FPaused = false;
    FStopped = false;
    FReported = false;
    FError = NoError;
}

void TSdlMediaPlayer::Play()
{
    // A track whose open has failed is still the named one: its failure is
    // reported by ReportFailure, not as a missing device.
    if (!FTrack) {
        FError = ErrorNotOpen;
        throw EPexaroError(kNoMediaDevice);
    }
    FPlayAsked = true;
    FPaused = false;
    FStopped = false;
    FMixer->Play(FTrack);
    FError = NoError;
}

std::optional<std::string> TSdlMediaPlayer::FailureText(bool& openError)
{
    openError = false;
    if (!FTrack)
        return std::nullopt;
    switch (FMixer->Device()) {
    case TMixerThread::TDevice::GivenUp: return kDeviceTimedOut;
    case TMixerThread::TDevice::Failed: return FMixer->DeviceFailure();
    default: break;
    }
    if (FTrack->Phase != TTrackState::TPhase::Failed)
        return std::nullopt;
    openError = true;
    return FTrack->Failure;
}

TMediaPlayer::TMPModes TSdlMediaPlayer::Mode()
{
    bool openError = false;
    if (!FTrack || FailureText(openError)) {
        FError = FTrack ? ErrorOpen : ErrorNotOpen;
        return TMPModes::NotReady;
    }
    FError = NoError;
    const TMPModes asked = FPaused ? TMPModes::Paused : TMPModes::Playing;
    switch (FTrack->Phase.load()) {
    case TTrackState::TPhase::Opening: return FPlayAsked ? asked : TMPModes::NotReady;
    case TTrackState::TPhase::Ready: return FPlayAsked ? asked : TMPModes::Stopped;
    case TTrackState::TPhase::NotStarted:
    case TTrackState::TPhase::Failed: return TMPModes::Stopped;
    case TTrackState::TPhase::Playing: break;
    }
    if (FStopped || FMixer->Ended(*FTrack)) {
        FStopped = true;
        return TMPModes::Stopped;
    }
    if (FPaused)
        return TMPModes::Paused;
    if (FTrack->Midi && FTrack->Seconds >= 0 &&
        FMixer->PlayedSeconds(*FTrack) >= FTrack->Seconds + kMidiReleaseSeconds) {
        FStopped = true;
        FMixer->Halt(FTrack);
        return TMPModes::Stopped;
    }
    return TMPModes::Playing;
}

void TSdlMediaPlayer::Pause()
{
    const TMPModes now = Mode();
    if (now == TMPModes::NotReady && FError != NoError)
        throw EPexaroError(kNoMediaDevice);
    if (now == TMPModes::Playing) {
        FPaused = true;
        FMixer->Pause(FTrack);
    } else if (now == TMPModes::Paused) {
        FPaused = false;
        FMixer->Resume(FTrack);
    }
}

void TSdlMediaPlayer::Close()
{
    if (FMixer && FTrack)
        FMixer->Close();
    FTrack.reset();
    FError = NoError;
}

void TSdlMediaPlayer::ReportFailure()
{
    if (FReported)
        return;
    bool openError = false;
    const std::optional<std::string> failure = FailureText(openError);
    if (!failure)
        return;
    FReported = true;
    if (openError)
        throw EFOpenError(FFileName, *failure);
    throw EPexaroError(*failure);
}
