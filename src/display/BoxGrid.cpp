/*
 * Arranges boxes in strips, feeds them timing data and tracks one selected box. SetBoxes takes
 * ownership and runs the flow layout once, turning template sizes into percent positions with
 * gaps; LayoutAll then hands the pixel area to the boxes, and DrawAll paints them. RefreshFromData
 * matches each box to a side and then to an event by text, and passes on values, colours and
 * captions. The selection is a plain pointer into the strips, so whatever removes a box must clear
 * it first.
 */
#include "BoxGrid.h"

#include "Box.h"
#include "ChartBox.h"
#include "ColumnBox.h"
#include "DataPacket.h"
#include "DisplayValues.h"
#include "FieldBox.h"
#include "TextHelpers.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr ColorRef white = 0xFFFFFF;
// ColorRef keeps red in its low byte, as a GDI COLORREF does.
constexpr ColorRef red = 0x0000FF;
constexpr ColorRef black = 0x000000;

float Scaled(float size, float gap)
{
    // Takes the size as a percentage of what the gaps leave: a size of 50 with 3 points of gaps
    // becomes 48.5.
    return (100.0f - gap) * size * 0.01f;
}

// The boxes present in a strip, in order; empty slots take no place in the flow.
std::vector<Box*> Present(const BoxGrid::Strip& strip)
{
    std::vector<Box*> boxes;
    for (const std::unique_ptr<Box>& box : strip)
        if (box)
            boxes.push_back(box.get());
    return boxes;
}

// Each strip is a row. None and Right boxes advance x, while a Bottom box hangs under the previous
// one and leaves x alone. The next row starts one point below the tallest stack of this one.
void LayoutRows(BoxGrid::Strips& strips)
{
    const float stripCount = float(strips.size());
    float y = 0;
    for (const BoxGrid::Strip& strip : strips) {
        const std::vector<Box*> boxes = Present(strip);
        // Counts the left margin plus one gap after each box that advances x. Two such boxes of
        // width 50 give 3 gaps and 48.5 each: they start at 1 and 50.5, and the second ends at 99,
        // leaving a right margin of 1.
        float beside = 1;
        for (const Box* box : boxes)
            if (box->orientation == BoxOrientation::None || box->orientation == BoxOrientation::Right)
                beside += 1;
        float x = 1;
        float stack = 0;
        float tallest = 0;
        const Box* previous = nullptr;
        for (Box* box : boxes) {
            box->width = Scaled(box->width, beside);
            // Gaps lie only between rows, so three strips share 98 percent of the height.
            box->height = Scaled(box->height, stripCount - 1);
            if (box->orientation == BoxOrientation::Bottom) {
                if (!previous) {
                    box->x = x;
                    box->y = y;
                } else {
                    box->x = previous->x;
                    box->y = previous->y + previous->height + 1;
                }
                // Height of the current pile including its gaps: a box of 20 with one of 10 under
                // it makes 31. A box that starts a new place resets it.
                stack = stack + box->height + 1;
            } else {
                box->x = x;
                box->y = y;
                x = x + box->width + 1;
                stack = box->height;
            }
            if (stack > tallest)
                tallest = stack;
            previous = box;
        }
        y = y + tallest + 1;
    }
}

// The same flow turned by a quarter: each strip is a column, None and Bottom boxes advance y, and
// a Right box sits beside the previous one.
void LayoutColumns(BoxGrid::Strips& strips)
{
    const float stripCount = float(strips.size());
    float x = 0;
    float widest = 0;
    for (const BoxGrid::Strip& strip : strips) {
        const std::vector<Box*> boxes = Present(strip);
        // The last box adds no gap below it, whatever its orientation.
        float under = 0;
        // Written as i + 1 < size because size - 1 would wrap around for a strip without boxes.
        for (size_t i = 0; i + 1 < boxes.size(); ++i)
            if (boxes[i]->orientation == BoxOrientation::None || boxes[i]->orientation == BoxOrientation::Bottom)
                under += 1;
        // Moves past the preceding strip, whose widest row is known only now. For the first strip
        // widest is 0, which leaves the left margin of 1. A strip without boxes still takes one
        // point.
        x = x + widest + 1;
        widest = 0;
        float y = 0;
        float row = 0;
        const Box* previous = nullptr;
        for (Box* box : boxes) {
            // One gap on each outer side and one between columns: two columns of 50 become 48.5
            // wide and start at 1 and 50.5.
            box->width = Scaled(box->width, stripCount + 1);
            box->height = Scaled(box->height, under);
            if (box->orientation == BoxOrientation::Right) {
                if (!previous) {
                    box->x = x;
                    box->y = y;
                } else {
                    // y stays as it is, so the next box that is not Right goes below the box that
                    // opened this row, however tall its neighbours are.
                    box->x = previous->x + previous->width + 1;
                    box->y = previous->y;
                }
                row = row + box->width + 1;
            } else {
                box->x = x;
                box->y = y;
                y = y + box->height + 1;
                row = box->width;
            }
            if (row > widest)
                widest = row;
            previous = box;
        }
    }
}

