#pragma once

#include "Geometry.h"

class QImage;

// How a picture goes into the picture area: not at all, unscaled with its
// top-left corner at (X, Y), or stretched into Rect.
enum class TFitKind { None, Place, Stretch };

struct TFit {
    TFitKind Kind = TFitKind::None;
    int X = 0;
    int Y = 0;
    TRect Rect;

    friend bool operator==(const TFit&, const TFit&) = default;
};

// Where a pw × ph picture goes in a W × H area. sizeMode 1 keeps a picture
// that is strictly smaller both ways unscaled and centred; anything else, and
// every picture as wide or as high as the area, is stretched to fit with its
// proportions kept, the full-extent edge ending at W - 1 or H - 1. An empty
// picture or area gives TFitKind::None.
TFit FitPicture(int W, int H, int pw, int ph, int sizeMode);

// Where the preview box's top-left corner lies in the picture area at a
// device-pixel ratio of 1.
inline constexpr int kPreviewLeft = 5;
inline constexpr int kPreviewTop = 60;

// The rectangle that a qw × qh preview is stretched into: the Wp × Hp box at
// (left, top), proportions kept, enlarged or reduced. Empty when the preview
// or the box is empty.
TRect PreviewRect(int Wp, int Hp, int qw, int qh, int left = kPreviewLeft, int top = kPreviewTop);

// Draws picture into offscreen as FitPicture places it (nearest-neighbour
// when stretched) and returns that placement. Pixels it does not cover are
// left as they are.
TFit ComposePicture(QImage& offscreen, const QImage& picture, int sizeMode);

// The drawer that puts a pw × ph picture, arriving in bands of rows, into
// offscreen with the same pixels as ComposePicture. offscreen must outlive it.
TBandDraw FitInBands(QImage& offscreen, int pw, int ph, int sizeMode);

// Draws preview stretched into PreviewRect over what offscreen holds.
void ComposePreview(QImage& offscreen, const QImage& preview, int Wp, int Hp, int left = kPreviewLeft,
                    int top = kPreviewTop);
