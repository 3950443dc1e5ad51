#pragma once

#include <QImage>

// The pixel formats the drawing routines read and write: every picture, the
// picture area and the off-screen bitmap are Format_RGB32, and a routine that
// addresses pixels as 32-bit words must never be handed anything narrower.
// Inline: the effects copy hundreds of thousands of cells a transition, each
// asking of both its images.

// Whether image holds one 32-bit word a pixel (RGB32, ARGB32 or its
// premultiplied form), so that its rows can be read and written as such.
inline bool Is32Bit(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: return true;
    default: return false;
    }
}

// src itself when it is 32-bit, else a Format_RGB32 copy of it held in
// storage, which must outlive the use of the result.
inline const QImage& As32Bit(const QImage& src, QImage& storage)
{
    if (Is32Bit(src))
        return src;
    storage = src.convertToFormat(QImage::Format_RGB32);
    return storage;
}

// image itself (shared) when it is Format_RGB32, else a converted copy.
inline QImage AsRGB32(const QImage& image)
{
    return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
}
