// The seven chart builders of ChartBox: the update rules of each kind of series and the chart
// each of them builds.

#include "ChartBox.h"

#include "DisplayValues.h"
#include "GdiCompat.h"
#include "PieChart.h"
#include "XYChart.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>

namespace {

constexpr chart::Color Black = 0x000000;
constexpr chart::Color White = 0xFFFFFF;
constexpr chart::Color Grey = 0x686868;
// As a background its top byte is not 0, so ChartBox::Draw blends the picture and OpaquePart does
// not claim rect.
constexpr chart::Color HalfBlack = 0x80000000;
// Layout passes this in place of a figure to rebuild from the stored series. The bar and line
// builders test for it before their update rules, so they never store it.
constexpr int NoFigure = -1;

int SaturatedInt(std::int64_t value)
{
    return int(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::vector<chart::Color> ChartColours(const std::vector<int>& colours, std::size_t count)
{
    std::vector<chart::Color> result;
    result.reserve(std::min(count, colours.size()));
    for (std::size_t i = 0; i < count && i < colours.size(); ++i)
        result.push_back(chart::Color(colours[i]));
    return result;
}

// Leaves only the last element, so a bar or point still growing carries on after the reset; an
// empty or one-element list stays as it is.
template <typename T> void KeepNewest(std::vector<T>& list)
{
    if (list.size() > 1)
        list.erase(list.begin(), list.end() - 1);
}

} // namespace

void ChartBox::Append(double v, int colour, bool withColours)
{
    values.push_back(v);
    if (withColours)
        colours.push_back(colour);
}

void ChartBox::DropNewest(bool withColours)
{
    values.pop_back();
    if (withColours && !colours.empty())
        colours.pop_back();
}

// Times 12, 13, 4 leave 13 and 4: 13 replaces 12, while 4 is smaller and starts a new entry. A 0
// after a positive time opens an entry that the next positive time replaces; repeated zeros add
// nothing.
void ChartBox::ApplyValueRule(double v, int colour, bool withColours)
{
    if (v > 0) {
        // A bar or point grows while the time grows; a smaller time starts a new one.
        if (!values.empty() && v >= values.back())
            DropNewest(withColours);
        Append(v, colour, withColours);
    } else if (v == 0) {
        if (values.empty() || values.back() > 0)
            Append(v, colour, withColours);
    } else {
        Append(v, colour, withColours);
    }
}

// An average is stored only when a smaller time closes the previous entry, so with no negative
// times averages stays one shorter than values. Calls (20, 20), (35, 27), (5, 27) leave values 35,
// 5 and averages 27.
void ChartBox::ApplyTimeAverageRule(double t, double average, int colour, bool withColours)
{
    if (t > 0) {
        if (!values.empty()) {
            if (t >= values.back())
                DropNewest(withColours);
            else
                averages.push_back(average);
        }
        Append(t, colour, withColours);
    } else if (t == 0) {
        if (values.empty()) {
            Append(t, colour, withColours);
        } else if (values.back() > 0) {
            Append(t, colour, withColours);
            averages.push_back(average);
        }
    } else {
        Append(t, colour, withColours);
    }
}

// On line charts colours holds the zone and grade colours instead of one per point, which is why
// the line builders pass withColours as false. It is filled once, at the first positive figure.
void ChartBox::SetLineGradeColours(int figure)
{
    if (colours.empty() && figure > 0)
        colours.assign(GradeColors.begin(), GradeColors.end());
}

// Starts again from 10 each time, so the range can shrink once large values have left the window.
// A time of 42 gives 52, because 47 is over 10; a following 45 keeps it, because 50 is not over
// 52.
void ChartBox::UpdateYRange(bool gradeCap, bool withAverages)
{
    yMax = 10;
    auto take = [this](double v, bool cap) {
        if (cap && v + 5 >= 100)
            yMax = 100;
        else if (v + 5 > yMax)
            yMax = TruncToInt(v + 10);
    };
    for (double v : values)
        take(v, gradeCap);
    if (withAverages) {
        for (double v : averages)
            take(v, false);
    }
}

// Needs the yMax that UpdateYRange has just set. With limits 0, 10, 20, 30, 40, 50 and yMax 25,
// zone 2 matches because 20 < 25 <= 30. The search starts at the current zone, so topZone never
// falls here.
void ChartBox::StepZones()
{
    if (zoneLimits.empty())
        return;
    // Keeps the last limit above yMax: with 50 and a yMax of 48 it becomes 58, and it stays raised
    // for later charts. The sums are formed in 64 bits so that they cannot overflow.
    if (std::int64_t(yMax) + 5 > zoneLimits.back())
        zoneLimits.back() = SaturatedInt(std::int64_t(yMax) + 10);
    if (topZone < 0 || std::size_t(topZone) >= zoneLimits.size() || yMax < zoneLimits[std::size_t(topZone)])
        return;
    for (std::size_t k = std::size_t(topZone); k + 1 < zoneLimits.size(); ++k) {
        if (zoneLimits[k] < yMax && yMax <= zoneLimits[k + 1]) {
            topZone = int(k);
            break;
        }
    }
}

void ChartBox::ShiftWindow(bool withColours, bool withAverages)
{
    // The window holds labelCount positions whatever started the newest bar or point, so the
    // series cannot outgrow the labels (an average series, or a bar restarting above 0).
    const auto window = std::size_t(LabelsShown());
    // With 10 labels, an eleventh value drops the first and raises firstLabel to 1, so the axis
    // runs from 2 to 11. The fronts of colours and averages go too, which keeps equal indices
    // together.
    while (values.size() > window) {
        values.erase(values.begin());
        if (withColours && !colours.empty())
            colours.erase(colours.begin());
        if (withAverages && !averages.empty())
            averages.erase(averages.begin());
        ++firstLabel;
    }
}

int ChartBox::ChartedCount() const
{
    // A bar or point that has just started at 0 is not drawn.
    const auto n = int(values.size());
    // For 30, 0 the result is 1; a lone 0 still counts, so a non-empty series gives at least one
    // entry.
    return n >= 2 && values.back() <= 0 ? n - 1 : n;
}

std::unique_ptr<chart::XYChart> ChartBox::NewXYChart() const
{
    const int w = rect.Width();
    const int h = rect.Height();
    auto xy = std::make_unique<chart::XYChart>(w, h, Black, chart::Transparent, 0);
    // Margins are 30 left, 20 top, 20 right and 30 bottom: a 300 by 200 rect gives a 250 by 150
    // plot.
    xy->setPlotArea(30, 20, w - 50, h - 50, chart::Transparent, chart::DefaultColor, chart::DefaultColor, 0xC0C0C0,
        chart::Transparent);
    return xy;
}

void ChartBox::SetGrid(chart::XYChart& xy)
{
    xy.plotArea().setGridColor(White, chart::Transparent, chart::Transparent, chart::DefaultColor);
}

void ChartBox::SetYScale(chart::XYChart& xy) const
{
    // The tick step is an integer division: a range of 0 to 52 gets 10.
    xy.yAxis().setLinearScale(yMin, yMax, (yMax - yMin) / 5, 0);
}

void ChartBox::SetAxisColours(chart::XYChart& xy)
{
    xy.xAxis().setColors(White, White, chart::DefaultColor, chart::DefaultColor);
    xy.yAxis().setColors(White, White, chart::DefaultColor, chart::DefaultColor);
}

void ChartBox::SetNumericLabels(chart::XYChart& xy) const
{
    const int count = LabelsShown();
    std::vector<double> numbers(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        numbers[std::size_t(i)] = double(firstLabel) + 1 + i;
    xy.xAxis().setLabels(numbers);
    // Below five labels the step is 0, which shows every label.
    xy.xAxis().setLabelStep(count / 5, 1, count / 5 - 1, chart::DefaultOffset);
}

void ChartBox::SetGradeLabels(chart::XYChart& xy)
{
    xy.xAxis().setLabels(QStringList {
        QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("F")});
}

void ChartBox::AddBarLayer(chart::XYChart& xy) const
{
    // One count limits both values and colours, so a bar just started at 0 is left out together
    // with its colour.
    const auto n = std::size_t(ChartedCount());
    const std::vector<chart::Color> barColours = ChartColours(colours, n);
    chart::BarLayer& layer = xy.addBarLayer(std::span<const double>(values.data(), n), barColours);
    layer.setBorderColor(chart::DefaultColor, 1);
    layer.set3D(-1, 0);
}

void ChartBox::AddZones(chart::XYChart& xy) const
{
    for (int k = 0; k <= topZone; ++k) {
        const auto i = std::size_t(k);
        // Zone k spans limits k to k + 1 in colour k, so topZone 2 draws up to three bands;
        // drawing ends at the first one lacking a limit or a colour.
        if (i + 1 >= zoneLimits.size() || i >= colours.size())
            break;
        xy.yAxis().addZone(zoneLimits[i], zoneLimits[i + 1], chart::Color(colours[i]));
    }
}

void ChartBox::DailyReset(ResetRow row, bool rebuildOnly)
{
    // Asked before the return for an empty series, because the call itself moves the stored clock
    // seconds on; skipped here, the crossing of the start time would be reported to a later build
    // instead.
    const bool due = IsDailyResetDue();
    const bool grades = row == ResetRow::ValueBarGrade || row == ResetRow::ValueLineGrade;
    if (grades) {
        // The five grade shares of one refresh come in five calls; emptying the series after the
        // first would put the others under the wrong letters, so a reset waits for the last.
        if (due)
            gradeResetPending = true;
        // With a reset due at the first share, values holds 1 entry and the reset waits; at the
        // fifth it holds 5 and goes ahead. A rebuild brings no further share, so it does not wait.
        if (!gradeResetPending || (!rebuildOnly && !values.empty() && values.size() < 5))
            return;
        gradeResetPending = false;
    } else if (!due) {
        return;
    }
    if (values.empty())
        return;

    switch (row) {
    case ResetRow::ValueBarGrade:
        values.clear();
        colours.clear();
        break;
    case ResetRow::ValueBar:
        firstLabel = 0;
        KeepNewest(values);
        KeepNewest(colours);
        previousTime = -1;
        break;
    case ResetRow::AverageBar:
        firstLabel = 0;
        values.clear();
        colours.clear();
        // No time of 0 or more is below -1, so the average builders add nothing until the time
        // falls again.
        previousTime = -1;
        break;
    case ResetRow::TimeAverageBar:
        firstLabel = 0;
        KeepNewest(values);
        KeepNewest(colours);
        averages.clear();
        previousTime = -1;
        break;
    case ResetRow::ValueLineGrade:
        // colours stays, since here it holds the grade colours and not one colour per value.
        values.clear();
        previousTime = -1;
        break;
    case ResetRow::ValueLine:
        firstLabel = 0;
        KeepNewest(values);
        previousTime = -1;
        break;
    case ResetRow::AverageLine:
        firstLabel = 0;
        values.clear();
        previousTime = -1;
        break;
    case ResetRow::TimeAverageLine:
        firstLabel = 0;
        KeepNewest(values);
        averages.clear();
        previousTime = -1;
        break;
    }
}

void ChartBox::BuildPieChart(int percentA, int percentB, int percentC, int percentD, int percentF)
{
    const int shares[5] = {percentA, percentB, percentC, percentD, percentF};
    const bool noFigures = std::all_of(std::begin(shares), std::end(shares), [](int p) { return p == NoFigure; });
    const bool allZero = std::all_of(std::begin(shares), std::end(shares), [](int p) { return p == 0; });
    if (noFigures) {
        // With nothing stored to rebuild from, the chart on show stays.
        if (values.empty())
            return;
    } else {
        values.assign(std::begin(shares), std::end(shares));
    }

    const int w = rect.Width();
    const int h = rect.Height();
    auto pie = std::make_unique<chart::PieChart>(w, h, HalfBlack, chart::Transparent, 0);
    // For 200 by 150 pixels the centre is (100, 65) and the radius 65, which leaves 20 pixels free
    // below the pie.
    pie->setPieSize(w / 2, h / 2 - 10, std::min(w, h) / 2 - 10);
    pie->set3D(-1, -1.0, false);
    // Done before setData, so this pie already takes the zeros, whereas the other builders reset
    // after adding their data. The shares are zeroed and not removed, so values keeps its size.
    if (IsDailyResetDue() && !values.empty())
        std::fill(values.begin(), values.end(), 0.0);
    if (!allZero)
        pie->setData(values);
    pie->setLabelPos(-15, chart::DefaultColor);
    pie->setLabelStyle(QString(), 8, chart::Transparent);
    const int largest = MaxOf(values);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] != 0)
            pie->sector(int(i)).setLabelStyle(QString(), values[i] == largest ? 10 : 8, Black);
    }
    pie->setLabelFormat(QStringLiteral("{percent|0}%"));
    pie->setDataColors(ChartColours(std::vector<int>(GradeColors.begin(), GradeColors.end()), GradeColors.size()), 0);
    Store(std::move(pie));
}

