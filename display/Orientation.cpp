#include "Orientation.h"

#include "PixelFormat.h"

#include <QImage>
#include <QSize>
#include <QTransform>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

bool IsTurning(int orientation)
{
    return orientation >= 2 && orientation <= 8;
}

// How upright coordinates lead to stored ones. Values 1..4 keep rows as rows
// (the stored column comes from the upright column, the row from the row);
// 5..8 make rows of columns (the stored row comes from the upright column,
// the stored column from the upright row). Each coordinate is either taken
// as it is or counted from the far side.
struct TSourceRule {
    bool Transposed;
    bool FromColumnReversed;  // the stored coordinate taken from the upright column
    bool FromRowReversed;     // the stored coordinate taken from the upright row
};

TSourceRule SourceRule(int orientation)
{
    switch (orientation) {
    case 2: return {false, true, false};
    case 3: return {false, true, true};
    case 4: return {false, false, true};
    case 5: return {true, false, false};
    case 6: return {true, true, false};
    case 7: return {true, true, true};
    case 8: return {true, false, true};
    default: return {false, false, false};
    }
}

// Rows of the destination written together when rows are made of columns:
// reading one stored row for all of them at once keeps the reads within a
// few cache lines instead of one stored row per pixel.
constexpr int kTransposedBlockRows = 32;

}  // namespace

bool SwapsSides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

QSize UprightSize(int width, int height, int orientation)
{
    return SwapsSides(orientation) ? QSize(height, width) : QSize(width, height);
}

QImage TurnUpright(const QImage& picture, int orientation)
{
    if (picture.isNull())
        return {};
    const QImage stored = AsRGB32(picture);
    if (!IsTurning(orientation))
        return stored;
    // Qt's quarter turns and mirrors move whole pixels; no resampling.
    const QTransform clockwise = QTransform().rotate(90);
    const QTransform anticlockwise = QTransform().rotate(270);
    QImage upright;
    switch (orientation) {
    case 2: upright = stored.mirrored(true, false); break;
    case 3: upright = stored.mirrored(true, true); break;
    case 4: upright = stored.mirrored(false, true); break;
    case 5: upright = stored.transformed(clockwise).mirrored(true, false); break;
    case 6: upright = stored.transformed(clockwise); break;
    case 7: upright = stored.transformed(clockwise).mirrored(false, true); break;
    case 8: upright = stored.transformed(anticlockwise); break;
    default: break;
    }
    return AsRGB32(upright);
}

namespace {

// Which stored pixel each destination pixel of a clipped rectangle shows:
// Columns[i] is what destination column Clip.Left + i leads to (the stored
// column, or the stored row when Transposed), Rows[j] what destination row
// Clip.Top + j leads to (the stored row, or the stored column).
struct TUprightMapping {
    TRect Clip;
    bool Transposed = false;
    std::vector<int> Columns;
    std::vector<int> Rows;
};

// The mapping of a stretch of the upright sw × sh picture into r, clipped to
// dstWidth × dstHeight; false when nothing is drawn.
bool MapUpright(TUprightMapping& m, int dstWidth, int dstHeight, const TRect& r, int sw, int sh, int orientation)
{
    const QSize upright = UprightSize(sw, sh, orientation);
    const int uw = upright.width();
    const int uh = upright.height();
    const int rw = r.Width();
    const int rh = r.Height();
    if (rw <= 0 || rh <= 0 || sw <= 0 || sh <= 0)
        return false;
    m.Clip = {std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, dstWidth), std::min(r.Bottom, dstHeight)};
    if (m.Clip.Width() <= 0 || m.Clip.Height() <= 0)
        return false;
    const TSourceRule rule = SourceRule(orientation);
    m.Transposed = rule.Transposed;
    // The far side of what a destination column or row leads to.
    const int columnExtent = rule.Transposed ? sh : sw;
    const int rowExtent = rule.Transposed ? sw : sh;
    m.Columns.resize(m.Clip.Width());
    for (int dx = m.Clip.Left; dx < m.Clip.Right; ++dx) {
        const int ux = static_cast<int>(static_cast<std::int64_t>(dx - r.Left) * uw / rw);
        m.Columns[dx - m.Clip.Left] = rule.FromColumnReversed ? columnExtent - 1 - ux : ux;
    }
    m.Rows.resize(m.Clip.Height());
    for (int dy = m.Clip.Top; dy < m.Clip.Bottom; ++dy) {
        const int uy = static_cast<int>(static_cast<std::int64_t>(dy - r.Top) * uh / rh);
        m.Rows[dy - m.Clip.Top] = rule.FromRowReversed ? rowExtent - 1 - uy : uy;
    }
    return true;
}

}  // namespace

