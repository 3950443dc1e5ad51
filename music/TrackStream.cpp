#include "TrackStream.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

namespace {

struct TStreamState {
    std::shared_ptr<const TTrackBytes> Bytes;
    TTrackStream Stream;
    std::uint64_t Position = 0;
};

TStreamState& StateOf(SDL_RWops* context)
{
    return *static_cast<TStreamState*>(context->hidden.unknown.data1);
}

Sint64 SDLCALL StreamSize(SDL_RWops* context)
{
    return static_cast<Sint64>(StateOf(context).Stream.Size());
}

Sint64 SDLCALL StreamSeek(SDL_RWops* context, Sint64 offset, int whence)
{
    TStreamState& state = StateOf(context);
    const auto size = static_cast<Sint64>(state.Stream.Size());
    Sint64 base = 0;
    if (whence == RW_SEEK_CUR)
        base = static_cast<Sint64>(state.Position);
    else if (whence == RW_SEEK_END)
        base = size;
    else if (whence != RW_SEEK_SET)
        return SDL_SetError("TrackStream: unknown seek");
    // As SDL's own memory stream: a seek stays within the stream.
    const Sint64 target = std::clamp<Sint64>(base + offset, 0, size);
    state.Position = static_cast<std::uint64_t>(target);
    return target;
}

std::size_t SDLCALL StreamRead(SDL_RWops* context, void* to, std::size_t size, std::size_t count)
{
    TStreamState& state = StateOf(context);
    if (size == 0 || count == 0 || count > SIZE_MAX / size)
        return 0;
    const std::uint64_t total = state.Stream.Size();
    std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(size * count, total > state.Position ? total - state.Position : 0));
    auto* out = static_cast<std::uint8_t*>(to);
    std::size_t done = 0;
    const std::vector<std::uint8_t>& head = state.Stream.Head;
    if (state.Position < head.size()) {
        const std::size_t fromHead = std::min<std::size_t>(want, head.size() - state.Position);
        std::memcpy(out, head.data() + state.Position, fromHead);
        done = fromHead;
    }
    if (done < want) {
        const std::uint64_t inBody = state.Position + done - head.size();
        done += state.Bytes->ReadAt(state.Stream.BodyOffset + inBody, out + done, want - done);
    }
    state.Position += done;
    return done / size;
}

std::size_t SDLCALL StreamWrite(SDL_RWops*, const void*, std::size_t, std::size_t)
{
    SDL_SetError("TrackStream: read-only");
    return 0;
}

int SDLCALL StreamClose(SDL_RWops* context)
{
    delete static_cast<TStreamState*>(context->hidden.unknown.data1);
    SDL_FreeRW(context);
    return 0;
}

}  // namespace

SDL_RWops* OpenTrackStream(std::shared_ptr<const TTrackBytes> bytes, TTrackStream stream)
{
    SDL_RWops* context = SDL_AllocRW();
    if (!context)
        return nullptr;
    context->type = SDL_RWOPS_UNKNOWN;
    context->size = StreamSize;
    context->seek = StreamSeek;
    context->read = StreamRead;
    context->write = StreamWrite;
    context->close = StreamClose;
    context->hidden.unknown.data1 = new TStreamState{std::move(bytes), std::move(stream)};
    context->hidden.unknown.data2 = nullptr;
    return context;
}

Mix_MusicType MusicTypeOf(TTrackKind kind)
{
    switch (kind) {
    case TTrackKind::Wav: return MUS_WAV;
    case TTrackKind::Midi: return MUS_MID;
    case TTrackKind::Mp3: return MUS_MP3;
    case TTrackKind::Other: break;
    }
    return MUS_NONE;
}