void ChartBox::BuildValueBarChart(int value, int colour, bool gradeModeArg)
{
    const bool rebuildOnly = value == NoFigure;
    if (!rebuildOnly) {
        if (gradeModeArg) {
            // Remembered for Layout, which passes gradeMode back when it rebuilds.
            gradeMode = true;
            // Shares bypass ApplyValueRule, which lets a figure replace a smaller one before it:
            // 10 then 20 must stay two bars.
            Append(value, colour, true);
        } else {
            ApplyValueRule(value, colour, true);
        }
        UpdateYRange(gradeModeArg, false);
        // Grade series are not shifted, since a window of fewer than five labels would drop a
        // grade.
        if (!gradeModeArg)
            ShiftWindow(true, false);
    }

    auto xy = NewXYChart();
    if (!values.empty())
        AddBarLayer(*xy);
    SetYScale(*xy);
    SetAxisColours(*xy);
    SetGrid(*xy);
    // Comes before the labels because the reset sets firstLabel to 0, so the numbers on this chart
    // already start at 1 again.
    DailyReset(gradeModeArg ? ResetRow::ValueBarGrade : ResetRow::ValueBar, rebuildOnly);
    if (gradeModeArg)
        SetGradeLabels(*xy);
    else
        SetNumericLabels(*xy);
    Store(std::move(xy));
}

