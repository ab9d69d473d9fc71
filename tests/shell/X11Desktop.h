#pragma once

#include "XvfbServer.h"

#include <QApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTest>

#include <string>
#include <vector>

// What the tests of the frame on a real X server share: its tools' output, and the window manager
// and tray host started as on a restaurant's desktop.

// The X server, the window manager and the tray host answer in their own time, slowly on a loaded
// machine.
inline constexpr int desktopWaitMs = 20000;

// What `program` printed on its standard output; empty when it did not end within 10 s.
inline QString ToolOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000))
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Starts openbox; true once it has announced itself on the root window.
inline bool StartWindowManager(QProcess& windowManager)
{
    windowManager.setProcessChannelMode(QProcess::MergedChannels);
    windowManager.start(QStringLiteral("openbox"), {});
    return windowManager.waitForStarted() && QTest::qWaitFor([] {
        return ToolOutput(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
            .contains(QStringLiteral("window id"));
    }, desktopWaitMs);
}

// Starts trayer on the bottom edge; true once the application sees a notification area.
inline bool StartTrayHost(QProcess& trayHost)
{
    trayHost.setProcessChannelMode(QProcess::MergedChannels);
    trayHost.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("bottom")});
    return trayHost.waitForStarted() && QTest::qWaitFor(&QSystemTrayIcon::isSystemTrayAvailable, desktopWaitMs);
}

// The main of such a test: the X server is started before the application connects to it, with
// one X screen per entry of `screens`; without Xvfb the test runs offscreen and skips. `Test` is
// made from whether the server runs.
template <typename Test> int RunOnXvfb(int argc, char** argv, std::vector<std::string> screens)
{
    XvfbServer server(std::move(screens));
    const bool serverRuns = server.Start();
    if (serverRuns) {
        qputenv("DISPLAY", server.Display());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication application(argc, argv);
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    Test test(serverRuns);
    return QTest::qExec(&test, argc, argv);
}
