#include "PixelFormat.h"

#include <QImage>

bool Is32Bit(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: return true;
    default: return false;
    }
}

const QImage& As32Bit(const QImage& src, QImage& storage)
{
    if (Is32Bit(src))
        return src;
    storage = src.convertToFormat(QImage::Format_RGB32);
    return storage;
}

QImage AsRGB32(const QImage& image)
{
    return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
}
