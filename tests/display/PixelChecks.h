#pragma once

#include <QColor>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

// The colours the loader tests paint their quadrants with, as 0xRRGGBB.
inline constexpr std::uint32_t RedRgb = 0xE01010;
inline constexpr std::uint32_t GreenRgb = 0x10C020;
inline constexpr std::uint32_t BlueRgb = 0x2020E0;
inline constexpr std::uint32_t WhiteRgb = 0xF0F0F0;

// A decoded, opaque pixel within tolerance levels of 0xRRGGBB in every
// channel, as lossy coding leaves it.
inline testing::AssertionResult Near(QRgb pixel, std::uint32_t rgb, int tolerance)
{
    const int r = static_cast<int>((rgb >> 16) & 0xFF);
    const int g = static_cast<int>((rgb >> 8) & 0xFF);
    const int b = static_cast<int>(rgb & 0xFF);
    if (std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance &&
        std::abs(qBlue(pixel) - b) <= tolerance && qAlpha(pixel) == 255)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << std::hex << "pixel 0x" << pixel << " is not near 0x" << rgb;
}
