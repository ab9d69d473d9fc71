#include "DisplayDevices.h"

#include <QGuiApplication>
#include <QScreen>

QList<devices> BuildDeviceList(const QList<ScreenInfo>& screens)
{
    QList<devices> list;
    list.reserve(screens.size());
    for (const ScreenInfo& info : screens) {
        devices record;
        record.deviceName = info.name;
        // Screen names such as "HDMI-1" carry no "\\.\" prefix to cut, so the name stays whole.
        record.name = info.name;
        record.primary = info.primary;
        // Qt lists only screens that are part of the desktop.
        record.attached = true;
        record.monitor = info.screen;
        record.workArea = PixRect::FromQRect(info.availableGeometry);
        list.append(record);
    }
    return list;
}

void EnumerateDisplayDevices(QList<devices>& list)
{
    list.clear();
    const QScreen* primary = QGuiApplication::primaryScreen();
    QList<ScreenInfo> screens;
    // Matching work areas by screen name would be unreliable (names can be empty or repeat), so
    // each record takes its area from its own screen in one pass.
    for (QScreen* screen : QGuiApplication::screens())
        screens.append({screen->name(), screen == primary, screen->availableGeometry(), screen});
    list = BuildDeviceList(screens);
}

int FindDisplayDevice(const QList<devices>& list, const QString& deviceName)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].deviceName.compare(deviceName, Qt::CaseSensitive) == 0)
            return int(i);
    }
    return -1;
}

PixRect PrimaryWorkArea()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? PixRect::FromQRect(primary->availableGeometry()) : PixRect {};
}

PixRect DisplayWorkArea(const QList<devices>& list, int number)
{
    if (number >= 1 && number <= list.size()) {
        const devices& device = list[number - 1];
        if (device.attached && !device.workArea.IsEmpty())
            return device.workArea;
    }
    return PrimaryWorkArea();
}
