/*
 * Shows the cars of a lane as a stack of boxes at the left or right edge of an area, with a title
 * above and an arrow picture below. The constructor fixes the number of car boxes and their
 * percent geometry, and Layout turns that into pixels. Update changes just texts and pens, so it
 * needs no new Layout. Draw paints the background first and the rest over it. ReleaseBoxes leaves
 * null pointers behind, which is why the other methods test the boxes before use.
 */
#include "DriveThruColumn.h"

#include "DataPacket.h"
#include "DisplayValues.h"
#include "ResourceModule.h"
#include "TextHelpers.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace {

constexpr ColorRef laneColour = 0x4D1E1A;
constexpr ColorRef white = 0xFFFFFF;
constexpr ColorRef black = 0x000000;
constexpr int arrowPicture = 135;
constexpr unsigned driveThruText = 134;

constexpr int layoutWidthForUnset = 15;
constexpr int widestLayoutWidth = 50;

// The pen is reset too, or an emptied place would keep the grade colour of the car that left it.
void ShowFree(FieldBox& car)
{
    car.SetText(QString(), 0);
    car.SetPen(white, 1);
}

} // namespace

// A negative width stands for unset and gives 15; 60 is cut to 50, and 0 stays 0, a column without
// width.
int DriveThruLayoutWidth(int width)
{
    if (width < 0)
        return layoutWidthForUnset;
    return std::min(width, widestLayoutWidth);
}

DriveThruColumn::DriveThruColumn(ColumnEdge side_, int carCount, bool placeholder_)
    : side(side_)
    , placeholder(placeholder_)
{
    background = std::make_unique<FieldBox>(
        0.0f, 0.0f, 100.0f, 100.0f, true, true, CaptionPosition::Bottom, BoxOrientation::None);
    background->hasCaption = false;
    background->showValue = false;
    if (placeholder)
        background->SetPen(black, 1);
    else
        background->brush = SolidBrush(laneColour);

    title = std::make_unique<FieldBox>(
        0.0f, 0.0f, 100.0f, 3.0f, true, true, CaptionPosition::Bottom, BoxOrientation::None);
    title->brush = SolidBrush(laneColour);
    title->hasCaption = false;

    // The count comes from the timer or the settings; beyond maxCars the heights go negative.
    const int count = std::clamp(carCount, 0, maxCars);
    for (int i = 0; i < count; ++i)
        cars.push_back(std::make_unique<FieldBox>(
            10.0f, 0.0f, 80.0f, 0.0f, true, true, CaptionPosition::Bottom, BoxOrientation::None));

    arrow = std::make_unique<ResourcePicture>();
    arrow->LoadFromResource(CurrentResourceModule(), arrowPicture);

    // The cars share the 87 percent between the title's 3 and the mark at 90, with a gap of 2
    // above each. Four cars get (87 - 8) / 4 = 19.75 and start at 5, 26.75, 48.5 and 70.25. The
    // test keeps a count of 0 from dividing by zero.
    if (count >= 1) {
        const float h = float(87 - 2 * count) / float(count);
        float y = 3.0f;
        for (const std::unique_ptr<FieldBox>& car : cars) {
            y += 2.0f;
            car->y = y;
            car->height = h;
            car->SetPen(white, 1);
            car->brush = SolidBrush(black);
            y += h;
        }
    }
}

DriveThruColumn::~DriveThruColumn() = default;

void DriveThruColumn::Layout(const PixRect* area, int driveThruWidth)
{
    if (!area)
        return;
    const int areaWidth = area->right - area->left;
    const int areaHeight = area->bottom - area->top;
    const int colWidth = TruncScaled(areaWidth, float(double(DriveThruLayoutWidth(driveThruWidth)) / 100.0));
    PixRect column;
    // The column keeps to its own edge of the area, so a change of width moves just the inner
    // side.
    if (side == ColumnEdge::Right)
        column = PixRect {area->right - colWidth, area->top, area->right, area->top + areaHeight};
    else
        column = PixRect {area->left, area->top, area->left + colWidth, area->top + areaHeight};

    if (background)
        background->Layout(&column);
    if (title)
        title->Layout(&column);
    for (const std::unique_ptr<FieldBox>& car : cars)
        if (car)
            car->Layout(&column);

    // The arrow is half the column wide and centred: a column of 150 gives 75, with 37 pixels to
    // its left. Its height and bottom gap, about 6 and 2 percent of the area, fit under the cars,
    // which end at 90 percent.
    const int arrowWidth = TruncToInt(colWidth * 0.5);
    const int arrowHeight = TruncScaled(areaHeight, 0.06f);
    const int gap = TruncScaled(areaHeight, 0.02f);
    arrowRect.left = column.left + (colWidth - arrowWidth) / 2;
    arrowRect.right = arrowRect.left + arrowWidth;
    arrowRect.bottom = column.bottom - gap;
    arrowRect.top = arrowRect.bottom - arrowHeight;
}

void DriveThruColumn::Update(const SideRecord& sideRecord)
{
    // The lane's own event, found by the side's label, supplies the grade limits; it may be null.
    const EventRecord* lane = sideRecord.FindEvent(sideRecord.label);
    if (title)
        title->SetText(LoadText(driveThruText) + u' ' + sideRecord.name, 0);

    // The side may report more or fewer values than there are boxes: surplus values are dropped,
    // and boxes without a value are shown free below.
    const size_t shown = std::min(sideRecord.values.size(), cars.size());
    for (size_t i = 0; i < shown; ++i) {
        if (!cars[i])
            continue;
        FieldBox& car = *cars[i];
        const int time = sideRecord.values[i];
        // Zero and negative times both mean that no car stands in this place.
        if (time <= 0) {
            ShowFree(car);
            continue;
        }
        // Without the lane's event there are no limits to grade by: the time shows in white.
        const ColorRef colour = lane ? GradeColorRefs[size_t(GradeOf(time, *lane))] : white;
        car.SetText(FormatTime(time), colour);
        car.SetPen(colour, 1);
    }
    for (size_t i = shown; i < cars.size(); ++i)
        if (cars[i])
            ShowFree(*cars[i]);
}

void DriveThruColumn::Draw(QPainter& dc, const QRegion* area)
{
    // A null area draws everything; otherwise boxes whose paint bounds miss the region are
    // skipped.
    const auto draw = [&dc, area](FieldBox* box) {
        if (box && (!area || area->intersects(PaintBounds(*box))))
            box->Draw(dc);
    };
    draw(background.get());
    // A placeholder shows its black outlined background and nothing else, even though its other
    // boxes exist.
    if (placeholder)
        return;
    draw(title.get());
    for (const std::unique_ptr<FieldBox>& car : cars)
        draw(car.get());
    if (arrow && (!area || area->intersects(arrowRect.ToQRect())))
        arrow->Render(arrowRect, dc);
}

void DriveThruColumn::ReleaseBoxes()
{
    background.reset();
    // The entries become null but the vector keeps its size, so loops over the cars must go on
    // testing each pointer. The title and the arrow are kept.
    for (std::unique_ptr<FieldBox>& car : cars)
        car.reset();
}