void ChartBox::BuildAverageBarChart(int time, int average, int colour)
{
    const bool rebuildOnly = time == NoFigure;
    if (!rebuildOnly) {
        // An average is taken when the time falls back: times 12, 15, 3 add one entry, at 3. The
        // comparison needs the old previousTime, so that is replaced only afterwards.
        if (time < previousTime)
            Append(average, colour, true);
        previousTime = time;
        UpdateYRange(false, false);
        ShiftWindow(true, false);
    }

    auto xy = NewXYChart();
    if (!values.empty())
        AddBarLayer(*xy);
    SetYScale(*xy);
    SetAxisColours(*xy);
    SetGrid(*xy);
    DailyReset(ResetRow::AverageBar, rebuildOnly);
    SetNumericLabels(*xy);
    Store(std::move(xy));
}

void ChartBox::BuildTimeAverageBarChart(int time, int average, int colour)
{
    const bool rebuildOnly = time == NoFigure;
    if (!rebuildOnly) {
        ApplyTimeAverageRule(time, average, colour, true);
        UpdateYRange(false, true);
        ShiftWindow(true, true);
    }

    auto xy = NewXYChart();
    if (!values.empty()) {
        const auto n = std::size_t(ChartedCount());
        chart::BarLayer& layer = xy->addBarLayer(std::span<const double>(values.data(), n), ChartColours(colours, n));
        layer.set3D(-1, 0);
        layer.addDataGroup();
        // The newest bar has no average yet: values 35, 5 go with averages 27, so a lone bar has
        // nothing to set beside it.
        if (values.size() >= 2 && !averages.empty())
            layer.addDataSet(averages, chart::Color(AverageChartColor), QStringLiteral("Average"));
        layer.setBorderColor(chart::DefaultColor, 1);
        layer.setDataCombineMethod(chart::CombineMethod::Side);
        layer.setBarGap(0.4, chart::TouchBar);
    }
    SetYScale(*xy);
    SetAxisColours(*xy);
    SetGrid(*xy);
    DailyReset(ResetRow::TimeAverageBar, rebuildOnly);
    SetNumericLabels(*xy);
    Store(std::move(xy));
}

