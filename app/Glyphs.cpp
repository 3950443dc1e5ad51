#include "Glyphs.h"

#include <QIcon>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <QSize>

#include <array>
#include <cstdlib>
#include <functional>
#include <tuple>

namespace {

// The 16 colours of the VGA palette; the glyphs and the window icon use no
// others, so they look the same on any display depth.
constexpr QRgb Black = 0xff000000;
constexpr QRgb Maroon = 0xff800000;
constexpr QRgb Green = 0xff008000;
constexpr QRgb Olive = 0xff808000;
constexpr QRgb Navy = 0xff000080;
constexpr QRgb Purple = 0xff800080;
constexpr QRgb Teal = 0xff008080;
constexpr QRgb Silver = 0xffc0c0c0;
constexpr QRgb Gray = 0xff808080;
constexpr QRgb Red = 0xffff0000;
constexpr QRgb Lime = 0xff00ff00;
constexpr QRgb Yellow = 0xffffff00;
constexpr QRgb Blue = 0xff0000ff;
constexpr QRgb Fuchsia = 0xffff00ff;
constexpr QRgb Aqua = 0xff00ffff;
constexpr QRgb White = 0xffffffff;
constexpr QRgb NoOutline = 0;

constexpr int GlyphSide = 20;
constexpr int PrintSide = 16;
constexpr int WindowIconSide = 32;
constexpr int PanelPictureWidth = 304;
constexpr int PanelPictureHeight = 296;

// How a silhouette is coloured: the body, its top and left edge, its bottom
// and right edge, and the ring of pixels around it.
struct TTone {
    QRgb Fill;
    QRgb Light;
    QRgb Shade;
    QRgb Outline;
};

constexpr TTone BlueTone{Blue, Aqua, Navy, Black};
constexpr TTone GreenTone{Lime, White, Green, Black};
constexpr TTone ArrowTone{Lime, Lime, Green, Black};
constexpr TTone RedTone{Red, Red, Maroon, Black};
constexpr TTone FolderTone{Yellow, White, Olive, Black};
constexpr TTone FolderBackTone{Olive, Yellow, Olive, Black};
constexpr TTone NoteTone{Fuchsia, White, Purple, Black};
constexpr TTone PaperTone{White, White, Silver, Black};
constexpr TTone MetalTone{Silver, White, Gray, Black};
constexpr TTone GoldTone{Olive, Yellow, Maroon, Black};

constexpr TTone Flat(QRgb colour) { return TTone{colour, colour, colour, NoOutline}; }

using TDraw = std::function<void(QPainter&)>;

QImage Transparent(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// A shape painted in one opaque colour on transparency, without
// antialiasing, so that every pixel is either in or out.
QImage Silhouette(int side, const TDraw& draw, bool mirrored = false)
{
    QImage mask = Transparent(side);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(Black));
        draw(painter);
    }
    return mirrored ? mask.mirrored(true, false) : mask;
}

// Colours the silhouette onto the target with a bevel and a 1-pixel outline,
// the way classic toolbar glyphs are shaded; later stamps cover earlier ones.
void Stamp(QImage& target, const QImage& shape, const TTone& tone)
{
    const int width = shape.width();
    const int height = shape.height();
    const auto inside = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height && qAlpha(shape.pixel(x, y)) != 0;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (inside(x, y)) {
                QRgb colour = tone.Fill;
                if (!inside(x, y - 1) || !inside(x - 1, y))
                    colour = tone.Light;
                else if (!inside(x, y + 1) || !inside(x + 1, y))
                    colour = tone.Shade;
                target.setPixel(x, y, colour);
            } else if (tone.Outline != NoOutline &&
                       (inside(x - 1, y) || inside(x + 1, y) || inside(x, y - 1) || inside(x, y + 1))) {
                target.setPixel(x, y, tone.Outline);
            }
        }
    }
}

void Stamp(QImage& target, const TTone& tone, const TDraw& draw, bool mirrored = false)
{
    Stamp(target, Silhouette(target.width(), draw, mirrored), tone);
}

void Box(QPainter& painter, int left, int top, int width, int height)
{
    painter.fillRect(left, top, width, height, painter.brush());
}

// A triangle built of whole columns: the column at baseX spans rows
// top..bottom and the columns narrow evenly on both sides towards tipX, whose
// column is one or two rows tall.
void Wedge(QPainter& painter, int baseX, int top, int bottom, int tipX)
{
    const int height = bottom - top + 1;
    const int steps = std::abs(tipX - baseX);
    const int direction = tipX > baseX ? 1 : -1;
    const int maxCut = (height - (height % 2 == 0 ? 2 : 1)) / 2;
    for (int i = 0; i <= steps; ++i) {
        const int cut = steps == 0 ? 0 : (i * maxCut * 2 + steps) / (steps * 2);
        Box(painter, baseX + i * direction, top + cut, 1, height - 2 * cut);
    }
}

