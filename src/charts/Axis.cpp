/*
 * Keeps one axis's settings and answers which ticks and labels to draw. The setters tidy or store
 * their input, and the queries derive results from it on each call, so nothing needs recomputing
 * after a change. The scale setters feed majorTickValues, while the label steps and offsets feed
 * one shared position test.
 */
#include "Axis.h"

#include <algorithm>
#include <cmath>

namespace chart {

namespace {

// With step 3 and offset 1, positions 1, 4 and 7 pass, while 0 fails because its distance is -1.
bool onStep(int index, int step, int offset)
{
    if (step <= 0)
        return true;
    // Widened first, since subtracting two ints of opposite sign could overflow.
    const long long distance = static_cast<long long>(index) - offset;
    return distance >= 0 && distance % step == 0;
}

} // namespace

void Axis::setLinearScale(double lower, double upper, double majorTick, double minorTick)
{
    // The lower end is repaired first because the fallback for the upper end builds on it: two
    // NaNs give 0 to 1.
    if (!std::isfinite(lower))
        lower = 0;
    if (!std::isfinite(upper))
        upper = lower + 1;
    if (lower > upper)
        std::swap(lower, upper);
    if (upper == lower)
        upper = lower + 1;
    scaleLower = lower;
    scaleUpper = upper;
    scaleMajor = std::isfinite(majorTick) && majorTick > 0 ? majorTick : 0;
    scaleMinor = std::isfinite(minorTick) && minorTick > 0 ? minorTick : 0;
}

std::vector<double> Axis::majorTickValues() const
{
    const double range = scaleUpper - scaleLower;
    if (scaleMajor <= 0 || !std::isfinite(range))
        return {scaleLower, scaleUpper};
    // A range of 5000 with a major tick of 1 is widened to a step of 5.
    const double step = std::max(scaleMajor, range / maxTicks);
    std::vector<double> ticks;
    // The tolerance lets an upper end that is a multiple of the step keep its tick despite rounding.
    const double last = scaleUpper + step * 1e-9;
    for (int k = 0; k <= maxTicks; ++k) {
        // Multiplying from the lower end keeps rounding errors from adding up tick by tick.
        const double value = scaleLower + k * step;
        if (value > last)
            break;
        ticks.push_back(value);
    }
    return ticks;
}

void Axis::setColors(Color axis, Color label, Color title, Color tick)
{
    lineColour = axis;
    labelColour = label;
    titleColour = title;
    tickColour = tick;
}

void Axis::setLabels(std::span<const double> numbers)
{
    labelTexts.clear();
    labelTexts.reserve(qsizetype(numbers.size()));
    // A missing number becomes an empty text, so later labels keep their positions.
    for (double number : numbers)
        labelTexts.append(isNoValue(number) ? QString() : QString::number(number, 'g', 15));
}

void Axis::setLabels(const QStringList& texts)
{
    labelTexts = texts;
}

void Axis::setLabelStep(int majorStep, int minorStep, int majorOffset, int minorOffset)
{
    stepMajor = majorStep;
    stepMinor = minorStep;
    offsetMajor = majorOffset;
    offsetMinor = minorOffset;
}

bool Axis::isLabelShown(int index) const
{
    return onStep(index, stepMajor, offsetMajor);
}

bool Axis::isMinorTickShown(int index) const
{
    // Checked here because onStep accepts every position for such a step.
    if (stepMinor <= 0)
        return false;
    return onStep(index, stepMinor, offsetMinor == DefaultOffset ? 0 : offsetMinor);
}

void Axis::addZone(double from, double to, Color colour)
{
    if (isNoValue(from) || isNoValue(to))
        return;
    zoneList.push_back({std::min(from, to), std::max(from, to), colour});
}

void Axis::setMargin(int start, int end)
{
    startMargin = std::max(start, 0);
    endMargin = std::max(end, 0);
}

} // namespace chart
