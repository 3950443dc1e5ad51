#include "MixerThread.h"

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fluidsynth.h>
#include <mutex>
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "FileAccess.h"
#include "MediaPlayer.h"
#include "TrackCheck.h"
#include "TrackStream.h"

namespace {

using TClock = std::chrono::steady_clock;

// CD quality, and a buffer of about 46 ms: short enough that pause and resume
// are heard at once, long enough that a busy machine does not starve it.
constexpr int kFrequency = 44100;
constexpr int kChannels = 2;
constexpr int kChunkFrames = 2048;

bool IsReadableFile(const std::string& path)
{
    return !path.empty() && IsRegularFile(path) && access(path.c_str(), R_OK) == 0;
}

// True when one of the paths SDL_mixer would hand to FluidSynth (separated by
// ":" or ";", as SDL_mixer splits them) names a readable file.
bool AnyReadableFile(std::string_view paths)
{
    while (!paths.empty()) {
        const std::size_t end = paths.find_first_of(":;");
        if (IsReadableFile(std::string(paths.substr(0, end))))
            return true;
        if (end == std::string_view::npos)
            break;
        paths.remove_prefix(end + 1);
    }
    return false;
}

// MIDI needs a SoundFont. Debian's SDL_mixer names its General MIDI
// alternative when it opens (an upstream one looks only for FluidR3_GM.sf2),
// and that programmatic choice would hide the user's SDL_SOUNDFONTS, so the
// user's fonts are forced. Only when neither names a font that exists is the
// one of kDefaultSoundFont used. Runs after Mix_OpenAudio.
void ChooseSoundFont()
{
    const char* userFonts = std::getenv("SDL_SOUNDFONTS");
    if (userFonts && *userFonts) {
        SDL_SetHint("SDL_FORCE_SOUNDFONTS", "1");
        return;
    }
    const char* ownFonts = Mix_GetSoundFonts();
    if (ownFonts && AnyReadableFile(ownFonts))
        return;
    if (IsReadableFile(kDefaultSoundFont))
        Mix_SetSoundFonts(kDefaultSoundFont);
}

// FluidSynth writes a warning for every note it has no voice left for: a
// MIDI file of a million notes at once wrote a million lines and spent most
// of its mix doing so. The program logs nothing; what fails is reported by
// the open. SDL_mixer uses the same libfluidsynth as this process.
void SilenceSynthesizer()
{
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, nullptr, nullptr);
}

std::int64_t Now()
{
    return TClock::now().time_since_epoch().count();
}

}  // namespace

// One command for the thread, on the track of Generation (Open: the track
// it opens).
struct TMixerThread::TCommand {
    enum class TKind { Open, Play, Pause, Resume, Halt, Close };
    TKind Kind = TKind::Close;
    std::uint64_t Generation = 0;
    std::shared_ptr<TTrackState> Track;  // Open only
    std::string DiskPath;                // Open only
};

// What the player, this thread and SDL's audio thread share. The commands
// wait under FLock, which nobody holds while calling SDL.
struct TMixerThread::TShared {
    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<TCommand> FCommands;
    bool FQuit = false;
    bool FFinished = false;

    std::atomic<TDevice> FDevice{TDevice::Closed};
    // When the opening of the device began (TClock ticks).
    std::atomic<std::int64_t> FDeviceOpeningSince{0};
    // Written before FDevice becomes Failed.
    std::string FDeviceFailure;
    int FRate = kFrequency;
    std::uint64_t FFrameBytes = 4;

    // The track SDL_mixer plays, the frames mixed while it played, and the
    // last one that ended: kept by SDL's audio thread (CountFrames,
    // MusicFinished) and this thread.
    std::atomic<std::uint64_t> FPlayingGeneration{0};
    std::atomic<std::uint64_t> FEndedGeneration{0};
    std::atomic<bool> FCounting{false};
    std::atomic<std::uint64_t> FPlayedFrames{0};

    static void SDLCALL CountFrames(void* shared, Uint8*, int bytes)
    {
        auto* self = static_cast<TShared*>(shared);
        if (self->FCounting.load(std::memory_order_relaxed) && self->FFrameBytes > 0)
            self->FPlayedFrames.fetch_add(static_cast<std::uint64_t>(bytes) / self->FFrameBytes,
                                          std::memory_order_relaxed);
    }
};

namespace {

// SDL_mixer's hook for the end of the music takes no argument of ours; there
// is one mixer thread in a process at a time.
std::atomic<TMixerThread::TShared*> gFinishedHookTarget{nullptr};

void SDLCALL MusicFinished()
{
    if (TMixerThread::TShared* shared = gFinishedHookTarget.load())
        shared->FEndedGeneration.store(shared->FPlayingGeneration.load());
}

// The thread's own: the device and the loaded track, touched by no other.
class TMixerWork {
public:
    explicit TMixerWork(TMixerThread::TShared& shared) : FShared(shared) {}

