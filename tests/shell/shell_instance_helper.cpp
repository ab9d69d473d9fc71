// Starts like the program does: the single-instance check first. As the first instance it
// prints "first" and waits with a window hidden as in the tray; as a later one it prints
// "second" and ends with exit code 3.
// Arguments: "answer" (answer probes and come to the front) or "silent" (never answer, like an
// instance still in its start-up dialogs).

#include "SingleInstance.h"
#include "TextHelpers.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool answer = app.arguments().value(1) == QStringLiteral("answer");

    SingleInstance instance(GetInstanceMutexName());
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
    if (answer && !instance.StartAnswering())
        return 4;
    std::printf("first\n");
    std::fflush(stdout);
    return app.exec();
}
