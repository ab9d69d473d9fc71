#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <QtGlobal>

// Pixel reading for rendered pictures. Images may be premultiplied, so colours are read back
// through pixelColor(), which undoes that.
namespace pixels {

// "#AARRGGBB" of a pixel, or "outside", for readable failure messages.
QString at(const QImage& image, int x, int y);

// The Qt colour a chart colour 0xAARRGGBB (AA transparency) stands for, as "#AARRGGBB".
QString chartColour(quint32 colour);

// True when every channel of the pixel is within `tolerance` of `expected`.
bool near(const QImage& image, int x, int y, const QColor& expected, int tolerance = 2);

// The largest difference of one colour channel between two pictures of the same size, alpha
// included; 256 when their sizes differ.
int largestChannelDifference(const QImage& a, const QImage& b);

} // namespace pixels
