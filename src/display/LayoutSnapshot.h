#pragma once

#include <QByteArray>
#include <QRect>
#include <QRegion>

#include <vector>

class Box;
class ScreenLayout;

// What every part of a screen layout shows at one moment, kept to find the parts that a packet
// changed: the display then repaints those alone, and the rest of the window keeps its pixels.
// Each part's look and paint bounds come from the box itself (Box::WriteLook, PaintBounds).
class LayoutSnapshot {
public:
    explicit LayoutSnapshot(const ScreenLayout& layout);

    // The paint bounds of every part whose look differs between two snapshots of one layout;
    // everything both snapshots cover when the parts themselves differ (a reload in between).
    static QRegion Changed(const LayoutSnapshot& before, const LayoutSnapshot& after);

private:
    struct Part {
        const void* part = nullptr;
        QRect bounds;
        QByteArray look;
    };
    std::vector<Part> parts;
    QRect all;
};

// The part of the layout's shown parts that they fill with opaque colour whatever their data:
// the background picture need not be drawn there.
QRegion OpaqueArea(const ScreenLayout& layout);
