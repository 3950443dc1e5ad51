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

bool IsReadableFile(const std::string& Path)
{
    return !Path.empty() && IsRegularFile(Path) && access(Path.c_str(), R_OK) == 0;
}

// True when one of the paths SDL_mixer would hand to FluidSynth (separated by
// ":" or ";", as SDL_mixer splits them) names a readable file.
bool AnyReadableFile(std::string_view Paths)
{
    while (!Paths.empty()) {
        const std::size_t End = Paths.find_first_of(":;");
        if (IsReadableFile(std::string(Paths.substr(0, End))))
            return true;
        if (End == std::string_view::npos)
            break;
        Paths.remove_prefix(End + 1);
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
    const char* UserFonts = std::getenv("SDL_SOUNDFONTS");
    if (UserFonts && *UserFonts) {
        SDL_SetHint("SDL_FORCE_SOUNDFONTS", "1");
        return;
    }
    const char* OwnFonts = Mix_GetSoundFonts();
    if (OwnFonts && AnyReadableFile(OwnFonts))
        return;
    if (IsReadableFile(kDefaultSoundFont))
        Mix_SetSoundFonts(kDefaultSoundFont);
}

Mix_MusicType TypeOfName(const std::string& Path)
{
    if (HasExtension(Path, ".mp3"))
        return MUS_MP3;
    if (HasExtension(Path, ".mid"))
        return MUS_MID;
    if (HasExtension(Path, ".wav"))
        return MUS_WAV;
    return MUS_NONE;
}

// The playing time of the MIDI file open as Descriptor, which is left at its
// start; negative when unknown.
double MidiFileSeconds(int Descriptor, off_t Size)
{
    if (Size <= 0 || Size > kMidiReadLimit)
        return -1;
    std::vector<std::uint8_t> Bytes(static_cast<std::size_t>(Size));
    std::size_t Done = 0;
    while (Done < Bytes.size()) {
        const ssize_t Count = pread(Descriptor, Bytes.data() + Done, Bytes.size() - Done, static_cast<off_t>(Done));
        if (Count <= 0)
            return -1;
        Done += static_cast<std::size_t>(Count);
    }
    return MidiSeconds(Bytes.data(), Bytes.size());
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
            const std::string Reason = Mix_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            throw EPexaroError(Reason);
        }
        ChooseSoundFont();
        int Frequency = kFrequency;
        Uint16 Format = MIX_DEFAULT_FORMAT;
        int Channels = kChannels;
        Mix_QuerySpec(&Frequency, &Format, &Channels);
        FRate = Frequency;
        FFrameBytes = static_cast<std::uint64_t>(SDL_AUDIO_BITSIZE(Format) / 8 * Channels);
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
    static void SDLCALL CountFrames(void* Audio, Uint8*, int Bytes)
    {
        auto* Self = static_cast<TAudio*>(Audio);
        if (Self->FFrameBytes > 0)
            Self->FMixedFrames.fetch_add(static_cast<std::uint64_t>(Bytes) / Self->FFrameBytes,
                                         std::memory_order_relaxed);
    }

    int FRate = kFrequency;
    std::uint64_t FFrameBytes = 0;
    std::atomic<std::uint64_t> FMixedFrames{0};
};

// One loaded track; freeing it stops it first.
struct TSdlMediaPlayer::TMusic {
    explicit TMusic(Mix_Music* Music) : FMusic(Music) {}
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

void TSdlMediaPlayer::SetFileName(const std::string& FileName, const std::string& DiskPath)
{
    FFileName = FileName;
    FDiskPath = DiskPath;
}

void TSdlMediaPlayer::Open()
{
    Close();
    FError = ErrorOpen;
    if (!FAudio)
        FAudio = std::make_unique<TAudio>();

    // Opened without blocking and checked before SDL reads it: a pipe or a
    // device put in the track's place must not hang the user-interface thread.
    TRegularFile Track;
    if (const int Error = Track.Open(FDiskPath); Error != 0)
        throw EFOpenError(FFileName, Error == EISDIR || Error == ENXIO ? "not a regular file" : std::strerror(Error));
    const off_t Size = static_cast<off_t>(Track.Size());
    const int Descriptor = Track.Release();
    fcntl(Descriptor, F_SETFL, fcntl(Descriptor, F_GETFL) & ~O_NONBLOCK);
    const Mix_MusicType Type = TypeOfName(FDiskPath);
    const double Seconds = Type == MUS_MID ? MidiFileSeconds(Descriptor, Size) : -1;
    std::FILE* Stream = fdopen(Descriptor, "rb");
    if (!Stream) {
        close(Descriptor);
        throw EFOpenError(FFileName, std::strerror(errno));
    }
    SDL_RWops* Source = SDL_RWFromFP(Stream, SDL_TRUE);
    if (!Source) {
        const std::string Reason = SDL_GetError();
        std::fclose(Stream);
        throw EFOpenError(FFileName, Reason);
    }
    // SDL_mixer streams the track from the file and closes it with the music.
    Mix_Music* Music = Mix_LoadMUSType_RW(Source, Type, 1);
    if (!Music)
        throw EFOpenError(FFileName, Mix_GetError());
    FMusic = std::make_unique<TMusic>(Music);
    FMusic->FSeconds = Seconds;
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
        const std::uint64_t Played = FMusic->FPlayedFrames + (FAudio->MixedFrames() - FMusic->FStartFrame);
        if (static_cast<double>(Played) / FAudio->FRate >= FMusic->FSeconds + kMidiReleaseSeconds) {
            Mix_HaltMusic();
            return TMPModes::Stopped;
        }
    }
    return TMPModes::Playing;
}

void TSdlMediaPlayer::Pause()
{
    const TMPModes Now = Mode();
    if (Now == TMPModes::NotReady)
        throw EPexaroError(kNoMediaDevice);
    if (Now == TMPModes::Playing) {
        Mix_PauseMusic();
        FMusic->FPaused = true;
        FMusic->FPlayedFrames += FAudio->MixedFrames() - FMusic->FStartFrame;
    } else if (Now == TMPModes::Paused) {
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
