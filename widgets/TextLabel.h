#pragma once

#include <QFont>
#include <QLabel>
#include <QRect>
#include <QString>

// The program's font: IPAPGothic, a proportional Japanese gothic, at a height
// in pixels, as both windows and their labels use it.
inline constexpr const char* kProgramFontFamily = "IPAPGothic";

inline QFont PixelFont(int pixelHeight, bool bold = false)
{
    QFont font(QString::fromUtf8(kProgramFontFamily));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

// A label of plain text at a fixed place, named so that tests and the look
// can find it; it never takes the keyboard. Its font and colour are its
// window's unless the caller sets them.
inline QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setTextFormat(Qt::PlainText);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}
