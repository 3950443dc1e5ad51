#include "EffectCanvas.h"
#include "Effects.h"
#include "RecordingCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

TRecordingCanvas Record(int number, int W, int H, std::uint32_t seed = 1)
{
    TRecordingCanvas canvas;
    TEffectRandom random(seed);
    RunEffect(number, W, H, canvas, random);
    return canvas;
}

std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

struct TTimelineCase {
    int Number;
    int W;
    int H;
    int Frames;
    int PauseAfterEach;  // 0: none
    int FinalPause;      // before the last frame; 0: none
};

TEST(EffectSteps, FramesAndPausesPerEffect)
{
    const TTimelineCase cases[] = {
        {0, 1000, 750, 101, 0, 0},   {0, 203, 151, 21, 0, 0},    {1, 1000, 750, 76, 0, 0},   {1, 203, 151, 16, 0, 0},
        {2, 1000, 750, 20, 0, 0},    {2, 203, 151, 20, 0, 0},    {3, 1000, 750, 50, 0, 0},   {3, 203, 151, 50, 0, 0},
        {4, 1000, 750, 50, 0, 0},    {4, 203, 151, 50, 0, 0},    {5, 1000, 750, 50, 0, 0},   {5, 203, 151, 50, 0, 0},
        {6, 1000, 750, 50, 0, 0},    {6, 203, 151, 50, 0, 0},    {7, 1000, 750, 10, 0, 0},   {7, 203, 151, 10, 0, 0},
        {8, 1000, 750, 100, 0, 0},   {8, 203, 151, 100, 0, 0},   {9, 1000, 750, 100, 0, 0},  {9, 203, 151, 100, 0, 0},
        {10, 1000, 750, 14, 20, 0},  {10, 203, 151, 14, 20, 0},  {11, 1000, 750, 16, 10, 0}, {11, 203, 151, 16, 10, 0},
        {12, 1000, 750, 16, 10, 50}, {12, 203, 151, 16, 10, 50},
    };
    for (const TTimelineCase& c : cases) {
        SCOPED_TRACE("effect " + std::to_string(c.Number) + " on " + std::to_string(c.W) + " x " + std::to_string(c.H));
        std::string frame = "|";
        if (c.PauseAfterEach)
            frame += std::to_string(c.PauseAfterEach) + ',';
        const std::string expected =
            c.FinalPause ? Repeat(frame, c.Frames - 1) + std::to_string(c.FinalPause) + ",|" : Repeat(frame, c.Frames);
        const TRecordingCanvas canvas = Record(c.Number, c.W, c.H);
        EXPECT_EQ(canvas.Timeline(), expected);
        // Nothing is drawn after the last frame: it would never be presented.
        EXPECT_EQ(canvas.Frames().size(), static_cast<std::size_t>(c.Frames));
        auto last = std::find_if(canvas.Calls.rbegin(), canvas.Calls.rend(),
                                 [](const TCanvasCall& call) { return call.Kind != TCanvasCall::Pause; });
        ASSERT_NE(last, canvas.Calls.rend());
        EXPECT_EQ(last->Kind, TCanvasCall::Present);
    }
}

struct TDrawingCase {
    int Number;
    int W;
    int H;
    int Frame;  // negative: counted from the end
    TCanvasCall Drawing;
};

