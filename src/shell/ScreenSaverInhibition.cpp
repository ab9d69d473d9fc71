/*
 * Holds at most one inhibition through blocking D-Bus calls: Inhibit keeps the bus and the cookie
 * from the reply, and Release hands that cookie back on the same bus.
 */
#include "ScreenSaverInhibition.h"

#include "Logger.h"

#include <QDBusMessage>
#include <QDBusReply>

namespace {

const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString interface = QStringLiteral("org.freedesktop.ScreenSaver");
// A screen saver that does not answer must not hold up the start-up.
constexpr int callTimeoutMs = 2000;

} // namespace

ScreenSaverInhibition::~ScreenSaverInhibition()
{
    Release();
}

bool ScreenSaverInhibition::Inhibit(const QString& application, const QDBusConnection& bus)
{
    // Asking again would overwrite the cookie, and the first inhibition could no longer be ended.
    if (held)
        return true;
    if (!bus.isConnected()) {
        Logger::Info(QStringLiteral("No session bus: the screen saver is left as it is."));
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Inhibit"));
    call << application << QStringLiteral("Drive-thru display");
    const QDBusReply<uint> reply = bus.call(call, QDBus::Block, callTimeoutMs);
    // An error, a time-out and a reply that is not a uint all end here.
    if (!reply.isValid()) {
        Logger::Info(QStringLiteral("No screen saver service: the screen saver is left as it is (")
            + reply.error().message() + u')');
        return false;
    }
    connection = bus;
    cookie = reply.value();
    held = true;
    return true;
}

void ScreenSaverInhibition::Release()
{
    if (!held)
        return;
    // Cleared before the call, so a second Release, such as the destructor's, sends nothing,
    // whatever the service answers.
    held = false;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("UnInhibit"));
    call << cookie;
    connection.call(call, QDBus::Block, callTimeoutMs);
}