    void Run()
    {
        std::unique_lock lock(FShared.FLock);
        for (;;) {
            FShared.FChanged.wait(lock, [this] { return FShared.FQuit || !FShared.FCommands.empty(); });
            if (FShared.FQuit)
                break;
            TMixerThread::TCommand command = std::move(FShared.FCommands.front());
            FShared.FCommands.pop_front();
            lock.unlock();
            Do(command);
            lock.lock();
        }
        lock.unlock();
        FreeMusic();
        CloseDevice();
        // SDL keeps its error text and the like per thread; a thread it did
        // not make must hand them back itself.
        SDL_TLSCleanup();
        lock.lock();
        FShared.FFinished = true;
        FShared.FChanged.notify_all();
    }

private:
    using TKind = TMixerThread::TCommand::TKind;
    using TPhase = TTrackState::TPhase;

    void Do(TMixerThread::TCommand& command)
    {
        const bool current = FTrack && FTrack->Generation == command.Generation;
        switch (command.Kind) {
        case TKind::Open: Open(std::move(command.Track), command.DiskPath); break;
        case TKind::Play:
            if (current && FTrack->Phase == TPhase::Ready)
                Play();
            break;
        case TKind::Pause:
            if (current && FTrack->Phase == TPhase::Playing) {
                Mix_PauseMusic();
                FShared.FCounting = false;
            }
            break;
        case TKind::Resume:
            if (current && FTrack->Phase == TPhase::Playing) {
                FShared.FCounting = true;
                Mix_ResumeMusic();
                if (Mix_PausedMusic())
                    Play();
            }
            break;
        case TKind::Halt:
            if (current && FTrack->Phase == TPhase::Playing) {
                FShared.FCounting = false;
                Mix_HaltMusic();
            }
            break;
        case TKind::Close: FreeMusic(); break;
        }
    }

    bool OpenDevice()
    {
        if (FShared.FDevice == TMixerThread::TDevice::Open)
            return true;
        if (FShared.FDevice != TMixerThread::TDevice::Closed)
            return false;
        FShared.FDeviceOpeningSince = Now();
        FShared.FDevice = TMixerThread::TDevice::Opening;
        // SDL would otherwise turn Ctrl+C and SIGTERM into SDL_QUIT events
        // that nobody reads, and the program could no longer be stopped.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Pexaro");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Background music");
        std::string failure;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            failure = SDL_GetError();
        } else if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kChannels, kChunkFrames) != 0) {
            failure = Mix_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        } else {
            FDeviceOpen = true;
        }
        if (FDeviceOpen) {
            SilenceSynthesizer();
            ChooseSoundFont();
            int frequency = kFrequency;
            Uint16 format = MIX_DEFAULT_FORMAT;
            int channels = kChannels;
            Mix_QuerySpec(&frequency, &format, &channels);
            FShared.FRate = frequency;
            FShared.FFrameBytes = static_cast<std::uint64_t>(SDL_AUDIO_BITSIZE(format) / 8 * channels);
            gFinishedHookTarget = &FShared;
            Mix_SetPostMix(&TMixerThread::TShared::CountFrames, &FShared);
            Mix_HookMusicFinished(&MusicFinished);
        } else {
            FShared.FDeviceFailure = failure;
        }
        // The player may have given up meanwhile: the show runs without
        // music, so a device that opened late is closed again at once.
        auto opening = TMixerThread::TDevice::Opening;
        FShared.FDevice.compare_exchange_strong(opening, FDeviceOpen ? TMixerThread::TDevice::Open
                                                                     : TMixerThread::TDevice::Failed);
        if (FShared.FDevice == TMixerThread::TDevice::Open)
            return true;
        CloseDevice();
        return false;
    }

    void CloseDevice()
    {
        if (!FDeviceOpen)
            return;
        Mix_HookMusicFinished(nullptr);
        Mix_SetPostMix(nullptr, nullptr);
        gFinishedHookTarget = nullptr;
        Mix_HaltMusic();
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        FDeviceOpen = false;
    }

    void FreeMusic()
    {
        FShared.FCounting = false;
        if (FMusic)
            Mix_FreeMusic(FMusic);
        FMusic = nullptr;
        FTrack.reset();
    }

    static void Fail(TTrackState& track, std::string why)
    {
        track.Failure = std::move(why);
        track.Phase = TPhase::Failed;
    }

    void Open(std::shared_ptr<TTrackState> track, const std::string& diskPath)
    {
        FreeMusic();
        if (!OpenDevice()) {
            Fail(*track, FShared.FDeviceFailure);
            return;
        }
        // Opened without blocking and checked before anything is read: a
        // pipe or a device put in the track's place must not hang the music.
        TRegularFile file;
        if (const int error = file.Open(diskPath); error != 0) {
            Fail(*track, error == EISDIR || error == ENXIO ? "not a regular file" : std::strerror(error));
            return;
        }
        const std::uint64_t size = file.Size();
        const auto bytes = std::make_shared<TFileTrackBytes>(file.Release(), size);
        const TTrackKind kind = TrackKindOf(diskPath);
        TTrackCheck check = CheckTrack(kind, *bytes);
        if (!check.Refusal.empty()) {
            Fail(*track, check.Refusal);
            return;
        }
        track->Seconds = check.Stream.Seconds;
        track->Midi = kind == TTrackKind::Midi;
        SDL_RWops* stream = OpenTrackStream(bytes, std::move(check.Stream));
        if (!stream) {
            Fail(*track, SDL_GetError());
            return;
        }
        // SDL_mixer streams the track and closes the stream with the music.
        FMusic = Mix_LoadMUSType_RW(stream, MusicTypeOf(kind), 1);
        if (!FMusic) {
            Fail(*track, Mix_GetError());
            return;
        }
        FTrack = std::move(track);
        FTrack->Phase = TPhase::Ready;
    }

    void Play()
    {
        FShared.FPlayedFrames = 0;
        FShared.FPlayingGeneration = FTrack->Generation;
        FShared.FCounting = true;
        if (Mix_PlayMusic(FMusic, 0) == 0) {
            FTrack->Phase = TPhase::Playing;
        } else {
            FShared.FCounting = false;
            FTrack->Phase = TPhase::NotStarted;
        }
    }

    TMixerThread::TShared& FShared;
    bool FDeviceOpen = false;
    Mix_Music* FMusic = nullptr;
    std::shared_ptr<TTrackState> FTrack;
};

}  // namespace