// A template may hold sizes far beyond the area, or more boxes side by side than fit, which the
// flow turns into huge or negative sizes. Held to the area (and positions to a hundred areas),
// nothing visible changes, while the pixel arithmetic stays inside the int range and no chart
// image is made larger than the screen.
constexpr float farthestPosition = 10000;
constexpr float largestSize = 100;

float Held(float value, float low, float high)
{
    // NaN compares false with both bounds, so clamp would not hold it.
    if (std::isnan(value))
        return 0;
    return std::clamp(value, low, high);
}

void HoldInBounds(Box& box)
{
    box.x = Held(box.x, -farthestPosition, farthestPosition);
    box.y = Held(box.y, -farthestPosition, farthestPosition);
    // Gaps that add up to more than 100 make Scaled negative; such sizes end at 0 here.
    box.width = Held(box.width, 0, largestSize);
    box.height = Held(box.height, 0, largestSize);
}

// The side a box names among the first two, or null.
const SideRecord* SideOf(const Box& box, const std::vector<SideRecord>& sides)
{
    // The comparison is exact, and the first side wins if both have the same name. The pointer
    // leads into the caller's vector, so it must not outlive the refresh.
    if (!sides.empty() && box.side == sides[0].name)
        return &sides[0];
    if (sides.size() >= 2 && box.side == sides[1].name)
        return &sides[1];
    return nullptr;
}

ColorRef GradeColorRef(int time, const EventRecord& event)
{
    return GradeColorRefs[size_t(GradeOf(time, event))];
}

QString EventCaption(const Box& box)
{
    return LabelFromKeyword(box.event) + QStringLiteral(" - ") + LabelFromKeyword(box.information);
}

void RefreshField(FieldBox& box, const SideRecord& side)
{
    const EventRecord* ev = side.FindEvent(box.event);
    // An event the side does not list may name one of its whole-side counters. With neither, the
    // box keeps its text and only the caption is set, from the event alone since no information
    // applies.
    if (!ev) {
        const int* counter = nullptr;
        if (box.event == u"TOTAL CARS")
            counter = &side.totalCars;
        else if (box.event == u"PULLOUTS")
            counter = &side.pullouts;
        else if (box.event == u"CARS IN LANE")
            counter = &side.carsInLane;
        else if (box.event == u"MAXIMUM CARS")
            counter = &side.maximumCars;
        if (counter)
            box.SetText(QString::number(*counter), white);
        box.SetCaption(LabelFromKeyword(box.event), white);
        return;
    }
    const QString& information = box.information;
    if (information == u"TIME") {
        // A time of 0 is the gap between two cars: the box keeps the last real time.
        if (ev->time > 0 || box.GetText().isEmpty())
            box.SetText(FormatTime(ev->time), GradeColorRef(ev->time, *ev));
    } else if (information == u"AVERAGE") {
        box.SetText(FormatTime(ev->average), GradeColorRef(ev->average, *ev));
    } else if (information == u"TARGET %") {
        box.SetText(FormatPercent(ev->grades[GradeA].percent), white);
    } else if (information == u"TIME/AVERAGE") {
        // Unlike TIME, a time of 0 does not keep the old text here: the average takes its place,
        // graded by its own value.
        if (ev->time > 0)
            box.SetText(FormatTime(ev->time), GradeColorRef(ev->time, *ev));
        else
            box.SetText(FormatTime(ev->average), GradeColorRef(ev->average, *ev));
    }
    box.SetCaption(EventCaption(box), white);
}

// The top of the line charts' last grade zone, limit F + 2 x limit A, kept in the int range
// whatever the timer sends.
int TopZoneLimit(const EventRecord& ev)
{
    // Summed in 64 bits, as int could overflow: limits of 2000000000 for F and 100000000 for A
    // give 2200000000, which is held to 2147483647.
    const long long top = (long long)ev.grades[GradeF].limit + 2LL * ev.grades[GradeA].limit;
    return int(std::clamp(top, (long long)std::numeric_limits<int>::min(), (long long)std::numeric_limits<int>::max()));
}

