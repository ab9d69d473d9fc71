/*
 * Keeps the axes, the plot area and a list of layers, and turns them into an image in render().
 * The add methods return references through which callers go on configuring a layer, so nothing is
 * painted before render(). Drawing goes from back to front: bands, zones, grid and layers clipped
 * to the plot, then its edge, then the axes outside it. Every step converts data with xPixel() and
 * yPixel(), so a change there moves bars, lines, grid and ticks together.
 */
#include "XYChart.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace chart {

namespace {

constexpr int majorTickLength = 4;
constexpr int minorTickLength = 2;
constexpr int labelGap = 2;
// Pixel coordinates are kept in this range so that a value far outside the axis stays drawable.
constexpr double pixelLimit = 1e6;

double clampPixel(double pixel)
{
    return std::clamp(pixel, -pixelLimit, pixelLimit);
}

int roundPixel(double pixel)
{
    // Clamping comes first so that the rounded result fits an int; a half is rounded away from
    // zero, so 10.5 becomes 11.
    return int(std::lround(clampPixel(pixel)));
}

QFont labelFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8);
    return font;
}

void drawSymbol(QPainter& painter, Symbol shape, QPointF centre, int size, Color fill, Color edge, int edgeWidth)
{
    if (shape == Symbol::None || size <= 0)
        return;
    painter.setBrush(isVisible(fill) ? QBrush(toQColor(fill)) : QBrush(Qt::NoBrush));
    // The pen is centred on the outline, so an edge reaches half its width beyond the box: size 7
    // with an edge of 1 covers 8 pixels.
    if (edgeWidth > 0 && isVisible(edge))
        painter.setPen(QPen(toQColor(edge), edgeWidth));
    else
        painter.setPen(Qt::NoPen);
    const double half = size / 2.0;
    const QRectF box(centre.x() - half, centre.y() - half, size, size);
    switch (shape) {
    case Symbol::Square:
        painter.drawRect(box);
        break;
    case Symbol::Circle:
        painter.drawEllipse(box);
        break;
    case Symbol::Triangle: {
        // The tip is at the middle of the box's top side and the base is its bottom side.
        const QPointF corners[] = {{centre.x(), box.top()}, box.bottomRight(), box.bottomLeft()};
        painter.drawPolygon(corners, 3);
        break;
    }
    case Symbol::None:
        break;
    }
}

} // namespace

XYChart::XYChart(int width, int height, Color background, Color edge, int raised)
    : BaseChart(width, height, background, edge, raised)
{
    // Until setPlotArea() is called the plot fills the whole chart, which leaves no room beside it
    // for axis labels.
    plot.setGeometry(0, 0, this->width(), this->height());
}

XYChart::~XYChart() = default;

PlotArea& XYChart::setPlotArea(
    int x, int y, int width, int height, Color background, Color altBackground, Color edge, Color hGrid, Color vGrid)
{
    plot.setGeometry(x, y, width, height);
    plot.setBackground(background, altBackground, edge);
    // Passing two colours puts both minor grid colours back to DefaultColor, so minor colours set
    // through the returned PlotArea have to be set again after another call.
    plot.setGridColor(hGrid, vGrid);
    return plot;
}

BarLayer& XYChart::addBarLayer(std::span<const double> values, std::span<const Color> colours)
{
    auto layer = std::make_unique<BarLayer>();
    // The data set itself keeps DefaultColor, so bars beyond the end of the colour list take the
    // colour dataSetColor() finds.
    layer->addDataSet(values).setPointColors(colours);
    // The reference stays valid after the move and while the list grows, because only the pointer
    // moves and the layer stays where it was allocated.
    BarLayer& result = *layer;
    layers.push_back(std::move(layer));
    return result;
}

LineLayer& XYChart::addLineLayer()
{
    auto layer = std::make_unique<LineLayer>();
    LineLayer& result = *layer;
    layers.push_back(std::move(layer));
    return result;
}

LineLayer& XYChart::addLineLayer(std::span<const double> values, Color colour, const QString& name)
{
    LineLayer& layer = addLineLayer();
    layer.addDataSet(values, colour, name);
    return layer;
}

ScatterLayer& XYChart::addScatterLayer(
    std::span<const double> values, const QString& name, Symbol shape, int size, Color fill, Color edge)
{
    auto layer = std::make_unique<ScatterLayer>();
    // The fill serves as the data set's colour too; if it is DefaultColor, both end up as the data
    // colour chosen in dataSetColor().
    layer->addDataSet(values, fill, name).setDataSymbol(shape, size, fill, edge);
    ScatterLayer& result = *layer;
    layers.push_back(std::move(layer));
    return result;
}

