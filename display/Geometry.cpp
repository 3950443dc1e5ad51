#include "Geometry.h"

#include "PixelFormat.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TRect Clip(const TRect& r, int width, int height)
{
    return {std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, width), std::min(r.Bottom, height)};
}

}  // namespace

void StretchDraw(QImage& dst, const TRect& r, const QImage& source)
{
    if (!Is32Bit(dst))
        return;
    QImage converted;
    const QImage& src = As32Bit(source, converted);
    const int rw = r.Width();
    const int rh = r.Height();
    const int sw = src.width();
    const int sh = src.height();
    if (rw <= 0 || rh <= 0 || sw <= 0 || sh <= 0)
        return;
    const TRect c = Clip(r, dst.width(), dst.height());
    if (c.Width() <= 0 || c.Height() <= 0)
        return;

    // The source column of every destination column is the same on every
    // row: work it out once.
    thread_local std::vector<int> columns;
    columns.resize(c.Width());
    for (int dx = c.Left; dx < c.Right; ++dx)
        columns[dx - c.Left] = static_cast<int>(static_cast<int64_t>(dx - r.Left) * sw / rw);

    int lastSy = -1;
    const uint32_t* lastRow = nullptr;
    for (int dy = c.Top; dy < c.Bottom; ++dy) {
        const int sy = static_cast<int>(static_cast<int64_t>(dy - r.Top) * sh / rh);
        auto* out = reinterpret_cast<uint32_t*>(dst.scanLine(dy)) + c.Left;
        if (sy == lastSy && lastRow) {
            // A repeated source row gives the same destination row.
            std::memcpy(out, lastRow, sizeof(uint32_t) * c.Width());
            continue;
        }
        const auto* in = reinterpret_cast<const uint32_t*>(src.constScanLine(sy));
        for (int i = 0; i < c.Width(); ++i)
            out[i] = in[columns[i]];
        lastSy = sy;
        lastRow = out;
    }
}

void PlaceDraw(QImage& dst, int x, int y, const QImage& source)
{
    if (!Is32Bit(dst))
        return;
    QImage converted;
    const QImage& src = As32Bit(source, converted);
    const TRect c = Clip({x, y, x + src.width(), y + src.height()}, dst.width(), dst.height());
    if (c.Width() <= 0 || c.Height() <= 0)
        return;
    for (int dy = c.Top; dy < c.Bottom; ++dy) {
        const auto* in = reinterpret_cast<const uint32_t*>(src.constScanLine(dy - y)) + (c.Left - x);
        auto* out = reinterpret_cast<uint32_t*>(dst.scanLine(dy)) + c.Left;
        std::memcpy(out, in, sizeof(uint32_t) * c.Width());
    }
}

void CopyRect(QImage& dst, const TRect& r, const QImage& source)
{
    if (!Is32Bit(dst))
        return;
    QImage converted;
    const QImage& src = As32Bit(source, converted);
    const TRect c = Clip(Clip(r, dst.width(), dst.height()), src.width(), src.height());
    if (c.Width() <= 0 || c.Height() <= 0)
        return;
    for (int y = c.Top; y < c.Bottom; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(src.constScanLine(y)) + c.Left;
        auto* out = reinterpret_cast<uint32_t*>(dst.scanLine(y)) + c.Left;
        std::memcpy(out, in, sizeof(uint32_t) * c.Width());
    }
}

void FillRect(QImage& dst, const TRect& r, unsigned colour)
{
    if (!Is32Bit(dst))
        return;
    const TRect c = Clip(r, dst.width(), dst.height());
    if (c.Width() <= 0 || c.Height() <= 0)
        return;
    for (int y = c.Top; y < c.Bottom; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(dst.scanLine(y)) + c.Left;
        std::fill(out, out + c.Width(), colour);
    }
}