void RefreshChart(ChartBox& box, const SideRecord& side)
{
    const EventRecord* ev = side.FindEvent(box.event);
    // Without the event the chart keeps both its data and its caption.
    if (!ev)
        return;
    const int t = ev->time;
    const int a = ev->average;
    const ChartKind type = box.GetChartKind();
    const QString& information = box.information;
    if (type == ChartKind::Pie) {
        box.BuildPieChart(ev->grades[GradeA].percent, ev->grades[GradeB].percent, ev->grades[GradeC].percent,
            ev->grades[GradeD].percent, ev->grades[GradeF].percent);
    } else if (type == ChartKind::Bar) {
        if (information == u"TIME") {
            box.BuildValueBarChart(t, GradeColors[size_t(GradeOf(t, *ev))], false);
        } else if (information == u"AVERAGE") {
            box.averageMode = true;
            box.BuildAverageBarChart(t, a, GetGradeColor(a, *ev));
        } else if (information == u"TARGET %") {
            // Called once ahead of the loop, since each pass adds the percentage of one grade to
            // the same chart.
            box.ResetSeries();
            for (int g = GradeA; g < GradeCount; ++g)
                box.BuildValueBarChart(ev->grades[size_t(g)].percent, GradeColors[size_t(g)], true);
        } else if (information == u"TIME/AVERAGE") {
            box.valueMode = false;
            box.BuildTimeAverageBarChart(t, a, GetGradeColor(t, *ev));
        }
    } else if (type == ChartKind::Line) {
        // The zone borders run from 0 through the limits of A to D. The limit of F enters only
        // through the top: with F at 800 and A at 500 the last border is 1800.
        box.SetZoneLimits({0, ev->grades[GradeA].limit, ev->grades[GradeB].limit, ev->grades[GradeC].limit,
            ev->grades[GradeD].limit, TopZoneLimit(*ev)});
        if (information == u"TIME") {
            box.BuildValueLineChart(t, false);
        } else if (information == u"AVERAGE") {
            box.averageMode = true;
            box.BuildAverageLineChart(t, a);
        } else if (information == u"TARGET %") {
            box.ResetSeries();
            for (int g = GradeA; g < GradeCount; ++g)
                box.BuildValueLineChart(ev->grades[size_t(g)].percent, true);
        } else if (information == u"TIME/AVERAGE") {
            box.valueMode = false;
            box.BuildTimeAverageLineChart(t, a);
        }
    }
    // Reached for an unknown chart type or information too, so the caption follows the box's texts
    // even when no chart was built.
    box.SetCaption(EventCaption(box), white);
}

} // namespace

BoxGrid::BoxGrid() = default;

BoxGrid::~BoxGrid() = default;

void BoxGrid::SetBoxes(Strips boxes, GridFlow flow_)
{
    // The flow layout scales the sizes in place; a second run would shrink them again.
    if (boxesSet)
        return;
    // Clear does not reset this, so a grid accepts boxes once in its lifetime.
    boxesSet = true;
    for (Strip& strip : boxes)
        strips.push_back(std::move(strip));
    flow = flow_;
    ComputePercentLayout();
}

void BoxGrid::ComputePercentLayout()
{
    if (flow == GridFlow::Rowwise)
        LayoutRows(strips);
    else
        LayoutColumns(strips);
    // Must follow the flow: later boxes are placed from the sizes of earlier ones, and holding
    // those sooner would shift everything after them.
    ForEachBox(HoldInBounds);
}

void BoxGrid::LayoutAll(const PixRect* area)
{
    ForEachBox([area](Box& box) { box.Layout(area); });
}

void BoxGrid::DrawAll(QPainter& dc, const QRegion* area)
{
    ForEachBox([&dc, area](Box& box) {
        // A null area draws every box. The test uses PaintBounds because the outline reaches
        // outside rect, and a region touching just that rim still needs the box repainted.
        if (!area || area->intersects(PaintBounds(box)))
            box.Draw(dc);
    });
}

void BoxGrid::Clear()
{
    // Cleared before the boxes are destroyed, so it never points to a deleted one.
    selected = nullptr;
    strips.clear();
}

void BoxGrid::DeleteBox(int row, int column)
{
    if (row < 0 || size_t(row) >= strips.size())
        return;
    Strip& strip = strips[size_t(row)];
    if (column < 0 || size_t(column) >= strip.size())
        return;
    if (selected == strip[size_t(column)].get())
        selected = nullptr;
    // The slot stays in the strip, empty, so the row and column numbers of the other boxes remain
    // valid. The flow is not run again, and the neighbours keep their places.
    strip[size_t(column)].reset();
}

