#pragma once

#include <memory>

#include <SDL2/SDL_mixer.h>

#include "TrackCheck.h"

struct SDL_RWops;

// An SDL_RWops that reads stream: its Head, then its body from bytes. It
// holds a share of bytes and the stream; closing it (SDL_RWclose, which
// SDL_mixer does when it frees a track it was given to keep) lets go of
// both. It can seek and tells its size; it cannot be written. Returns
// nullptr, with SDL's error set, when SDL has no memory for it. The reads
// run on whichever thread SDL_mixer reads on.
SDL_RWops* OpenTrackStream(std::shared_ptr<const TTrackBytes> bytes, TTrackStream stream);

// The type SDL_mixer is told a track of kind has, so that it never guesses
// from the bytes; MUS_NONE for Other.
Mix_MusicType MusicTypeOf(TTrackKind kind);
