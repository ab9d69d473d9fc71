/*
 * Reads pixels either one at a time through pixelColor() or, for whole pictures, by scan line
 * after a conversion to one common format.
 */
#include "Pixels.h"

#include <algorithm>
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
    // The top byte is transparency while QColor takes opacity, so it is inverted: 0x80FF0000 has
    // 128 there, which gives alpha 127 and the text "#7fff0000".
    QColor c(int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF), 255 - int(colour >> 24));
    return c.name(QColor::HexArgb);
}

bool near(const QImage& image, int x, int y, const QColor& expected, int tolerance)
{
    // A point outside the image matches no colour, whatever the tolerance.
    if (!image.rect().contains(x, y))
        return false;
    const QColor c = image.pixelColor(x, y);
    return std::abs(c.alpha() - expected.alpha()) <= tolerance && std::abs(c.red() - expected.red()) <= tolerance
        && std::abs(c.green() - expected.green()) <= tolerance && std::abs(c.blue() - expected.blue()) <= tolerance;
}

int largestChannelDifference(const QImage& a, const QImage& b)
{
    // Two channels differ by 255 at most, so 256 can't be mistaken for a real difference.
    if (a.size() != b.size())
        return 256;
    // ARGB32 holds one QRgb per pixel, not premultiplied, which allows the casts of the scan lines
    // below and makes pictures of different formats comparable.
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x)
            largest = std::max({largest, std::abs(qAlpha(p[x]) - qAlpha(q[x])), std::abs(qRed(p[x]) - qRed(q[x])),
                std::abs(qGreen(p[x]) - qGreen(q[x])), std::abs(qBlue(p[x]) - qBlue(q[x]))});
    }
    return largest;
}

} // namespace pixels
