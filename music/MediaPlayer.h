#pragma once

#include <memory>
#include <string>

// The media player the background music drives: one track at a time, opened
// from a file, played once from its start, paused and resumed. Everything runs
// on the user-interface thread; the track plays in the background, and the only
// way to learn that it has ended is Mode().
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
    // error text when it cannot (no track is open afterwards).
    virtual void Open() = 0;

    // Starts the open track from its start and returns at once; LastError()
    // tells whether it started. Throws EPexaroError("MCI デバイスがありません")
    // when no track is open.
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
};

// The text of the error raised when the player is told to pause or play
// without an open track.
inline constexpr const char* kNoMediaDevice = "MCI デバイスがありません";

// A media player over SDL2_mixer's music stream: MP3, MIDI (through
// FluidSynth and a General MIDI SoundFont), WAV and whatever else SDL_mixer
// decodes. SDL's audio subsystem and the audio device are opened on the first
// Open (a failure to open them is that Open's failure) and released by the
// destructor. There should be one such player in a process: SDL_mixer's music
// stream is process-wide.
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

private:
    struct TAudio;
    struct TMusic;

    std::string FFileName;
    std::string FDiskPath;
    int FError = NoError;
    std::unique_ptr<TAudio> FAudio;
    std::unique_ptr<TMusic> FMusic;
};

// The General MIDI SoundFont SDL_mixer is pointed at when neither the user
// (SDL_SOUNDFONTS, which always wins) nor SDL_mixer itself names one that
// exists; Debian's timgm6mb-soundfont and fluid-soundfont-gm provide it.
inline constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
