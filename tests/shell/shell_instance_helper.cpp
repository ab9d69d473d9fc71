// Starts like the program does: the single-instance check first. As the first instance it
// prints "first" and waits with a window hidden as in the tray; as a later one it prints
// "second" and ends with exit code 3.
// Arguments: "answer" (answer probes and come to the front), "silent" (never answer, like an
// instance still in its start-up dialogs), or one of two instances that are ending, whose event
// loop no longer runs while they still hold the lock: "ending" ends as soon as a later start's
// probe has come and gone, "ending-held" keeps the lock until its stdin is closed. A second
// argument gives a later start's wait for an ending instance's lock in milliseconds.

#include "SingleInstance.h"
#include "TextHelpers.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString mode = app.arguments().value(1);
    const bool answer = mode == QStringLiteral("answer");
    const bool ending = mode.startsWith(QStringLiteral("ending"));

    SingleInstance instance(GetInstanceMutexName());
    if (app.arguments().size() > 2)
        instance.SetExitingWaitForTests(app.arguments().at(2).toInt());
    if (instance.ActivatePreviousInstance()) {
        std::printf("second\n");
        return 3;
    }

    QWidget window;
    window.setWindowState(Qt::WindowMinimized);
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window] {
        SingleInstance::BringToFront(&window);
        std::printf("front visible=%d minimized=%d\n", int(window.isVisible()), int(window.isMinimized()));
        std::fflush(stdout);
    });
    if ((answer || ending) && !instance.StartAnswering())
        return 4;
    std::printf("first\n");
    std::fflush(stdout);
    if (!ending)
        return app.exec();

    // Like the exit sequence: the event loop is over, the socket still takes connections and the
    // lock is still held. Nothing here answers a probe.
    if (mode == QStringLiteral("ending-held")) {
        while (std::getchar() != EOF) { }
        return 0;
    }
    // The later start's probe reaches this instance's server; it is taken without an answer, and
    // the instance ends once the later start has given up on it.
    auto* server = instance.findChild<QLocalServer*>();
    if (!server)
        return 5;
    // Without its event loop the instance would not read the probe; the wait below takes it.
    QObject::disconnect(server, nullptr, &instance, nullptr);
    if (!server->waitForNewConnection(30000))
        return 6;
    std::unique_ptr<QLocalSocket> probe(server->nextPendingConnection());
    if (probe && probe->state() == QLocalSocket::ConnectedState)
        probe->waitForDisconnected(30000);
    return 0;
}
