#pragma once

#include "Geometry.h"

#include <cstdint>
#include <functional>
#include <random>
#include <span>

class QImage;

// Top-left corner of a square cell, in pixels of the picture area.
struct TCellCorner {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TCellCorner&, const TCellCorner&) = default;
};

// What a transition draws with. Every drawing call takes its pixels from the
// composed off-screen picture and draws on the picture area; parts outside the
// area are clipped. Calls arrive on the user-interface thread, in order.
class TEffectCanvas {
public:
    virtual ~TEffectCanvas() = default;

    // Copies rectangle r of the composed picture 1:1 to the same rectangle of the area.
    virtual void Copy(const TRect& r) = 0;
    // Scales the whole composed picture into r, nearest-neighbour (StretchDraw's mapping).
    virtual void Stretch(const TRect& r) = 0;
    // Draws the whole composed picture unscaled with its top-left corner at (x, y).
    virtual void Place(int x, int y) = 0;
    // Puts the area on the screen now; returns once the frame is visible.
    virtual void Present() = 0;
    // Suspends the calling thread for ms milliseconds.
    virtual void Pause(int ms) = 0;
    // Copies the size × size square at each corner, in the order given: the same
    // as one Copy per square. Override it where many small copies are slow.
    virtual void CopyCells(std::span<const TCellCorner> corners, int size);
};

// Draws from a source image onto a target image, both QImage::Format_RGB32.
// Holds references: both images must outlive the canvas and keep their sizes
// while it is in use. Present and Pause are handed to the callbacks.
class TImageCanvas : public TEffectCanvas {
public:
    using TPresent = std::function<void()>;
    using TPauseFn = std::function<void(int ms)>;

    // pause defaults to a plain sleep of the calling thread.
    TImageCanvas(const QImage& source, QImage& target, TPresent present, TPauseFn pause = SleepFor);

    void Copy(const TRect& r) override;
    void Stretch(const TRect& r) override;
    void Place(int x, int y) override;
    void Present() override;
    void Pause(int ms) override;
    // Cells that lie wholly inside both images are copied row by row without
    // clipping; the others go through Copy.
    void CopyCells(std::span<const TCellCorner> corners, int size) override;

    // Sleeps the calling thread for ms milliseconds; does nothing for ms <= 0.
    static void SleepFor(int ms);

private:
    const QImage& FSource;
    QImage& FTarget;
    TPresent FPresent;
    TPauseFn FPause;
};

// The pseudo-random source of the transitions: seeded once, then drawn from for
// the whole run. Not thread-safe; the user-interface thread owns it.
class TEffectRandom {
public:
    // Seeds from the clock, so each run of the program differs.
    TEffectRandom();
    // Seeds with a fixed value, so a run can be repeated.
    explicit TEffectRandom(std::uint32_t seed);

    // Returns a uniform integer in 0 .. n-1, without modulo bias; n must be >= 1
    // (n <= 0 returns 0).
    int Next(int n);

private:
    std::mt19937 FEngine;
};