void StretchDrawUpright(QImage& dst, const TRect& r, const QImage& source, int orientation)
{
    if (!IsTurning(orientation)) {
        StretchDraw(dst, r, source);
        return;
    }
    if (!Is32Bit(dst))
        return;
    QImage converted;
    const QImage& src = As32Bit(source, converted);
    thread_local TUprightMapping m;
    if (!MapUpright(m, dst.width(), dst.height(), r, src.width(), src.height(), orientation))
        return;
    const TRect& c = m.Clip;

    if (!m.Transposed) {
        // Rows stay rows: one stored row per destination row, as StretchDraw.
        int lastSy = -1;
        const std::uint32_t* lastRow = nullptr;
        for (int dy = c.Top; dy < c.Bottom; ++dy) {
            const int sy = m.Rows[dy - c.Top];
            auto* out = reinterpret_cast<std::uint32_t*>(dst.scanLine(dy)) + c.Left;
            if (sy == lastSy && lastRow) {
                std::memcpy(out, lastRow, sizeof(std::uint32_t) * c.Width());
                continue;
            }
            const auto* in = reinterpret_cast<const std::uint32_t*>(src.constScanLine(sy));
            for (int i = 0; i < c.Width(); ++i)
                out[i] = in[m.Columns[i]];
            lastSy = sy;
            lastRow = out;
        }
        return;
    }

    // Rows are made of stored columns: each destination row reads one stored
    // column, each destination column one stored row.
    std::uint32_t* outRows[kTransposedBlockRows];
    for (int top = c.Top; top < c.Bottom; top += kTransposedBlockRows) {
        const int rows = std::min(kTransposedBlockRows, c.Bottom - top);
        const int* storedColumns = m.Rows.data() + (top - c.Top);
        for (int k = 0; k < rows; ++k)
            outRows[k] = reinterpret_cast<std::uint32_t*>(dst.scanLine(top + k)) + c.Left;
        for (int i = 0; i < c.Width(); ++i) {
            const auto* in = reinterpret_cast<const std::uint32_t*>(src.constScanLine(m.Columns[i]));
            for (int k = 0; k < rows; ++k)
                outRows[k][i] = in[storedColumns[k]];
        }
    }
}

struct TUprightBandDraw::TState {
    QImage* Dst = nullptr;
    TUprightMapping Mapping;
};

TUprightBandDraw::TUprightBandDraw() = default;
TUprightBandDraw::~TUprightBandDraw() = default;
TUprightBandDraw::TUprightBandDraw(TUprightBandDraw&&) noexcept = default;
TUprightBandDraw& TUprightBandDraw::operator=(TUprightBandDraw&&) noexcept = default;

TUprightBandDraw TUprightBandDraw::Stretch(QImage& dst, const TRect& r, int storedWidth, int storedHeight,
                                           int orientation)
{
    TUprightBandDraw draw;
    if (!Is32Bit(dst))
        return draw;
    auto state = std::make_unique<TState>();
    if (!MapUpright(state->Mapping, dst.width(), dst.height(), r, storedWidth, storedHeight, orientation))
        return draw;
    state->Dst = &dst;
    draw.FState = std::move(state);
    return draw;
}