// A right-pointing arrow: a two-row shaft from left to the head, whose base
// column at headX spans top..bottom and whose tip is at tipX.
void Arrow(QPainter& painter, int left, int headX, int tipX, int top, int bottom)
{
    const int shaftTop = (top + bottom) / 2;
    Box(painter, left, shaftTop, headX - left, 2);
    Wedge(painter, headX, top, bottom, tipX);
}

void ClosedFolder(QImage& image)
{
    Stamp(image, FolderTone, [](QPainter& p) {
        Box(p, 3, 3, 6, 2);
        Box(p, 2, 5, 15, 10);
    });
    Stamp(image, Flat(Olive), [](QPainter& p) { Box(p, 3, 6, 13, 1); });
}

QImage GlyphPicture(TGlyph glyph, bool heldDown)
{
    QImage image = Transparent(GlyphSize(glyph).width());
    switch (glyph) {
    case TGlyph::Before:
    case TGlyph::After:
        Stamp(
            image, BlueTone,
            [](QPainter& p) {
                Wedge(p, 5, 4, 15, 11);
                Box(p, 13, 4, 2, 12);
            },
            glyph == TGlyph::Before);
        break;
    case TGlyph::GoStop:
        if (heldDown) {
            Stamp(image, GreenTone, [](QPainter& p) { Wedge(p, 6, 3, 16, 14); });
        } else {
            Stamp(image, BlueTone, [](QPainter& p) {
                Box(p, 5, 4, 4, 12);
                Box(p, 11, 4, 4, 12);
            });
        }
        break;
    case TGlyph::End:
        Stamp(image, RedTone, [](QPainter& p) { Box(p, 3, 3, 14, 14); });
        Stamp(image, Flat(White), [](QPainter& p) {
            for (int i = 0; i < 7; ++i) {
                Box(p, 6 + i, 6 + i, 2, 1);
                Box(p, 12 - i, 6 + i, 2, 1);
            }
        });
        break;
    case TGlyph::Shell:
        Stamp(image, FolderBackTone, [](QPainter& p) {
            Box(p, 2, 4, 5, 2);
            Box(p, 1, 6, 12, 11);
        });
        // An arrow leaving the folder up and to the right: a three-pixel
        // diagonal shaft under a right-angled head whose corner is the tip.
        Stamp(image, ArrowTone, [](QPainter& p) {
            for (int x = 6; x <= 14; ++x)
                Box(p, x, 17 - x, 1, 3);
            for (int y = 1; y <= 7; ++y)
                Box(p, 9 + y, y, 8 - y, 1);
        });
        Stamp(image, FolderTone, [](QPainter& p) {
            for (int row = 0; row < 8; ++row)
                Box(p, 5 - row / 2, 10 + row, 12, 1);
        });
        break;
    case TGlyph::Play:
        Stamp(image, NoteTone, [](QPainter& p) {
            for (const int dx : {0, 8}) {
                const int dy = dx == 0 ? 0 : -2;
                Box(p, 4 + dx, 13 + dy, 3, 1);
                Box(p, 3 + dx, 14 + dy, 4, 2);
                Box(p, 3 + dx, 16 + dy, 3, 1);
                Box(p, 5 + dx, 4 + dy, 2, 10);
            }
            for (int x = 5; x <= 14; ++x)
                Box(p, x, 4 - (x - 5) * 2 / 9, 1, 3);
        });
        if (heldDown) {
            Stamp(image, RedTone, [](QPainter& p) {
                for (int i = 0; i < 14; ++i)
                    Box(p, 3 + i, 3 + i, 2, 1);
            });
        }
        break;
    case TGlyph::Dir2:
    case TGlyph::Dir:
        ClosedFolder(image);
        Stamp(
            image, ArrowTone, [](QPainter& p) { Arrow(p, 4, 11, 15, 10, 17); }, glyph == TGlyph::Dir2);
        break;
    case TGlyph::Print:
        Stamp(image, PaperTone, [](QPainter& p) { Box(p, 4, 1, 7, 5); });
        Stamp(image, MetalTone, [](QPainter& p) { Box(p, 1, 6, 13, 6); });
        Stamp(image, Flat(Lime), [](QPainter& p) { Box(p, 10, 8, 2, 1); });
        Stamp(image, PaperTone, [](QPainter& p) { Box(p, 3, 11, 9, 3); });
        Stamp(image, Flat(Gray), [](QPainter& p) {
            Box(p, 5, 12, 5, 1);
            Box(p, 5, 3, 3, 1);
        });
        break;
    }
    return image;
}