int XYChart::positionCount() const
{
    // The longer of labels and data decides: 12 labels with 10 values give 12 positions, the last
    // two of them empty.
    int count = int(axisX.labels().size());
    for (const auto& layer : layers)
        count = std::max(count, layer->pointCount());
    return count;
}

double XYChart::xPixel(double index) const
{
    const QRect area = plot.rect();
    const double usable = std::max(0, area.width() - axisX.marginStart() - axisX.marginEnd());
    const int count = std::max(positionCount(), 1);
    // Adding 0.5 puts a position in the middle of its slot. For a plot at x 50, 400 wide, without
    // margins and with 4 positions, index 0 lies at 100 and index 3 at 400. Indexes -0.5 and 3.5
    // are the outer ends, which zones can use.
    return clampPixel(area.x() + axisX.marginStart() + (index + 0.5) * usable / count);
}

double XYChart::yPixel(double value) const
{
    const QRect area = plot.rect();
    const double range = axisY.upper() - axisY.lower();
    // Pixels grow downwards, so the share is taken off the bottom edge. For a plot at y 20, 200
    // high, with an axis from 0 to 50, value 10 has share 0.2 and lies at 180. An axis without a
    // usable range puts every value on the bottom edge.
    const double share = range > 0 && std::isfinite(range) ? (value - axisY.lower()) / range : 0;
    return clampPixel(area.y() + area.height() - share * area.height());
}

Color XYChart::dataSetColor(int layerIndex, int dataSetIndex) const
{
    const Layer& owner = *layers[std::size_t(layerIndex)];
    const Color own = owner.dataSet(dataSetIndex).color();
    if (own != DefaultColor)
        return own;
    // The data colour is picked by counting the data sets of all earlier layers: after a layer
    // with two sets, the next layer starts at colour 2. Sets with a colour of their own are
    // counted as well, so giving one a colour does not shift the others.
    int place = dataSetIndex;
    for (int i = 0; i < layerIndex; ++i)
        place += layers[std::size_t(i)]->dataSetCount();
    return dataColor(place);
}

QImage XYChart::render() const
{
    // The image is declared before the painter so that it is destroyed after it; a painter must
    // not outlive what it paints on.
    QImage image;
    QPainter painter;
    if (!beginImage(image, painter))
        return image;

    const QRect area = plot.rect();
    if (!area.isEmpty()) {
        // The clip holds for everything up to restore(), so long bars and lines cannot run over
        // the axes and labels.
        painter.save();
        painter.setClipRect(area);
        if (isVisible(plot.background()))
            fillArea(painter, area, toQColor(plot.background()));
        if (isVisible(plot.altBackground())) {
            const std::vector<double> ticks = axisY.majorTickValues();
            // Fills from tick k - 1 up to tick k: with ticks at 0, 10, 20 and 30 these are the
            // bands 0 to 10 and 20 to 30.
            for (std::size_t k = 1; k < ticks.size(); k += 2) {
                const int top = roundPixel(yPixel(ticks[k]));
                const int bottom = roundPixel(yPixel(ticks[k - 1]));
                fillArea(painter, QRect(area.x(), top, area.width(), bottom - top), toQColor(plot.altBackground()));
            }
        }
        // Zones come before the grid and the grid before the layers, so that lines stay visible on
        // zones and data covers both.
        drawZones(painter);
        drawGrid(painter);
        // Going from the last layer to the first leaves the layer added first on top.
        for (int i = int(layers.size()) - 1; i >= 0; --i) {
            if (layers[std::size_t(i)]->kind() == Layer::Kind::Bar)
                drawBars(painter, i);
            else
                drawLines(painter, i);
        }
        painter.restore();
        // Drawn after the layers and without the clip, so data touching the border does not hide
        // the edge.
        if (isVisible(plot.edge())) {
            painter.setPen(QPen(toQColor(plot.edge()), 0));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(area.adjusted(0, 0, -1, -1));
        }
    }
    // The axes lie outside the plot rectangle and are drawn even when that is empty.
    drawAxes(painter);
    painter.end();
    return image;
}

