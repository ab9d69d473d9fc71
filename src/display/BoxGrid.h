#pragma once

#include "GdiCompat.h"

#include <QPoint>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class Box;
class QPainter;
class QRegion;
struct SideRecord;

// How a grid's strips run: each a row of boxes, the rows one under another ("rowwise" in the
// template), or each a column, the columns side by side ("colwise").
enum class GridFlow { Rowwise = 0, Colwise = 1 };

// The boxes of one template, strip by strip, in percent of the grid's area. The grid is the only
// owner of its boxes; a slot is empty only after DeleteBox, and every operation passes over empty
// slots.
class BoxGrid {
public:
    using Strip = std::vector<std::unique_ptr<Box>>;
    using Strips = std::vector<Strip>;

    BoxGrid();
    ~BoxGrid();
    BoxGrid(const BoxGrid&) = delete;
    BoxGrid& operator=(const BoxGrid&) = delete;

    // Takes over the boxes strip by strip with a flow and runs the percent flow layout, which
    // scales the sizes in place. Once per grid: a later call does nothing.
    void SetBoxes(Strips boxes, GridFlow flow);
    // Places every box in percent by the flow: strips side by side or one under another with
    // 1 percent gaps, the sizes scaled so that everything fits.
    void ComputePercentLayout();
    // Lays every box out in the grid's area in pixels.
    void LayoutAll(const PixRect* area);
    // Draws every box; with an area, only the boxes that may paint in it.
    void DrawAll(QPainter& dc, const QRegion* area = nullptr);
    // Deletes every box, leaving no strip and no selected box.
    void Clear();
    // Deletes the box in that slot and leaves the slot empty; indices outside the grid do nothing.
    void DeleteBox(int row, int column);
    // Puts `box` in that slot in one step, destroying the box it held; when that was the selected
    // box, no box is selected afterwards. False, with `box` destroyed and the grid unchanged, for
    // a slot outside the grid or a null box.
    bool ReplaceBox(int row, int column, std::unique_ptr<Box> box);

    // Fills every box from the side it names among the first two sides (in side-name order);
    // startTime is the start time of day of the packet the sides come from, for the charts'
    // daily reset.
    void RefreshFromData(const std::vector<SideRecord>& sides, const QString& startTime);
    // Selects the last box in grid order whose rectangle holds the point (right and bottom edges
    // outside), giving it a 2-pixel black outline and every other box a 1-pixel one. A miss keeps
    // the previous selection. True on a hit.
    bool SelectBoxAt(const QPoint* point);
    // True when every box has what it needs; an incomplete field box shows its value in red.
    bool ValidateSelections();

    // The texts of the selected box; the setters do nothing and the getters give an empty text
    // while no box is selected.
    void SetSelectedInformation(const QString& text);
    void SetSelectedEvent(const QString& text);
    void SetSelectedChartType(const QString& text);
    void SetSelectedSide(const QString& text);
    QString GetSelectedInformation() const;
    QString GetSelectedEvent() const;
    QString GetSelectedSide() const;
    QString GetSelectedChartType() const;

    // Calls f with every box, strip by strip in grid order, passing over empty slots.
    template <typename F> void ForEachBox(F&& f)
    {
        for (const Strip& strip : strips)
            for (const std::unique_ptr<Box>& box : strip)
                if (box)
                    f(*box);
    }
    template <typename F> void ForEachBox(F&& f) const
    {
        for (const Strip& strip : strips)
            for (const std::unique_ptr<Box>& box : strip)
                if (box)
                    f(std::as_const(*box));
    }

    Strips strips;
    Box* selected = nullptr; // not owned
    GridFlow flow = GridFlow::Rowwise;

private:
    bool boxesSet = false;
};
