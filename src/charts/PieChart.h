#pragma once

#include "BaseChart.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <span>
#include <vector>

namespace chart {

// How a sector's label is written; an empty font name means "Arial".
struct LabelStyle {
    QString font;
    double size = 8; // points
    Color colour = 0x000000;
};

// One sector of a pie chart; it carries only a label style of its own.
class Sector {
public:
    void setLabelStyle(const QString& font, double size, Color colour);
    bool hasLabelStyle() const { return styled; }
    const LabelStyle& labelStyle() const { return style; }

private:
    bool styled = false;
    LabelStyle style;
};

// A flat pie whose sectors run clockwise from twelve o'clock, sector i in data colour i. A
// sector's share is its value over the sum of the positive values; sectors of 0 or less, and
// every sector when that sum is 0, are not drawn and carry no label.
class PieChart : public BaseChart {
public:
    static constexpr int maxSectors = 4096;

    PieChart(int width, int height, Color background = DefaultColor, Color edge = DefaultColor, int raised = 0);

    // Centre and radius in pixels; a radius below 0 counts as 0. By default the pie is centred
    // with a radius of a third of the smaller side.
    void setPieSize(int x, int y, int radius);
    // Kept for the callers; the pie is drawn flat at any depth.
    void set3D(int depth = -1, double angle = -1, bool shadowMode = false);
    // Copies the values; labels are the texts "{label}" stands for.
    void setData(std::span<const double> values, const QStringList& labels = {});
    // A negative position puts the labels inside the pie, that many pixels in from the rim; 0 or
    // more puts them outside, that many pixels beyond it. The join line colour is kept only.
    void setLabelPos(int position, Color joinLineColour = DefaultColor);
    // The style of every sector that has none of its own; size in points.
    void setLabelStyle(const QString& font, double size, Color colour);
    // The label text: "{percent}" or "{percent|n}" (the share in percent with n decimals, 2 by
    // default), "{value}" or "{value|n}" and "{label}" are replaced, the rest kept.
    void setLabelFormat(const QString& format);
    // Sector `index`, created on demand; references stay valid while the chart exists. An index
    // below 0 or from maxSectors on gives a spare sector that is never drawn.
    Sector& sector(int index);

    QPoint centre() const { return QPoint(centreX, centreY); }
    int radius() const { return pieRadius; }
    int depth() const { return depth3D; }
    double angle() const { return angle3D; }
    bool shadowMode() const { return shadow; }
    const std::vector<double>& values() const { return data; }
    int labelPosition() const { return labelPos; }
    Color joinLineColor() const { return joinColour; }
    QString labelFormat() const { return format; }
    const LabelStyle& defaultLabelStyle() const { return defaultStyle; }
    // The style sector `index` is labelled in: its own, or else the default one.
    const LabelStyle& labelStyleOf(int index) const;
    // Share of sector `index` in percent, 0 for sectors not drawn.
    double share(int index) const;
    // The formatted label of sector `index`, empty for sectors not drawn.
    QString labelText(int index) const;
    // Start and span of sector `index` in degrees, clockwise from twelve o'clock.
    double startAngle(int index) const;
    double spanAngle(int index) const { return share(index) * 3.6; }

    QImage render() const override;

private:
    double positiveTotal() const;

    int centreX;
    int centreY;
    int pieRadius;
    int depth3D = 0;
    double angle3D = -1;
    bool shadow = false;
    std::vector<double> data;
    QStringList dataLabels;
    int labelPos = 0;
    Color joinColour = DefaultColor;
    LabelStyle defaultStyle;
    QString format = QStringLiteral("{percent}%");
    std::deque<Sector> sectors;
    Sector spare;
};

} // namespace chart
