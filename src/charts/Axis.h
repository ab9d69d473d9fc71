#pragma once

#include "ChartTypes.h"

#include <QString>
#include <QStringList>

#include <span>
#include <vector>

namespace chart {

// A band of colour between two axis values, drawn behind the data.
struct Zone {
    double from = 0; // the lower of the two values given
    double to = 0; // the higher
    Color colour = DefaultColor;
};

// One axis of an XY chart: a linear value scale (the y axis) or a list of labels at equal
// positions (the x axis), with colours, a label step, zones and margins.
class Axis {
public:
    // Most ticks a scale draws; a smaller step is widened so that a tiny step on a wide range
    // cannot make the renderer loop for ever.
    static constexpr int maxTicks = 1000;

    // Fixes the range instead of leaving the default 0 to 10 in steps of 2. A reversed range is
    // swapped; an empty one becomes one unit wide. A step of 0 or less means ticks at the two ends
    // only; a minor step of 0 means no minor ticks.
    void setLinearScale(double lower, double upper, double majorTick, double minorTick);
    // Axis line and labels, title, ticks; DefaultColor keeps the default (black, ticks as the line).
    void setColors(Color axis, Color label, Color title = DefaultColor, Color tick = DefaultColor);
    // Numeric labels, one per position, in the shortest decimal form ("1", "2.5").
    void setLabels(std::span<const double> numbers);
    // Text labels, one per position.
    void setLabels(const QStringList& texts);
    // Shows label i when (i - majorOffset) is a non-negative multiple of majorStep; a step of 0 or
    // less shows every label. Minor ticks follow minorStep and minorOffset the same way, a minor
    // step of 0 or less meaning none; minorOffset DefaultOffset counts from the first position.
    void setLabelStep(int majorStep, int minorStep = 0, int majorOffset = 0, int minorOffset = DefaultOffset);
    // A band between two values of this axis (in any order); zones are drawn in the order added.
    void addZone(double from, double to, Color colour);
    // Space in pixels kept free at the start and the end of the axis; negative values count as 0.
    void setMargin(int start, int end);

    double lower() const { return scaleLower; }
    double upper() const { return scaleUpper; }
    double majorTick() const { return scaleMajor; }
    double minorTick() const { return scaleMinor; }
    // The values of the major ticks from lower to upper, at most maxTicks + 1 of them.
    std::vector<double> majorTickValues() const;

    Color axisColor() const { return resolveColor(lineColour, 0x000000); }
    Color labelColor() const { return resolveColor(labelColour, 0x000000); }
    Color titleColor() const { return resolveColor(titleColour, 0x000000); }
    Color tickColor() const { return resolveColor(tickColour, axisColor()); }

    const QStringList& labels() const { return labelTexts; }
    bool isLabelShown(int index) const;
    bool isMinorTickShown(int index) const;
    int majorStep() const { return stepMajor; }
    int majorOffset() const { return offsetMajor; }

    const std::vector<Zone>& zones() const { return zoneList; }
    int marginStart() const { return startMargin; }
    int marginEnd() const { return endMargin; }

private:
    double scaleLower = 0;
    double scaleUpper = 10;
    double scaleMajor = 2;
    double scaleMinor = 0;
    Color lineColour = DefaultColor;
    Color labelColour = DefaultColor;
    Color titleColour = DefaultColor;
    Color tickColour = DefaultColor;
    QStringList labelTexts;
    int stepMajor = 0;
    int stepMinor = 0;
    int offsetMajor = 0;
    int offsetMinor = DefaultOffset;
    std::vector<Zone> zoneList;
    int startMargin = 0;
    int endMargin = 0;
};

} // namespace chart
