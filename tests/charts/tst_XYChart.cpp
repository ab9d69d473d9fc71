/*
 * Builds bar, line and scatter charts and checks both the settings they store and the pixels they
 * render. Most pixel tests begin with makeChart, which fixes the plot and a scale of 0 to 100;
 * rowOf and columnOf then translate a value or a position into the pixel to sample, so all three
 * depend on the same plot constants. A test adds its layers, zones and axis settings first and
 * calls render() last, because the image shows the chart as it stands at that call. Colours are
 * compared exactly where a flat fill is expected and through pixels::near where blending or
 * smoothing may shift them.
 */
#include "XYChart.h"

#include "Pixels.h"

#include <QTest>

#include <memory>
#include <vector>

using namespace chart;

// Qt needs a metatype for a type used as a test column, and the bar rows carry a vector of
// colours. The macro specialises a Qt template, so it stands outside the namespaces.
Q_DECLARE_METATYPE(std::vector<chart::Color>)

namespace {

// The geometry every pixel test uses: a 400 x 300 chart on black, the plot at (30, 20) sized
// 350 x 250, y from 0 to 100. Value v lies on row 270 - 2.5 v; position i of n is centred at
// column 30 + (i + 0.5) x 350 / n.
constexpr int plotLeft = 30;
constexpr int plotTop = 20;
constexpr int plotWidth = 350;
constexpr int plotHeight = 250;

// Holds for the 0 to 100 scale only: 0 gives 270, 50 gives 145 and 100 gives 20. The result is
// truncated, so 45 (157.5) becomes 157.
int rowOf(double value)
{
    return int(plotTop + plotHeight - value * plotHeight / 100);
}

// Also truncated: index 2 of 5 gives 30 + 2.5 x 70 = 205, and index 0 of 2 gives 117. The count is
// a divisor and must be above 0.
int columnOf(int index, int count)
{
    return int(plotLeft + (index + 0.5) * plotWidth / count);
}

// Plot background, edge and grid are transparent unless hGrid says otherwise, so inside the plot a
// test sees black wherever its own layers draw nothing. The scale's step of 20 places the
// horizontal grid lines at 20, 40, 60 and so on.
std::unique_ptr<XYChart> makeChart(Color hGrid = Transparent)
{
    auto chart = std::make_unique<XYChart>(400, 300, 0x000000, Transparent, 0);
    chart->setPlotArea(plotLeft, plotTop, plotWidth, plotHeight, Transparent, -1, -1, hGrid, Transparent);
    chart->yAxis().setLinearScale(0, 100, 20, 0);
    return chart;
}

// The chart background, expected wherever nothing else was drawn.
const QColor black(0, 0, 0);

} // namespace

// Every test builds its own chart, so no state passes from one slot to the next. The slots ending
// in _data fill the rows for the test of the same name, which runs once per row.
class tst_XYChart : public QObject {
    Q_OBJECT

private slots:
    void plotAreaStoresItsCall();
    void layersKeepCopies();
    void dataGroups();
    void positionCount_data();
    void positionCount();

    void bars_data();
    void bars();
    void transparency_data();
    void transparency();
    void zones_data();
    void zones();
    void zoneStaysInsidePlot();
    void zoneLiesBehindGridAndData();
    void noValuePointsDrawNothing();
    void firstLayerLiesOnTop();
    void dataSetsShareThePositions();
    void subBars_data();
    void subBars();
    void symbols_data();
    void symbols();
    void marginsInsetPositions();
    void raisedBars();
    void axesAndLabelStep();
    void xAxisAtOrigin();
    void degenerate_data();
    void degenerate();
};

void tst_XYChart::plotAreaStoresItsCall()
{
    XYChart chart(400, 300, 0x000000, Transparent, 0);
    // Until setPlotArea is called, the plot covers the whole chart; some of the degenerate cases
    // run with this default.
    QCOMPARE(chart.plotArea().rect(), QRect(0, 0, 400, 300));
    PlotArea& area = chart.setPlotArea(30, 20, 350, 250, Transparent, -1, -1, 0xC0C0C0, Transparent);
    // The setter returns the chart's own plot area, so later changes made through the reference,
    // such as setGridColor below, take effect on the chart.
    QCOMPARE(&area, &chart.plotArea());
    QCOMPARE(area.rect(), QRect(30, 20, 350, 250));
    QCOMPARE(area.background(), Transparent);
    // The -1 passed for the alternate background and for the edge reads back as transparent here.
    QCOMPARE(area.altBackground(), Transparent);
    QCOMPARE(area.edge(), Transparent);
    QCOMPARE(area.hGridColor(), Color(0xC0C0C0));
    QCOMPARE(area.vGridColor(), Transparent);

    area.setGridColor(0xFFFFFF, Transparent, Transparent, -1);
    QCOMPARE(area.hGridColor(), Color(0xFFFFFF));
    QCOMPARE(area.minorHGridColor(), Transparent);
    QCOMPARE(area.minorVGridColor(), Transparent); // the default follows the major vertical grid

    // Negative sizes are cut to 0 and the origin is kept, rather than the rectangle being flipped.
    chart.setPlotArea(30, 20, -20, -50);
    QCOMPARE(chart.plotArea().rect(), QRect(30, 20, 0, 0));
    QCOMPARE(chart.background(), Color(0x000000));
    QCOMPARE(chart.edge(), Transparent);
}

