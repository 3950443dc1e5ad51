#include "MediaPlayer.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "FileAccess.h"
#include "MidiLength.h"
#include "PathText.h"
#include "PexaroError.h"

namespace {

// CD quality, and a buffer of about 46 ms: short enough that pause and resume
// are heard at once, long enough that a busy machine does not starve it.
constexpr int kFrequency = 44100;
constexpr int kChannels = 2;
constexpr int kChunkFrames = 2048;

// FluidSynth (2.3) reports a MIDI track playing until its voices are silent
// and two more seconds have passed, so the next track would follow the last
// note only after three to four seconds. A MIDI track ends instead this long
// after its last event: long enough for the usual release of a note.
constexpr double kMidiReleaseSeconds = 0.5;

// MIDI files are read whole to find their length; larger ones are left to
// FluidSynth's own end.
constexpr off_t kMidiReadLimit = 16 << 20;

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

Mix_MusicType TypeOfName(const std::string& path)
{
    if (HasExtension(path, ".mp3"))
        return MUS_MP3;
    if (HasExtension(path, ".mid"))
        return MUS_MID;
    if (HasExtension(path, ".wav"))
        return MUS_WAV;
    return MUS_NONE;
}

// The playing time of the MIDI file open as descriptor, which is left at its
// start; negative when unknown.
double MidiFileSeconds(int descriptor, off_t size)
{
    if (size <= 0 || size > kMidiReadLimit)
        return -1;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = pread(descriptor, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (count <= 0)
            return -1;
        done += static_cast<std::size_t>(count);
    }
    return MidiSeconds(bytes.data(), bytes.size());
}

}  // namespace

// SDL's audio subsystem and the mixer's device, open for as long as this lives.
struct TSdlMediaPlayer::TAudio {
    TAudio()
    {
        // SDL would otherwise turn Ctrl+C and SIGTERM into SDL_QUIT events
        // that nobody reads, and the program could no longer be stopped.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Pexaro");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Background music");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            throw EPexaroError(SDL_GetError());
        if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kChannels, kChunkFrames) != 0) {
            const std::string reason = Mix_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            throw EPexaroError(reason);
        }
        ChooseSoundFont();
        int frequency = kFrequency;
        Uint16 format = MIX_DEFAULT_FORMAT;
        int channels = kChannels;
        Mix_QuerySpec(&frequency, &format, &channels);
        FRate = frequency;
        FFrameBytes = static_cast<std::uint64_t>(SDL_AUDIO_BITSIZE(format) / 8 * channels);
        Mix_SetPostMix(&TAudio::CountFrames, this);
    }
    ~TAudio()
    {
        Mix_SetPostMix(nullptr, nullptr);
        Mix_HaltMusic();
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    TAudio(const TAudio&) = delete;
    TAudio& operator=(const TAudio&) = delete;

    // The frames the device has been given so far: the clock of the music,
    // which stands still when the device does.
    std::uint64_t MixedFrames() const { return FMixedFrames.load(std::memory_order_relaxed); }

    // Called on SDL's audio thread after each mix.
    static void SDLCALL CountFrames(void* audio, Uint8*, int bytes)
    {
        auto* self = static_cast<TAudio*>(audio);
        if (self->FFrameBytes > 0)
            self->FMixedFrames.fetch_add(static_cast<std::uint64_t>(bytes) / self->FFrameBytes,
                                         std::memory_order_relaxed);
    }

    int FRate = kFrequency;
    std::uint64_t FFrameBytes = 0;
    std::atomic<std::uint64_t> FMixedFrames{0};
};

// One loaded track; freeing it stops it first.
struct TSdlMediaPlayer::TMusic {
    explicit TMusic(Mix_Music* music) : FMusic(music) {}
    ~TMusic() { Mix_FreeMusic(FMusic); }
    TMusic(const TMusic&) = delete;
    TMusic& operator=(const TMusic&) = delete;

