#pragma once

#include "Axis.h"
#include "BaseChart.h"
#include "Layer.h"
#include "PlotArea.h"

#include <QString>

#include <memory>
#include <span>
#include <vector>

namespace chart {

// A chart of layers over an x axis of equal positions and a linear y axis.
//
// Position i of the x axis (label i, value i of every data set) sits at the centre of slot i of
// the plot width less the x margins, cut into as many slots as there are labels or values,
// whichever is more. Drawing order: background, zones, grid, layers (the last added at the
// bottom, so the first added lies on top), axes and labels, all but the axes clipped to the plot.
class XYChart : public BaseChart {
public:
    // The plot area starts as the whole chart.
    XYChart(int width, int height, Color background = DefaultColor, Color edge = DefaultColor, int raised = 0);
    ~XYChart() override;

    PlotArea& setPlotArea(int x, int y, int width, int height, Color background = DefaultColor,
        Color altBackground = DefaultColor, Color edge = DefaultColor, Color hGrid = DefaultColor,
        Color vGrid = Transparent);
    PlotArea& plotArea() { return plot; }
    const PlotArea& plotArea() const { return plot; }

    Axis& xAxis() { return axisX; }
    Axis& yAxis() { return axisY; }
    const Axis& xAxis() const { return axisX; }
    const Axis& yAxis() const { return axisY; }

    // Draws the x axis at y value 0 when that lies inside the y range, instead of at the bottom.
    void setXAxisAtOrigin(bool atOrigin) { xAtOrigin = atOrigin; }
    bool isXAxisAtOrigin() const { return xAtOrigin; }

    // A bar layer of one data set whose bar i takes colours[i]; bars beyond the colours take the
    // first data colour.
    BarLayer& addBarLayer(std::span<const double> values, std::span<const Color> colours);
    // A line layer without data sets.
    LineLayer& addLineLayer();
    // A line layer of one data set.
    LineLayer& addLineLayer(std::span<const double> values, Color colour, const QString& name = {});
    // A scatter layer of one data set at positions 0, 1, 2 ...; NoValue positions draw nothing.
    ScatterLayer& addScatterLayer(std::span<const double> values, const QString& name, Symbol shape, int size,
        Color fill, Color edge = DefaultColor);

    int layerCount() const { return int(layers.size()); }
    const Layer& layer(int index) const { return *layers[std::size_t(index)]; }
    // Number of x positions: labels or values, whichever is more.
    int positionCount() const;

    // Pixel of x position `index` (centre of its slot) and of a y value, in chart coordinates.
    double xPixel(double index) const;
    double yPixel(double value) const;

    QImage render() const override;

private:
    // Colour of data set `dataSetIndex` of layer `layerIndex`, DefaultColor taking the data colour
    // of its place among all data sets of the chart.
    Color dataSetColor(int layerIndex, int dataSetIndex) const;
    void drawZones(QPainter& painter) const;
    void drawGrid(QPainter& painter) const;
    void drawBars(QPainter& painter, int layerIndex) const;
    void drawLines(QPainter& painter, int layerIndex) const;
    void drawAxes(QPainter& painter) const;

    PlotArea plot;
    Axis axisX;
    Axis axisY;
    bool xAtOrigin = false;
    std::vector<std::unique_ptr<Layer>> layers;
};

} // namespace chart