void tst_XYChart::layersKeepCopies()
{
    XYChart chart(200, 100);
    std::vector<double> values {5, 12, 30};
    std::vector<Color> colours {0x00FF00, 0xFF0000, 0x5CACEE};
    // This becomes layer 0. It copies both vectors, so the caller may change or drop its own after
    // the call.
    BarLayer& bars = chart.addBarLayer(values, colours);
    values[0] = 99; // the caller changes its series after the build
    colours[0] = 0x123456;
    QCOMPARE(bars.dataSet(0).values(), (std::vector<double> {5, 12, 30}));
    QCOMPARE(bars.dataSet(0).pointColors(), (std::vector<Color> {0x00FF00, 0xFF0000, 0x5CACEE}));
    bars.setBarGap(0.4, TouchBar);
    QCOMPARE(bars.barGap(), 0.4);
    QCOMPARE(bars.subBarGap(), TouchBar);
    bars.setBorderColor(-1, 1);
    // A colour given as -1 reads back as DefaultColor; the symbol edge further down behaves the
    // same way.
    QCOMPARE(bars.borderColor(), DefaultColor);
    QCOMPARE(bars.raisedEffect(), 1);

    LineLayer& line = chart.addLineLayer();
    QCOMPARE(line.dataSetCount(), 0);
    line.setLineWidth(2);
    // values starts with 99 by now, so this set has to hold 99, 12, 30 while the bar layer still
    // holds its earlier copy.
    DataSet& set = line.addDataSet(values, 0x8A2BE2, "LineChart");
    set.setDataSymbol(Symbol::Square, 8, 0x8A2BE2, -1, 1);
    QCOMPARE(line.lineWidth(), 2);
    QCOMPARE(set.values(), (std::vector<double> {99, 12, 30}));
    QCOMPARE(set.name(), QString("LineChart"));
    QCOMPARE(set.symbol(), Symbol::Square);
    QCOMPARE(set.symbolSize(), 8);
    QCOMPARE(set.symbolFill(), Color(0x8A2BE2));
    QCOMPARE(set.symbolEdge(), DefaultColor);

    const std::vector<double> point {NoValue, 25, NoValue};
    ScatterLayer& scatter = chart.addScatterLayer(point, "Point Type 1", Symbol::Circle, 8, 0x5CACEE, -1);
    QCOMPARE(scatter.dataSet(0).symbol(), Symbol::Circle);
    QCOMPARE(scatter.dataSet(0).symbolFill(), Color(0x5CACEE));
    QCOMPARE(scatter.dataSet(0).name(), QString("Point Type 1"));

    // References handed out earlier stay valid after more layers are added.
    for (int i = 0; i < 50; ++i)
        chart.addLineLayer(values, 0x686868, "LineChart");
    QCOMPARE(bars.dataSet(0).values().size(), std::size_t(3));
    // Three layers from above plus 50 from the loop. Indices follow the order in which layers were
    // added.
    QCOMPARE(chart.layerCount(), 53);
    QCOMPARE(chart.layer(1).kind(), Layer::Kind::Line);
    QCOMPARE(chart.layer(2).kind(), Layer::Kind::Scatter);
}

// addDataGroup only marks that the next data set opens a new group. The first set is in group 0
// without any call, and the set that follows the two calls is in group 1, so the count stays at 2.
void tst_XYChart::dataGroups()
{
    XYChart chart(200, 100);
    const std::vector<double> times {30, 12};
    const std::vector<double> averages {20};
    BarLayer& layer = chart.addBarLayer(times, std::vector<Color> {0x00FF00, 0xFF0000});
    layer.addDataGroup();
    layer.addDataGroup(); // a second start without a data set opens no empty group
    layer.addDataSet(averages, 0xB6316C, "Average");
    layer.setDataCombineMethod(CombineMethod::Side);
    QCOMPARE(layer.dataSetCount(), 2);
    QCOMPARE(layer.groupOf(0), 0);
    QCOMPARE(layer.groupOf(1), 1);
    QCOMPARE(layer.groupCount(), 2);
    QCOMPARE(layer.combineMethod(), CombineMethod::Side);
    // The longest data set decides: two times against one average.
    QCOMPARE(layer.pointCount(), 2);
}

