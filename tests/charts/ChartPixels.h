#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdlib>

// Pixel reading for rendered charts. Images are premultiplied, so colours are read back through
// pixelColor(), which undoes that.
namespace pixels {

// "#AARRGGBB" of a pixel, for readable failure messages.
inline QString at(const QImage& image, int x, int y)
{
    if (!image.rect().contains(x, y))
        return QStringLiteral("outside");
    return image.pixelColor(x, y).name(QColor::HexArgb);
}

// The Qt colour a chart colour 0xAARRGGBB (AA transparency) stands for, as "#AARRGGBB".
inline QString chartColour(quint32 colour)
{
    QColor c(int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF), 255 - int(colour >> 24));
    return c.name(QColor::HexArgb);
}

// True when every channel of the pixel is within `tolerance` of `expected`.
inline bool near(const QImage& image, int x, int y, const QColor& expected, int tolerance = 2)
{
    if (!image.rect().contains(x, y))
        return false;
    const QColor c = image.pixelColor(x, y);
    return std::abs(c.alpha() - expected.alpha()) <= tolerance && std::abs(c.red() - expected.red()) <= tolerance
        && std::abs(c.green() - expected.green()) <= tolerance && std::abs(c.blue() - expected.blue()) <= tolerance;
}

} // namespace pixels
