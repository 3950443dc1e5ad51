#include "PrintLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using Wide = std::int64_t;

int Saturate(Wide value)
{
    return static_cast<int>(std::clamp<Wide>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Trunc of an extended value; NaN (a division 0 ÷ 0 of a broken metric) is 0.
int TruncToInt(long double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<long double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<long double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(std::trunc(value));
}

// Integer division truncated toward zero; a zero divisor (a printer that
// reports no page) gives 0 instead of a fault.
int Div(Wide a, Wide b)
{
    return b == 0 ? 0 : Saturate(a / b);
}

// a ÷ b in long double, with a zero divisor giving an infinity (or NaN for
// 0 ÷ 0) that TruncToInt saturates.
long double Divide(long double a, long double b)
{
    if (b == 0)
        return a == 0 ? std::numeric_limits<long double>::quiet_NaN()
                      : (a > 0 ? std::numeric_limits<long double>::infinity()
                               : -std::numeric_limits<long double>::infinity());
    return a / b;
}

int OtherSide(int thisSide, int otherSide, int millimetres)
{
    const Wide product = static_cast<Wide>(otherSide) * millimetres;
    return Saturate(static_cast<Wide>(TruncToInt(Divide(static_cast<long double>(product), thisSide))) + 1);
}

int PreviewSide(int millimetres, int resolution, int scale)
{
    const Wide product = static_cast<Wide>(millimetres) * resolution;
    return TruncToInt(Divide(static_cast<long double>(product) / kMillimetresPerInch, scale));
}

int FitSide(int printableSide, int resolution)
{
    const long double side = static_cast<long double>(static_cast<Wide>(printableSide) - kFitMargin);
    return TruncToInt(Divide(side * kMillimetresPerInch, resolution));
}

}  // namespace

TPagePreview PreviewPage(const TPageMetrics& m)
{
    TPagePreview preview;
    int scale = 0;
    if (m.PrintableWidth < m.PrintableHeight) {
        preview.Paper = {0, 0, Div(static_cast<Wide>(m.PaperWidth) * kPreviewSide, m.PaperHeight), kPreviewSide};
        scale = m.PaperHeight / kPreviewSide;
    } else {
        preview.Paper = {0, 0, kPreviewSide, Div(static_cast<Wide>(m.PaperHeight) * kPreviewSide, m.PaperWidth)};
        scale = m.PaperWidth / kPreviewSide;
    }
    // Below 160 device pixels the division gives 0; one device pixel per
    // preview pixel is the finest the preview can show.
    preview.Scale = std::max(scale, 1);
    preview.Print = {m.OffsetX / preview.Scale, m.OffsetY / preview.Scale, m.PrintableWidth / preview.Scale,
                     m.PrintableHeight / preview.Scale};
    return preview;
}

int HeightFromWidth(int pictureWidth, int pictureHeight, int width)
{
    return OtherSide(pictureWidth, pictureHeight, width);
}

int WidthFromHeight(int pictureWidth, int pictureHeight, int height)
{
    return OtherSide(pictureHeight, pictureWidth, height);
}

TLayoutBox PreviewPictureBox(const TPageMetrics& metrics, const TPagePreview& preview, int width, int height)
{
    TLayoutBox box;
    box.Width = PreviewSide(width, metrics.ResolutionX, preview.Scale);
    box.Height = PreviewSide(height, metrics.ResolutionY, preview.Scale);
    box.Left = Saturate((static_cast<Wide>(preview.Paper.Width) - box.Width) / 2);
    box.Top = Saturate((static_cast<Wide>(preview.Paper.Height) - box.Height) / 2);
    return box;
}

int FitWidth(const TPageMetrics& metrics)
{
    return FitSide(metrics.PrintableWidth, metrics.ResolutionX);
}

int FitHeight(const TPageMetrics& metrics)
{
    return FitSide(metrics.PrintableHeight, metrics.ResolutionY);
}

bool PaperFitsHeight(const TPageMetrics& metrics, int pictureWidth, int pictureHeight)
{
    const long double page = Divide(metrics.PrintableWidth, metrics.PrintableHeight);
    const long double picture = Divide(pictureWidth, pictureHeight);
    return page > picture;
}

int MillimetresToPixels(int millimetres, int resolution)
{
    const Wide product = static_cast<Wide>(millimetres) * resolution;
    return TruncToInt(static_cast<long double>(product) / kMillimetresPerInch);
}

TPageRect PrintRect(const TPageMetrics& m, int width, int height)
{
    const Wide w = MillimetresToPixels(width, m.ResolutionX);
    const Wide h = MillimetresToPixels(height, m.ResolutionY);
    return {Saturate(m.OffsetX + (m.PrintableWidth - w) / 2), Saturate(m.OffsetY + (m.PrintableHeight - h) / 2),
            Saturate(m.OffsetX + (m.PrintableWidth + w) / 2), Saturate(m.OffsetY + (m.PrintableHeight + h) / 2)};
}