// The number of positions is the larger of the label count and the longest data set, so neither
// labels nor points are cut off. Ten labels over three points leave seven positions empty.
void tst_XYChart::positionCount_data()
{
    QTest::addColumn<int>("labels");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("positions");

    QTest::newRow("labels wider than the data") << 10 << 3 << 10;
    QTest::newRow("data wider than the labels") << 3 << 5 << 5;
    QTest::newRow("no labels") << 0 << 4 << 4;
    QTest::newRow("nothing") << 0 << 0 << 0;
}

void tst_XYChart::positionCount()
{
    QFETCH(int, labels);
    QFETCH(int, points);
    QFETCH(int, positions);

    XYChart chart(400, 300);
    chart.xAxis().setLabels(std::vector<double>(std::size_t(labels), 1.0));
    chart.addLineLayer(std::vector<double>(std::size_t(points), 1.0), 0xFFFFFF);
    QCOMPARE(chart.positionCount(), positions);
}

void tst_XYChart::bars_data()
{
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<std::vector<Color>>("colours");
    QTest::addColumn<int>("index");

    QTest::newRow("one bar") << std::vector<double> {50} << std::vector<Color> {0xFF0000} << 0;
    QTest::newRow("third of five") << std::vector<double> {10, 80, 45, 30, 60}
                                   << std::vector<Color> {0x00FF00, 0x5CACEE, 0xFFFF11, 0xE3701A, 0xFF0000} << 2;
    // A value of 100 puts the top of the bar on row 20. The probe 4 rows above it, row 16, is then
    // outside the plot but still on the chart.
    QTest::newRow("full scale") << std::vector<double> {20, 100} << std::vector<Color> {0x00FF00, 0x8A2BE2} << 1;
    std::vector<double> twenty;
    std::vector<Color> twentyColours;
    // Values run from 0 to 95 and the greys repeat after eight: bar 19 has the factor 19 % 8 + 1 =
    // 4, so 0x404040, and bar 9 has 0x202020. No grey comes out as 0, so a drawn bar differs from
    // the black background.
    for (int i = 0; i < 20; ++i) {
        twenty.push_back(i * 5);
        twentyColours.push_back(Color(0x101010 * (i % 8 + 1)));
    }
    QTest::newRow("last of twenty") << twenty << twentyColours << 19;
    QTest::newRow("tenth of twenty") << twenty << twentyColours << 9;
}

void tst_XYChart::bars()
{
    QFETCH(std::vector<double>, values);
    QFETCH(std::vector<Color>, colours);
    QFETCH(int, index);

    auto chart = makeChart();
    chart->addBarLayer(values, colours);
    const QImage image = chart->render();

    const int count = int(values.size());
    const int x = columnOf(index, count);
    const int top = rowOf(values[std::size_t(index)]);
    const QString bar = pixels::chartColour(colours[std::size_t(index)]);
    // The probes keep a few pixels away from the bar's ends, so the rounding of half rows does not
    // decide the result: a value of 45 has its top at 157.5.
    QCOMPARE(pixels::at(image, x, top + 3), bar);
    QCOMPARE(pixels::at(image, x, plotTop + plotHeight - 2), bar);
    QCOMPARE(pixels::at(image, x, top - 4), black.name(QColor::HexArgb));
    // Between two bars lies the background.
    const int gap = int(plotLeft + (index + 1.0) * plotWidth / count) - 1;
    // gap is the last column before the next slot. With twenty bars a slot is 17.5 wide and the
    // bar takes 80 percent of it, which leaves 1.75 pixels on each side: bar 9 ends at 203.25 and
    // the probe is column 204.
    QCOMPARE(pixels::at(image, gap, plotTop + plotHeight - 2), black.name(QColor::HexArgb));
}

// The top byte of a colour is its transparency, the reverse of Qt's alpha: 0x00 is opaque and 0xFF
// invisible, so alpha is 255 minus that byte. 0x40 gives 255 - 64 = 191, and pure red at that
// alpha over black shows as 191.
void tst_XYChart::transparency_data()
{
    QTest::addColumn<quint32>("colour");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("overBlack");

    QTest::newRow("opaque black") << quint32(0x000000) << QColor(0, 0, 0, 255) << QColor(0, 0, 0);
    QTest::newRow("fully transparent") << quint32(0xFF000000) << QColor(0, 0, 0, 0) << QColor(0, 0, 0);
    QTest::newRow("half-transparent black") << quint32(0x80000000) << QColor(0, 0, 0, 127) << QColor(0, 0, 0);
    QTest::newRow("half-transparent white")
        << quint32(0x80FFFFFF) << QColor(255, 255, 255, 127) << QColor(127, 127, 127);
    QTest::newRow("quarter-transparent red") << quint32(0x40FF0000) << QColor(255, 0, 0, 191) << QColor(191, 0, 0);
    QTest::newRow("opaque colour") << quint32(0x5CACEE) << QColor(0x5C, 0xAC, 0xEE) << QColor(0x5C, 0xAC, 0xEE);
}

