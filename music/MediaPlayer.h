#pragma once

#include <memory>
#include <optional>
#include <string>

class TMixerThread;
struct TTrackState;

// The media player the background music drives: one track at a time, opened
// from a file, played once from its start, paused and resumed. Everything runs
// on the user-interface thread; the track plays in the background, and the only
// way to learn that it has ended is Mode(). A player may open and play in the
// background too: then an open's failure comes later, through ReportFailure,
// and until the track is open Mode() says NotReady with LastError() 0 (or
// Playing, once Play was asked).
class TMediaPlayer {
public:
    enum class TMPModes { NotReady, Stopped, Playing, Recording, Seeking, Paused, Open };

    // Result codes of LastError(). Anything but NoError is a failure.
    enum : int { NoError = 0, ErrorNotOpen = 1, ErrorOpen = 2, ErrorPlay = 3 };

    virtual ~TMediaPlayer() = default;

    // Names the track the next Open uses: fileName is the path the user sees
    // (it names the track in error texts), diskPath the same file as found on
    // disk, which is the one opened.
    virtual void SetFileName(const std::string& fileName, const std::string& diskPath) = 0;

    // Closes a track opened before, then opens the named file with the decoder
    // its contents call for. Throws EPexaroError carrying the media layer's
    // error text when it cannot (no track is open afterwards); a player that
    // opens in the background raises that error from ReportFailure instead.
    virtual void Open() = 0;

    // Starts the open track from its start and returns at once; LastError()
    // tells whether it started (a player that opens in the background starts
    // it once it is open, and tells NoError). Throws
    // EPexaroError("MCI デバイスがありません") when no track is open.
    virtual void Play() = 0;

    // The state of the open track: Playing, Paused, or Stopped (opened but not
    // started, or played to its end; a MIDI track ends half a second after its
    // last event). Without an open track NotReady, and LastError() is then not 0.
    virtual TMPModes Mode() = 0;

    // Pauses a playing track, resumes a paused one (playing it from its start
    // when it cannot be resumed), and does nothing otherwise. Throws
    // EPexaroError("MCI デバイスがありません") when no track is open.
    virtual void Pause() = 0;

    // The result of the last command: NoError after a success, else one of the
    // error codes above.
    virtual int LastError() const = 0;

    // Stops and closes the open track, if any.
    virtual void Close() = 0;

    // Throws, once, the error of an open that failed in the background since
    // the track was named (EPexaroError with the media layer's text, or the
    // text of a device that did not open); from then on Mode() is NotReady
    // with LastError() not 0. Does nothing otherwise, and for a player whose
    // Open throws by itself.
    virtual void ReportFailure() {}
};

// The text of the error raised when the player is told to pause or play
// without an open track.
inline constexpr const char* kNoMediaDevice = "MCI デバイスがありません";

// A media player over SDL2_mixer's music stream: MP3, MIDI (through
// FluidSynth and a General MIDI SoundFont) and WAV, each checked before
// SDL_mixer reads it (TrackCheck). Everything of SDL's happens on a thread of
// its own (TMixerThread): the audio device is opened on the first Open, every
// track is opened and loaded there, and SDL's audio lock is never taken by
// the caller, so no call here waits on a file, a sound server or a mix. A
// device that takes longer than kDeviceOpenTimeout to open is given up: the
// open fails with kDeviceTimedOut. The destructor halts the music and closes
// the device, waiting for that at most kMixerEndWait. There should be one
// such player in a process: SDL_mixer's music stream is process-wide.
class TSdlMediaPlayer : public TMediaPlayer {
public:
    TSdlMediaPlayer();
    ~TSdlMediaPlayer() override;
    TSdlMediaPlayer(const TSdlMediaPlayer&) = delete;
    TSdlMediaPlayer& operator=(const TSdlMediaPlayer&) = delete;

    void SetFileName(const std::string& fileName, const std::string& diskPath) override;
    void Open() override;
    void Play() override;
    TMPModes Mode() override;
    void Pause() override;
    int LastError() const override { return FError; }
    void Close() override;
    void ReportFailure() override;

private:
    // The failure of the named track, as the error to raise; nothing while
    // none is known.
    std::optional<std::string> FailureText(bool& openError);

    std::string FFileName;
    std::string FDiskPath;
    int FError = NoError;
    std::unique_ptr<TMixerThread> FMixer;
    std::shared_ptr<const TTrackState> FTrack;
    // What was asked of the track: to play, to pause; whether it was found
    // ended; whether its failure was reported.
    bool FPlayAsked = false;
    bool FPaused = false;
    bool FStopped = false;
    bool FReported = false;
};

// The error the open fails with when the audio device did not open in time.
inline constexpr const char* kDeviceTimedOut = "サウンドデバイスが 5 秒以内に開けませんでした";

// The General MIDI SoundFont SDL_mixer is pointed at when neither the user
// (SDL_SOUNDFONTS, which always wins) nor SDL_mixer itself names one that
// exists; Debian's timgm6mb-soundfont and fluid-soundfont-gm provide it.
inline constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
