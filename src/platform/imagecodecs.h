#pragma once
// Picture decoders for the three formats the player reads itself: Windows bitmaps, JPEG (libjpeg)
// and PNG (libpng). Each takes the whole encoded data and gives a QImage in the program's 32-bit
// pixel formats: Format_RGB32 for opaque pictures, Format_ARGB32 (not premultiplied) for pictures
// with an alpha channel.
//
// Any thread; no state is kept between calls. A decoder never prints, never ends the program and
// never leaves a partial picture: on damaged, truncated or unsupported data it returns false and
// leaves image untouched.

#include <QByteArray>
#include <QImage>

namespace platform {

// A "BM" Windows bitmap.
bool DecodeBmp(const QByteArray& data, QImage& image);
// A baseline or progressive JPEG (JFIF, Exif or bare); grey, YCbCr, RGB, CMYK and YCCK pictures.
// Data that ends before the picture does fails.
bool DecodeJpeg(const QByteArray& data, QImage& image);
// A PNG of any colour type and bit depth, interlaced or not; transparency becomes alpha.
bool DecodePng(const QByteArray& data, QImage& image);

} // namespace platform
