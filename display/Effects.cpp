#include "Effects.h"

#include "EffectCanvas.h"

#include <array>
#include <utility>
#include <vector>

namespace {

constexpr int kCheckerboardPause = 20;
constexpr int kDissolvePause = 10;
constexpr int kRandomDissolveFinalPause = 50;
constexpr int kCellSize = 3;
constexpr int kRandomDissolveFrames = 15;
constexpr int kRandomDissolveCellsPerFrame = 20001;

// Effect 11's order of (column phase, row phase): every pair of 0..3 × 0..3
// once, spread so that consecutive frames land far apart.
constexpr std::array<std::pair<int, int>, 16> kDissolvePhases{{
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

struct TEffectArea {
    int W;
    int H;
    TEffectCanvas& Canvas;
    TEffectRandom& Random;
};

void VerticalStrips(const TEffectArea& a)
{
    // The strips stop one row short of the bottom, so the last row keeps the
    // old picture.
    for (int u = 0; u <= a.W / 10; ++u) {
        a.Canvas.Copy({10 * u, 0, 10 * u + 10, a.H - 1});
        a.Canvas.Present();
    }
}

void HorizontalStrips(const TEffectArea& a)
{
    for (int t = 0; t <= a.H / 10; ++t) {
        a.Canvas.Copy({0, 10 * t, a.W - 1, 10 * t + 10});
        a.Canvas.Present();
    }
}

void GrowFromCentre(const TEffectArea& a)
{
    const int cx = a.W / 2;
    const int cy = a.H / 2;
    for (int k = 1; k <= 20; ++k) {
        const int dx = (k * a.W) / 40;
        const int dy = (k * a.H) / 40;
        a.Canvas.Stretch({cx - dx, cy - dy, dx + cx, dy + cy});
        a.Canvas.Present();
    }
}

// signX and signY say from which corner the picture moves in: -1 from the
// left or top, +1 from the right or bottom.
void MoveIn(const TEffectArea& a, int signX, int signY)
{
    for (int n = 49; n >= 0; --n) {
        a.Canvas.Place(signX * ((n * a.W) / 50), signY * ((n * a.H) / 50));
        a.Canvas.Present();
    }
}

void MoveInFromTopLeft(const TEffectArea& a)
{
    MoveIn(a, -1, -1);
}

void MoveInFromBottomRight(const TEffectArea& a)
{
    MoveIn(a, 1, 1);
}

void MoveInFromBottomLeft(const TEffectArea& a)
{
    MoveIn(a, -1, 1);
}

void MoveInFromTopRight(const TEffectArea& a)
{
    MoveIn(a, 1, -1);
}

void OpenSideways(const TEffectArea& a)
{
    const int cx = a.W / 2;
    for (int k = 1; k <= 10; ++k) {
        const int dx = (k * a.W) / 20;
        a.Canvas.Stretch({cx - dx, 0, dx + cx, a.H});
        a.Canvas.Present();
    }
}

// Edge i of 100 blinds over extent pixels: the step extent / 100 is a
// floating-point value, multiplied by i and then cut toward zero by the cast,
// so blinds differ in width by a pixel where extent is not a multiple of 100.
int BlindEdge(int extent, int i)
{
    return static_cast<int>(extent / 100.0 * i);
}

void VerticalBlinds(const TEffectArea& a)
{
    for (int first : {0, 1}) {
        for (int i = first; i < 100; i += 2) {
            a.Canvas.Copy({BlindEdge(a.W, i), 0, BlindEdge(a.W, i + 1) + 1, a.H - 1});
            a.Canvas.Present();
        }
    }
}

void HorizontalBlinds(const TEffectArea& a)
{
    for (int first : {0, 1}) {
        for (int i = first; i < 100; i += 2) {
            a.Canvas.Copy({0, BlindEdge(a.H, i), a.W - 1, BlindEdge(a.H, i + 1) + 1});
            a.Canvas.Present();
        }
    }
}

void Checkerboard(const TEffectArea& a)
{
    const int cw = a.W / 40;
    const int ch = a.H / 32;
    for (int p = 0; p <= 1; ++p) {
        for (int s = 6; s >= 0; --s) {
            // At s = 6 every cell is empty: the frame is still shown and paused.
            for (int c = 0; c <= 40; ++c)
                for (int r = 0; r <= 32; ++r)
                    if ((c + r) % 2 == p)
                        a.Canvas.Copy({c * cw, r * ch, (c + 1) * cw, (r + 1) * ch - (s * ch) / 6});
            a.Canvas.Present();
            a.Canvas.Pause(kCheckerboardPause);
        }
    }
}

void OrderedDissolve(const TEffectArea& a)
{
    const int lastColumn = a.W / kCellSize + 1;
    const int lastRow = a.H / kCellSize + 1;
    std::vector<TCellCorner> cells;
    cells.reserve(static_cast<std::size_t>(lastColumn / 4 + 1) * static_cast<std::size_t>(lastRow / 4 + 1));
    for (const auto& [columnPhase, rowPhase] : kDissolvePhases) {
        cells.clear();
        for (int c = columnPhase; c <= lastColumn; c += 4)
            for (int r = rowPhase; r <= lastRow; r += 4)
                cells.push_back({kCellSize * c, kCellSize * r});
        a.Canvas.CopyCells(cells, kCellSize);
        a.Canvas.Present();
        a.Canvas.Pause(kDissolvePause);
    }
}

void RandomDissolve(const TEffectArea& a)
{
    const int nx = a.W / kCellSize + 1;
    const int ny = a.H / kCellSize + 1;
    std::vector<TCellCorner> cells(kRandomDissolveCellsPerFrame);
    for (int frame = 0; frame < kRandomDissolveFrames; ++frame) {
        for (TCellCorner& cell : cells) {
            // Two statements, so the column is always drawn before the row.
            const int cx = a.Random.Next(nx);
            const int cy = a.Random.Next(ny);
            cell = {kCellSize * cx, kCellSize * cy};
        }
        a.Canvas.CopyCells(cells, kCellSize);
        a.Canvas.Present();
        a.Canvas.Pause(kDissolvePause);
    }
    // Cells are drawn with replacement and some are never hit: the last frame
    // completes the picture.
    a.Canvas.Pause(kRandomDissolveFinalPause);
    a.Canvas.Place(0, 0);
    a.Canvas.Present();
}

using TEffectFunction = void (*)(const TEffectArea&);

// Indexed by effect number; EFFECT 200 + k runs entry k.
constexpr std::array<TEffectFunction, kEffectCount> kEffectTable{
    VerticalStrips,         // 0
    HorizontalStrips,       // 1
    GrowFromCentre,         // 2
    MoveInFromTopLeft,      // 3
    MoveInFromBottomRight,  // 4
    MoveInFromBottomLeft,   // 5
    MoveInFromTopRight,     // 6
    OpenSideways,           // 7
    VerticalBlinds,         // 8
    HorizontalBlinds,       // 9
    Checkerboard,           // 10
    OrderedDissolve,        // 11
    RandomDissolve,         // 12
};

}  // namespace

int ChooseEffect(int FEffect, TEffectRandom& random)
{
    if (FEffect == 0)
        return kOneStepCopyEffect;
    if (FEffect == 1)
        return random.Next(kEffectCount);
    if (FEffect >= 200 && FEffect < 200 + kEffectCount)
        return FEffect - 200;
    return kNoEffect;
}

void RunEffect(int number, int W, int H, TEffectCanvas& canvas, TEffectRandom& random)
{
    if (number == kOneStepCopyEffect) {
        canvas.Copy({0, 0, W, H});
        return;
    }
    if (number < 0 || number >= kEffectCount)
        return;
    kEffectTable[number]({W, H, canvas, random});
}
