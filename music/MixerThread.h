#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

// The one thread that calls SDL and SDL_mixer: it opens the audio device,
// opens, checks and loads each track, and plays, pauses, resumes and halts
// it. Opening a device can wait on a sound server, loading a track reads it,
// and most SDL_mixer calls take the audio device's lock, which SDL's audio
// thread holds for as long as one mix takes (seconds for a MIDI file of
// millions of notes). So the user-interface thread only hands commands over
// and reads what this thread and SDL's audio thread record, all of it
// without a lock of SDL's. Every public function returns at once, except the
// destructor, which waits a bounded time (kMixerEndWait).

// How long the audio device may take to open before the music is given up.
constexpr std::chrono::seconds kDeviceOpenTimeout{5};
// How long the end of the program waits for the thread to close the device.
constexpr std::chrono::seconds kMixerEndWait{2};

// One track as the thread has got on with it. Shared by the player and the
// thread; the thread writes, the player reads.
struct TTrackState {
    enum class TPhase { Opening, Ready, Playing, NotStarted, Failed };

    // Counts the tracks opened, from 1; tells SDL's reports on one track
    // from those on another.
    std::uint64_t Generation = 0;
    std::atomic<TPhase> Phase{TPhase::Opening};
    // Why the track cannot be played (the reason of "cannot open" or the
    // media layer's text); written before Phase becomes Failed.
    std::string Failure;
    // The playing time when the check knew it (MIDI), else negative; written
    // before Phase becomes Ready.
    double Seconds = -1;
    bool Midi = false;
};

class TMixerThread {
public:
    // The state of the audio device.
    enum class TDevice { Closed, Opening, Open, Failed, GivenUp };

    // Starts the thread; nothing of SDL's is touched until the first Open.
    TMixerThread();
    // Asks the thread to halt the track, close the device and end, and waits
    // for that at most kMixerEndWait; a thread still busy then (in a device
    // that does not answer, or behind a mix that takes seconds) is left to
    // end with the process.
    ~TMixerThread();
    TMixerThread(const TMixerThread&) = delete;
    TMixerThread& operator=(const TMixerThread&) = delete;

    // Closes the track before it and opens diskPath (opening the device first
    // when it is not open), checks it (TrackCheck) and loads it. Returns the
    // track's state at once; its Phase tells the outcome later.
    std::shared_ptr<const TTrackState> Open(const std::string& diskPath);
    // Plays the track from its start once it is loaded (Phase then Playing,
    // or NotStarted when SDL_mixer refuses).
    void Play(const std::shared_ptr<const TTrackState>& track);
    void Pause(const std::shared_ptr<const TTrackState>& track);
    // Resumes the paused track, or plays it from its start when it cannot.
    void Resume(const std::shared_ptr<const TTrackState>& track);
    void Halt(const std::shared_ptr<const TTrackState>& track);
    // Frees the open track.
    void Close();

    // The device's state; Opening turns into GivenUp here once it has taken
    // longer than kDeviceOpenTimeout.
    TDevice Device();
    // Why the device could not be opened (Failed): SDL's text.
    std::string DeviceFailure() const;
    // Whether track has played to its end or was halted.
    bool Ended(const TTrackState& track) const;
    // The seconds track has sounded since it was played, counted in frames
    // the device was given while it played (a pause does not count).
    double PlayedSeconds(const TTrackState& track) const;

    // The thread's side: what it shares with this object and SDL's audio
    // thread, and one command for it.
    struct TShared;
    struct TCommand;

private:
    void Post(TCommand command);

    std::shared_ptr<TShared> FShared;
    std::thread FThread;
    std::uint64_t FGenerations = 0;
};
