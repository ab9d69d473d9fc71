/*
 * Collects data sets for a layer and records how they are drawn; painting happens elsewhere. A
 * group number is stored beside each data set, so calls to addDataGroup() must come between the
 * addDataSet() calls they separate.
 */
#include "Layer.h"

#include <algorithm>
#include <cmath>

namespace chart {

Layer::Layer(Kind kind)
    : layerKind(kind)
{
    // Group 0 exists from the start, so the first addDataGroup() before any data set only names
    // it.
    namesOfGroups.append(QString());
}

Layer::~Layer() = default;

DataSet& Layer::addDataSet(std::span<const double> values, Color colour, const QString& name)
{
    sets.push_back(std::make_unique<DataSet>(values, colour, name));
    groups.push_back(currentGroup);
    return *sets.back();
}

void Layer::addDataGroup(const QString& name)
{
    // A group that has no data set yet is renamed rather than left empty.
    if (std::find(groups.begin(), groups.end(), currentGroup) != groups.end()) {
        ++currentGroup;
        namesOfGroups.append(name);
    } else {
        namesOfGroups.last() = name;
    }
}

int Layer::groupCount() const
{
    // Group numbers never decrease along the list, so the last one gives the count; a trailing
    // group without data sets is left out.
    return groups.empty() ? 0 : groups.back() + 1;
}

void Layer::setLineWidth(int width)
{
    widthOfLine = std::max(width, 0);
}

void Layer::setBorderColor(Color colour, int raisedEffect)
{
    border = colour;
    raised = std::max(raisedEffect, 0);
}

void Layer::set3D(int depth, int zGap)
{
    depth3D = depth;
    gap3D = zGap;
}

int Layer::pointCount() const
{
    std::size_t count = 0;
    for (const auto& set : sets)
        count = std::max(count, set->values().size());
    return int(std::min<std::size_t>(count, 0x7FFFFFFF));
}

void BarLayer::setBarGap(double barGap, double subBarGap)
{
    gapOfBars = std::isfinite(barGap) ? std::clamp(barGap, 0.0, 1.0) : 0.2;
    if (subBarGap == TouchBar)
        gapOfSubBars = TouchBar;
    else
        gapOfSubBars = std::isfinite(subBarGap) ? std::clamp(subBarGap, 0.0, 1.0) : 0.2;
}

} // namespace chart