// The disabled look: the shape in gray, its light parts in silver.
QImage Grayed(const QImage& picture)
{
    QImage result = Transparent(picture.width());
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb colour = picture.pixel(x, y);
            if (qAlpha(colour) == 0)
                continue;
            result.setPixel(x, y, qGray(colour) < 100 ? Gray : Silver);
        }
    }
    return result;
}

// The pressed look: the picture moved one pixel down and right, as a sunken
// button shows it. The pictures leave their last row and column free for it.
QImage Pressed(const QImage& picture)
{
    QImage result = Transparent(picture.width());
    QPainter painter(&result);
    painter.drawImage(1, 1, picture);
    return result;
}

void AddStates(QIcon& icon, const QImage& picture, QIcon::State state)
{
    icon.addPixmap(QPixmap::fromImage(picture), QIcon::Normal, state);
    icon.addPixmap(QPixmap::fromImage(Grayed(picture)), QIcon::Disabled, state);
    const QPixmap pressed = QPixmap::fromImage(Pressed(picture));
    icon.addPixmap(pressed, QIcon::Active, state);
    icon.addPixmap(pressed, QIcon::Selected, state);
}

QImage WindowIconPicture()
{
    QImage image = Transparent(WindowIconSide);
    Stamp(image, MetalTone, [](QPainter& p) { Box(p, 10, 2, 19, 16); });
    Stamp(image, Flat(Teal), [](QPainter& p) { Box(p, 12, 4, 15, 12); });
    Stamp(image, GoldTone, [](QPainter& p) { Box(p, 2, 9, 23, 20); });
    Stamp(image, Flat(Aqua), [](QPainter& p) { Box(p, 5, 12, 17, 14); });
    Stamp(image, Flat(Yellow), [](QPainter& p) {
        Box(p, 16, 14, 3, 1);
        Box(p, 15, 15, 5, 2);
        Box(p, 16, 17, 3, 1);
    });
    Stamp(image, Flat(White), [](QPainter& p) {
        Box(p, 8, 15, 3, 1);
        Box(p, 7, 16, 6, 1);
    });
    Stamp(image, Flat(Green), [](QPainter& p) {
        Box(p, 5, 21, 17, 5);
        Box(p, 12, 20, 10, 1);
        Box(p, 15, 19, 6, 1);
    });
    Stamp(image, Flat(Lime), [](QPainter& p) {
        Box(p, 5, 22, 10, 4);
        Box(p, 6, 21, 7, 1);
        Box(p, 8, 20, 3, 1);
    });
    // The play badge says "slideshow": a red disc with a white triangle.
    Stamp(image, RedTone, [](QPainter& p) {
        constexpr std::array HalfWidths{2, 3, 4, 5, 5, 5, 5, 5, 4, 3, 2};
        for (int row = 0; row < static_cast<int>(HalfWidths.size()); ++row)
            Box(p, 25 - HalfWidths[row], 19 + row, 2 * HalfWidths[row] + 1, 1);
    });
    Stamp(image, Flat(White), [](QPainter& p) { Wedge(p, 23, 21, 27, 28); });
    return image;
}

