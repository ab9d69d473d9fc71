// Builds and renders the display's two heaviest chart shapes, a 400 x 300 bar chart of 20 bars over
// 5 zones and a 300 x 300 pie of the five grade shares, with our chart layer and, for comparison,
// with Qt Charts (used here only, never in the program). Prints microseconds per build + render
// and how many times faster our layer is.

#include "PieChart.h"
#include "XYChart.h"

#include <QApplication>
#include <QAreaSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Both chart layers draw from these shared inputs, so a change here keeps the comparison even. The
// five zones use neighbouring pairs of the six zoneLimits, and gradeColours needs one entry for
// each zone and each share.
constexpr int barCount = 20;
const std::vector<chart::Color> gradeColours {0x00FF00, 0x5CACEE, 0xFFFF11, 0xE3701A, 0xFF0000};
const std::vector<double> zoneLimits {0, 20, 40, 60, 80, 104};
const std::vector<double> shares {60, 25, 10, 5, 0};

// The values are fixed, so every run draws the same bars. The multiplier 37 shares no factor with
// 90, so the 20 heights all differ: 10, 47, 84, 31 and so on. They lie between 10 and 99, below
// the axis end of 104.
std::vector<double> barValues()
{
    std::vector<double> values;
    for (int i = 0; i < barCount; ++i)
        values.push_back(10 + (i * 37) % 90);
    return values;
}

QColor qtColour(chart::Color colour)
{
    return chart::toQColor(colour);
}

// Draws one bar for each entry of values in the colour at the same index. The result is the
// counterpart of qtBarChart, so a change to scale, zones, size or labels belongs in both.
QImage ourBarChart(const std::vector<double>& values, const std::vector<chart::Color>& colours)
{
    chart::XYChart xy(400, 300, 0x000000, chart::Transparent, 0);
    xy.setPlotArea(30, 20, 350, 250, chart::Transparent, -1, -1, 0xC0C0C0, chart::Transparent);
    for (int k = 0; k < 5; ++k)
        xy.yAxis().addZone(zoneLimits[std::size_t(k)], zoneLimits[std::size_t(k) + 1], gradeColours[std::size_t(k)]);
    chart::BarLayer& layer = xy.addBarLayer(values, colours);
    layer.setBorderColor(-1, 1);
    layer.set3D(-1, 0);
    // The tick step is an integer division, 104 / 5 = 20, which falls on the inner zone limits 20,
    // 40, 60 and 80.
    xy.yAxis().setLinearScale(0, 104, 104 / 5, 0);
    xy.xAxis().setColors(0xFFFFFF, 0xFFFFFF, -1, -1);
    xy.yAxis().setColors(0xFFFFFF, 0xFFFFFF, -1, -1);
    xy.plotArea().setGridColor(0xFFFFFF, chart::Transparent, chart::Transparent, -1);
    std::vector<double> labels;
    for (int i = 1; i <= barCount; ++i)
        labels.push_back(i);
    xy.xAxis().setLabels(labels);
    // With 20 bars the arguments are a step of 4 and an offset of 3. Index 3 holds the label 4, so
    // the labels shown are 4, 8, 12, 16 and 20.
    xy.xAxis().setLabelStep(barCount / 5, 1, barCount / 5 - 1, chart::DefaultOffset);
    return xy.render();
}

QImage ourPieChart()
{
    chart::PieChart pie(300, 300, 0x80000000, chart::Transparent, 0);
    pie.setPieSize(150, 140, 140);
    pie.set3D(-1, -1.0, false);
    pie.setData(shares);
    pie.setLabelPos(-15, -1);
    pie.setLabelStyle("", 8, chart::Transparent);
    // The fifth share is 0, so only the first four sectors get a label style. The largest share
    // has size 10 and the others 8, as in qtPieChart.
    for (int i = 0; i < 4; ++i)
        pie.sector(i).setLabelStyle("", i == 0 ? 10 : 8, 0x000000);
    pie.setLabelFormat("{percent|0}%");
    pie.setDataColors(gradeColours);
    return pie.render();
}

