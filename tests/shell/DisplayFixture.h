#pragma once

#include "DisplayDevices.h"

// A display device record with that work area, named after its left edge ("S0", "S800").
inline devices MakeDisplay(const PixRect& area, bool primary, bool attached = true)
{
    devices device;
    device.deviceName = device.name = QStringLiteral("S%1").arg(area.left);
    device.primary = primary;
    device.attached = attached;
    device.workArea = area;
    return device;
}