void XYChart::drawZones(QPainter& painter) const
{
    const QRect area = plot.rect();
    for (const Zone& zone : axisY.zones()) {
        if (!isVisible(resolveColor(zone.colour, Transparent)))
            continue;
        const int top = roundPixel(yPixel(zone.to));
        const int bottom = roundPixel(yPixel(zone.from));
        fillArea(painter, QRect(area.x(), top, area.width(), bottom - top), toQColor(zone.colour));
    }
    for (const Zone& zone : axisX.zones()) {
        if (!isVisible(resolveColor(zone.colour, Transparent)))
            continue;
        // X zones are given in positions, whose whole numbers are slot centres: 0.5 to 2.5 covers
        // the full slots of positions 1 and 2.
        const int left = roundPixel(xPixel(zone.from));
        const int right = roundPixel(xPixel(zone.to));
        fillArea(painter, QRect(left, area.y(), right - left, area.height()), toQColor(zone.colour));
    }
}

void XYChart::drawGrid(QPainter& painter) const
{
    const QRect area = plot.rect();
    // Rows and columns are kept inside the plot so the lines at its two ends stay visible.
    auto row = [&](double value) { return std::clamp(int(std::floor(yPixel(value))), area.top(), area.bottom()); };
    // Rounding down picks the pixel that contains the point; drawAxes() does the same for x ticks,
    // so they line up with these lines.
    auto column = [&](double index) { return std::clamp(int(std::floor(xPixel(index))), area.left(), area.right()); };

    if (isVisible(plot.minorHGridColor()) && axisY.minorTick() > 0) {
        const double range = axisY.upper() - axisY.lower();
        // The step is never smaller than the range divided by maxTicks, so a tiny minor tick
        // cannot cause an endless number of lines. Each value is computed from k rather than by
        // repeated adding, which keeps rounding errors from building up.
        const double step = std::max(axisY.minorTick(), range / Axis::maxTicks);
        for (int k = 0; k <= Axis::maxTicks; ++k) {
            const double value = axisY.lower() + k * step;
            if (value > axisY.upper())
                break;
            fillArea(painter, QRect(area.x(), row(value), area.width(), 1), toQColor(plot.minorHGridColor()));
        }
    }
    // Major lines follow the minor ones and cover them where both fall on one row.
    if (isVisible(plot.hGridColor())) {
        for (double value : axisY.majorTickValues())
            fillArea(painter, QRect(area.x(), row(value), area.width(), 1), toQColor(plot.hGridColor()));
    }
    const int count = positionCount();
    const bool minorV = isVisible(plot.minorVGridColor());
    const bool majorV = isVisible(plot.vGridColor());
    if (!minorV && !majorV)
        return;
    // Starts one column left of the plot, a value column() cannot return, so the first position is
    // not skipped. With more positions than pixels, many share a column; drawing it once saves
    // work and keeps translucent lines from growing darker.
    int lastColumn = area.left() - 1;
    for (int i = 0; i < count; ++i) {
        const int x = column(i);
        if (x == lastColumn)
            continue;
        if (majorV && axisX.isLabelShown(i))
            fillArea(painter, QRect(x, area.y(), 1, area.height()), toQColor(plot.vGridColor()));
        else if (minorV && axisX.isMinorTickShown(i))
            fillArea(painter, QRect(x, area.y(), 1, area.height()), toQColor(plot.minorVGridColor()));
        else
            continue;
        // Set only after a line was drawn, so a position without one does not block a labelled
        // neighbour in the same column.
        lastColumn = x;
    }
}

