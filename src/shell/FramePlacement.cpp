/*
 * Fits the main window to the selected display, falling back to the primary area and then to a
 * fixed size.
 */
#include "FramePlacement.h"

bool IsUsableDisplay(const QList<devices>& displays, int number)
{
    return number >= 1 && number <= displays.size() && displays[number - 1].attached;
}

PixRect PlacementArea(const QList<devices>& displays, int number, const PixRect& primaryArea)
{
    if (IsUsableDisplay(displays, number) && !displays[number - 1].workArea.IsEmpty())
        return displays[number - 1].workArea;
    return primaryArea;
}

FramePlacement InitialPlacement(int selectedDisplay, const QList<devices>& displays, const PixRect& primaryArea)
{
    PixRect area = PlacementArea(displays, selectedDisplay, primaryArea);
    if (area.IsEmpty())
        area = {};
    const int areaWidth = area.right - area.left;
    const int areaHeight = area.bottom - area.top;
    // A 1920 x 1040 area gives 1440 x 780.
    const int width = areaWidth > 0 ? areaWidth - areaWidth / 4 : 500;
    const int height = areaHeight > 0 ? areaHeight - areaHeight / 4 : 400;
    // Topmost follows the requested number, even when the display was unusable and the primary
    // area was taken.
    return {QRect(area.left, area.top, width, height), selectedDisplay > 1};
}
