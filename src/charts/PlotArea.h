#pragma once

#include "ChartTypes.h"

#include <QRect>

namespace chart {

// The rectangle of an XY chart that holds the data, with its backgrounds and grid colours.
// DefaultColor gives: no background, no alternate background, no edge, grey major grid lines and
// minor grid lines in the colour of the major ones.
class PlotArea {
public:
    // Width and height below 0 count as 0; the rectangle may reach outside the chart.
    void setGeometry(int x, int y, int width, int height)
    {
        area = QRect(x, y, width > 0 ? width : 0, height > 0 ? height : 0);
    }
    // altBackground, when given, fills every second band between the y major ticks.
    void setBackground(Color background, Color altBackground = DefaultColor, Color edge = DefaultColor)
    {
        backgroundColour = background;
        altColour = altBackground;
        edgeColour = edge;
    }
    // Horizontal lines at the y ticks and vertical lines at the x labels, major and minor.
    void setGridColor(
        Color hGrid, Color vGrid = Transparent, Color minorHGrid = DefaultColor, Color minorVGrid = DefaultColor)
    {
        hGridColour = hGrid;
        vGridColour = vGrid;
        minorHColour = minorHGrid;
        minorVColour = minorVGrid;
    }

    QRect rect() const { return area; }
    Color background() const { return resolveColor(backgroundColour, Transparent); }
    Color altBackground() const { return resolveColor(altColour, Transparent); }
    Color edge() const { return resolveColor(edgeColour, Transparent); }
    Color hGridColor() const { return resolveColor(hGridColour, 0xC0C0C0); }
    Color vGridColor() const { return resolveColor(vGridColour, 0xC0C0C0); }
    Color minorHGridColor() const { return resolveColor(minorHColour, hGridColor()); }
    Color minorVGridColor() const { return resolveColor(minorVColour, vGridColor()); }

private:
    QRect area;
    Color backgroundColour = DefaultColor;
    Color altColour = DefaultColor;
    Color edgeColour = DefaultColor;
    Color hGridColour = DefaultColor;
    Color vGridColour = Transparent;
    Color minorHColour = DefaultColor;
    Color minorVColour = DefaultColor;
};

} // namespace chart
