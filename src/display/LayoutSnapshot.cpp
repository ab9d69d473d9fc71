/*
 * Records where each box of the shown parts paints and how it looks, so that two states of a
 * layout can be compared and only the differences repainted. The constructor stores the boxes in a
 * fixed order, and Changed pairs them by index. OpaqueArea separately collects the parts that
 * boxes cover fully.
 */
#include "LayoutSnapshot.h"

#include "Box.h"
#include "BoxGrid.h"
#include "DriveThruColumn.h"
#include "HeaderBanner.h"
#include "ScreenLayout.h"

#include <QDataStream>
#include <QIODevice>

QRegion OpaqueArea(const ScreenLayout& layout)
{
    QRegion area;
    const auto add = [&area](const Box* box) {
        if (box)
            area += box->OpaquePart();
    };
    if (layout.showHeader && layout.header)
        add(layout.header->background.get());
    // A placeholder column is only outlined, so its background covers nothing.
    for (const auto* column : {layout.showLeftColumn ? layout.leftColumn.get() : nullptr,
             layout.showRightColumn ? layout.rightColumn.get() : nullptr})
        if (column && !column->placeholder)
            add(column->background.get());
    if (layout.showGrid && layout.grid)
        layout.grid->ForEachBox([&add](const Box& box) { add(&box); });
    return area;
}

LayoutSnapshot::LayoutSnapshot(const ScreenLayout& layout)
{
    const auto add = [this](const Box* box) {
        if (!box)
            return;
        const QRect bounds = PaintBounds(*box);
        QByteArray look;
        QDataStream out(&look, QIODevice::WriteOnly);
        box->WriteLook(out);
        // The address identifies the box in a later comparison; bounds and look are copies, so
        // later changes to the box do not reach this snapshot.
        parts.push_back({box, bounds, look});
        all |= bounds;
    };
    if (layout.showHeader && layout.header) {
        add(layout.header->background.get());
        add(layout.header->title.get());
        add(layout.header->status.get());
    }
    for (const auto* column : {layout.showLeftColumn ? layout.leftColumn.get() : nullptr,
             layout.showRightColumn ? layout.rightColumn.get() : nullptr}) {
        if (!column)
            continue;
        add(column->background.get());
        add(column->title.get());
        for (const auto& car : column->cars)
            add(car.get());
    }
    if (layout.showGrid && layout.grid)
        layout.grid->ForEachBox([&add](const Box& box) { add(&box); });
}

QRegion LayoutSnapshot::Changed(const LayoutSnapshot& before, const LayoutSnapshot& after)
{
    // With different counts an index no longer means the same box, so everything either snapshot
    // covers is repainted.
    if (before.parts.size() != after.parts.size())
        return QRegion(before.all | after.all);
    QRegion changed;
    for (size_t i = 0; i < before.parts.size(); ++i) {
        const Part& a = before.parts[i];
        const Part& b = after.parts[i];
        // Only the addresses are compared, so a box of the earlier snapshot may already be
        // deleted.
        if (a.part != b.part)
            return QRegion(before.all | after.all);
        // Both places count: a box moved from x 0..10 to 20..30 must be erased at the first and
        // painted at the second.
        if (a.bounds != b.bounds || a.look != b.look)
            changed += a.bounds | b.bounds;
    }
    return changed;
}