void XYChart::drawBars(QPainter& painter, int layerIndex) const
{
    // The cast relies on the kind test in render(); call this only for a layer of Kind::Bar.
    const auto& layer = static_cast<const BarLayer&>(*layers[std::size_t(layerIndex)]);
    const int groups = layer.groupCount();
    if (groups == 0)
        return;
    const QRect area = plot.rect();
    const double usable = std::max(0, area.width() - axisX.marginStart() - axisX.marginEnd());
    const double slot = usable / std::max(positionCount(), 1);
    const double groupWidth = slot * (1 - layer.barGap());
    const int columns = layer.combineMethod() == CombineMethod::Side ? groups : 1;
    const double subGap = layer.subBarGap() == TouchBar ? 0 : layer.subBarGap();
    // The gap is a share of one sub-bar's width, not of the group. With a slot of 100, a bar gap
    // of 0.2, two side groups and a sub-bar gap of 0.2, the group is 80 wide and a sub-bar 80 /
    // 2.2, about 36.4. The second starts about 43.6 to the right and ends at 80.
    const double subWidth = groupWidth / (columns + (columns - 1) * subGap);
    const double baseline = std::clamp(0.0, axisY.lower(), axisY.upper());
    const int points = layer.pointCount();

    for (int i = 0; i < points; ++i) {
        const double groupLeft = xPixel(i) - groupWidth / 2;
        // Positive and negative values stack separately for each group. With 0 on the axis, the
        // values 5, -3 and 4 of one group give bars from 0 to 5, 0 to -3 and 5 to 9.
        std::vector<double> stackUp(std::size_t(groups), baseline);
        std::vector<double> stackDown(std::size_t(groups), baseline);
        for (int s = 0; s < layer.dataSetCount(); ++s) {
            const DataSet& set = layer.dataSet(s);
            if (std::size_t(i) >= set.values().size() || isNoValue(set.values()[std::size_t(i)]))
                continue;
            const double value = set.values()[std::size_t(i)];
            const int group = layer.groupOf(s);
            // With Overlay all groups share one column, so data sets added later are painted over
            // earlier ones.
            const int columnIndex = columns == 1 ? 0 : group;
            double& stack = value >= 0 ? stackUp[std::size_t(group)] : stackDown[std::size_t(group)];
            const double from = stack;
            stack += value;
            const double left = groupLeft + columnIndex * subWidth * (1 + subGap);
            const int x0 = roundPixel(left);
            const int x1 = roundPixel(left + subWidth);
            // The larger value has the smaller pixel row, hence the top edge. Rounding edges
            // instead of heights lets stacked bars meet without a gap, since both use the same
            // stack value.
            const int y0 = roundPixel(yPixel(std::max(from, stack)));
            const int y1 = roundPixel(yPixel(std::min(from, stack)));
            // Bars that round to no width or height are dropped, among them those of value 0.
            if (x1 <= x0 || y1 <= y0)
                continue;
            const QRect bar(x0, y0, x1 - x0, y1 - y0);
            const Color colour
                = std::size_t(i) < set.pointColors().size() && set.pointColors()[std::size_t(i)] != DefaultColor
                ? set.pointColors()[std::size_t(i)]
                : dataSetColor(layerIndex, s);
            if (!isVisible(colour))
                continue;
            fillArea(painter, bar, toQColor(colour));
            if (layer.raisedEffect() > 0)
                drawBevel(painter, bar, layer.raisedEffect(), toQColor(colour));
            if (isVisible(layer.borderColor()) && layer.borderColor() != DefaultColor) {
                painter.setPen(QPen(toQColor(layer.borderColor()), 0));
                painter.setBrush(Qt::NoBrush);
                // A one pixel outline covers one column and row more than the rectangle it is
                // given, so the size is reduced by 1 to keep it inside the bar.
                painter.drawRect(bar.adjusted(0, 0, -1, -1));
            }
        }
    }
}

void XYChart::drawLines(QPainter& painter, int layerIndex) const
{
    const Layer& layer = *layers[std::size_t(layerIndex)];
    // Antialiasing is switched on for lines and symbols only; restoring the painter keeps it away
    // from the layers drawn next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (int s = 0; s < layer.dataSetCount(); ++s) {
        const DataSet& set = layer.dataSet(s);
        const Color colour = dataSetColor(layerIndex, s);
        std::vector<QPointF> points;
        std::vector<bool> present;
        points.reserve(set.values().size());
        for (std::size_t i = 0; i < set.values().size(); ++i) {
            const double value = set.values()[i];
            present.push_back(!isNoValue(value));
            // A missing value still gets a point, with a dummy y that is not drawn, so that points
            // and present share one index.
            points.emplace_back(xPixel(double(i)), present.back() ? yPixel(value) : 0.0);
        }
        if (layer.kind() == Layer::Kind::Line && layer.lineWidth() > 0 && isVisible(colour)) {
            painter.setPen(QPen(toQColor(colour), layer.lineWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            // A missing value breaks the line into runs.
            std::size_t start = 0;
            while (start < points.size()) {
                while (start < points.size() && !present[start])
                    ++start;
                std::size_t end = start;
                while (end < points.size() && present[end])
                    ++end;
                // With a value missing at index 2 of six, the runs are 0 to 1 and 3 to 5. A lone
                // value between two gaps gets no line, but its symbol is still drawn below.
                if (end - start >= 2)
                    painter.drawPolyline(points.data() + start, int(end - start));
                start = end;
            }
        }
        const Color fill = resolveColor(set.symbolFill(), colour);
        // Defaults are resolved in order: the fill falls back to the data set's colour, and the
        // edge to the resulting fill.
        const Color edge = resolveColor(set.symbolEdge(), fill);
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (present[i])
                drawSymbol(painter, set.symbol(), points[i], set.symbolSize(), fill, edge, set.symbolEdgeWidth());
        }
    }
    painter.restore();
}