// Takes over a chart allocated with new: the local scene deletes it on return, together with the
// axes and series added to it. The caller must not use any of them afterwards.
QImage renderQtChart(QChart* qtChart, int width, int height)
{
    QGraphicsScene scene;
    scene.addItem(qtChart); // the scene owns the chart from here
    // The size has to be set before the events run, so that the layout is made for the final
    // geometry.
    qtChart->setGeometry(0, 0, width, height);
    // The chart lays out its axes and series on posted events; let them run before drawing.
    QCoreApplication::processEvents();
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the chart's background may be translucent, so
    // the image is cleared first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Source and target rectangles are equal, so the scene is drawn one to one. Without them it
    // would be scaled from the scene's own bounds.
    scene.render(&painter, QRectF(0, 0, width, height), QRectF(0, 0, width, height));
    return image;
}

// Builds the bar chart anew on each call, axes first, then the zone bands, then the bars. A series
// can be attached to an axis only once both belong to the chart, so the addAxis and addSeries
// calls must stay ahead of attachAxis.
QImage qtBarChart(const std::vector<double>& values, const std::vector<chart::Color>& colours)
{
    auto* qtChart = new QChart;
    qtChart->setBackgroundBrush(Qt::black);
    qtChart->setBackgroundRoundness(0);
    qtChart->legend()->hide();
    qtChart->setMargins(QMargins(0, 0, 0, 0));

    // Positions 0 to 19 with the labels 4, 8, ... 20, as our chart's label step shows them.
    auto* xAxis = new QCategoryAxis;
    // Bar i is centred on position i and its slot reaches half a unit to either side, so the range
    // runs from -0.5 to 19.5 to show the first and last bars whole.
    xAxis->setRange(-0.5, barCount - 0.5);
    xAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Labels count from 1 and positions from 0, hence i - 1: the label 4 sits at position 3 and
    // the label 20 at position 19.
    for (int i = barCount / 5; i <= barCount; i += barCount / 5)
        xAxis->append(QString::number(i), i - 1);
    xAxis->setLabelsColor(Qt::white);
    xAxis->setLinePenColor(Qt::white);
    xAxis->setGridLineVisible(false);
    auto* yAxis = new QValueAxis;
    yAxis->setRange(0, 104);
    // Six ticks include both ends and make five intervals of 104 / 5.0 = 20.8.
    yAxis->setTickCount(6);
    yAxis->setLabelFormat("%d");
    yAxis->setLabelsColor(Qt::white);
    yAxis->setLinePenColor(Qt::white);
    yAxis->setGridLineColor(Qt::white);
    qtChart->addAxis(xAxis, Qt::AlignBottom);
    qtChart->addAxis(yAxis, Qt::AlignLeft);

    // One band per zone.
    for (int k = 0; k < 5; ++k) {
        auto* upper = new QLineSeries;
        auto* lower = new QLineSeries;
        // Two points are enough for a level edge. They lie at the ends of the x range, so the band
        // fills the full width; for k = 4 it spans 80 to 104.
        upper->append(-0.5, zoneLimits[std::size_t(k) + 1]);
        upper->append(barCount - 0.5, zoneLimits[std::size_t(k) + 1]);
        lower->append(-0.5, zoneLimits[std::size_t(k)]);
        lower->append(barCount - 0.5, zoneLimits[std::size_t(k)]);
        auto* zone = new QAreaSeries(upper, lower);
        zone->setBrush(qtColour(gradeColours[std::size_t(k)]));
        zone->setPen(Qt::NoPen);
        qtChart->addSeries(zone);
        zone->attachAxis(xAxis);
        zone->attachAxis(yAxis);
    }

    // A bar set has one colour, so each bar is a set of its own, stacked on zeros elsewhere.
    auto* bars = new QStackedBarSeries;
    bars->setBarWidth(0.8);
    for (int i = 0; i < barCount; ++i) {
        auto* set = new QBarSet(QString());
        // Each set needs a value for every position, which makes 20 x 20 = 400 values in all. Set
        // 1 holds 0, 47, 0, 0 and so on, so its stack at position 1 is just its own bar.
        for (int j = 0; j < barCount; ++j)
            set->append(j == i ? values[std::size_t(i)] : 0);
        set->setColor(qtColour(colours[std::size_t(i)]));
        set->setBorderColor(qtColour(colours[std::size_t(i)]));
        bars->append(set);
    }
    qtChart->addSeries(bars);
    bars->attachAxis(xAxis);
    bars->attachAxis(yAxis);
    return renderQtChart(qtChart, 400, 300);
}

