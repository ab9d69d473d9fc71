#pragma once

#include "ChartTypes.h"
#include "DataSet.h"

#include <QString>

#include <memory>
#include <span>
#include <vector>

namespace chart {

// A layer of an XY chart: data sets drawn the same way (bars, lines or symbols). The data sets
// belong to the layer; references to them stay valid while the chart exists.
class Layer {
public:
    enum class Kind { Bar, Line, Scatter };

    explicit Layer(Kind kind);
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    Kind kind() const { return layerKind; }

    // Appends a data set to the current data group.
    DataSet& addDataSet(std::span<const double> values, Color colour = DefaultColor, const QString& name = {});
    // Starts a new data group: with CombineMethod::Side each group takes its own sub-bar at every
    // position, and the data sets of one group are stacked on each other.
    void addDataGroup(const QString& name = {});
    void setDataCombineMethod(CombineMethod method) { combine = method; }
    // Width of the lines of a line layer, in pixels.
    void setLineWidth(int width);
    // Bar outline colour (DefaultColor draws none) and the width of a raised bevel (0: flat).
    void setBorderColor(Color colour, int raisedEffect = 0);
    // Kept for the callers; bars are drawn flat at any depth.
    void set3D(int depth = -1, int zGap = 0);

    int dataSetCount() const { return int(sets.size()); }
    DataSet& dataSet(int index) { return *sets[std::size_t(index)]; }
    const DataSet& dataSet(int index) const { return *sets[std::size_t(index)]; }
    // The data group of data set `index`, counted from 0.
    int groupOf(int index) const { return groups[std::size_t(index)]; }
    int groupCount() const;
    QStringList groupNames() const { return namesOfGroups; }
    CombineMethod combineMethod() const { return combine; }
    int lineWidth() const { return widthOfLine; }
    Color borderColor() const { return border; }
    int raisedEffect() const { return raised; }
    int depth() const { return depth3D; }
    int zGap() const { return gap3D; }
    // The longest data set.
    int pointCount() const;

private:
    Kind layerKind;
    std::vector<std::unique_ptr<DataSet>> sets;
    std::vector<int> groups;
    QStringList namesOfGroups;
    int currentGroup = 0;
    CombineMethod combine = CombineMethod::Overlay;
    int widthOfLine = 1;
    Color border = DefaultColor;
    int raised = 0;
    int depth3D = -1;
    int gap3D = 0;
};

class BarLayer : public Layer {
public:
    BarLayer()
        : Layer(Kind::Bar)
    {
    }

    // barGap: the share of each position left empty between bars; subBarGap: the share of a
    // sub-bar left between sub-bars, or TouchBar for touching sub-bars.
    void setBarGap(double barGap, double subBarGap = 0.2);

    double barGap() const { return gapOfBars; }
    double subBarGap() const { return gapOfSubBars; }

private:
    double gapOfBars = 0.2;
    double gapOfSubBars = 0.2;
};

class LineLayer : public Layer {
public:
    LineLayer()
        : Layer(Kind::Line)
    {
    }
};

// Symbols only: every data set is drawn as its symbols, without a line.
class ScatterLayer : public Layer {
public:
    ScatterLayer()
        : Layer(Kind::Scatter)
    {
    }
};

} // namespace chart