void tst_XYChart::transparency()
{
    QFETCH(quint32, colour);
    QFETCH(QColor, background);
    QFETCH(QColor, overBlack);

    // As the chart background, on the transparent image.
    XYChart onNothing(100, 80, colour, Transparent, 0);
    // Premultiplied pixels round each channel, so the colour read back may be slightly off and is
    // not compared exactly.
    const QImage first = onNothing.render();
    QVERIFY2(pixels::near(first, 50, 40, background), qPrintable(pixels::at(first, 50, 40)));

    // As a bar colour, over an opaque black chart.
    auto chart = makeChart();
    // The bar spans rows 70 to 269, so the probe at value 40, row 170, lies well inside it. A
    // fully transparent bar has to leave the black chart visible.
    chart->addBarLayer(std::vector<double> {80}, std::vector<Color> {colour});
    const QImage second = chart->render();
    const int x = columnOf(0, 1);
    QVERIFY2(pixels::near(second, x, rowOf(40), overBlack), qPrintable(pixels::at(second, x, rowOf(40))));
}

void tst_XYChart::zones_data()
{
    // The colour travels as a number beside the two limits. A double holds any 32-bit value
    // exactly, so zones() can turn it back into the same Color.
    QTest::addColumn<QList<QList<double>>>("bands"); // from, to, colour
    QTest::addColumn<double>("value");
    QTest::addColumn<QColor>("expected");

    const QList<QList<double>> band {{20, 60, 0x0000FF}};
    QTest::newRow("inside") << band << 40.0 << QColor(0, 0, 255);
    QTest::newRow("just inside the top") << band << 59.0 << QColor(0, 0, 255);
    QTest::newRow("above") << band << 70.0 << black;
    QTest::newRow("below") << band << 10.0 << black;
    // The two limits may come in either order.
    QTest::newRow("reversed band") << QList<QList<double>> {{60, 20, 0x0000FF}} << 40.0 << QColor(0, 0, 255);
    // The bands overlap from 40 to 50: the row at 45 shows which one wins, while 30 lies in the
    // first alone.
    const QList<QList<double>> two {{0, 50, 0xFF0000}, {40, 60, 0x00FF00}};
    QTest::newRow("later zone lies over the earlier") << two << 45.0 << QColor(0, 255, 0);
    QTest::newRow("earlier zone where alone") << two << 30.0 << QColor(255, 0, 0);
    QTest::newRow("transparent zone") << QList<QList<double>> {{0, 100, double(0xFF00FF00)}} << 50.0 << black;
}

void tst_XYChart::zones()
{
    QFETCH(QList<QList<double>>, bands);
    QFETCH(double, value);
    QFETCH(QColor, expected);

    auto chart = makeChart();
    // The order of the bands matters, since a later zone is painted over an earlier one. No layer
    // is added, so zones have to appear on a chart without data too.
    for (const QList<double>& band : bands)
        chart->yAxis().addZone(band[0], band[1], Color(band[2]));
    const QImage image = chart->render();
    const int x = plotLeft + plotWidth / 2;
    QVERIFY2(pixels::near(image, x, rowOf(value), expected), qPrintable(pixels::at(image, x, rowOf(value))));
}

void tst_XYChart::zoneStaysInsidePlot()
{
    auto chart = makeChart();
    // Unclipped, 500 would lie on row 270 - 1250 = -980. The probes look at row 45 inside the
    // zone, then five rows above the plot and five columns to the right of it.
    chart->yAxis().addZone(50, 500, 0xFF0000);
    const QImage image = chart->render();
    QCOMPARE(pixels::at(image, 200, rowOf(90)), QColor(255, 0, 0).name(QColor::HexArgb));
    QCOMPARE(pixels::at(image, 200, plotTop - 5), black.name(QColor::HexArgb));
    QCOMPARE(pixels::at(image, plotLeft + plotWidth + 5, rowOf(90)), black.name(QColor::HexArgb));
}

void tst_XYChart::zoneLiesBehindGridAndData()
{
    auto chart = makeChart(0xFFFFFF);
    chart->yAxis().addZone(0, 100, 0x0000FF);
    // The second bar has no height, so its column shows zone and grid free of data, while the
    // first bar covers the zone at 30.
    chart->addBarLayer(std::vector<double> {50, 0}, std::vector<Color> {0xFF0000, 0xFF0000});
    const QImage image = chart->render();
    const QString blue = QColor(0, 0, 255).name(QColor::HexArgb);
    QCOMPARE(pixels::at(image, columnOf(0, 2), rowOf(30)), QColor(255, 0, 0).name(QColor::HexArgb));
    QCOMPARE(pixels::at(image, columnOf(1, 2), rowOf(30)), blue);
    // The grid line of 60 crosses the zone.
    QCOMPARE(pixels::at(image, columnOf(1, 2), rowOf(60)), QColor(255, 255, 255).name(QColor::HexArgb));
    // Two rows below the grid line the zone shows again, so the white pixel belongs to a thin line
    // and not to a filled area.
    QCOMPARE(pixels::at(image, columnOf(1, 2), rowOf(60) + 2), blue);
}

