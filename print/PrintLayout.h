#pragma once

#include "Rect.h"

// The arithmetic of the print-layout dialog: how the page, its printable area
// and the picture are drawn to scale in the preview, how a size in
// millimetres follows the other one, and where the picture lands on the page.
// Every conversion truncates toward zero (nothing rounds to nearest); integer
// divisions truncate toward zero; the divisions by 25.4 and by the resolution
// are done in long double. Products of two integers are taken in 64 bits,
// which equals the 32-bit product whenever that one does not overflow, and
// results that do not fit an int saturate at its limits.

// The eight metrics of the current printer, as measured: device pixels, and
// device pixels per inch for the resolution.
struct TPageMetrics {
    int PaperWidth = 0;
    int PaperHeight = 0;
    int OffsetX = 0;
    int OffsetY = 0;
    int PrintableWidth = 0;
    int PrintableHeight = 0;
    int ResolutionX = 0;
    int ResolutionY = 0;
};

// A rectangle by its top-left corner and size, in preview pixels.
struct TLayoutBox {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    friend bool operator==(const TLayoutBox&, const TLayoutBox&) = default;
};

// A rectangle on the page canvas, in device pixels from the printable area's
// top-left corner.
using TPageRect = TRect;

// The paper and printable-area shapes of the preview and its scale.
struct TPagePreview {
    TLayoutBox Paper;  // at 0, 0; 160 preview pixels on the side the printable area is longer in
    TLayoutBox Print;  // the printable area through the scale
    int Scale = 1;     // device pixels per preview pixel, at least 1
    friend bool operator==(const TPagePreview&, const TPagePreview&) = default;
};

// The longer side of the paper shape, in preview pixels.
inline constexpr int kPreviewSide = 160;

// Device pixels taken off the printable side before a fit mode converts it.
inline constexpr int kFitMargin = 10;

// Millimetres per inch.
inline constexpr long double kMillimetresPerInch = 25.4L;

// The preview of a page. The orientation is decided by the printable area
// (portrait when narrower than tall), the scale by the page's side in that
// direction div 160; a page below 160 device pixels there, or a metric of 0,
// still gives a scale of 1, so the preview never divides by zero.
TPagePreview PreviewPage(const TPageMetrics& metrics);

// The other side of a picture of pictureWidth × pictureHeight at the given
// side in millimetres: Trunc(other side × side ÷ this side) + 1, the + 1
// always added. HeightFromWidth takes the width and gives the height;
// WidthFromHeight the mirror image. The picture's sides must be above 0.
int HeightFromWidth(int pictureWidth, int pictureHeight, int width);
int WidthFromHeight(int pictureWidth, int pictureHeight, int height);

// The picture's rectangle in the preview for a size in millimetres: each side
// Trunc(mm × resolution ÷ 25.4 ÷ scale), centred on the paper shape (left
// (paper width − width) div 2, top likewise); it may reach past the paper.
TLayoutBox PreviewPictureBox(const TPageMetrics& metrics, const TPagePreview& preview, int width, int height);

// The fit modes: the printable width (or height) less 10 device pixels, in
// whole millimetres, Trunc((side − 10) × 25.4 ÷ resolution).
int FitWidth(const TPageMetrics& metrics);
int FitHeight(const TPageMetrics& metrics);

// Whether "用紙に合わせる" fits the height: the printable area is wider in
// proportion than the picture (equal proportions fit the width).
bool PaperFitsHeight(const TPageMetrics& metrics, int pictureWidth, int pictureHeight);

// A size in millimetres in device pixels: Trunc(mm × resolution ÷ 25.4).
int MillimetresToPixels(int millimetres, int resolution);

// The printed rectangle for a size in millimetres: the picture centred within
// the printable area, the printable offset added on top of that.
TPageRect PrintRect(const TPageMetrics& metrics, int width, int height);