TUprightBandDraw TUprightBandDraw::Place(QImage& dst, int x, int y, int storedWidth, int storedHeight, int orientation)
{
    // Stretching into a rectangle of the picture's own size moves every pixel 1:1.
    const QSize upright = UprightSize(storedWidth, storedHeight, orientation);
    return Stretch(dst, {x, y, x + upright.width(), y + upright.height()}, storedWidth, storedHeight, orientation);
}

void TUprightBandDraw::DrawRows(int first, int count, const unsigned char* const* rows)
{
    if (!FState || count <= 0)
        return;
    QImage& dst = *FState->Dst;
    const TUprightMapping& m = FState->Mapping;
    const TRect& c = m.Clip;
    const int end = first + count;
    const auto inBand = [&](int storedRow) { return storedRow >= first && storedRow < end; };

    if (!m.Transposed) {
        // Each destination row whose stored row is in the band.
        for (int j = 0; j < c.Height(); ++j) {
            if (!inBand(m.Rows[j]))
                continue;
            const auto* in = reinterpret_cast<const std::uint32_t*>(rows[m.Rows[j] - first]);
            auto* out = reinterpret_cast<std::uint32_t*>(dst.scanLine(c.Top + j)) + c.Left;
            for (int i = 0; i < c.Width(); ++i)
                out[i] = in[m.Columns[i]];
        }
        return;
    }
    // The band's stored rows are a run of destination columns (the mapping
    // is monotonic), drawn down every destination row.
    int from = -1;
    int to = -1;
    for (int i = 0; i < c.Width(); ++i) {
        if (inBand(m.Columns[i])) {
            if (from < 0)
                from = i;
            to = i + 1;
        }
    }
    if (from < 0)
        return;
    for (int j = 0; j < c.Height(); ++j) {
        const int storedColumn = m.Rows[j];
        auto* out = reinterpret_cast<std::uint32_t*>(dst.scanLine(c.Top + j)) + c.Left;
        for (int i = from; i < to; ++i)
            out[i] = reinterpret_cast<const std::uint32_t*>(rows[m.Columns[i] - first])[storedColumn];
    }
}

TUprightBandDraw FitUprightInBands(QImage& offscreen, int pw, int ph, int sizeMode, int orientation)
{
    const QSize upright = UprightSize(pw, ph, orientation);
    const TFit fit = FitPicture(offscreen.width(), offscreen.height(), upright.width(), upright.height(), sizeMode);
    switch (fit.Kind) {
    case TFitKind::Place: return TUprightBandDraw::Place(offscreen, fit.X, fit.Y, pw, ph, orientation);
    case TFitKind::Stretch: return TUprightBandDraw::Stretch(offscreen, fit.Rect, pw, ph, orientation);
    case TFitKind::None: break;
    }
    return {};
}

TFit ComposeUprightPicture(QImage& offscreen, const QImage& picture, int sizeMode, int orientation)
{
    if (!IsTurning(orientation))
        return ComposePicture(offscreen, picture, sizeMode);
    const QSize upright = UprightSize(picture.width(), picture.height(), orientation);
    const TFit fit = FitPicture(offscreen.width(), offscreen.height(), upright.width(), upright.height(), sizeMode);
    switch (fit.Kind) {
    case TFitKind::Place:
        // Only a picture smaller than the area is placed: turning a copy is cheap.
        PlaceDraw(offscreen, fit.X, fit.Y, TurnUpright(picture, orientation));
        break;
    case TFitKind::Stretch: StretchDrawUpright(offscreen, fit.Rect, picture, orientation); break;
    case TFitKind::None: break;
    }
    return fit;
}

void ComposeUprightPreview(QImage& offscreen, const QImage& preview, int Wp, int Hp, int orientation, int left, int top)
{
    if (!IsTurning(orientation)) {
        ComposePreview(offscreen, preview, Wp, Hp, left, top);
        return;
    }
    const QSize upright = UprightSize(preview.width(), preview.height(), orientation);
    StretchDrawUpright(offscreen, PreviewRect(Wp, Hp, upright.width(), upright.height(), left, top), preview,
                       orientation);
}
