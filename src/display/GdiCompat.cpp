#include "GdiCompat.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <limits>

int ToQtTextFlags(unsigned textFormat)
{
    int flags = 0;
    if (textFormat & TextFormat::Right)
        flags |= Qt::AlignRight;
    else if (textFormat & TextFormat::Center)
        flags |= Qt::AlignHCenter;
    else
        flags |= Qt::AlignLeft;

    if (textFormat & TextFormat::SingleLine) {
        flags |= Qt::TextSingleLine;
        if (textFormat & TextFormat::Bottom)
            flags |= Qt::AlignBottom;
        else if (textFormat & TextFormat::VCenter)
            flags |= Qt::AlignVCenter;
        else
            flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
        if (textFormat & TextFormat::WordBreak)
            flags |= Qt::TextWordWrap;
    }
    if (textFormat & TextFormat::NoClip)
        flags |= Qt::TextDontClip;
    if (!(textFormat & TextFormat::NoPrefix))
        flags |= Qt::TextShowMnemonic;
    return flags;
}

int TruncToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

int TruncScaled(int length, float factor)
{
    return TruncToInt(double(length) * double(factor));
}

FontCell ClampCell(int charWidth, float aspect, int maxHeight)
{
    // The width and the aspect meet in single precision: every fitted font depends on it, since a
    // double division moves some cells by a pixel (23 pixels wide at 0.46 gives 50 high, not 49).
    FontCell cell {TruncToInt(float(charWidth) / aspect), charWidth};
    if (cell.height > maxHeight) {
        cell.height = maxHeight;
        cell.width = TruncToInt(float(maxHeight) * aspect);
    }
    return cell;
}

std::optional<GdiFont> MakeGdiFont(const QString& face, FontCell cell, int weight)
{
    if (cell.height <= 0)
        return std::nullopt;

    // A cell height counts ascent plus descent, while Qt sizes a font by its em: measure the face
    // at a reference size and scale.
    constexpr int reference = 100;
    QFont font(face);
    font.setStyleHint(QFont::Serif); // the roman family the fitting asks for when the face is missing
    font.setPixelSize(reference);
    const QFontMetricsF referenceMetrics(font);
    const double cellAtReference = referenceMetrics.ascent() + referenceMetrics.descent();
    int pixelSize = cell.height;
    if (cellAtReference > 0)
        pixelSize = std::max(1, int(std::lround(cell.height * reference / cellAtReference)));
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(std::clamp(weight <= 0 ? 400 : weight, 1, 1000)));

    if (cell.width > 0) {
        const double average = QFontMetricsF(font).averageCharWidth();
        if (average > 0)
            font.setStretch(std::clamp(int(std::lround(100.0 * cell.width / average)), 1, 4000));
    }
    return GdiFont {font, cell};
}
