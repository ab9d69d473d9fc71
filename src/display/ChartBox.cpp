#include "ChartBox.h"

#include "BaseChart.h"
#include "ChartClock.h"
#include "PieChart.h"
#include "TextHelpers.h"
#include "XYChart.h"

#include <QDataStream>
#include <QPainter>

#include <algorithm>

ChartBox::ChartBox(float x_, float y_, float width_, float height_, const QString& chartType_,
    BoxOrientation orientation_, int labelCount_, bool showCaption_, CaptionPosition captionPosition_)
    : CaptionedBox(x_, y_, width_, height_, BoxKind::Chart, orientation_, captionPosition_)
    , labelCount(labelCount_)
    , showCaption(showCaption_)
{
    // One chart type for the box: the refresh and the template writer reach it through a Box
    // pointer, the builders through the chart box.
    chartType = chartType_;
}

ChartBox::~ChartBox() = default;

void ChartBox::SetClock(const DayClock* clock_)
{
    clock = clock_;
}

void ChartBox::SetStartTimeSource(const StartTimeSource* source)
{
    startTimeSource = source;
}

void ChartBox::SetStartTime(const QString& text)
{
    startTime = text;
}

int ChartBox::LabelsShown() const
{
    // The count comes from the settings unchecked, and each build allocates one label per count.
    return std::clamp(labelCount, 1, maxLabels);
}

void ChartBox::SetZoneLimits(std::vector<int> limits)
{
    zoneLimits = std::move(limits);
}

void ChartBox::ResetSeries()
{
    values.clear();
    averages.clear();
    colours.clear();
    firstLabel = 0;
    topZone = 0;
    // What a waiting grade-share reset would empty is empty now.
    gradeResetPending = false;
}

int ChartBox::MaxOf(std::vector<double> list)
{
    int result = 0;
    for (double element : list) {
        if (result < element)
            result = TruncToInt(element);
    }
    return result;
}

bool ChartBox::IsDailyResetDue()
{
    // Each build asks, several times per refresh: the packet being drawn gives the start time, so
    // no build copies the shared packet again or meets a newer one than it draws.
    const std::int64_t start = StartSecondOfDay(startTimeSource ? startTimeSource->StartTime() : startTime);
    const int now = (clock ? *clock : SystemDayClock()).SecondOfDay();

    previousSecondOfDay = secondOfDay;
    secondOfDay = now;
    if (now == 0)
        previousSecondOfDay = -1;
    return now >= start && previousSecondOfDay < start;
}

void ChartBox::Layout(const PixRect* area)
{
    if (!area)
        return;
    const PixRect placed = PercentRect(*area);
    rect = PixRect {placed.left, placed.top, placed.right, AreaBottom(placed, showCaption)};
    OutlineRect();

    if (showCaption) {
        const int c = rect.Height();
        const double share = double(0.2f) * c;
        int spanTop = rect.bottom;
        int spanBottom = TruncToInt(rect.bottom + share);
        if (captionPosition == CaptionPosition::Top) {
            spanTop = TruncToInt(rect.top - share);
            spanBottom = rect.top;
        }
        captionRect = PixRect {rect.left, spanTop + 3, rect.right, spanBottom + 3};
        CreateCaptionFont(rect.Width(), captionRect.Height());
    }

    const ChartKind type = GetChartKind();
    if (type == ChartKind::Pie) {
        BuildPieChart(-1, -1, -1, -1, -1);
    } else if (type == ChartKind::Line) {
        if (averageMode)
            BuildAverageLineChart(-1, -1);
        else if (valueMode)
            BuildValueLineChart(-1, gradeMode);
        else
            BuildTimeAverageLineChart(-1, -1);
    } else if (type == ChartKind::Bar) {
        if (averageMode)
            BuildAverageBarChart(-1, -1, -1);
        else if (valueMode)
            BuildValueBarChart(-1, -1, gradeMode);
        else
            BuildTimeAverageBarChart(-1, -1, -1);
    }
}

void ChartBox::Draw(QPainter& dc)
{
    if (showCaption)
        DrawCaption(dc, textFormat, captionPen);
    if (!chart) {
        dc.fillRect(rect.ToQRect(), Qt::black);
        return;
    }
    // Rendered for each paint and not kept: a chart is built anew at every refresh and drawn
    // right after, and the display repaints an unchanged chart only when the window is exposed,
    // so a kept picture per chart would cost memory for nothing.
    QImage image = chart->render();
    // On an opaque chart background every pixel stays opaque, and premultiplied pixels of full
    // alpha are RGB32 ones: so marked, the picture is copied instead of blended.
    if ((chart->background() >> 24) == 0)
        image.reinterpretAsFormat(QImage::Format_RGB32);
    dc.drawImage(QPoint(rect.left, rect.top), image);
}

QString ChartBox::ToXml()
{
    return QStringLiteral("\n<box%1 box_type=\"chartBox\" chart_type=\"%2\">\n<event>%3</event>\n"
                          "<information>%4</information>\n<side>%5</side>\n</box>")
        .arg(XmlSizeAndOrientation(), XmlEscape(chartType), XmlEscape(KeywordFromLabel(event)),
            XmlEscape(KeywordFromLabel(information)), XmlEscape(side));
}

void ChartBox::WriteLook(QDataStream& out) const
{
    // The axes and zones follow from the series and settings written here.
    CaptionedBox::WriteLook(out);
    out << bool(chart);
    if (const auto* xy = dynamic_cast<const chart::XYChart*>(chart.get())) {
        out << xy->layerCount();
        for (int i = 0; i < xy->layerCount(); ++i) {
            const chart::Layer& layer = xy->layer(i);
            out << int(layer.kind()) << layer.dataSetCount();
            for (int j = 0; j < layer.dataSetCount(); ++j) {
                const chart::DataSet& set = layer.dataSet(j);
                out << set.color() << quint32(set.values().size());
                for (double v : set.values())
                    out << v;
                out << quint32(set.pointColors().size());
                for (chart::Color c : set.pointColors())
                    out << c;
            }
        }
    } else if (const auto* pie = dynamic_cast<const chart::PieChart*>(chart.get())) {
        out << quint32(pie->values().size());
        for (double v : pie->values())
            out << v;
    }
    out << chartType << firstLabel << topZone << labelCount << valueMode << gradeMode << averageMode << yMin << yMax;
    out << quint32(values.size());
    for (double v : values)
        out << v;
    out << quint32(averages.size());
    for (double v : averages)
        out << v;
    out << quint32(colours.size());
    for (int v : colours)
        out << v;
    out << quint32(zoneLimits.size());
    for (int v : zoneLimits)
        out << v;
    out << showCaption << textFormat;
    WriteLookOf(out, captionPen);
    WriteCaptionLook(out);
}

QRect ChartBox::PaintArea() const
{
    QRect area = rect.ToQRect();
    if (showCaption)
        area |= captionRect.ToQRect();
    if (chart)
        area |= QRect(rect.left, rect.top, chart->width(), chart->height());
    return area;
}

QRegion ChartBox::OpaquePart() const
{
    if (!chart
        || ((chart->background() >> 24) == 0 && chart->width() >= rect.Width() && chart->height() >= rect.Height()))
        return rect.ToQRect();
    return {};
}

void ChartBox::Store(std::unique_ptr<chart::BaseChart> built)
{
    chart = std::move(built);
}
