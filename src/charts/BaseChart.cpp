/*
 * Holds a chart's size and colours and prepares the image it is drawn on. beginImage creates and
 * fills the image, starts the painter, then adds the raised border and the edge line on top. On
 * success the painter is left active for further drawing. The border is painted by drawBevel as
 * four strips through fillArea, which clips them to the device.
 */
#include "BaseChart.h"

#include <QPainter>

#include <algorithm>

namespace chart {

namespace {

constexpr Color builtInPalette[] = {0xFF3333, 0x33FF33, 0x6666FF, 0xFFFF00, 0xFF66FF, 0x99FFFF, 0xFFCC33, 0xCCCCCC,
    0xCC9999, 0x339966, 0x999933, 0xCC9900};
constexpr int builtInCount = int(std::size(builtInPalette));
// More data colours than any chart can use; keeps a wild position from allocating without end.
constexpr int maxDataColours = 4096;

} // namespace

// A negative size becomes 0, which beginImage refuses.
BaseChart::BaseChart(int width, int height, Color background, Color edge, int raised)
    : chartWidth(std::max(width, 0))
    , chartHeight(std::max(height, 0))
    , backgroundColour(background)
    , edgeColour(edge)
    , raisedWidth(std::max(raised, 0))
{
}

BaseChart::~BaseChart() = default;

void BaseChart::setDataColors(std::span<const Color> colours, int first)
{
    if (first < 0 || first >= maxDataColours)
        return;
    // Colours past the limit are dropped: 10 colours from position 4090 end at 4096, so 6 are
    // copied.
    const std::size_t end = std::min<std::size_t>(std::size_t(first) + colours.size(), maxDataColours);
    // Positions skipped over hold DefaultColor, which dataColor takes as unset and answers from
    // the built-in palette.
    if (dataColours.size() < end)
        dataColours.resize(end, DefaultColor);
    std::copy_n(colours.begin(), end - std::size_t(first), dataColours.begin() + first);
}

Color BaseChart::dataColor(int index) const
{
    if (index < 0)
        index = 0;
    if (std::size_t(index) < dataColours.size() && dataColours[std::size_t(index)] != DefaultColor)
        return dataColours[std::size_t(index)];
    // The 12 built-in colours repeat, so index 14 gets the one at 2.
    return builtInPalette[index % builtInCount];
}

bool BaseChart::beginImage(QImage& image, QPainter& painter) const
{
    if (chartWidth <= 0 || chartHeight <= 0)
        return false;
    image = QImage(chartWidth, chartHeight, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return false;
    // On a transparent image the background is the image's first colour; filling the image
    // directly also spares the paint engine's threaded fill of a large rectangle.
    image.fill(isVisible(background()) ? toQColor(background()) : QColor(Qt::transparent));
    if (!painter.begin(&image))
        return false;
    const QRect all(0, 0, chartWidth, chartHeight);
    if (raisedWidth > 0)
        drawBevel(painter, all, raisedWidth, isVisible(background()) ? toQColor(background()) : QColor(Qt::gray));
    if (isVisible(edge())) {
        painter.setPen(QPen(toQColor(edge()), 0));
        painter.setBrush(Qt::NoBrush);
        // An outline reaches one pixel beyond the rectangle's width and height, so it is shrunk to
        // keep the right and bottom lines inside the image.
        painter.drawRect(all.adjusted(0, 0, -1, -1));
    }
    return true;
}

void fillArea(QPainter& painter, const QRect& rect, const QColor& colour)
{
    constexpr int bandRows = 48;
    const QPaintDevice* device = painter.device();
    const QRect visible = device ? rect.intersected(QRect(0, 0, device->width(), device->height())) : rect;
    if (visible.isEmpty())
        return;
    if (colour.alpha() == 255 || visible.height() <= bandRows) {
        painter.fillRect(visible, colour);
        return;
    }
    // The bands must not overlap, or a translucent colour would be blended twice. 100 rows are
    // filled as 48, 48 and 4.
    for (int top = visible.top(); top <= visible.bottom(); top += bandRows)
        painter.fillRect(
            QRect(visible.left(), top, visible.width(), std::min(bandRows, visible.bottom() + 1 - top)), colour);
}

void drawBevel(QPainter& painter, const QRect& rect, int width, const QColor& base)
{
    // Limited to half of each side so that opposite strips cannot overlap: a width of 8 in a
    // rectangle 10 high becomes 5.
    width = std::min({width, rect.width() / 2, rect.height() / 2});
    if (width <= 0)
        return;
    // Opaque shades of the base colour: translucent fills cost the paint engine far more.
    QColor light = base.lighter(150);
    // Black has no brightness to scale up, so lighter returns it unchanged and a fixed grey stands
    // in.
    if (light == base)
        light = QColor(96, 96, 96, base.alpha());
    const QColor dark = base.darker(150);
    // The strips share out the corners so that no pixel is painted twice. Light takes the top
    // right and bottom left ones, so the right strip is shortened at both ends.
    fillArea(painter, QRect(rect.left(), rect.top(), rect.width(), width), light);
    fillArea(painter, QRect(rect.left(), rect.top() + width, width, rect.height() - width), light);
    fillArea(painter, QRect(rect.left() + width, rect.bottom() - width + 1, rect.width() - width, width), dark);
    fillArea(painter, QRect(rect.right() - width + 1, rect.top() + width, width, rect.height() - 2 * width), dark);
}

} // namespace chart
