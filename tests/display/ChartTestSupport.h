#pragma once

#include "ChartBox.h"
#include "ChartClock.h"
#include "DisplayValues.h"
#include "PieChart.h"
#include "XYChart.h"

#include <QList>
#include <QString>

#include <vector>

// A clock the test sets.
class FakeClock : public DayClock {
public:
    int SecondOfDay() const override { return now; }
    int now = 3600;
};

// A start time the test sets.
class FakeStartTime : public StartTimeSource {
public:
    QString StartTime() const override { return text; }
    QString text;
};

// The builder a case feeds.
enum class Builder {
    ValueBar,
    GradeBar,
    AverageBar,
    TimeAverageBar,
    ValueLine,
    GradeLine,
    AverageLine,
    TimeAverageLine
};
Q_DECLARE_METATYPE(Builder)

// One call of the builder with the figures of one packet: the time (or value, or share), the
// average and, for bar charts, the colour.
inline void Feed(ChartBox& box, Builder builder, int time, int average = 0, int colour = 0)
{
    switch (builder) {
    case Builder::ValueBar:
        box.BuildValueBarChart(time, colour, false);
        break;
    case Builder::GradeBar:
        box.BuildValueBarChart(time, colour, true);
        break;
    case Builder::AverageBar:
        box.BuildAverageBarChart(time, average, colour);
        break;
    case Builder::TimeAverageBar:
        box.BuildTimeAverageBarChart(time, average, colour);
        break;
    case Builder::ValueLine:
        box.BuildValueLineChart(time, false);
        break;
    case Builder::GradeLine:
        box.BuildValueLineChart(time, true);
        break;
    case Builder::AverageLine:
        box.BuildAverageLineChart(time, average);
        break;
    case Builder::TimeAverageLine:
        box.BuildTimeAverageLineChart(time, average);
        break;
    }
}

inline bool IsBar(Builder builder)
{
    return builder == Builder::ValueBar || builder == Builder::GradeBar || builder == Builder::AverageBar
        || builder == Builder::TimeAverageBar;
}

// A chart box of the builder's type laid out on a 400 x 300 area, with its own clock and start
// time (by default never due: no start time and a clock away from midnight).
struct ChartFixture {
    explicit ChartFixture(Builder builder, int labelCount = 10)
        : box(0, 0, 100, 100, IsBar(builder) ? QStringLiteral("bar") : QStringLiteral("line"), BoxOrientation::None,
            labelCount, false, CaptionPosition::Bottom)
    {
        box.SetClock(&clock);
        box.SetStartTimeSource(&start);
        box.SetZoneLimits({0, 60, 90, 120, 180, 360});
        const PixRect area {0, 0, 400, 300};
        box.Layout(&area);
    }

    FakeClock clock;
    FakeStartTime start;
    ChartBox box;
};

inline const chart::XYChart* XY(const ChartBox& box)
{
    return dynamic_cast<const chart::XYChart*>(box.GetChart());
}

inline QList<double> ToList(const std::vector<double>& v)
{
    return QList<double>(v.begin(), v.end());
}

inline QList<int> ToList(const std::vector<int>& v)
{
    return QList<int>(v.begin(), v.end());
}

// Values of data set `set` of the first layer of the chart built last, empty when there is none.
inline QList<double> Charted(const ChartBox& box, int set = 0)
{
    const chart::XYChart* xy = XY(box);
    if (!xy || xy->layerCount() == 0 || xy->layer(0).dataSetCount() <= set)
        return {};
    return ToList(xy->layer(0).dataSet(set).values());
}

inline QList<int> GradeColourList()
{
    return QList<int>(GradeColors.begin(), GradeColors.end());
}