QImage qtPieChart()
{
    auto* qtChart = new QChart;
    // Alpha 127 of 255 makes the black background about half transparent, which is why
    // renderQtChart clears its image beforehand.
    qtChart->setBackgroundBrush(QColor(0, 0, 0, 127));
    qtChart->legend()->hide();
    qtChart->setMargins(QMargins(0, 0, 0, 0));
    qtChart->setBackgroundRoundness(0);
    auto* series = new QPieSeries;
    series->setPieSize(0.93);
    for (std::size_t i = 0; i < shares.size(); ++i) {
        QPieSlice* slice = series->append(QString(), shares[i]);
        slice->setColor(qtColour(gradeColours[i]));
        slice->setBorderColor(qtColour(gradeColours[i]));
    }
    // The labels need a second loop because percentage() relates a slice to the sum of the slices
    // present. Right after the first append, the share 60 would read 100%; with all five in place
    // it reads 60%.
    for (std::size_t i = 0; i < shares.size(); ++i) {
        QPieSlice* slice = series->slices().at(qsizetype(i));
        // The zero share keeps its slice but gets no label, since a "0%" would have no area to
        // stand in.
        if (shares[i] > 0) {
            slice->setLabel(QString::number(slice->percentage() * 100, 'f', 0) + "%");
            slice->setLabelVisible(true);
            slice->setLabelPosition(QPieSlice::LabelInsideNormal);
            QFont font("Arial");
            font.setPointSize(i == 0 ? 10 : 8);
            slice->setLabelFont(font);
        }
    }
    qtChart->addSeries(series);
    return renderQtChart(qtChart, 300, 300);
}

// Values and colours are prepared before the loop, so only build and render are timed. The colours
// repeat every five bars: bars 0, 5, 10 and 15 share the first. The image is a temporary, so
// freeing it counts too.
void Ours_Bar(benchmark::State& state)
{
    const std::vector<double> values = barValues();
    std::vector<chart::Color> colours;
    for (int i = 0; i < barCount; ++i)
        colours.push_back(gradeColours[std::size_t(i) % 5]);
    for (auto _ : state)
        benchmark::DoNotOptimize(ourBarChart(values, colours).constBits());
}

void Ours_Pie(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ourPieChart().constBits());
}

// One iteration makes one chart of each shape, so the figure is the time for the pair, measured on
// its own and not added up from the two single benchmarks.
void Ours_BarAndPie(benchmark::State& state)
{
    const std::vector<double> values = barValues();
    std::vector<chart::Color> colours;
    for (int i = 0; i < barCount; ++i)
        colours.push_back(gradeColours[std::size_t(i) % 5]);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ourBarChart(values, colours).constBits());
        benchmark::DoNotOptimize(ourPieChart().constBits());
    }
}

// Uses the same values and colours as Ours_Bar. The time includes creating and deleting the Qt
// objects and running the posted layout events.
void QtCharts_Bar(benchmark::State& state)
{
    const std::vector<double> values = barValues();
    std::vector<chart::Color> colours;
    for (int i = 0; i < barCount; ++i)
        colours.push_back(gradeColours[std::size_t(i) % 5]);
    for (auto _ : state)
        benchmark::DoNotOptimize(qtBarChart(values, colours).constBits());
}

