#pragma once

#include "EffectCanvas.h"

#include <ostream>
#include <string>
#include <vector>

// One call an effect made on its canvas.
struct TCanvasCall {
    enum TKind { Copy, Stretch, Place, Present, Pause };
    TKind Kind = Copy;
    TRect Rect;  // Copy, Stretch
    int X = 0;   // Place
    int Y = 0;   // Place
    int Ms = 0;  // Pause
    friend bool operator==(const TCanvasCall&, const TCanvasCall&) = default;
};

inline void PrintTo(const TCanvasCall& c, std::ostream* os)
{
    static const char* const names[] = {"Copy", "Stretch", "Place", "Present", "Pause"};
    *os << names[c.Kind] << '(';
    if (c.Kind == TCanvasCall::Copy || c.Kind == TCanvasCall::Stretch)
        *os << c.Rect.Left << ", " << c.Rect.Top << ", " << c.Rect.Right << ", " << c.Rect.Bottom;
    else if (c.Kind == TCanvasCall::Place)
        *os << c.X << ", " << c.Y;
    else if (c.Kind == TCanvasCall::Pause)
        *os << c.Ms;
    *os << ')';
}

inline TCanvasCall CopyCall(int l, int t, int r, int b)
{
    return {TCanvasCall::Copy, {l, t, r, b}};
}
inline TCanvasCall StretchCall(int l, int t, int r, int b)
{
    return {TCanvasCall::Stretch, {l, t, r, b}};
}
inline TCanvasCall PlaceCall(int x, int y)
{
    return {TCanvasCall::Place, {}, x, y};
}

// Records every call in order and draws nothing. It keeps the base class's
// CopyCells, so cell batches arrive as the single copies they stand for.
class TRecordingCanvas : public TEffectCanvas {
public:
    void Copy(const TRect& r) override { Calls.push_back({TCanvasCall::Copy, r}); }
    void Stretch(const TRect& r) override { Calls.push_back({TCanvasCall::Stretch, r}); }
    void Place(int x, int y) override { Calls.push_back({TCanvasCall::Place, {}, x, y}); }
    void Present() override { Calls.push_back({TCanvasCall::Present, {}}); }
    void Pause(int ms) override { Calls.push_back({TCanvasCall::Pause, {}, 0, 0, ms}); }

    // The drawing calls of each presented frame, in order; drawing after the
    // last present is not a frame.
    std::vector<std::vector<TCanvasCall>> Frames() const
    {
        std::vector<std::vector<TCanvasCall>> frames(1);
        for (const TCanvasCall& call : Calls) {
            if (call.Kind == TCanvasCall::Present)
                frames.emplace_back();
            else if (call.Kind != TCanvasCall::Pause)
                frames.back().push_back(call);
        }
        frames.pop_back();
        return frames;
    }

    // Presents and pauses only, as text: "|" for a present, "<ms>," for a pause.
    std::string Timeline() const
    {
        std::string text;
        for (const TCanvasCall& call : Calls) {
            if (call.Kind == TCanvasCall::Present)
                text += '|';
            else if (call.Kind == TCanvasCall::Pause)
                text += std::to_string(call.Ms) + ',';
        }
        return text;
    }

    int PausedMs() const
    {
        int total = 0;
        for (const TCanvasCall& call : Calls)
            if (call.Kind == TCanvasCall::Pause)
                total += call.Ms;
        return total;
    }

    std::vector<TCanvasCall> Calls;
};
