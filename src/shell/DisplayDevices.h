#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

class QScreen;

// A rectangle with exclusive right and bottom edges, as work areas are stored and compared.
struct DeviceRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool IsEmpty() const { return right <= left || bottom <= top; }
    static DeviceRect FromQRect(const QRect& rect);
    friend bool operator==(const DeviceRect&, const DeviceRect&) = default;
};

// One display device: a screen of the desktop and its work area (the screen without panels).
struct devices {
    QString deviceName;
    QString name;
    bool primary = false;
    bool attached = false;
    QPointer<QScreen> monitor;
    DeviceRect workArea;
};

// What the list is built from: one entry per screen, in the order the desktop reports them.
struct ScreenInfo {
    QString name;
    bool primary = false;
    QRect availableGeometry;
    QScreen* screen = nullptr;
};

// The records for `screens`, in their order; every screen is attached.
QList<devices> BuildDeviceList(const QList<ScreenInfo>& screens);

// Empties `list` and fills it from the application's screens, the primary one first.
void EnumerateDisplayDevices(QList<devices>& list);

// Index of the first record whose deviceName equals `deviceName` exactly (same case), or -1.
int FindDisplayDevice(const QList<devices>& list, const QString& deviceName);

// The primary screen's work area; empty when the application has no screen.
DeviceRect PrimaryWorkArea();

// The work area of display `number` (1-based) when it exists, is attached and has a non-empty
// work area; otherwise the primary screen's, so that nothing is ever placed around (0, 0) of an
// unknown desktop.
DeviceRect DisplayWorkArea(const QList<devices>& list, int number);
