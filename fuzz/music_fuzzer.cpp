#include "MidiLength.h"
#include "TrackCheck.h"
#include "TrackStream.h"

#include <fluidsynth.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

// The music's loading path over one input: its first byte picks the kind the
// rest is taken as (WAV, MIDI or MP3, as the file's name would), the MIDI
// length reader reads the rest whatever the kind, the track check judges it,
// and a track that passes is opened by SDL_mixer from the stream made of it
// and mixed for a few buffers through SDL's disk driver writing to /dev/null
// as fast as it can. Any input must end in a refusal or a track that opens,
// or in SDL_mixer's own refusal; a crash (SDL_mixer's included), a hang, a
// sanitizer report or memory beyond -rss_limit_mb is a finding.

namespace {

// What one input is mixed for at most: a few buffers of the device.
constexpr std::uint64_t kMixedFrames = 4 * 2048;
constexpr auto kMixLimit = std::chrono::seconds(2);

std::atomic<std::uint64_t> gMixedFrames{0};
std::atomic<bool> gEnded{false};

void SDLCALL CountFrames(void*, Uint8*, int bytes)
{
    gMixedFrames += static_cast<std::uint64_t>(bytes) / 4;
}

void SDLCALL Ended()
{
    gEnded = true;
}

void Mix(Mix_Music* music)
{
    gEnded = false;
    const std::uint64_t start = gMixedFrames;
    if (Mix_PlayMusic(music, 0) != 0)
        return;
    const auto until = std::chrono::steady_clock::now() + kMixLimit;
    while (!gEnded && gMixedFrames - start < kMixedFrames && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    Mix_HaltMusic();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, nullptr, nullptr);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 2048) != 0)
        __builtin_trap();
    Mix_SetPostMix(CountFrames, nullptr);
    Mix_HookMusicFinished(Ended);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static constexpr TTrackKind kKinds[] = {TTrackKind::Wav, TTrackKind::Midi, TTrackKind::Mp3};
    const TTrackKind kind = kKinds[data[0] % 3];
    std::vector<std::uint8_t> file(data + 1, data + size);

    MidiSeconds(file.data(), file.size());

    auto bytes = std::make_shared<TMemoryTrackBytes>(std::move(file));
    TTrackCheck check = CheckTrack(kind, *bytes);
    if (!check.Refusal.empty())
        return 0;
    // What passes is made of what was checked: a stream no larger than the
    // file and a header of our own, and something to play.
    if (check.Stream.BodyOffset + check.Stream.BodyLength > bytes->Size() || check.Stream.Size() > bytes->Size() + 44 ||
        check.Stream.Size() == 0 || check.Stream.Seconds == 0)
        __builtin_trap();

    SDL_RWops* stream = OpenTrackStream(bytes, std::move(check.Stream));
    if (!stream)
        __builtin_trap();
    Mix_Music* music = Mix_LoadMUSType_RW(stream, MusicTypeOf(kind), 1);
    if (music) {
        Mix(music);
        Mix_FreeMusic(music);
    }
    return 0;
}
