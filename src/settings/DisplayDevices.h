#pragma once

#include "GdiCompat.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

class QScreen;

// One display device: a screen of the desktop and its work area (the screen without panels).
struct devices {
    QString deviceName;
    QString name;
    bool primary = false;
    bool attached = false;
    QPointer<QScreen> monitor;
    PixRect workArea;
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
PixRect PrimaryWorkArea();

// The work area of display `number` (1-based) when it exists, is attached and has a non-empty
// work area; otherwise the primary screen's, so that nothing is ever placed around (0, 0) of an
// unknown desktop.
PixRect DisplayWorkArea(const QList<devices>& list, int number);
