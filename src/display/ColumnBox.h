#pragma once

#include "Box.h"
#include "ColumnBoxCell.h"
#include "FieldBox.h"

#include <memory>
#include <vector>

struct SideRecord;

// All events of one side as a table: a row per event with its name, time, average and TARGET %,
// and under the rows a footer with the side's lane counters while the timer reports them.
class ColumnBox : public Box {
public:
    // A box of that size in percent with that many rows (none for a count below 1), laid out
    // for a shown footer.
    ColumnBox(float width, float height, int rows, BoxOrientation orientation);

    // Fills the rows and the footer from the side; shows or hides the footer with the side's
    // present flag, laying the rows out again in the area last laid out in.
    void Update(const SideRecord& side);
    // The rows' percent geometry for the current footerShown; the footer stays where it is.
    void RelayoutRows();

    void Layout(const PixRect* area) override;
    void Draw(QPainter& dc) override;
    QString ToXml() override;
    // The frame, then the rows' looks and the footer's while it is shown.
    void WriteLook(QDataStream& out) const override;
    // With the paint bounds of the rows and the footer.
    QRect PaintArea() const override;

    std::vector<std::unique_ptr<ColumnBoxCell>> rows;
    FieldBox footer;
    bool footerShown = true;

private:
    // Row height in percent of the box for n rows, never below 0.
    float RowHeight() const;

    PixRect lastArea;
};

// The row height in percent for n rows with or without the footer: (100 - G) * k / 100 with
// G = 6n, k = 92 / n with the footer and G = 5n, k = 100 / n without; 0 for no rows, and never
// below 0.
float ColumnRowHeight(int rowCount, bool footerShown);
