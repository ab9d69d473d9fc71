/*
 * Copies values and point colours into the set's own vectors; DefaultColor is stored unresolved,
 * so the drawing code can still replace it.
 */
#include "DataSet.h"

#include <algorithm>

namespace chart {

DataSet::DataSet(std::span<const double> values, Color colour, const QString& name)
    : data(values.begin(), values.end())
    , colour(colour)
    , setName(name)
{
}

void DataSet::setDataSymbol(Symbol shape, int size, Color fill, Color edge, int edgeWidth)
{
    symbolShape = shape;
    // A negative size becomes 0, which draws no symbol.
    sizeOfSymbol = std::max(size, 0);
    fillColour = fill;
    edgeColour = edge;
    widthOfEdge = std::max(edgeWidth, 0);
}

void DataSet::setPointColors(std::span<const Color> colours)
{
    perPoint.assign(colours.begin(), colours.end());
}

} // namespace chart