// One photo print, white-bordered, centred on centre and turned by angle
// degrees; kind picks a mountain, a sunset or a flower meadow.
void PaintPhoto(QPainter& painter, QPointF centre, qreal angle, int kind)
{
    constexpr qreal Width = 64;
    constexpr qreal Height = 50;
    painter.save();
    painter.translate(centre);
    painter.rotate(angle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 90));
    painter.drawRoundedRect(QRectF(-Width / 2 + 3, -Height / 2 + 3, Width, Height), 3, 3);
    painter.setBrush(QColor(0xf4, 0xf1, 0xea));
    painter.drawRoundedRect(QRectF(-Width / 2, -Height / 2, Width, Height), 3, 3);
    const QRectF inner(-Width / 2 + 4, -Height / 2 + 4, Width - 8, Height - 8);
    painter.setClipRect(inner);
    QLinearGradient sky(inner.topLeft(), inner.bottomLeft());
    switch (kind) {
    case 0:
        sky.setColorAt(0, QColor(0x4d, 0xa8, 0xf0));
        sky.setColorAt(1, QColor(0xc4, 0xe8, 0xff));
        painter.fillRect(inner, sky);
        painter.setBrush(QColor(0xff, 0xe0, 0x4a));
        painter.drawEllipse(QPointF(inner.right() - 12, inner.top() + 10), 6, 6);
        painter.setBrush(QColor(0x5b, 0x6e, 0x8c));
        painter.drawPolygon(QPolygonF({QPointF(inner.left() - 4, inner.bottom()),
                                       QPointF(inner.left() + 18, inner.top() + 10),
                                       QPointF(inner.left() + 40, inner.bottom())}));
        painter.setBrush(QColor(0xf8, 0xfb, 0xff));
        painter.drawPolygon(QPolygonF({QPointF(inner.left() + 12, inner.top() + 17),
                                       QPointF(inner.left() + 18, inner.top() + 10),
                                       QPointF(inner.left() + 24, inner.top() + 17)}));
        painter.setBrush(QColor(0x3f, 0xa3, 0x4d));
        painter.drawEllipse(QPointF(inner.right() - 8, inner.bottom() + 10), 34, 18);
        break;
    case 1:
        sky.setColorAt(0, QColor(0xff, 0x8a, 0x5c));
        sky.setColorAt(1, QColor(0xff, 0xd5, 0x80));
        painter.fillRect(inner, sky);
        painter.setBrush(QColor(0xff, 0xf2, 0xb0));
        painter.drawEllipse(QPointF(inner.center().x(), inner.bottom() - 14), 8, 8);
        painter.fillRect(QRectF(inner.left(), inner.bottom() - 14, inner.width(), 14), QColor(0x2d, 0x5f, 0xa8));
        painter.fillRect(QRectF(inner.center().x() - 6, inner.bottom() - 11, 12, 2), QColor(0xff, 0xe0, 0x90));
        painter.fillRect(QRectF(inner.center().x() - 4, inner.bottom() - 7, 8, 2), QColor(0xff, 0xe0, 0x90));
        break;
    default:
        sky.setColorAt(0, QColor(0x8f, 0xd3, 0x6a));
        sky.setColorAt(1, QColor(0x3c, 0x8c, 0x3a));
        painter.fillRect(inner, sky);
        for (const auto& [x, y, colour] : {std::tuple{10.0, 14.0, QColor(0xff, 0x5c, 0x8a)},
                                           std::tuple{24.0, 26.0, QColor(0xff, 0xd8, 0x3b)},
                                           std::tuple{38.0, 12.0, QColor(0xff, 0xff, 0xff)},
                                           std::tuple{46.0, 28.0, QColor(0xff, 0x5c, 0x8a)}}) {
            painter.setBrush(colour);
            painter.drawEllipse(QPointF(inner.left() + x, inner.top() + y), 4.5, 4.5);
            painter.setBrush(QColor(0xff, 0xc4, 0x2e));
            painter.drawEllipse(QPointF(inner.left() + x, inner.top() + y), 1.6, 1.6);
        }
        break;
    }
    painter.restore();
}

// The folder of photos without the magnifier, painted apart so that the lens
// can show it enlarged.
void PaintFolderScene(QPainter& painter)
{
    painter.setPen(Qt::NoPen);

    QRadialGradient shadow(QPointF(148, 212), 100);
    shadow.setColorAt(0, QColor(0, 0, 0, 150));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    painter.save();
    painter.translate(148, 212);
    painter.scale(1, 0.08);
    painter.translate(-148, -212);
    painter.setBrush(shadow);
    painter.drawEllipse(QPointF(148, 212), 100, 100);
    painter.restore();

    QLinearGradient back(QPointF(0, 84), QPointF(0, 206));
    back.setColorAt(0, QColor(0xd9, 0x96, 0x22));
    back.setColorAt(1, QColor(0x9c, 0x62, 0x10));
    painter.setBrush(back);
    QPainterPath backPath;
    backPath.setFillRule(Qt::WindingFill);
    backPath.addRoundedRect(QRectF(64, 84, 64, 26), 7, 7);
    backPath.addRoundedRect(QRectF(60, 96, 176, 110), 9, 9);
    painter.drawPath(backPath.simplified());

    PaintPhoto(painter, QPointF(112, 114), -13, 0);
    PaintPhoto(painter, QPointF(182, 116), 14, 2);
    PaintPhoto(painter, QPointF(148, 104), 3, 1);

    QPainterPath front;
    front.moveTo(58, 138);
    front.lineTo(238, 138);
    front.quadTo(244, 138, 243, 144);
    front.lineTo(234, 202);
    front.quadTo(233, 208, 227, 208);
    front.lineTo(67, 208);
    front.quadTo(61, 208, 60, 202);
    front.lineTo(52, 144);
    front.quadTo(51, 138, 58, 138);
    QLinearGradient frontFill(QPointF(0, 138), QPointF(0, 208));
    frontFill.setColorAt(0, QColor(0xff, 0xd8, 0x66));
    frontFill.setColorAt(1, QColor(0xee, 0xa2, 0x24));
    painter.setBrush(frontFill);
    painter.drawPath(front);
    painter.setPen(QPen(QColor(0xff, 0xef, 0xb5), 2));
    painter.drawLine(QPointF(60, 141), QPointF(236, 141));
    painter.setPen(Qt::NoPen);
}

