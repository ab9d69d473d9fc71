#include "AppSettings.h"
#include "CMainFrame.h"
#include "ConfigManager.h"
#include "DisplayFixture.h"
#include "Logger.h"
#include "ProgramFolder.h"
#include "X11Desktop.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

// The window's _NET_WM_STATE list as xprop shows it: "_NET_WM_STATE_ABOVE, ...", or empty.
QString StatesOf(WId window)
{
    const QString line = ToolOutput(QStringLiteral("xprop"),
        {QStringLiteral("-id"), QStringLiteral("0x%1").arg(window, 0, 16), QStringLiteral("_NET_WM_STATE")});
    const qsizetype equals = line.indexOf(u'=');
    return equals < 0 ? QString() : line.mid(equals + 1).trimmed();
}

// The windows the window manager manages.
QString ManagedWindows()
{
    return ToolOutput(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")});
}

} // namespace

// The frame on a real X server, under a window manager that honours the EWMH states (openbox),
// with a real tray host (trayer) that is started and ended: the task bar, the stay-on-top state and
// a tray that goes away while the window is hidden in it.
class tst_X11Frame : public QObject {
    Q_OBJECT

public:
    explicit tst_X11Frame(bool serverRuns)
        : serverRuns(serverRuns)
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void taskbarStatesFollowTheTray_data();
    void taskbarStatesFollowTheTray();
    void topmostSwitchKeepsTheNativeWindow();
    void trayLeavingShowsTheHiddenWindow();

private:
    void StartTray();
    void EndTray();

    bool serverRuns;
    QProcess windowManager;
    std::unique_ptr<QProcess> trayHost;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<AppSettings> settings;
};

void tst_X11Frame::initTestCase()
{
    for (const char* tool : {"Xvfb", "openbox", "trayer", "xprop"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup-deps installs it)").arg(tool)));
    }
    QVERIFY2(serverRuns, "Xvfb did not start");
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(StartWindowManager(windowManager));
}

void tst_X11Frame::cleanupTestCase()
{
    if (windowManager.state() != QProcess::NotRunning) {
        windowManager.terminate();
        windowManager.waitForFinished(5000);
    }
}

void tst_X11Frame::init()
{
    folder = std::make_unique<ProgramFolder>();
    QVERIFY(folder->isValid());
    ConfigManager::Instance()->Unload();
    ConfigManager::Instance()->Load(true);
    settings = std::make_unique<AppSettings>();
    settings->BuildLanguageList();
    settings->displays = {MakeDisplay({0, 0, 640, 1024}, true), MakeDisplay({640, 0, 1280, 1024}, false)};
}

void tst_X11Frame::cleanup()
{
    settings.reset();
    EndTray();
    ConfigManager::Instance()->Unload();
    Logger::Terminate();
    folder.reset();
}

void tst_X11Frame::StartTray()
{
    trayHost = std::make_unique<QProcess>();
    QVERIFY(StartTrayHost(*trayHost));
}

void tst_X11Frame::EndTray()
{
    if (!trayHost)
        return;
    // Ended by its own process id, like any program this test started.
    trayHost->terminate();
    QVERIFY(trayHost->waitForFinished(desktopWaitMs));
    trayHost.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!QSystemTrayIcon::isSystemTrayAvailable(), desktopWaitMs);
}

void tst_X11Frame::taskbarStatesFollowTheTray_data()
{
    QTest::addColumn<bool>("withTray");
    QTest::newRow("tray") << true;
    // With nothing in a tray, the task bar is the only way back to a minimised window.
    QTest::newRow("no tray") << false;
}

