#include "Fitting.h"

#include "PixelFormat.h"

#include <QImage>

#include <cstdint>

namespace {

// a × b div c, truncated toward zero. The product is taken in 64 bits so that
// it cannot overflow; every quotient used here is no larger than a side of
// the area or box, so the result is that of the 32-bit formula wherever the
// 32-bit product would not overflow.
int MulDiv(int a, int b, int c)
{
    return static_cast<int>(static_cast<std::int64_t>(a) * b / c);
}

}  // namespace

TFit FitPicture(int W, int H, int pw, int ph, int sizeMode)
{
    if (W <= 0 || H <= 0 || pw <= 0 || ph <= 0)
        return {};
    if (sizeMode == 1 && pw < W && ph < H)
        return {TFitKind::Place, (W - pw) / 2, (H - ph) / 2, {}};
    if (static_cast<double>(pw) / ph > static_cast<double>(W) / H) {
        const int h = MulDiv(W, ph, pw);
        return {TFitKind::Stretch, 0, 0, {0, (H - h) / 2, W - 1, (H + h) / 2}};
    }
    const int w = MulDiv(H, pw, ph);
    return {TFitKind::Stretch, 0, 0, {(W - w) / 2, 0, (W + w) / 2, H - 1}};
}

TRect PreviewRect(int Wp, int Hp, int qw, int qh, int left, int top)
{
    if (Wp <= 0 || Hp <= 0 || qw <= 0 || qh <= 0)
        return {};
    if (static_cast<double>(Wp) / Hp < static_cast<double>(qw) / qh) {
        const int h = MulDiv(qh, Wp, qw);
        return {left, (Hp - h) / 2 + top, Wp + left, (Hp + h) / 2 + top};
    }
    const int w = MulDiv(qw, Hp, qh);
    return {(Wp - w) / 2 + left, top, (Wp + w) / 2 + left, Hp + top};
}

TFit ComposePicture(QImage& offscreen, const QImage& picture, int sizeMode)
{
    const TFit fit = FitPicture(offscreen.width(), offscreen.height(), picture.width(), picture.height(), sizeMode);
    switch (fit.Kind) {
    case TFitKind::Place: PlaceDraw(offscreen, fit.X, fit.Y, AsRGB32(picture)); break;
    case TFitKind::Stretch: StretchDraw(offscreen, fit.Rect, AsRGB32(picture)); break;
    case TFitKind::None: break;
    }
    return fit;
}

TBandDraw FitInBands(QImage& offscreen, int pw, int ph, int sizeMode)
{
    const TFit fit = FitPicture(offscreen.width(), offscreen.height(), pw, ph, sizeMode);
    switch (fit.Kind) {
    case TFitKind::Place: return TBandDraw::Place(offscreen, fit.X, fit.Y, pw, ph);
    case TFitKind::Stretch: return TBandDraw::Stretch(offscreen, fit.Rect, pw, ph);
    case TFitKind::None: break;
    }
    return {};
}

void ComposePreview(QImage& offscreen, const QImage& preview, int Wp, int Hp, int left, int top)
{
    StretchDraw(offscreen, PreviewRect(Wp, Hp, preview.width(), preview.height(), left, top), AsRGB32(preview));
}
