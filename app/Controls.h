#pragma once

#include <QFrame>
#include <QImage>
#include <QScrollBar>
#include <QToolButton>
#include <QWidget>

// The picture area: shows its own bitmap, unscaled, and reports the pointer
// to its owner. The bitmap is what the user sees; drawing goes into it and
// repaint() brings it to the screen. The bitmap has the screen's device
// pixels: at a device-pixel ratio r it is r times the widget's logical size
// each way and reaches the screen pixel for pixel, never scaled.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent);

    // The bitmap, Format_RGB32, resized (and filled black) by SetBitmapSize
    // to BitmapSize(width, height) device pixels at the device-pixel ratio.
    // A bitmap swapped in takes the ratio when it is painted.
    QImage& Bitmap() { return FBitmap; }
    void SetBitmapSize(int width, int height, double ratio = 1.0);
    // The size SetBitmapSize gives the bitmap: at least one pixel each way.
    static QSize BitmapSize(int width, int height);

signals:
    void MouseMoved(int x, int y);
    void MouseReleased(Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage FBitmap;
    double FRatio = 1.0;
};

// A panel with the classic two bevels: an outer and an inner edge, each
// raised, lowered or absent, of a given width.
class TPanel : public QFrame {
    Q_OBJECT
public:
    enum class TBevel { None, Raised, Lowered };

    TPanel(QWidget* parent, TBevel outer, TBevel inner, int bevelWidth);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBevel FOuter;
    TBevel FInner;
    int FBevelWidth;
};

// An up-down control: two small arrow buttons stacked in one box, holding a
// position within a range. A click moves the position by one (held at the
// ends), then reports Click.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    enum class TButton { Up, Down };

    TUpDown(QWidget* parent, int minimum, int maximum, int position);

    int Position() const { return FPosition; }
    void SetPosition(int position);

    // Presses one of the arrows, as a mouse click does.
    void ClickButton(TButton button);

signals:
    void PositionChanged(int position);
    void Click(TUpDown::TButton button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int FMinimum;
    int FMaximum;
    int FPosition;
    int FPressed = -1;
};

// A horizontal scroll bar that also reports the end of every movement by
// the mouse (the button released over the bar, its arrows or its thumb),
// after the bar has handled the release.
class TScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit TScrollBar(QWidget* parent);

signals:
    void EndScroll();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A flat tool button that shows its icon's pressed picture (QIcon::Selected)
// while it is held down, as toolbar glyphs with a pressed state expect.
class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
