#pragma once

#include "CaptionedBox.h"

#include <QImage>

#include <memory>
#include <optional>
#include <vector>

class DayClock;
class StartTimeSource;

namespace chart {
class BaseChart;
class XYChart;
} // namespace chart

// A box that charts the figures of one event of one side as bars, a line or a pie, with an
// optional caption strip. It keeps the series gathered from successive packets and builds a new
// chart from them at every layout and every builder call; the chart type is the Box field
// chartType, read through GetChartKind.
class ChartBox : public CaptionedBox {
public:
    // Most numeric x labels a chart draws, whatever the label count says.
    static constexpr int maxLabels = 1000;

    ChartBox(float x, float y, float width, float height, const QString& chartType, BoxOrientation orientation,
        int labelCount, bool showCaption, CaptionPosition captionPosition);
    ~ChartBox() override;

    // Computes rect and the caption strip, fits the caption font and rebuilds the chart from the
    // stored series.
    void Layout(const PixRect* area) override;
    // The caption strip, then the chart image at rect's top-left, unscaled (black before there
    // is a chart).
    void Draw(QPainter& dc) override;
    // The box element with box_type "chartBox" and the chart type.
    QString ToXml() override;
    // Besides the frame, settings and caption, the data of the chart on show: the daily reset
    // trims the series after the chart has taken them, so the chart on show may hold more than
    // the series, and the next chart, built from the trimmed series, must be drawn.
    void WriteLook(QDataStream& out) const override;
    // With the chart's picture, which has the size it was built with, drawn from rect's top-left.
    QRect PaintArea() const override;
    // All of rect while there is no chart (drawn black), or when the chart's own background is
    // opaque and its picture covers rect.
    QRegion OpaquePart() const override;

    // The six grade-zone limits of line charts, in seconds.
    void SetZoneLimits(std::vector<int> limits);
    // Empties values, averages and colours and sets firstLabel and topZone to 0.
    void ResetSeries();
    // True at the first call at or after the timer's start time of day, once a day.
    bool IsDailyResetDue();
    // The start time of day of the packet being drawn, which the daily reset compares with; the
    // refresh sets it before the builders run, and layouts between packets keep the last one.
    void SetStartTime(const QString& text);
    // The largest element truncated to an int, and 0 when none is above 0.
    static int MaxOf(std::vector<double> list);

    // The builders: each updates the series from its figures (none when the first is -1; for
    // the pie, when all five are -1), then builds a new chart that replaces the previous one.
    // Colours are 0xRRGGBB.
    void BuildPieChart(int percentA, int percentB, int percentC, int percentD, int percentF);
    void BuildValueBarChart(int value, int colour, bool gradeMode);
    void BuildAverageBarChart(int time, int average, int colour);
    void BuildTimeAverageBarChart(int time, int average, int colour);
    void BuildValueLineChart(int value, bool gradeMode);
    void BuildAverageLineChart(int time, int average);
    void BuildTimeAverageLineChart(int time, int average);

    // The clock and start-time source of the daily reset (not owned; null restores the system
    // clock or the start time of the packet being drawn).
    void SetClock(const DayClock* clock);
    void SetStartTimeSource(const StartTimeSource* source);

    // The chart built last, or null.
    const chart::BaseChart* GetChart() const { return chart.get(); }
    // The number of x labels the charts draw: labelCount within 1..maxLabels.
    int LabelsShown() const;

    std::unique_ptr<chart::BaseChart> chart;
    int firstLabel = 0;
    int topZone = 0;
    int labelCount = 0;
    int previousTime = 0;
    bool valueMode = true;
    bool gradeMode = false;
    bool averageMode = false;
    std::vector<double> values;
    std::vector<double> averages;
    std::vector<int> colours;
    std::vector<int> zoneLimits;
    int previousSecondOfDay = -1;
    int secondOfDay = 0;
    bool showCaption = false;
    unsigned textFormat = TextFormat::Center | TextFormat::VCenter | TextFormat::SingleLine;
    std::optional<QPen> captionPen;
    int yMin = 0;
    int yMax = 10;

private:
    // The update steps shared by the builders; withColours keeps colours in step with values
    // (bar charts), withAverages takes averages along (time/average charts).
    void Append(double v, int colour, bool withColours);
    void DropNewest(bool withColours);
    void ApplyValueRule(double v, int colour, bool withColours);
    void ApplyTimeAverageRule(double t, double average, int colour, bool withColours);
    void SetLineGradeColours(int figure);
    void UpdateYRange(bool gradeCap, bool withAverages);
    void StepZones();
    void ShiftWindow(bool withColours, bool withAverages);
    int ChartedCount() const;

    // The pieces every XY chart is built from.
    std::unique_ptr<chart::XYChart> NewXYChart() const;
    void SetYScale(chart::XYChart& xy) const;
    static void SetAxisColours(chart::XYChart& xy);
    static void SetGrid(chart::XYChart& xy);
    void SetNumericLabels(chart::XYChart& xy) const;
    static void SetGradeLabels(chart::XYChart& xy);
    void AddBarLayer(chart::XYChart& xy) const;
    void AddZones(chart::XYChart& xy) const;

    // The daily reset of one builder's series, when it is due and there is a series.
    enum class ResetRow {
        ValueBarGrade,
        ValueBar,
        AverageBar,
        TimeAverageBar,
        ValueLineGrade,
        ValueLine,
        AverageLine,
        TimeAverageLine
    };
    void DailyReset(ResetRow row, bool rebuildOnly);
    void Store(std::unique_ptr<chart::BaseChart> built);

    const DayClock* clock = nullptr;
    const StartTimeSource* startTimeSource = nullptr;
    QString startTime;
    // A reset that fell due in the middle of the five grade-share calls of one refresh; it is
    // applied once the shares are complete, so that they stay under their own letters.
    bool gradeResetPending = false;
};
