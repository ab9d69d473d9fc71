#include "Pixels.h"

#include <cstdlib>

namespace pixels {

QString at(const QImage& image, int x, int y)
{
    if (!image.rect().contains(x, y))
        return QStringLiteral("outside");
    return image.pixelColor(x, y).name(QColor::HexArgb);
}

QString chartColour(quint32 colour)
{
    QColor c(int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF), 255 - int(colour >> 24));
    return c.name(QColor::HexArgb);
}

bool near(const QImage& image, int x, int y, const QColor& expected, int tolerance)
{
    if (!image.rect().contains(x, y))
        return false;
    const QColor c = image.pixelColor(x, y);
    return std::abs(c.alpha() - expected.alpha()) <= tolerance && std::abs(c.red() - expected.red()) <= tolerance
        && std::abs(c.green() - expected.green()) <= tolerance && std::abs(c.blue() - expected.blue()) <= tolerance;
}

} // namespace pixels