TMixerThread::TMixerThread() : FShared(std::make_shared<TShared>())
{
    FThread = std::thread([shared = FShared] { TMixerWork(*shared).Run(); });
}

TMixerThread::~TMixerThread()
{
    std::unique_lock lock(FShared->FLock);
    FShared->FQuit = true;
    FShared->FChanged.notify_all();
    const bool finished = FShared->FChanged.wait_for(lock, kMixerEndWait, [this] { return FShared->FFinished; });
    lock.unlock();
    if (finished)
        FThread.join();
    else
        FThread.detach();
}

void TMixerThread::Post(TCommand command)
{
    {
        const std::lock_guard lock(FShared->FLock);
        FShared->FCommands.push_back(std::move(command));
    }
    FShared->FChanged.notify_all();
}

std::shared_ptr<const TTrackState> TMixerThread::Open(const std::string& diskPath)
{
    auto track = std::make_shared<TTrackState>();
    track->Generation = ++FGenerations;
    Post({TCommand::TKind::Open, track->Generation, track, diskPath});
    return track;
}

void TMixerThread::Play(const std::shared_ptr<const TTrackState>& track)
{
    Post({TCommand::TKind::Play, track->Generation, nullptr, {}});
}

void TMixerThread::Pause(const std::shared_ptr<const TTrackState>& track)
{
    Post({TCommand::TKind::Pause, track->Generation, nullptr, {}});
}

void TMixerThread::Resume(const std::shared_ptr<const TTrackState>& track)
{
    Post({TCommand::TKind::Resume, track->Generation, nullptr, {}});
}

void TMixerThread::Halt(const std::shared_ptr<const TTrackState>& track)
{
    Post({TCommand::TKind::Halt, track->Generation, nullptr, {}});
}

void TMixerThread::Close()
{
    Post({TCommand::TKind::Close, 0, nullptr, {}});
}

TMixerThread::TDevice TMixerThread::Device()
{
    TDevice device = FShared->FDevice;
    if (device == TDevice::Opening && Now() - FShared->FDeviceOpeningSince.load() >
                                          std::chrono::duration_cast<TClock::duration>(kDeviceOpenTimeout).count())
        FShared->FDevice.compare_exchange_strong(device, TDevice::GivenUp);
    return FShared->FDevice;
}

std::string TMixerThread::DeviceFailure() const
{
    return FShared->FDevice == TDevice::Failed ? FShared->FDeviceFailure : std::string();
}

bool TMixerThread::Ended(const TTrackState& track) const
{
    return FShared->FEndedGeneration.load() == track.Generation;
}

double TMixerThread::PlayedSeconds(const TTrackState& track) const
{
    if (FShared->FPlayingGeneration.load() != track.Generation)
        return 0;
    return static_cast<double>(FShared->FPlayedFrames.load()) / FShared->FRate;
}