// The box is taken by value, so a refused one is destroyed with the call. An empty slot may be
// filled as well.
bool BoxGrid::ReplaceBox(int row, int column, std::unique_ptr<Box> box)
{
    if (!box || row < 0 || size_t(row) >= strips.size())
        return false;
    Strip& strip = strips[size_t(row)];
    if (column < 0 || size_t(column) >= strip.size())
        return false;
    // Compared before the assignment below, which destroys the old box. The new one keeps the
    // placement it came with, as the flow layout does not run again.
    if (selected == strip[size_t(column)].get())
        selected = nullptr;
    strip[size_t(column)] = std::move(box);
    return true;
}

void BoxGrid::RefreshFromData(const std::vector<SideRecord>& sides, const QString& startTime)
{
    ForEachBox([&sides, &startTime](Box& box) {
        // The kind is checked first and the cast confirms it; a box whose class does not match its
        // kind yields null and gets no data.
        auto* chart = box.kind == BoxKind::Chart ? dynamic_cast<ChartBox*>(&box) : nullptr;
        // Every chart takes the drawn packet's start time, so that a layout before its side
        // reports again compares with it too.
        if (chart)
            chart->SetStartTime(startTime);
        // A box naming neither of the first two sides keeps what it shows.
        const SideRecord* side = SideOf(box, sides);
        if (!side)
            return;
        if (box.kind == BoxKind::Field) {
            if (auto* field = dynamic_cast<FieldBox*>(&box))
                RefreshField(*field, *side);
        } else if (box.kind == BoxKind::Column) {
            if (auto* column = dynamic_cast<ColumnBox*>(&box))
                column->Update(*side);
        } else if (chart) {
            RefreshChart(*chart, *side);
        }
    });
}

// Gives the box under the point a thick outline and the others a thin one. A miss returns false
// but keeps the earlier selection; a null point changes nothing. The outlines must have been laid
// out before.
bool BoxGrid::SelectBoxAt(const QPoint* point)
{
    if (!point)
        return false;
    bool hit = false;
    ForEachBox([&](Box& box) {
        const QPoint topLeft = box.outline[0];
        const QPoint bottomRight = box.outline[2];
        // The right and bottom edges are excluded, so a point on an edge shared by two boxes hits
        // just one of them.
        if (point->x() >= topLeft.x() && point->x() < bottomRight.x() && point->y() >= topLeft.y()
            && point->y() < bottomRight.y()) {
            // The search goes on after a hit, so where boxes overlap the last one visited wins.
            selected = &box;
            box.SetPen(black, 2);
            hit = true;
        }
    });
    // A separate pass, because the selection is final only after the first one; it also thins an
    // overlapped box that was thickened on the way.
    ForEachBox([this](Box& box) {
        if (&box != selected)
            box.SetPen(black, 1);
    });
    return hit;
}

// A box is complete when it has an event and a side, plus an information text unless the event is
// a lane event. The walk does not stop at the first gap, so every incomplete field gets marked.
bool BoxGrid::ValidateSelections()
{
    bool complete = true;
    ForEachBox([&complete](Box& box) {
        bool boxComplete = true;
        if (box.event.isEmpty() || box.side.isEmpty())
            boxComplete = false;
        else if (!IsLaneEvent(KeywordFromLabel(box.event)))
            boxComplete = !box.information.isEmpty();
        if (boxComplete)
            return;
        complete = false;
        // Fields are marked by setting their own text again in red; columns and charts only affect
        // the result.
        if (box.kind == BoxKind::Field)
            if (auto* field = dynamic_cast<FieldBox*>(&box))
                field->SetText(field->GetText(), red);
    });
    return complete;
}

void BoxGrid::SetSelectedInformation(const QString& text)
{
    // Stores the text and no more: what the box displays changes at a later RefreshFromData.
    // Without a selection the call does nothing, as in the other setters below.
    if (selected)
        selected->SetInformation(text);
}

void BoxGrid::SetSelectedEvent(const QString& text)
{
    if (selected)
        selected->SetEvent(text);
}

void BoxGrid::SetSelectedChartType(const QString& text)
{
    if (selected)
        selected->SetChartType(text);
}

void BoxGrid::SetSelectedSide(const QString& text)
{
    if (selected)
        selected->SetSide(text);
}

QString BoxGrid::GetSelectedInformation() const
{
    // An empty result means either no selection or a selected box whose text is empty; callers
    // cannot tell the two apart.
    return selected ? selected->GetInformation() : QString();
}

QString BoxGrid::GetSelectedEvent() const
{
    return selected ? selected->GetEvent() : QString();
}

QString BoxGrid::GetSelectedSide() const
{
    return selected ? selected->GetSide() : QString();
}

QString BoxGrid::GetSelectedChartType() const
{
    return selected ? selected->GetChartType() : QString();
}