void tst_XYChart::noValuePointsDrawNothing()
{
    auto chart = makeChart();
    // The scatter point sits on row 145 and the line's points on row 170, far enough apart that
    // the 8-pixel symbols of one layer cannot reach the probes of the other.
    chart->addScatterLayer(std::vector<double> {NoValue, 50, NoValue}, "Point Type 1", Symbol::Circle, 8, 0xFF0000);
    LineLayer& line = chart->addLineLayer();
    line.setLineWidth(2);
    // Neither outer point has a neighbour to connect to, so only the symbols make them visible.
    line.addDataSet(std::vector<double> {40, NoValue, 40}, 0x00FF00).setDataSymbol(Symbol::Square, 8, 0x00FF00);
    const QImage image = chart->render();

    const QString red = QColor(255, 0, 0).name(QColor::HexArgb);
    const QString green = QColor(0, 255, 0).name(QColor::HexArgb);
    const QString none = black.name(QColor::HexArgb);
    QCOMPARE(pixels::at(image, columnOf(1, 3), rowOf(50)), red);
    QCOMPARE(pixels::at(image, columnOf(0, 3), rowOf(50)), none);
    QCOMPARE(pixels::at(image, columnOf(2, 3), rowOf(50)), none);
    // The line's missing middle value leaves a gap instead of a line from the first to the last.
    QCOMPARE(pixels::at(image, columnOf(0, 3), rowOf(40)), green);
    QCOMPARE(pixels::at(image, columnOf(2, 3), rowOf(40)), green);
    QCOMPARE(pixels::at(image, columnOf(1, 3), rowOf(40)), none);
}

void tst_XYChart::firstLayerLiesOnTop()
{
    auto chart = makeChart();
    // Layers are painted in reverse order of adding, so this small circle has to cover the centre
    // of the larger square that is added after it.
    chart->addScatterLayer(std::vector<double> {50}, "Point Type 0", Symbol::Circle, 10, 0xFF0000);
    chart->addLineLayer(std::vector<double> {50}, 0x0000FF).dataSet(0).setDataSymbol(Symbol::Square, 16);
    const QImage image = chart->render();
    const int x = columnOf(0, 1);
    QCOMPARE(pixels::at(image, x, rowOf(50)), QColor(255, 0, 0).name(QColor::HexArgb));
    // At (7, 7) the distance from the centre is 9.9, outside the circle's radius of 5 but within
    // the square's half width of 8.
    QCOMPARE(pixels::at(image, x + 7, rowOf(50) + 7), QColor(0, 0, 255).name(QColor::HexArgb));
}

void tst_XYChart::dataSetsShareThePositions()
{
    // A shorter data set keeps the positions of the longer one instead of being spread wider.
    auto chart = makeChart();
    LineLayer& layer = chart->addLineLayer();
    layer.setLineWidth(2);
    layer.addDataSet(std::vector<double> {20, 20, 20, 20}, 0xFF0000, "Time").setDataSymbol(Symbol::Square, 8);
    // Spread over two positions of its own, this set would sit at columns 117 and 292 with its
    // line crossing column 248. On the four shared positions it sits at 73 and 161, and 248 stays
    // black.
    layer.addDataSet(std::vector<double> {60, 60}, 0x0000FF, "Average").setDataSymbol(Symbol::Square, 8);
    const QImage image = chart->render();
    const QString red = QColor(255, 0, 0).name(QColor::HexArgb);
    const QString blue = QColor(0, 0, 255).name(QColor::HexArgb);
    QCOMPARE(pixels::at(image, columnOf(0, 4), rowOf(60)), blue);
    QCOMPARE(pixels::at(image, columnOf(1, 4), rowOf(60)), blue);
    QCOMPARE(pixels::at(image, columnOf(2, 4), rowOf(60)), black.name(QColor::HexArgb));
    QCOMPARE(pixels::at(image, columnOf(3, 4), rowOf(20)), red);
    // The line between the two points of the short set.
    QCOMPARE(pixels::at(image, (columnOf(0, 4) + columnOf(1, 4)) / 2, rowOf(60)), blue);
}