TEST(EffectSteps, SingleDrawingEffectsDrawWhereExpected)
{
    const TDrawingCase cases[] = {
        // Vertical strips stop one row short of the bottom; the last strip may lie outside.
        {0, 1000, 750, 0, CopyCall(0, 0, 10, 749)},
        {0, 1000, 750, -1, CopyCall(1000, 0, 1010, 749)},
        {1, 1000, 750, 0, CopyCall(0, 0, 999, 10)},
        {1, 1000, 750, 1, CopyCall(0, 10, 999, 20)},
        {1, 1000, 750, -1, CopyCall(0, 750, 999, 760)},
        // Grow from the centre: (1 × 750) div 40 = 18.
        {2, 1000, 750, 0, StretchCall(475, 357, 525, 393)},
        {2, 1000, 750, -1, StretchCall(0, 0, 1000, 750)},
        {2, 1001, 751, -1, StretchCall(0, 0, 1000, 750)},
        // Move in from each corner.
        {3, 1000, 750, 0, PlaceCall(-980, -735)},
        {3, 1000, 750, 1, PlaceCall(-960, -720)},
        {3, 1000, 750, -1, PlaceCall(0, 0)},
        {4, 1000, 750, 0, PlaceCall(980, 735)},
        {4, 1000, 750, -1, PlaceCall(0, 0)},
        {5, 1000, 750, 0, PlaceCall(-980, 735)},
        {5, 1000, 750, -1, PlaceCall(0, 0)},
        {6, 1000, 750, 0, PlaceCall(980, -735)},
        {6, 1000, 750, -1, PlaceCall(0, 0)},
        {3, 203, 151, 0, PlaceCall(-198, -147)},
        // Open sideways: a full-height band, one column short when W is odd.
        {7, 1000, 750, 0, StretchCall(450, 0, 550, 750)},
        {7, 1000, 750, -1, StretchCall(0, 0, 1000, 750)},
        {7, 1001, 750, -1, StretchCall(0, 0, 1000, 750)},
        // Blinds: even ones first, each one pixel wider than its step, the last
        // row or column left out.
        {8, 1000, 750, 0, CopyCall(0, 0, 11, 749)},
        {8, 1000, 750, 1, CopyCall(20, 0, 31, 749)},
        {8, 1000, 750, 50, CopyCall(10, 0, 21, 749)},
        {8, 1000, 750, -1, CopyCall(990, 0, 1001, 749)},
        {8, 1920, 1080, 1, CopyCall(38, 0, 58, 1079)},
        // 0.58 × 50 is just below 29 in floating point: the edge is cut to 28.
        {8, 58, 40, 74, CopyCall(28, 0, 29, 39)},
        {9, 1000, 750, 0, CopyCall(0, 0, 999, 8)},
        {9, 1000, 750, 1, CopyCall(0, 15, 999, 23)},
        {9, 1000, 750, -1, CopyCall(0, 742, 999, 751)},
        {9, 40, 58, 74, CopyCall(0, 28, 39, 29)},
    };
    for (const TDrawingCase& c : cases) {
        SCOPED_TRACE("effect " + std::to_string(c.Number) + " on " + std::to_string(c.W) + " x " + std::to_string(c.H) +
                     ", frame " + std::to_string(c.Frame));
        const auto frames = Record(c.Number, c.W, c.H).Frames();
        const int index = c.Frame >= 0 ? c.Frame : static_cast<int>(frames.size()) + c.Frame;
        ASSERT_GE(index, 0);
        ASSERT_LT(index, static_cast<int>(frames.size()));
        EXPECT_EQ(frames[index], std::vector<TCanvasCall>{c.Drawing});
    }
}

TEST(EffectSteps, CheckerboardFillsOneColourThenTheOtherInSixths)
{
    const int W = 512, H = 384;
    const int cw = W / 40, ch = H / 32;
    const auto frames = Record(10, W, H).Frames();
    ASSERT_EQ(frames.size(), 14u);
    for (int f = 0; f < 14; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const int colour = f / 7;
        const int shortBy = ((6 - f % 7) * ch) / 6;
        std::vector<TCanvasCall> expected;
        for (int c = 0; c <= 40; ++c)
            for (int r = 0; r <= 32; ++r)
                if ((c + r) % 2 == colour)
                    expected.push_back(CopyCall(c * cw, r * ch, (c + 1) * cw, (r + 1) * ch - shortBy));
        EXPECT_EQ(frames[f], expected);
    }
    // The first frame of each colour has height 0 everywhere.
    for (int f : {0, 7})
        for (const TCanvasCall& call : frames[f])
            EXPECT_EQ(call.Rect.Height(), 0);
}