    Mix_Music* FMusic;
    bool FPaused = false;
    // For MIDI, its playing time (negative when unknown) and the frames it
    // has been given since Play, counted up to FStartFrame.
    double FSeconds = -1;
    std::uint64_t FPlayedFrames = 0;
    std::uint64_t FStartFrame = 0;
};

TSdlMediaPlayer::TSdlMediaPlayer() = default;

TSdlMediaPlayer::~TSdlMediaPlayer()
{
    FMusic.reset();
    FAudio.reset();
}

void TSdlMediaPlayer::SetFileName(const std::string& fileName, const std::string& diskPath)
{
    FFileName = fileName;
    FDiskPath = diskPath;
}

void TSdlMediaPlayer::Open()
{
    Close();
    FError = ErrorOpen;
    if (!FAudio)
        FAudio = std::make_unique<TAudio>();

    // Opened without blocking and checked before SDL reads it: a pipe or a
    // device put in the track's place must not hang the user-interface thread.
    TRegularFile track;
    if (const int error = track.Open(FDiskPath); error != 0)
        throw EFOpenError(FFileName, error == EISDIR || error == ENXIO ? "not a regular file" : std::strerror(error));
    const off_t size = static_cast<off_t>(track.Size());
    const int descriptor = track.Release();
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    const Mix_MusicType type = TypeOfName(FDiskPath);
    const double seconds = type == MUS_MID ? MidiFileSeconds(descriptor, size) : -1;
    std::FILE* stream = fdopen(descriptor, "rb");
    if (!stream) {
        close(descriptor);
        throw EFOpenError(FFileName, std::strerror(errno));
    }
    SDL_RWops* source = SDL_RWFromFP(stream, SDL_TRUE);
    if (!source) {
        const std::string reason = SDL_GetError();
        std::fclose(stream);
        throw EFOpenError(FFileName, reason);
    }
    // SDL_mixer streams the track from the file and closes it with the music.
    Mix_Music* music = Mix_LoadMUSType_RW(source, type, 1);
    if (!music)
        throw EFOpenError(FFileName, Mix_GetError());
    FMusic = std::make_unique<TMusic>(music);
    FMusic->FSeconds = seconds;
    FError = NoError;
}

void TSdlMediaPlayer::Play()
{
    if (!FMusic) {
        FError = ErrorNotOpen;
        throw EPexaroError(kNoMediaDevice);
    }
    FMusic->FPaused = false;
    FMusic->FPlayedFrames = 0;
    FMusic->FStartFrame = FAudio->MixedFrames();
    FError = Mix_PlayMusic(FMusic->FMusic, 0) == 0 ? NoError : ErrorPlay;
}

TMediaPlayer::TMPModes TSdlMediaPlayer::Mode()
{
    if (!FMusic) {
        FError = ErrorNotOpen;
        return TMPModes::NotReady;
    }
    FError = NoError;
    if (!Mix_PlayingMusic())
        return TMPModes::Stopped;
    if (FMusic->FPaused)
        return TMPModes::Paused;
    if (FMusic->FSeconds >= 0) {
        const std::uint64_t played = FMusic->FPlayedFrames + (FAudio->MixedFrames() - FMusic->FStartFrame);
        if (static_cast<double>(played) / FAudio->FRate >= FMusic->FSeconds + kMidiReleaseSeconds) {
            Mix_HaltMusic();
            return TMPModes::Stopped;
        }
    }
    return TMPModes::Playing;
}

void TSdlMediaPlayer::Pause()
{
    const TMPModes now = Mode();
    if (now == TMPModes::NotReady)
        throw EPexaroError(kNoMediaDevice);
    if (now == TMPModes::Playing) {
        Mix_PauseMusic();
        FMusic->FPaused = true;
        FMusic->FPlayedFrames += FAudio->MixedFrames() - FMusic->FStartFrame;
    } else if (now == TMPModes::Paused) {
        Mix_ResumeMusic();
        FMusic->FPaused = false;
        FMusic->FStartFrame = FAudio->MixedFrames();
        if (Mix_PausedMusic())
            Play();
    }
}

void TSdlMediaPlayer::Close()
{
    FMusic.reset();
    FError = NoError;
}