void tst_XYChart::subBars_data()
{
    QTest::addColumn<double>("subGap");
    QTest::addColumn<int>("x");
    QTest::addColumn<double>("value");
    QTest::addColumn<QColor>("expected");

    // One position: the group is 0.6 x 350 = 210 pixels wide from column 100; touching sub-bars are
    // 105 wide, the time bar (50, red) at 100..204 and the average (30, blue) at 205..309.
    const QColor red(255, 0, 0);
    const QColor blue(0, 0, 255);
    QTest::newRow("time bar") << TouchBar << 150 << 40.0 << red;
    QTest::newRow("average bar") << TouchBar << 250 << 20.0 << blue;
    // A value of 40 is above the average's 30 but below the time bar's 50, so the same row is red
    // at column 150 and black here.
    QTest::newRow("above the average") << TouchBar << 250 << 40.0 << black;
    // Columns 204 and 205 meet with neither a gap nor an overlap. The edge falls on a whole pixel
    // because 210 / 2 = 105 leaves no remainder.
    QTest::newRow("last column of the time bar") << TouchBar << 204 << 5.0 << red;
    QTest::newRow("first column of the average") << TouchBar << 205 << 5.0 << blue;
    QTest::newRow("left of the group") << TouchBar << 98 << 5.0 << black;
    QTest::newRow("right of the group") << TouchBar << 311 << 5.0 << black;
    // With a gap of 0.2 of a sub-bar the sub-bars are 95.45 wide and the average starts at 214.5.
    QTest::newRow("gap between sub-bars") << 0.2 << 205 << 5.0 << black;
    // The width comes from 210 / (2 + 0.2) = 95.45 and the start from 100 + 1.2 x 95.45 = 214.5,
    // so column 205 falls into the gap and 220 into the average.
    QTest::newRow("average after the gap") << 0.2 << 220 << 5.0 << blue;
}

void tst_XYChart::subBars()
{
    QFETCH(double, subGap);
    QFETCH(int, x);
    QFETCH(double, value);
    QFETCH(QColor, expected);

    auto chart = makeChart();
    BarLayer& layer = chart->addBarLayer(std::vector<double> {50}, std::vector<Color> {0xFF0000});
    // The group has to be opened before the next set is added; otherwise the average would join
    // the time bar's group and Side would have nothing to place next to it.
    layer.addDataGroup();
    layer.addDataSet(std::vector<double> {30}, 0x0000FF, "Average");
    layer.setDataCombineMethod(CombineMethod::Side);
    // 0.4 of the 350-pixel slot stays free, 70 on each side, which is why the group starts at
    // column 30 + 70 = 100.
    layer.setBarGap(0.4, subGap);
    const QImage image = chart->render();
    QCOMPARE(pixels::at(image, x, rowOf(value)), expected.name(QColor::HexArgb));
}

void tst_XYChart::symbols_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QPoint>("offset"); // from the symbol's centre
    QTest::addColumn<bool>("filled");

    // A 20-pixel symbol: the square fills its corners, the circle does not, the triangle points up.
    QTest::newRow("square centre") << int(Symbol::Square) << QPoint(0, 0) << true;
    QTest::newRow("square corner") << int(Symbol::Square) << QPoint(-8, -8) << true;
    QTest::newRow("circle centre") << int(Symbol::Circle) << QPoint(0, 0) << true;
    // The corner offset is 11.3 pixels from the centre, beyond the radius of 10, while the rim
    // probe at 8 is still inside.
    QTest::newRow("circle corner") << int(Symbol::Circle) << QPoint(-8, -8) << false;
    QTest::newRow("circle rim") << int(Symbol::Circle) << QPoint(8, 0) << true;
    QTest::newRow("triangle centre") << int(Symbol::Triangle) << QPoint(0, 2) << true;
    QTest::newRow("triangle top corner") << int(Symbol::Triangle) << QPoint(-8, -8) << false;
    // Eight rows below the centre the triangle has nearly its full width, so this corner is
    // filled, whereas eight rows above the centre it is close to its tip.
    QTest::newRow("triangle bottom corner") << int(Symbol::Triangle) << QPoint(-8, 8) << true;
    QTest::newRow("no symbol") << int(Symbol::None) << QPoint(0, 0) << false;
}

void tst_XYChart::symbols()
{
    QFETCH(int, shape);
    QFETCH(QPoint, offset);
    QFETCH(bool, filled);

    auto chart = makeChart();
    LineLayer& layer = chart->addLineLayer();
    // A single point draws no line, so only the symbol can be seen and Symbol::None leaves black.
    // Fill and edge are both red, so a probe near the rim expects the same colour as one at the
    // centre.
    layer.addDataSet(std::vector<double> {50}, 0x686868).setDataSymbol(Symbol(shape), 20, 0xFF0000, 0xFF0000, 1);
    const QImage image = chart->render();
    const QPoint p = QPoint(columnOf(0, 1), rowOf(50)) + offset;
    const QColor expected = filled ? QColor(255, 0, 0) : black;
    QVERIFY2(pixels::near(image, p.x(), p.y(), expected, 40), qPrintable(pixels::at(image, p.x(), p.y())));
}