void ChartBox::BuildValueLineChart(int value, bool gradeModeArg)
{
    const bool rebuildOnly = value == NoFigure;
    SetLineGradeColours(value);
    if (!rebuildOnly) {
        if (gradeModeArg) {
            gradeMode = true;
            Append(value, 0, false);
        } else {
            ApplyValueRule(value, 0, false);
        }
        UpdateYRange(gradeModeArg, false);
        StepZones();
        if (!gradeModeArg)
            ShiftWindow(false, false);
    }

    auto xy = NewXYChart();
    SetGrid(*xy);
    xy->setXAxisAtOrigin(true);
    xy->xAxis().setMargin(10, 10);
    if (!gradeModeArg) {
        if (!colours.empty() && topZone >= 0)
            AddZones(*xy);
        chart::LineLayer& layer = xy->addLineLayer();
        layer.setLineWidth(2);
        if (!values.empty()) {
            const auto n = std::size_t(ChartedCount());
            layer
                .addDataSet(std::span<const double>(values.data(), n), chart::Color(TimeChartColor),
                    QStringLiteral("LineChart"))
                .setDataSymbol(chart::Symbol::Square, 8, chart::Color(TimeChartColor), chart::DefaultColor, 1);
        }
    } else if (values.size() == 5 && !colours.empty()) {
        // One scatter layer per grade, holding only that grade's share, so each point takes its
        // grade's colour; then a grey line through all five.
        for (std::size_t k = 0; k < 5; ++k) {
            // NoValue in the other four slots keeps share k at x position k, under its own letter.
            std::vector<double> point(5, chart::NoValue);
            point[k] = values[k];
            xy->addScatterLayer(point, QStringLiteral("Point Type %1").arg(k), chart::Symbol::Circle, 8,
                k < colours.size() ? chart::Color(colours[k]) : chart::DefaultColor, chart::DefaultColor);
        }
        xy->addLineLayer(values, Grey, QStringLiteral("LineChart")).setLineWidth(2);
    }
    SetYScale(*xy);
    SetAxisColours(*xy);
    DailyReset(gradeModeArg ? ResetRow::ValueLineGrade : ResetRow::ValueLine, rebuildOnly);
    if (gradeModeArg)
        SetGradeLabels(*xy);
    else
        SetNumericLabels(*xy);
    Store(std::move(xy));
}