void PaintSparkle(QPainter& painter, QPointF centre, qreal size)
{
    QPainterPath star;
    star.moveTo(centre.x(), centre.y() - size);
    star.quadTo(centre, QPointF(centre.x() + size, centre.y()));
    star.quadTo(centre, QPointF(centre.x(), centre.y() + size));
    star.quadTo(centre, QPointF(centre.x() - size, centre.y()));
    star.quadTo(centre, QPointF(centre.x(), centre.y() - size));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xff, 0xf4, 0xc0));
    painter.drawPath(star);
}

void PaintMagnifier(QPainter& painter, const QImage& scene)
{
    const QPointF lens(202, 128);
    constexpr qreal Radius = 33;
    constexpr qreal Zoom = 1.4;

    painter.setPen(QPen(QColor(0x2a, 0x1c, 0x12), 15, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(230, 156), QPointF(262, 188));
    painter.setPen(QPen(QColor(0x7a, 0x4e, 0x2c), 11, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(230, 156), QPointF(262, 188));
    painter.setPen(QPen(QColor(0xa8, 0x74, 0x48), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(234, 156), QPointF(262, 184));

    painter.save();
    QPainterPath glass;
    glass.addEllipse(lens, Radius, Radius);
    painter.setClipPath(glass);
    painter.translate(lens);
    painter.scale(Zoom, Zoom);
    painter.translate(-lens);
    painter.drawImage(0, 0, scene);
    painter.restore();

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xb4, 0xdc, 0xff, 50));
    painter.drawEllipse(lens, Radius, Radius);
    painter.setPen(QPen(QColor(255, 255, 255, 170), 4, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(lens.x() - 24, lens.y() - 24, 48, 48), 100 * 16, 60 * 16);

    QLinearGradient ring(lens - QPointF(Radius, Radius), lens + QPointF(Radius, Radius));
    ring.setColorAt(0, QColor(0xf0, 0xf3, 0xf8));
    ring.setColorAt(1, QColor(0x70, 0x78, 0x88));
    painter.setPen(QPen(QColor(0x1c, 0x20, 0x28), 12));
    painter.drawEllipse(lens, Radius + 4, Radius + 4);
    painter.setPen(QPen(QBrush(ring), 8));
    painter.drawEllipse(lens, Radius + 4, Radius + 4);
}

QImage SearchPanelImage()
{
    QImage image(PanelPictureWidth, PanelPictureHeight, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QRadialGradient ground(QPointF(152, 146), 230);
        ground.setColorAt(0, QColor(0x1c, 0x27, 0x48));
        ground.setColorAt(0.6, QColor(0x0c, 0x11, 0x22));
        ground.setColorAt(1, QColor(0x03, 0x04, 0x08));
        painter.fillRect(image.rect(), ground);
    }
    QImage scene = image.copy();
    {
        QPainter painter(&scene);
        painter.setRenderHint(QPainter::Antialiasing);
        PaintFolderScene(painter);
    }
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawImage(0, 0, scene);
        PaintMagnifier(painter, scene);
        PaintSparkle(painter, QPointF(256, 84), 9);
        PaintSparkle(painter, QPointF(272, 104), 5);
        PaintSparkle(painter, QPointF(36, 116), 6);
        PaintSparkle(painter, QPointF(44, 176), 4);
    }
    return image.convertToFormat(QImage::Format_RGB888);
}

} // namespace

QSize GlyphSize(TGlyph glyph)
{
    const int side = glyph == TGlyph::Print ? PrintSide : GlyphSide;
    return QSize(side, side);
}

QIcon MakeButtonIcon(TGlyph glyph)
{
    QIcon icon;
    AddStates(icon, GlyphPicture(glyph, false), QIcon::Off);
    if (glyph == TGlyph::GoStop || glyph == TGlyph::Play)
        AddStates(icon, GlyphPicture(glyph, true), QIcon::On);
    return icon;
}

QIcon MakeWindowIcon()
{
    return QIcon(QPixmap::fromImage(WindowIconPicture()));
}

QPixmap MakeSearchPanelPicture()
{
    return QPixmap::fromImage(SearchPanelImage());
}
