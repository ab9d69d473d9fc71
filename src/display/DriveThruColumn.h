#pragma once

#include "FieldBox.h"
#include "GdiCompat.h"
#include "ResourcePicture.h"

#include <memory>
#include <vector>

class QPainter;
class QRegion;
struct SideRecord;

// The column width the layout uses for a drive-thru width: 15 for a negative width (three or
// more drive-thrus have no width of their own), at most 50 so the two columns never overlap.
int DriveThruLayoutWidth(int width);

// The edge of the display a drive-thru column stands at.
enum class ColumnEdge { Left = 1, Right = 2 };

// The narrow column at one edge of the display picturing one lane: a title strip, a box per car
// position with the car's time in its grade colour, and an arrow at its foot. A placeholder
// column (the wizard's preview) is only outlined.
class DriveThruColumn {
public:
    // Most car boxes a column holds: with more, the boxes' heights would drop below zero.
    static constexpr int maxCars = 43;

    // A column at edge `side` with carCount car boxes (0 for a negative count, at most maxCars).
    DriveThruColumn(ColumnEdge side, int carCount, bool placeholder);
    ~DriveThruColumn();
    DriveThruColumn(const DriveThruColumn&) = delete;
    DriveThruColumn& operator=(const DriveThruColumn&) = delete;

    // Places the column at its edge of the area, as wide as DriveThruLayoutWidth(driveThruWidth)
    // percent of it, and lays out its boxes and the arrow.
    void Layout(const PixRect* area, int driveThruWidth);
    // The title from the side's name and each car box from the side's car times.
    void Update(const SideRecord& side);
    // With an area, only the parts that may paint in it.
    void Draw(QPainter& dc, const QRegion* area = nullptr);
    // Deletes the background and the car boxes, leaving their slots empty.
    void ReleaseBoxes();

    std::unique_ptr<FieldBox> background;
    std::unique_ptr<FieldBox> title;
    std::vector<std::unique_ptr<FieldBox>> cars;
    std::unique_ptr<ResourcePicture> arrow;
    PixRect arrowRect;
    ColumnEdge side = ColumnEdge::Left;
    bool placeholder = false;
};