void XYChart::drawAxes(QPainter& painter) const
{
    const QRect area = plot.rect();
    const QFont font = labelFont();
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double textHeight = metrics.height();

    // The y axis runs along the column left of the plot, the x axis along the row under it, so
    // neither covers data.
    const int yAxisColumn = area.x() - 1;
    int xAxisRow = area.y() + area.height();
    // The axis moves to the zero line only when 0 lies strictly between the limits; otherwise it
    // stays in the first row under the plot.
    if (xAtOrigin && axisY.lower() < 0 && 0 < axisY.upper())
        xAxisRow = roundPixel(yPixel(0));

    const QColor yLine = toQColor(axisY.axisColor());
    const QColor yTick = toQColor(axisY.tickColor());
    if (isVisible(axisY.axisColor()))
        fillArea(painter, QRect(yAxisColumn, area.y(), 1, area.height() + 1), yLine);
    if (isVisible(axisY.tickColor()) && axisY.minorTick() > 0) {
        const double range = axisY.upper() - axisY.lower();
        // Uses the same lower limit for the step as drawGrid(), so minor ticks and minor lines
        // belong to the same values.
        const double step = std::max(axisY.minorTick(), range / Axis::maxTicks);
        for (int k = 0; k <= Axis::maxTicks && axisY.lower() + k * step <= axisY.upper(); ++k) {
            const int y = std::min(roundPixel(yPixel(axisY.lower() + k * step)), area.bottom() + 1);
            fillArea(painter, QRect(yAxisColumn - minorTickLength, y, minorTickLength, 1), yTick);
        }
    }
    painter.setPen(toQColor(axisY.labelColor()));
    for (double value : axisY.majorTickValues()) {
        const int y = std::min(roundPixel(yPixel(value)), area.bottom() + 1);
        if (isVisible(axisY.tickColor()))
            fillArea(painter, QRect(yAxisColumn - majorTickLength, y, majorTickLength, 1), yTick);
        if (isVisible(axisY.labelColor())) {
            // The box reaches from the image's left border to just before the tick and is centred
            // on its row; a number too long for it runs out to the left.
            const QRectF box(0, y - textHeight / 2, yAxisColumn - majorTickLength - labelGap, textHeight);
            // Fifteen significant digits hide binary rounding noise: 0.30000000000000004 is
            // written as 0.3.
            painter.drawText(
                box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, QString::number(value, 'g', 15));
        }
    }

    const QColor xLine = toQColor(axisX.axisColor());
    const QColor xTick = toQColor(axisX.tickColor());
    if (isVisible(axisX.axisColor()))
        fillArea(painter, QRect(yAxisColumn, xAxisRow, area.width() + 1, 1), xLine);
    const QStringList& labels = axisX.labels();
    const int count = positionCount();
    painter.setPen(toQColor(axisX.labelColor()));
    // Starting at the y axis column avoids a tick on top of that axis; later it skips positions
    // falling on a column that already has one.
    int lastTick = yAxisColumn;
    double lastLabelRight = -pixelLimit;
    for (int i = 0; i < count; ++i) {
        const double x = xPixel(i);
        const bool major = axisX.isLabelShown(i);
        if (!major && !axisX.isMinorTickShown(i))
            continue;
        const int column = roundPixel(std::floor(x));
        if (column != lastTick && isVisible(axisX.tickColor())) {
            fillArea(painter, QRect(column, xAxisRow + 1, 1, major ? majorTickLength : minorTickLength), xTick);
            lastTick = column;
        }
        // Labels that would overlap the one before are left out, which also bounds the work for
        // huge label counts: a label is measured only once its centre has passed the last one.
        if (!major || i >= labels.size() || labels[i].isEmpty() || !isVisible(axisX.labelColor()))
            continue;
        if (x <= lastLabelRight)
            continue;
        const double half = metrics.horizontalAdvance(labels[i]) / 2;
        // If the last label ends at 120, one centred at 130 with a half width of 12 would start at
        // 118, before the required 122, and is left out.
        if (x - half < lastLabelRight + labelGap)
            continue;
        painter.drawText(QRectF(x - half, xAxisRow + 1 + majorTickLength + labelGap, 2 * half, textHeight),
            Qt::AlignCenter | Qt::TextDontClip, labels[i]);
        lastLabelRight = x + half;
    }
}

} // namespace chart
