#pragma once

#include "Fitting.h"

#include <memory>

class QImage;
class QSize;

// Turning a picture the right way up as its EXIF orientation value (1..8)
// says. Value 1, and every value outside 1..8, means "as stored": the
// functions below then do exactly what their plain counterparts do. Pure
// functions of their inputs; any thread.
//
// Upright pixel (ux, uy) of a stored sw × sh picture S shows, by value:
//   1 S(ux, uy)            2 S(sw-1-ux, uy)         (mirrored across)
//   3 S(sw-1-ux, sh-1-uy)  (half a turn)            4 S(ux, sh-1-uy) (mirrored top to bottom)
//   5 S(uy, ux)            (transposed)             6 S(uy, sh-1-ux) (a quarter turn clockwise)
//   7 S(sw-1-uy, sh-1-ux)  (transverse)             8 S(sw-1-uy, ux) (a quarter turn anticlockwise)

// Whether the value turns the picture by a quarter (5..8): its upright width
// is its stored height.
bool SwapsSides(int orientation);

// The size a stored width × height picture has the right way up: 4000 × 3000
// with value 6 gives 3000 × 4000.
QSize UprightSize(int width, int height, int orientation);

// The picture turned and mirrored the right way up, as Format_RGB32. A null
// picture gives a null image; "as stored" gives the picture itself (converted
// to RGB32 when it is of another format).
QImage TurnUpright(const QImage& picture, int orientation);

// Scales the upright picture of src into r, nearest-neighbour, reading src
// turned in the same pass: the same pixels as StretchDraw(dst, r,
// TurnUpright(src, orientation)), without a turned copy. Destination pixel
// (dx, dy) takes upright pixel ((dx - r.Left) * uw div r.Width(),
// (dy - r.Top) * uh div r.Height()); clipped to dst; an empty r or src draws
// nothing, a dst that is not 32-bit is not drawn on.
void StretchDrawUpright(QImage& dst, const TRect& r, const QImage& src, int orientation);

// ComposePicture for the upright picture: fitted by its upright size, drawn
// turned. "As stored" is ComposePicture itself.
TFit ComposeUprightPicture(QImage& offscreen, const QImage& picture, int sizeMode, int orientation);

// ComposePreview for the upright preview.
void ComposeUprightPreview(QImage& offscreen, const QImage& preview, int Wp, int Hp, int orientation,
                           int left = kPreviewLeft, int top = kPreviewTop);

// Draws a stored picture that arrives a band of rows at a time, turned
// upright, so that the whole picture never has to be held: the pixels drawn
// are exactly those of StretchDrawUpright (or of PlaceDraw of the upright
// picture) for the whole picture. Bands may come in any order, each stored
// row once. Holds a pointer to dst, which must outlive it and keep its size.
class TUprightBandDraw {
public:
    // Draws nothing.
    TUprightBandDraw();
    ~TUprightBandDraw();
    TUprightBandDraw(TUprightBandDraw&&) noexcept;
    TUprightBandDraw& operator=(TUprightBandDraw&&) noexcept;

    // As StretchDrawUpright(dst, r, picture, orientation) for a stored
    // storedWidth × storedHeight picture.
    static TUprightBandDraw Stretch(QImage& dst, const TRect& r, int storedWidth, int storedHeight, int orientation);
    // As PlaceDraw(dst, x, y, TurnUpright(picture, orientation)).
    static TUprightBandDraw Place(QImage& dst, int x, int y, int storedWidth, int storedHeight, int orientation);

    // Draws stored rows first .. first + count - 1, rows[i] pointing at the
    // 32-bit pixels of stored row first + i.
    void DrawRows(int first, int count, const unsigned char* const* rows);

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// The band drawer that puts a stored pw × ph picture into offscreen upright,
// fitted by its upright size: the same pixels as ComposeUprightPicture.
TUprightBandDraw FitUprightInBands(QImage& offscreen, int pw, int ph, int sizeMode, int orientation);
