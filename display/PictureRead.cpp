#include "PictureRead.h"

#include "ExifLine.h"

#include <QImage>

#include <new>
#include <system_error>

std::string SystemReason(int error)
{
    return std::generic_category().message(error);
}

TPixelBuffer::TPixelBuffer() = default;
TPixelBuffer::~TPixelBuffer() = default;

QImage TPixelBuffer::Image(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    const std::size_t need = std::size_t(width) * std::size_t(height) * 4;
    // After one very large picture the memory goes back once the pictures
    // are much smaller again, rather than staying taken for the whole show.
    const bool farTooLarge = FSize > kPixelBufferKeepBytes && need < FSize / 4;
    if (need > FSize || farTooLarge) {
        FData.reset();
        FSize = 0;
        FData.reset(new (std::nothrow) unsigned char[need]);
        if (!FData)
            return {};
        FSize = need;
    }
    return QImage(FData.get(), width, height, width * 4, QImage::Format_RGB32);
}

std::size_t TPixelBuffer::Capacity() const
{
    return FSize;
}

std::string TPictureRead::ExifLine(bool anySegment) const
{
    const TRegularFile* file = File();
    return file ? ReadExifLine(*file, anySegment) : std::string();
}