void QtCharts_Pie(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(qtPieChart().constBits());
}

void QtCharts_BarAndPie(benchmark::State& state)
{
    const std::vector<double> values = barValues();
    std::vector<chart::Color> colours;
    for (int i = 0; i < barCount; ++i)
        colours.push_back(gradeColours[std::size_t(i) % 5]);
    for (auto _ : state) {
        benchmark::DoNotOptimize(qtBarChart(values, colours).constBits());
        benchmark::DoNotOptimize(qtPieChart().constBits());
    }
}

// printComparison finds its pairs by name, Ours_ or QtCharts_ followed by the shape, so a renamed
// function drops out of the table. The unit matters as well: the stored times are in each run's
// unit and are printed as microseconds.
BENCHMARK(Ours_Bar)->Unit(benchmark::kMicrosecond);
BENCHMARK(QtCharts_Bar)->Unit(benchmark::kMicrosecond);
BENCHMARK(Ours_Pie)->Unit(benchmark::kMicrosecond);
BENCHMARK(QtCharts_Pie)->Unit(benchmark::kMicrosecond);
BENCHMARK(Ours_BarAndPie)->Unit(benchmark::kMicrosecond);
BENCHMARK(QtCharts_BarAndPie)->Unit(benchmark::kMicrosecond);

// The console report, keeping each run's time so the comparison can be printed at the end.
class ComparingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregates such as mean and median are passed over. With repetitions, each run
            // overwrites the one before, so the last one stands.
            if (run.run_type == Run::RT_Iteration)
                microseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }

    // Call it after all benchmarks have run. A shape is left out if either time is absent, as when
    // a filter selects only some benchmarks, or if ours is not above zero, since it is the
    // divisor. Times of 200 and 1000 would print 5.0x.
    void printComparison() const
    {
        std::printf("\nmicroseconds per build + render (ours / Qt Charts, Qt Charts time over ours):\n");
        for (const char* shape : {"Bar", "Pie", "BarAndPie"}) {
            const auto ours = microseconds.find(std::string("Ours_") + shape);
            const auto qt = microseconds.find(std::string("QtCharts_") + shape);
            if (ours == microseconds.end() || qt == microseconds.end() || ours->second <= 0)
                continue;
            std::printf(
                "  %-10s %10.1f us %10.1f us   %.1fx\n", shape, ours->second, qt->second, qt->second / ours->second);
        }
    }

private:
    std::map<std::string, double> microseconds;
};

} // namespace

int main(int argc, char** argv)
{
    // The platform plugin is chosen when QApplication is constructed, so the variable must be set
    // before that. A value already given by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // Qt Charts draws through graphics-view widgets
    // Initialize removes the flags it knows from argv, so whatever remains after it is reported as
    // unrecognised and ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The variable names a folder for one picture of each chart, to compare by eye. They are
    // written before the benchmarks start, so saving is not part of any timing.
    if (qEnvironmentVariableIsSet("ZAVORA_BENCH_SAVE")) {
        const QString folder = qEnvironmentVariable("ZAVORA_BENCH_SAVE");
        const std::vector<double> values = barValues();
        std::vector<chart::Color> colours;
        for (int i = 0; i < barCount; ++i)
            colours.push_back(gradeColours[std::size_t(i) % 5]);
        ourBarChart(values, colours).save(folder + "/ours-bar.png");
        ourPieChart().save(folder + "/ours-pie.png");
        qtBarChart(values, colours).save(folder + "/qtcharts-bar.png");
        qtPieChart().save(folder + "/qtcharts-pie.png");
    }
    ComparingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printComparison();
    benchmark::Shutdown();
    return 0;
}
