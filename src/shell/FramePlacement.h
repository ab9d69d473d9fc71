#pragma once

#include "DisplayDevices.h"

#include <QList>
#include <QRect>

// Where the main window goes before it is shown maximised: its restored geometry and whether it
// stays on top of other windows.
struct FramePlacement {
    QRect geometry;
    bool topmost = false;
};

// The largest number of displays the tray menu lists: the ids after them belong to the languages.
inline constexpr int maxListedDisplays = 21;

// True when display `number` (1-based) is in the list and attached.
bool IsUsableDisplay(const QList<devices>& displays, int number);

// The work area to place a window on display `number`: its own when the display is usable and its
// area is not empty, else `primaryArea`, so a window never ends up 0 x 0 at the origin of an
// unknown desktop.
PixRect PlacementArea(const QList<devices>& displays, int number, const PixRect& primaryArea);

// The restored window for `selectedDisplay`: three quarters of the display's work area from its
// top-left corner (500 x 400 when even the fallback area is empty), topmost on any display but
// the first.
FramePlacement InitialPlacement(int selectedDisplay, const QList<devices>& displays, const PixRect& primaryArea);