TEST(EffectSteps, OrderedDissolveCoversEveryPixelOnceInTheTableOrder)
{
    const std::array<std::pair<int, int>, 16> phases{{
        {0, 0},
        {2, 1},
        {0, 2},
        {2, 3},
        {0, 1},
        {2, 0},
        {0, 3},
        {2, 2},
        {1, 0},
        {3, 1},
        {1, 2},
        {3, 3},
        {1, 1},
        {3, 0},
        {1, 3},
        {3, 2},
    }};
    for (auto [W, H] : {std::pair{1000, 750}, std::pair{203, 151}, std::pair{7, 5}, std::pair{1, 1}}) {
        SCOPED_TRACE(std::to_string(W) + " x " + std::to_string(H));
        const auto frames = Record(11, W, H).Frames();
        ASSERT_EQ(frames.size(), 16u);
        std::vector<int> hits(static_cast<std::size_t>(W) * H, 0);
        for (int f = 0; f < 16; ++f) {
            std::set<std::pair<int, int>> seen;
            for (const TCanvasCall& call : frames[f]) {
                ASSERT_EQ(call.Kind, TCanvasCall::Copy);
                ASSERT_EQ(call.Rect.Width(), 3);
                ASSERT_EQ(call.Rect.Height(), 3);
                ASSERT_EQ(call.Rect.Left % 3, 0);
                ASSERT_EQ(call.Rect.Top % 3, 0);
                seen.insert({call.Rect.Left / 3 % 4, call.Rect.Top / 3 % 4});
                for (int y = std::max(call.Rect.Top, 0); y < std::min(call.Rect.Bottom, H); ++y)
                    for (int x = std::max(call.Rect.Left, 0); x < std::min(call.Rect.Right, W); ++x)
                        ++hits[static_cast<std::size_t>(y) * W + x];
            }
            // An area under four cells across or down has phases with no cells.
            if (seen.empty())
                EXPECT_TRUE(W < 12 || H < 12) << "frame " << f;
            else
                EXPECT_EQ(seen, (std::set<std::pair<int, int>>{phases[f]})) << "frame " << f;
        }
        EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](int n) { return n == 1; }));
    }
}

TEST(EffectSteps, RandomDissolveDrawsColumnThenRowAndEndsWithTheWholePicture)
{
    const int W = 203, H = 151;
    const std::uint32_t seed = 7;
    const TRecordingCanvas canvas = Record(12, W, H, seed);
    const auto frames = canvas.Frames();
    ASSERT_EQ(frames.size(), 16u);

    TEffectRandom replay(seed);
    const int nx = W / 3 + 1, ny = H / 3 + 1;
    for (int f = 0; f < 15; ++f) {
        ASSERT_EQ(frames[f].size(), 20001u) << "frame " << f;
        for (const TCanvasCall& call : frames[f]) {
            const int cx = replay.Next(nx);
            const int cy = replay.Next(ny);
            ASSERT_EQ(call, CopyCall(3 * cx, 3 * cy, 3 * cx + 3, 3 * cy + 3)) << "frame " << f;
        }
    }
    EXPECT_EQ(frames[15], std::vector<TCanvasCall>{PlaceCall(0, 0)});
    EXPECT_GE(canvas.PausedMs(), 200);
}

TEST(EffectSteps, RandomDissolveDiffersBetweenRuns)
{
    EXPECT_NE(Record(12, 203, 151, 1).Calls, Record(12, 203, 151, 2).Calls);
}

TEST(EffectSteps, OneStepCopyCopiesTheWholeAreaWithoutPresenting)
{
    EXPECT_EQ(Record(kOneStepCopyEffect, 203, 151).Calls, std::vector<TCanvasCall>{CopyCall(0, 0, 203, 151)});
}

TEST(EffectSteps, NumbersOutsideTheEffectsDrawNothing)
{
    for (int number : {kNoEffect, 13, 14, -2, -200, 1000})
        EXPECT_TRUE(Record(number, 203, 151).Calls.empty()) << number;
}

}  // namespace