void ChartBox::BuildAverageLineChart(int time, int average)
{
    const bool rebuildOnly = time == NoFigure;
    SetLineGradeColours(average);
    if (!rebuildOnly) {
        if (time < previousTime)
            Append(average, 0, false);
        previousTime = time;
        UpdateYRange(false, false);
        StepZones();
        ShiftWindow(false, false);
    }

    auto xy = NewXYChart();
    SetGrid(*xy);
    xy->setXAxisAtOrigin(true);
    xy->xAxis().setMargin(10, 10);
    if (!colours.empty() && !values.empty() && topZone >= 0)
        AddZones(*xy);
    chart::LineLayer& layer = xy->addLineLayer();
    layer.setLineWidth(2);
    if (!values.empty()) {
        const auto n = std::size_t(ChartedCount());
        layer
            .addDataSet(
                std::span<const double>(values.data(), n), chart::Color(AverageChartColor), QStringLiteral("LineChart"))
            .setDataSymbol(chart::Symbol::Triangle, 8, chart::Color(AverageChartColor), Grey, 1);
    }
    SetYScale(*xy);
    SetAxisColours(*xy);
    DailyReset(ResetRow::AverageLine, rebuildOnly);
    SetNumericLabels(*xy);
    Store(std::move(xy));
}

void ChartBox::BuildTimeAverageLineChart(int time, int average)
{
    const bool rebuildOnly = time == NoFigure;
    SetLineGradeColours(time);
    if (!rebuildOnly) {
        ApplyTimeAverageRule(time, average, 0, false);
        // Averages count towards the range too, as they share the y axis with the times. StepZones
        // works from this result, so it must follow.
        UpdateYRange(false, true);
        StepZones();
        ShiftWindow(false, true);
    }

    auto xy = NewXYChart();
    xy->xAxis().setMargin(10, 10);
    if (!colours.empty() && topZone >= 0)
        AddZones(*xy);
    chart::LineLayer& layer = xy->addLineLayer();
    layer.setLineWidth(2);
    if (!values.empty()) {
        const auto n = std::size_t(ChartedCount());
        layer
            .addDataSet(std::span<const double>(values.data(), n), chart::Color(TimeChartColor), QStringLiteral("Time"))
            .setDataSymbol(chart::Symbol::Square, 8, chart::Color(TimeChartColor), chart::DefaultColor, 1);
    }
    // averages is normally one shorter than values, so its line ends before the point still
    // growing.
    if (values.size() >= 2 && !averages.empty()) {
        layer.addDataSet(averages, chart::Color(AverageChartColor), QStringLiteral("Average"))
            .setDataSymbol(chart::Symbol::Triangle, 8, chart::Color(AverageChartColor), Grey, 1);
    }
    SetYScale(*xy);
    SetAxisColours(*xy);
    SetGrid(*xy);
    DailyReset(ResetRow::TimeAverageLine, rebuildOnly);
    SetNumericLabels(*xy);
    Store(std::move(xy));
}
