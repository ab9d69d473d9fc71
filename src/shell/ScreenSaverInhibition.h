#pragma once

#include <QDBusConnection>
#include <QString>

// Keeps the session's screen saver from starting while the program runs, through the
// org.freedesktop.ScreenSaver service of the session bus. The inhibition ends with the object
// (or the process): nothing outlives the program.
class ScreenSaverInhibition {
public:
    ScreenSaverInhibition() = default;
    ~ScreenSaverInhibition();
    ScreenSaverInhibition(const ScreenSaverInhibition&) = delete;
    ScreenSaverInhibition& operator=(const ScreenSaverInhibition&) = delete;

    // Asks `bus` for an idle inhibition in the name of `application`. Without a bus or a screen
    // saver service it logs one INFO line and does nothing else. Returns true when held.
    bool Inhibit(const QString& application, const QDBusConnection& bus = QDBusConnection::sessionBus());

    // Ends a held inhibition; nothing happens when none is held.
    void Release();

    bool IsHeld() const { return held; }

private:
    QDBusConnection connection {QString()};
    uint cookie = 0;
    bool held = false;
};