void tst_X11Frame::taskbarStatesFollowTheTray()
{
    QFETCH(bool, withTray);
    if (withTray)
        StartTray();
    CMainFrame frame(*settings);
    frame.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&frame, desktopWaitMs));
    const WId window = frame.windowHandle()->winId();
    QTRY_VERIFY_WITH_TIMEOUT(ManagedWindows().contains(QStringLiteral("0x%1").arg(window, 0, 16)), desktopWaitMs);
    const auto offTaskbar = [window] {
        const QString states = StatesOf(window);
        return states.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"))
            && states.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER"));
    };
    QTRY_COMPARE_WITH_TIMEOUT(offTaskbar(), withTray, desktopWaitMs);
    QVERIFY(StatesOf(window).contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")));
    if (!withTray)
        return;

    // Hidden in the tray (where a minimise puts it) and back: the window manager forgot the states
    // while the window was withdrawn, and the frame gives them again.
    frame.hide();
    frame.OnTrayNotify(QSystemTrayIcon::DoubleClick);
    QTRY_VERIFY_WITH_TIMEOUT(frame.isVisible(), desktopWaitMs);
    QCOMPARE(frame.windowHandle()->winId(), window);
    QTRY_VERIFY2(offTaskbar(), qPrintable(StatesOf(window)));
}

void tst_X11Frame::topmostSwitchKeepsTheNativeWindow()
{
    StartTray();
    CMainFrame frame(*settings);
    frame.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&frame, desktopWaitMs));
    const WId window = frame.windowHandle()->winId();
    const QString windowId = QStringLiteral("0x%1").arg(window, 0, 16);
    QTRY_VERIFY_WITH_TIMEOUT(ManagedWindows().contains(windowId), desktopWaitMs);
    QVERIFY(!StatesOf(window).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));

    // Display 2 is not the primary one: the frame goes there and stays on top, in the same window.
    frame.OnSelectDisplay(CMainFrame::firstDisplayCommand + 1);
    QVERIFY(frame.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(frame.windowHandle()->winId(), window);
    QTRY_VERIFY_WITH_TIMEOUT(StatesOf(window).contains(QStringLiteral("_NET_WM_STATE_ABOVE")), desktopWaitMs);
    QVERIFY(StatesOf(window).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")));

    // Hidden in the tray and shown again: still the same window, still on top.
    frame.hide();
    frame.OnOpen();
    QTRY_VERIFY_WITH_TIMEOUT(frame.isVisible(), desktopWaitMs);
    QCOMPARE(frame.windowHandle()->winId(), window);
    QTRY_VERIFY_WITH_TIMEOUT(ManagedWindows().contains(windowId), desktopWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(StatesOf(window).contains(QStringLiteral("_NET_WM_STATE_ABOVE")), desktopWaitMs);
    QVERIFY(StatesOf(window).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")));

    // Back to the primary display: no longer on top.
    frame.OnSelectDisplay(CMainFrame::firstDisplayCommand);
    QVERIFY(!(frame.windowFlags() & Qt::WindowStaysOnTopHint));
    QTRY_VERIFY_WITH_TIMEOUT(!StatesOf(window).contains(QStringLiteral("_NET_WM_STATE_ABOVE")), desktopWaitMs);
    frame.hide();
    frame.OnOpen();
    QTRY_VERIFY_WITH_TIMEOUT(frame.isVisible(), desktopWaitMs);
    QCOMPARE(frame.windowHandle()->winId(), window);
    QTRY_VERIFY_WITH_TIMEOUT(StatesOf(window).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), desktopWaitMs);
    QVERIFY(!StatesOf(window).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
}

void tst_X11Frame::trayLeavingShowsTheHiddenWindow()
{
    StartTray();
    CMainFrame frame(*settings);
    frame.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&frame, desktopWaitMs));
    const WId window = frame.windowHandle()->winId();
    frame.hide();

    EndTray();
    QTRY_VERIFY_WITH_TIMEOUT(frame.isVisible(), CMainFrame::trayWatchMs + desktopWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(frame.isMaximized(), desktopWaitMs);
    // Without a tray the frame is on the task bar again, so a minimised window can be found.
    QTRY_VERIFY_WITH_TIMEOUT(!StatesOf(window).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), desktopWaitMs);

    // A tray host that comes back takes the frame off the task bar again.
    StartTray();
    QTRY_VERIFY_WITH_TIMEOUT(StatesOf(window).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")),
        CMainFrame::trayWatchMs + desktopWaitMs);
}

int main(int argc, char** argv)
{
    return RunOnXvfb<tst_X11Frame>(argc, argv, {"1280x1024x24"});
}

#include "tst_X11Frame.moc"
