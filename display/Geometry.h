#pragma once

class QImage;

// A rectangle in pixels: right and bottom are exclusive.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

// Every drawing routine below works on 32-bit images (the picture area, the
// off-screen bitmap and decoded pictures are all Format_RGB32): a source of
// another format is converted first, a destination of another format is not
// drawn on. They clip to the destination; nothing outside dst is written.

// Scales the whole of src into r, nearest-neighbour: destination pixel (dx, dy)
// takes source pixel ((dx - r.Left) * src.width() div r.Width(),
// (dy - r.Top) * src.height() div r.Height()). An empty r or src draws nothing.
void StretchDraw(QImage& dst, const TRect& r, const QImage& src);

// Draws src unscaled with its top-left corner at (x, y).
void PlaceDraw(QImage& dst, int x, int y, const QImage& src);

// Copies rectangle r of src 1:1 to the same rectangle of dst.
void CopyRect(QImage& dst, const TRect& r, const QImage& src);

// Fills rectangle r of dst with one colour (0xAARRGGBB).
void FillRect(QImage& dst, const TRect& r, unsigned colour);
