#pragma once

#include "ChartTypes.h"

#include <QString>

#include <span>
#include <vector>

namespace chart {

// One series of a layer: its values at positions 0, 1, 2 ..., its colour and its data symbol.
// The values are copied, so the caller may change its own list after handing it over.
class DataSet {
public:
    DataSet(std::span<const double> values, Color colour, const QString& name);

    // A symbol of `size` pixels at every value; DefaultColor takes the data set's colour for the
    // fill and the fill for the edge.
    void setDataSymbol(Symbol shape, int size, Color fill = DefaultColor, Color edge = DefaultColor, int edgeWidth = 1);

    const std::vector<double>& values() const { return data; }
    Color color() const { return colour; }
    QString name() const { return setName; }
    Symbol symbol() const { return symbolShape; }
    int symbolSize() const { return sizeOfSymbol; }
    Color symbolFill() const { return fillColour; }
    Color symbolEdge() const { return edgeColour; }
    int symbolEdgeWidth() const { return widthOfEdge; }

    // Colours of single values (a bar layer with one colour per bar); values beyond the list
    // take the data set's colour.
    void setPointColors(std::span<const Color> colours);
    const std::vector<Color>& pointColors() const { return perPoint; }

private:
    std::vector<double> data;
    Color colour;
    QString setName;
    Symbol symbolShape = Symbol::None;
    int sizeOfSymbol = 0;
    Color fillColour = DefaultColor;
    Color edgeColour = DefaultColor;
    int widthOfEdge = 1;
    std::vector<Color> perPoint;
};

} // namespace chart