void tst_XYChart::marginsInsetPositions()
{
    // With 100 pixels kept free at the start, the one position's slot is 250 wide from column 130,
    // so its bar spans 155 to 354 instead of 65 to 344.
    auto chart = makeChart();
    chart->xAxis().setMargin(100, 0);
    chart->addBarLayer(std::vector<double> {50}, std::vector<Color> {0xFF0000});
    const QImage image = chart->render();
    const QString red = QColor(255, 0, 0).name(QColor::HexArgb);
    // Without the margin the bar would cover column 140 and end before 350, so these two probes
    // tell the cases apart. Column 156 is the second column of the shifted bar.
    QCOMPARE(pixels::at(image, 140, rowOf(20)), black.name(QColor::HexArgb));
    QCOMPARE(pixels::at(image, 156, rowOf(20)), red);
    QCOMPARE(pixels::at(image, 350, rowOf(20)), red);
}

void tst_XYChart::raisedBars()
{
    auto chart = makeChart();
    // Mid grey leaves room in both directions: a white fill could not get lighter, nor a black one
    // darker.
    chart->addBarLayer(std::vector<double> {50}, std::vector<Color> {0x808080}).setBorderColor(-1, 2);
    const QImage image = chart->render();
    // Bar from column 65 to 344, rows 145 to 269: lighter on the top and left, darker below and right.
    const int fill = image.pixelColor(200, 200).lightness();
    QCOMPARE(image.pixelColor(200, 200), QColor(0x80, 0x80, 0x80));
    // Each of the four probes lies one pixel in from the bar's edge, within the 2-pixel border.
    // Row 148, three rows in, has to show the plain fill again.
    QVERIFY(image.pixelColor(200, 146).lightness() > fill);
    QVERIFY(image.pixelColor(66, 200).lightness() > fill);
    QVERIFY(image.pixelColor(200, 268).lightness() < fill);
    QVERIFY(image.pixelColor(343, 200).lightness() < fill);
    QCOMPARE(image.pixelColor(200, 148), QColor(0x80, 0x80, 0x80));
}

void tst_XYChart::axesAndLabelStep()
{
    auto chart = makeChart();
    chart->xAxis().setColors(0xFFFFFF, 0xFFFFFF, -1, -1);
    chart->yAxis().setColors(0xFFFFFF, 0xFFFFFF, -1, -1);
    std::vector<double> numbers;
    for (int i = 1; i <= 10; ++i)
        numbers.push_back(i);
    chart->xAxis().setLabels(numbers);
    // Index i carries the number i + 1, so keeping every second label from index 1 on leaves the
    // even numbers.
    chart->xAxis().setLabelStep(2, 1, 1, DefaultOffset);
    const QImage image = chart->render();

    const QString white = QColor(255, 255, 255).name(QColor::HexArgb);
    QCOMPARE(pixels::at(image, 100, plotTop + plotHeight), white); // x axis under the plot
    QCOMPARE(pixels::at(image, plotLeft - 1, 100), white); // y axis left of it
    // Row 269 is the last row of the plot and stays black: the axes are drawn just outside the
    // plot, not over it.
    QCOMPARE(pixels::at(image, 100, plotTop + plotHeight - 1), black.name(QColor::HexArgb));

    // Labels 2, 4, ... 10 are drawn under their positions, 1, 3, ... 9 are left out.
    for (int i = 0; i < 10; ++i) {
        bool inked = false;
        const int centre = columnOf(i, 10);
        // Below the ticks, which reach 4 pixels under the axis.
        for (int y = plotTop + plotHeight + 6; y < 300 && !inked; ++y) {
            // The window is 17 columns wide in a slot of 35, so ink from a label centred in a
            // neighbouring slot stays out of it. Both loops end at the first bright pixel.
            for (int x = centre - 8; x <= centre + 8 && !inked; ++x)
                inked = image.pixelColor(x, y).lightness() > 100;
        }
        QVERIFY2(inked == (i % 2 == 1), qPrintable(QString("label %1").arg(i + 1)));
    }
}

void tst_XYChart::xAxisAtOrigin()
{
    auto chart = makeChart();
    // Zero now lies in the middle of the plot, at row 20 + 125 = 145. rowOf still assumes 0 to
    // 100, so the row is worked out separately below.
    chart->yAxis().setLinearScale(-100, 100, 50, 0);
    chart->xAxis().setColors(0xFFFFFF, Transparent);
    chart->setXAxisAtOrigin(true);
    QVERIFY(chart->isXAxisAtOrigin());
    const QImage image = chart->render();
    const int originRow = plotTop + plotHeight / 2;
    QCOMPARE(pixels::at(image, 200, originRow), QColor(255, 255, 255).name(QColor::HexArgb));
    // The axis is moved, not drawn twice: its usual row, 270, stays black.
    QCOMPARE(pixels::at(image, 200, plotTop + plotHeight), black.name(QColor::HexArgb));
}

