#pragma once

// A rectangle in pixels by its edges: right and bottom are exclusive. The
// show's drawing routines and the printed page both place pictures with it.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};
