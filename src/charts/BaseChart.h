#pragma once

#include "ChartTypes.h"

#include <QImage>

#include <span>
#include <vector>

class QPainter;

namespace chart {

// What every chart has: its size, background, edge, raised border and data colours. Building a
// chart only records what to draw; render() draws it.
class BaseChart {
public:
    // A size of 0 or less gives an empty image. DefaultColor gives a white background and no edge;
    // raised is the width in pixels of a bevel around the chart (0: none).
    BaseChart(int width, int height, Color background, Color edge, int raised);
    virtual ~BaseChart();
    BaseChart(const BaseChart&) = delete;
    BaseChart& operator=(const BaseChart&) = delete;

    // Replaces the data colours from position `first` on (data set or sector i takes data colour
    // i); positions not given keep the built-in palette.
    void setDataColors(std::span<const Color> colours, int first = 0);
    // Data colour `index`, from the colours set or else the built-in palette.
    Color dataColor(int index) const;

    int width() const { return chartWidth; }
    int height() const { return chartHeight; }
    Color background() const { return resolveColor(backgroundColour, 0xFFFFFF); }
    Color edge() const { return resolveColor(edgeColour, Transparent); }
    int raised() const { return raisedWidth; }

    // An ARGB32 premultiplied image of exactly width x height, transparent where nothing is drawn.
    virtual QImage render() const = 0;

protected:
    // A transparent image of the chart's size and a painter on it, with background, edge and bevel
    // drawn; false when there is nothing to paint on.
    bool beginImage(QImage& image, QPainter& painter) const;

private:
    int chartWidth;
    int chartHeight;
    Color backgroundColour;
    Color edgeColour;
    int raisedWidth;
    std::vector<Color> dataColours;
};

// Fills rect with colour. Qt spreads a translucent fill of many rows over worker threads, which
// costs far more than it saves on chart-sized rectangles, so such fills go in bands of few rows.
void fillArea(QPainter& painter, const QRect& rect, const QColor& colour);

// Draws a bevel `width` pixels wide inside rect, which is filled with `base`: lighter on the top
// and left, darker on the bottom and right, so the area looks raised.
void drawBevel(QPainter& painter, const QRect& rect, int width, const QColor& base);

} // namespace chart