void tst_XYChart::degenerate_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Selects the set-up in degenerate(). Kinds 0 and 6 have no case of their own there and take
    // the default branch.
    QTest::addColumn<int>("kind");

    QTest::newRow("zero size") << 0 << 0 << 0;
    QTest::newRow("zero width") << 0 << 50 << 0;
    QTest::newRow("negative size") << -5 << -20 << 0;
    QTest::newRow("plot larger than the chart") << 60 << 40 << 1;
    QTest::newRow("plot of negative size") << 60 << 40 << 2;
    QTest::newRow("empty layers") << 200 << 100 << 3;
    QTest::newRow("huge label count") << 400 << 300 << 4;
    QTest::newRow("values beyond every scale") << 200 << 100 << 5;
    QTest::newRow("one pixel") << 1 << 1 << 6;
}

// Feeds extreme input to the chart. Getting through render() is the main result, since image
// content is checked for kind 4 alone and the other rows compare only size and format.
void tst_XYChart::degenerate()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, kind);

    XYChart chart(width, height, 0x000000, 0xFFFFFF, 2);
    // Ordinary, missing, huge, NaN and infinite values together. There are seven of them against
    // one colour, so six points have no colour of their own.
    const std::vector<double> values {5, NoValue, -30, 1e300, -1e300, qQNaN(), qInf()};
    const std::vector<Color> colours {0xFF0000};
    switch (kind) {
    case 1:
        chart.setPlotArea(-50, -50, 1000, 1000);
        chart.addBarLayer(values, colours);
        chart.yAxis().addZone(-10, 10, 0x00FF00);
        break;
    case 2:
        // At 60 x 40 the plot comes out 10 wide and -10 high, and setPlotArea turns the negative
        // height into 0.
        chart.setPlotArea(30, 20, width - 50, height - 50);
        chart.addBarLayer(values, colours);
        break;
    case 3:
        // Three kinds of emptiness: a line layer without any data set, a bar layer with empty
        // vectors and a group that no set follows, and a scatter layer without points.
        chart.addLineLayer();
        chart.addBarLayer({}, {}).addDataGroup();
        chart.addScatterLayer({}, "", Symbol::Circle, 8, 0xFF0000);
        break;
    case 4: {
        chart.setPlotArea(30, 20, 350, 250);
        chart.xAxis().setColors(0xFFFFFF, 0xFFFFFF);
        // A million labels make a million positions over 350 columns. One slot is then 0.00035
        // pixels wide, and the slots of all 1000 bars together cover about a third of a pixel.
        chart.xAxis().setLabels(std::vector<double>(1000000, 12345.0));
        // A step of 0 is no usable stride: a loop that simply added it would not advance.
        chart.xAxis().setLabelStep(0, 1, -1, DefaultOffset);
        chart.addBarLayer(std::vector<double>(1000, 3.0), colours);
        break;
    }
    case 5: {
        // A scale from 0 to 0 has no span, so mapping a value by dividing by the span would divide
        // by zero.
        chart.yAxis().setLinearScale(0, 0, 0, 0);
        BarLayer& bars = chart.addBarLayer(values, colours);
        bars.addDataGroup();
        bars.addDataSet(values);
        bars.setDataCombineMethod(CombineMethod::Side);
        bars.setBorderColor(0xFFFFFF, 3);
        LineLayer& line = chart.addLineLayer(values, 0x00FF00);
        // The line is ten times as wide as the chart is high, and the symbol below is 500 times as
        // wide as the chart.
        line.setLineWidth(1000);
        line.dataSet(0).setDataSymbol(Symbol::Triangle, 100000, -1, -1, 50);
        // The limits are 2e308 apart, more than a double can hold, so a height taken from their
        // difference becomes infinite.
        chart.yAxis().addZone(-1e308, 1e308, 0x00FF00);
        break;
    }
    default:
        chart.addBarLayer(values, colours);
        break;
    }
    const QImage image = chart.render();
    // One dimension of 0 or less is enough for a null image, as the row of 0 x 50 shows; such an
    // image has no size or format worth comparing.
    if (width <= 0 || height <= 0) {
        QVERIFY(image.isNull());
    } else {
        QCOMPARE(image.size(), QSize(width, height));
        QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    }
    if (kind == 4) // the axis is still drawn under a million labels
        QCOMPARE(pixels::at(image, 100, 270), QColor(255, 255, 255).name(QColor::HexArgb));
}

// Defines main(), which makes this test a program of its own. The .moc include has to come after
// the class, because the generated code refers to the full definition of tst_XYChart.
QTEST_MAIN(tst_XYChart)
#include "tst_XYChart.moc"
