#include "AppSettings.h"
#include "CMainFrame.h"
#include "ConfigManager.h"
#include "Logger.h"
#include "ProgramFolder.h"
#include "X11Desktop.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

QString HexId(WId window)
{
    return QStringLiteral("0x%1").arg(window, 0, 16);
}

// What the X server says of a window: its root (so its X screen) and whether it is mapped, as
// "0x123 IsViewable"; empty when there is no such window.
QString ServerState(WId window)
{
    const QString tree
        = ToolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), HexId(window)});
    const QString info = ToolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), HexId(window)});
    const QRegularExpressionMatch root
        = QRegularExpression(QStringLiteral("Root window id: (0x[0-9a-f]+)")).match(tree);
    const QRegularExpressionMatch mapped = QRegularExpression(QStringLiteral("Map State: (\\w+)")).match(info);
    if (!root.hasMatch() || !mapped.hasMatch())
        return {};
    return root.captured(1) + u' ' + mapped.captured(1);
}

// The root window of X screen `screen` of the test's server.
QString RootOf(int screen)
{
    const QString display = qEnvironmentVariable("DISPLAY") + u'.' + QString::number(screen);
    const QString info
        = ToolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-display"), display, QStringLiteral("-root")});
    return QRegularExpression(QStringLiteral("Window id: (0x[0-9a-f]+)")).match(info).captured(1);
}

} // namespace

// The frame on a server with two X screens (not one desktop over two monitors): each screen has a
// root window of its own, so a move between them gives the frame a new native window. The window
// manager (openbox) and the tray host (trayer) run on the first screen, as on such a site.
class tst_X11Screens : public QObject {
    Q_OBJECT

public:
    explicit tst_X11Screens(bool serverRuns)
        : serverRuns(serverRuns)
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void moveToTheOtherScreenShowsTheFrame();

private:
    // Waits until the frame is shown maximised on display `display`, mapped on that X screen.
    void VerifyShownOn(CMainFrame& frame, int display);

    bool serverRuns;
    QProcess windowManager;
    QProcess trayHost;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<AppSettings> settings;
};

void tst_X11Screens::initTestCase()
{
    for (const char* tool : {"Xvfb", "openbox", "trayer", "xprop", "xwininfo"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup-deps installs it)").arg(tool)));
    }
    QVERIFY2(serverRuns, "Xvfb did not start");
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(QGuiApplication::screens().size(), 2);
    // Two X screens: neither is a part of the other's desktop.
    QVERIFY(!QGuiApplication::screens().at(0)->virtualSiblings().contains(QGuiApplication::screens().at(1)));

    QVERIFY(StartWindowManager(windowManager));
    QVERIFY(StartTrayHost(trayHost));
}

void tst_X11Screens::cleanupTestCase()
{
    // Ended by their own process ids, like any program this test started.
    for (QProcess* process : {&trayHost, &windowManager}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            process->waitForFinished(5000);
        }
    }
}

void tst_X11Screens::init()
{
    folder = std::make_unique<ProgramFolder>();
    QVERIFY(folder->isValid());
    ConfigManager::Instance()->Unload();
    ConfigManager::Instance()->Load(true);
    settings = std::make_unique<AppSettings>();
    settings->BuildLanguageList();
    EnumerateDisplayDevices(settings->displays);
    QCOMPARE(settings->displays.size(), 2);
}

void tst_X11Screens::cleanup()
{
    settings.reset();
    ConfigManager::Instance()->Unload();
    Logger::Terminate();
    folder.reset();
}

void tst_X11Screens::VerifyShownOn(CMainFrame& frame, int display)
{
    QScreen* screen = QGuiApplication::screens().at(display - 1);
    const QString root = RootOf(display - 1);
    QVERIFY(!root.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(frame.isVisible(), desktopWaitMs);
    QCOMPARE(frame.windowHandle()->screen(), screen);
    const WId window = frame.windowHandle()->winId();
    QTRY_COMPARE_WITH_TIMEOUT(ServerState(window), root + QStringLiteral(" IsViewable"), desktopWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(frame.windowHandle()->isExposed(), desktopWaitMs);
    QVERIFY(frame.isMaximized());
    QTRY_COMPARE_WITH_TIMEOUT(frame.frameGeometry(), screen->availableGeometry(), desktopWaitMs);
}

void tst_X11Screens::moveToTheOtherScreenShowsTheFrame()
{
    CMainFrame frame(*settings);
    frame.showMaximized();
    VerifyShownOn(frame, 1);

    // Chosen from the tray menu, there and back: each time a new native window on the other X
    // screen, shown maximised there, and brought back by "Open" after it was hidden in the tray.
    for (const int display : {2, 1}) {
        const WId before = frame.windowHandle()->winId();
        frame.OnSelectDisplay(CMainFrame::firstDisplayCommand + display - 1);
        QCOMPARE(frame.currentDisplay, display);
        QVERIFY(frame.windowHandle()->winId() != before);
        VerifyShownOn(frame, display);
        QCOMPARE(bool(frame.windowFlags() & Qt::WindowStaysOnTopHint), display != 1);

        frame.hide();
        QTRY_VERIFY_WITH_TIMEOUT(
            !ServerState(frame.windowHandle()->winId()).endsWith(QStringLiteral("IsViewable")), desktopWaitMs);
        frame.OnCommand(CMainFrame::commandOpen);
        VerifyShownOn(frame, display);
    }
}

int main(int argc, char** argv)
{
    return RunOnXvfb<tst_X11Screens>(argc, argv, {"1024x768x24", "1024x768x24"});
}

#include "tst_X11Screens.moc"
