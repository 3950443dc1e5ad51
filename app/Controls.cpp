#include "Controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPolygon>
#include <QRegion>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include <algorithm>
#include <cmath>

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    // The area paints every pixel itself; nothing behind it needs drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

QSize TImage::BitmapSize(int width, int height)
{
    return QSize(std::max(width, 1), std::max(height, 1));
}

void TImage::SetBitmapSize(int width, int height, double ratio)
{
    FRatio = ratio;
    FBitmap = QImage(BitmapSize(width, height), QImage::Format_RGB32);
    FBitmap.setDevicePixelRatio(ratio);
    FBitmap.fill(Qt::black);
}

void TImage::paintEvent(QPaintEvent* event)
{
    // Only the part asked for is drawn, each pixel once: the bitmap where it
    // reaches, black where the area is larger than the bitmap.
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect asked = event->rect();
    if (FRatio == 1.0) {
        const QRect drawn = asked & FBitmap.rect();
        if (!drawn.isEmpty())
            painter.drawImage(drawn.topLeft(), FBitmap, drawn);
        for (const QRect& rest : QRegion(asked).subtracted(QRegion(drawn)))
            painter.fillRect(rest, Qt::black);
        return;
    }
    // A bitmap swapped in from a decode or an effect takes the ratio here,
    // so that the painter hands its pixels to the screen one to one.
    if (FBitmap.devicePixelRatio() != FRatio)
        FBitmap.setDevicePixelRatio(FRatio);
    // The logical pixels the bitmap reaches into; at a fractional ratio the
    // last column or row can be covered in part, and the bitmap's own pixels
    // end where they end.
    const QSize covered(static_cast<int>(std::ceil(FBitmap.width() / FRatio)),
                        static_cast<int>(std::ceil(FBitmap.height() / FRatio)));
    const QRect drawn = asked & QRect(QPoint(0, 0), covered);
    for (const QRect& rest : QRegion(asked).subtracted(QRegion(drawn)))
        painter.fillRect(rest, Qt::black);
    if (drawn.isEmpty())
        return;
    painter.setClipRect(drawn);
    painter.drawImage(QPointF(0, 0), FBitmap);
}

void TImage::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    emit MouseMoved(p.x(), p.y());
}

void TImage::mouseReleaseEvent(QMouseEvent* event)
{
    emit MouseReleased(event->button());
}

TPanel::TPanel(QWidget* parent, TBevel outer, TBevel inner, int bevelWidth)
    : QFrame(parent), FOuter(outer), FInner(inner), FBevelWidth(bevelWidth)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
}

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect r = rect();
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    for (TBevel bevel : {FOuter, FInner}) {
        if (bevel == TBevel::None)
            continue;
        const QColor topLeft = bevel == TBevel::Raised ? light : dark;
        const QColor bottomRight = bevel == TBevel::Raised ? dark : light;
        for (int i = 0; i < FBevelWidth; ++i) {
            painter.setPen(topLeft);
            painter.drawLine(r.left(), r.top(), r.right(), r.top());
            painter.drawLine(r.left(), r.top(), r.left(), r.bottom());
            painter.setPen(bottomRight);
            painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
            painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
            r.adjust(1, 1, -1, -1);
        }
    }
}

TUpDown::TUpDown(QWidget* parent, int minimum, int maximum, int position)
    : QWidget(parent), FMinimum(minimum), FMaximum(maximum), FPosition(position)
{
    setFocusPolicy(Qt::NoFocus);
}

void TUpDown::SetPosition(int position)
{
    position = std::clamp(position, FMinimum, FMaximum);
    if (position == FPosition)
        return;
    FPosition = position;
    emit PositionChanged(FPosition);
}

void TUpDown::ClickButton(TButton button)
{
    SetPosition(FPosition + (button == TButton::Up ? 1 : -1));
    emit Click(button);
}

void TUpDown::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int half = height() / 2;
    const QColor face = palette().color(QPalette::Button);
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    const QColor text = palette().color(QPalette::ButtonText);
    for (int b = 0; b < 2; ++b) {
        const QRect box(0, b * half, w, b == 0 ? half : height() - half);
        painter.fillRect(box, face);
        const bool down = FPressed == b;
        painter.setPen(down ? dark : light);
        painter.drawLine(box.topLeft(), box.topRight());
        painter.drawLine(box.topLeft(), box.bottomLeft());
        painter.setPen(down ? light : dark);
        painter.drawLine(box.bottomLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomRight());
        const int cx = box.center().x() + (down ? 1 : 0);
        const int cy = box.center().y() + (down ? 1 : 0);
        QPolygon arrow;
        if (b == 0)
            arrow << QPoint(cx - 3, cy + 1) << QPoint(cx + 3, cy + 1) << QPoint(cx, cy - 2);
        else
            arrow << QPoint(cx - 3, cy - 1) << QPoint(cx + 3, cy - 1) << QPoint(cx, cy + 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(text);
        painter.drawPolygon(arrow);
    }
}

void TUpDown::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    FPressed = event->position().y() < height() / 2 ? 0 : 1;
    update();
}

void TUpDown::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || FPressed < 0)
        return;
    const int pressed = FPressed;
    FPressed = -1;
    update();
    if (rect().contains(event->position().toPoint()))
        ClickButton(pressed == 0 ? TButton::Up : TButton::Down);
}

TScrollBar::TScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TScrollBar::mouseReleaseEvent(QMouseEvent* event)
{
    QScrollBar::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit EndScroll();
}

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
}

void TSpeedButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    if ((option.state & QStyle::State_Sunken) && (option.state & QStyle::State_Enabled)) {
        // The style would draw the normal picture; hand it the pressed one.
        const QIcon::State state = isChecked() ? QIcon::On : QIcon::Off;
        const QPixmap pressed = icon().pixmap(iconSize(), QIcon::Selected, state);
        option.icon = QIcon(pressed);
    }
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}