TBandDraw TBandDraw::Stretch(QImage& dst, const TRect& r, int width, int height)
{
    TBandDraw draw;
    if (!Is32Bit(dst) || r.Width() <= 0 || r.Height() <= 0 || width <= 0 || height <= 0)
        return draw;
    const TRect c = Clip(r, dst.width(), dst.height());
    if (c.Width() <= 0 || c.Height() <= 0)
        return draw;
    draw.FKind = TKind::Stretch;
    draw.FDst = &dst;
    draw.FRect = r;
    draw.FClip = c;
    draw.FWidth = width;
    draw.FHeight = height;
    draw.FColumns.resize(c.Width());
    for (int dx = c.Left; dx < c.Right; ++dx)
        draw.FColumns[dx - c.Left] = static_cast<int>(static_cast<int64_t>(dx - r.Left) * width / r.Width());
    draw.FNextRow = c.Top;
    return draw;
}

TBandDraw TBandDraw::Place(QImage& dst, int x, int y, int width, int height)
{
    TBandDraw draw;
    if (!Is32Bit(dst) || width <= 0 || height <= 0)
        return draw;
    const TRect r{x, y, x + width, y + height};
    const TRect c = Clip(r, dst.width(), dst.height());
    if (c.Width() <= 0 || c.Height() <= 0)
        return draw;
    draw.FKind = TKind::Place;
    draw.FDst = &dst;
    draw.FRect = r;
    draw.FClip = c;
    draw.FWidth = width;
    draw.FHeight = height;
    return draw;
}

void TBandDraw::DrawRows(int first, int count, const unsigned char* const* rows)
{
    const int end = first + count;
    const TRect& c = FClip;
    if (FKind == TKind::Place) {
        for (int sy = std::max(first, c.Top - FRect.Top); sy < end && FRect.Top + sy < c.Bottom; ++sy) {
            const auto* in = reinterpret_cast<const uint32_t*>(rows[sy - first]) + (c.Left - FRect.Left);
            auto* out = reinterpret_cast<uint32_t*>(FDst->scanLine(FRect.Top + sy)) + c.Left;
            std::memcpy(out, in, sizeof(uint32_t) * c.Width());
        }
        return;
    }
    if (FKind != TKind::Stretch)
        return;
    // The destination rows take their source rows in rising order, so each
    // band serves the run of destination rows that map into it.
    const int rh = FRect.Height();
    for (; FNextRow < c.Bottom; ++FNextRow) {
        const int sy = static_cast<int>(static_cast<int64_t>(FNextRow - FRect.Top) * FHeight / rh);
        if (sy >= end)
            break;
        auto* out = reinterpret_cast<uint32_t*>(FDst->scanLine(FNextRow)) + c.Left;
        if (sy == FLastSourceRow) {
            std::memcpy(out, reinterpret_cast<const uint32_t*>(FDst->constScanLine(FLastRow)) + c.Left,
                        sizeof(uint32_t) * c.Width());
            continue;
        }
        if (sy < first)
            continue;  // a band that was left out: its rows stay as they were
        const auto* in = reinterpret_cast<const uint32_t*>(rows[sy - first]);
        for (int i = 0; i < c.Width(); ++i)
            out[i] = in[FColumns[i]];
        FLastSourceRow = sy;
        FLastRow = FNextRow;
    }
}

bool TBandDraw::ReadsRow(int sourceRow) const
{
    if (FKind == TKind::None || sourceRow < 0 || sourceRow >= FHeight)
        return false;
    if (FKind == TKind::Place)
        return FRect.Top + sourceRow >= FClip.Top && FRect.Top + sourceRow < FClip.Bottom;
    // Destination row offset k reads source row k * FHeight div rh: the
    // first offset reading sourceRow or later is ceil(sourceRow * rh / FHeight).
    // Rows above the clip are not drawn, so the search starts at its top.
    const int64_t rh = FRect.Height();
    const int64_t k =
        std::max<int64_t>((static_cast<int64_t>(sourceRow) * rh + FHeight - 1) / FHeight, FClip.Top - FRect.Top);
    return FRect.Top + k < FClip.Bottom && k * FHeight / rh == sourceRow;
}
