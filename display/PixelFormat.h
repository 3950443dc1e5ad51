#pragma once

class QImage;

// The pixel formats the drawing routines read and write: every picture, the
// picture area and the off-screen bitmap are Format_RGB32, and a routine that
// addresses pixels as 32-bit words must never be handed anything narrower.

// Whether image holds one 32-bit word a pixel (RGB32, ARGB32 or its
// premultiplied form), so that its rows can be read and written as such.
bool Is32Bit(const QImage& image);

// src itself when it is 32-bit, else a Format_RGB32 copy of it held in
// storage, which must outlive the use of the result.
const QImage& As32Bit(const QImage& src, QImage& storage);

// image itself (shared) when it is Format_RGB32, else a converted copy.
QImage AsRGB32(const QImage& image);
