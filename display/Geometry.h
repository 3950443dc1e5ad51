#pragma once

#include "Rect.h"

#include <vector>

class QImage;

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

// Draws a picture that arrives a band of rows at a time, top to bottom, so
// that the whole picture never has to be held: the pixels drawn are exactly
// those StretchDraw or PlaceDraw give for the whole picture. Holds a pointer
// to dst, which must outlive it and keep its size.
class TBandDraw {
public:
    // Draws nothing.
    TBandDraw() = default;
    // As StretchDraw(dst, r, picture) for a width × height picture.
    static TBandDraw Stretch(QImage& dst, const TRect& r, int width, int height);
    // As PlaceDraw(dst, x, y, picture) for a width × height picture.
    static TBandDraw Place(QImage& dst, int x, int y, int width, int height);

    // Draws source rows first .. first + count - 1, rows[i] pointing at the
    // 32-bit pixels of row first + i. Bands come in order, each row once.
    void DrawRows(int first, int count, const unsigned char* const* rows);

    // Whether source row sourceRow is drawn at all: a picture reduced to
    // fewer rows leaves rows out, which then need not be decoded. Rows left
    // out may simply never be given to DrawRows.
    bool ReadsRow(int sourceRow) const;

private:
    enum class TKind { None, Stretch, Place };
    TKind FKind = TKind::None;
    QImage* FDst = nullptr;
    TRect FRect;     // the stretch rectangle, or the placed picture's
    TRect FClip;     // what of it lies in dst
    int FWidth = 0;  // of the source picture
    int FHeight = 0;
    std::vector<int> FColumns;  // source column of each clipped destination column
    int FNextRow = 0;           // the next destination row a stretch writes
    int FLastSourceRow = -1;
    int FLastRow = -1;  // the destination row drawn from FLastSourceRow
};
