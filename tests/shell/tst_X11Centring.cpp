#include "ConfigManager.h"
#include "DisplayFixture.h"
#include "FrameCentring.h"
#include "ProgramFolder.h"
#include "QELMessageBox.h"
#include "XvfbServer.h"
#include "ZAVOPropertySheet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// The X server and the window manager answer in their own time, slowly on a loaded machine.
constexpr int desktopWaitMs = 20000;

// The window manager, started before the application connects, as on a desktop: Qt reads what
// the window manager supports when it connects.
class WindowManager {
public:
    WindowManager() = default;
    ~WindowManager()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // True once openbox runs on `display` and has announced itself on the root window.
    bool Start(const QByteArray& display)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
            return false;
        std::vector<std::string> arguments {"openbox"};
        std::vector<char*> argv {arguments[0].data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = ::posix_spawnp(&pid, "openbox", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            pid = -1;
            return false;
        }
        // No event loop runs yet: ask the root window until the check window is there.
        const std::string command = "DISPLAY=" + display.toStdString() + " xprop -root _NET_SUPPORTING_WM_CHECK";
        for (QElapsedTimer clock; !clock.isValid() || clock.elapsed() < desktopWaitMs;) {
            if (!clock.isValid())
                clock.start();
            std::string output;
            if (FILE* pipe = ::popen(command.c_str(), "r")) {
                char buffer[256];
                while (std::fgets(buffer, sizeof buffer, pipe))
                    output += buffer;
                ::pclose(pipe);
            }
            if (output.find("window id") != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    pid_t pid = -1;
};

QString Describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Waits for the window manager to frame the shown window (a title bar above it), then for the
// frame to stand centred in `area`.
void ExpectFrameCentred(const QWidget& window, const PixRect& area)
{
    QTRY_VERIFY_WITH_TIMEOUT(window.frameGeometry().height() > window.height(), desktopWaitMs);
    const QPoint expected = FrameCentring::CentredPosition(area, window.frameGeometry().size());
    QTRY_VERIFY2_WITH_TIMEOUT(window.frameGeometry().topLeft() == expected,
        qPrintable(QStringLiteral("frame %1, expected at %2,%3")
                       .arg(Describe(window.frameGeometry()))
                       .arg(expected.x())
                       .arg(expected.y())),
        desktopWaitMs);
}

} // namespace

Q_DECLARE_METATYPE(PixRect)

// The centred sheet and message box on a real X server under a window manager that frames its
// windows (openbox): the window manager's title bar and borders are not known when a window is
// first shown, and the frame, not the client area, is what must sit in the middle of the first
// display. Each window is shown once, as the program shows it.
class tst_X11Centring : public QObject {
    Q_OBJECT

public:
    tst_X11Centring(bool serverRuns, bool windowManagerRuns)
        : serverRuns(serverRuns)
        , windowManagerRuns(windowManagerRuns)
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();

    void sheetFrameIsCentredAtItsFirstShow_data();
    void sheetFrameIsCentredAtItsFirstShow();
    void messageBoxFrameIsCentredAtItsFirstShow_data();
    void messageBoxFrameIsCentredAtItsFirstShow();

private:
    static void Areas();

    bool serverRuns;
    bool windowManagerRuns;
    // The sheet's pages read the settings: an empty store in a folder of the test's own.
    ProgramFolder folder;
};

void tst_X11Centring::initTestCase()
{
    for (const char* tool : {"Xvfb", "openbox", "xprop"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup-deps installs it)").arg(tool)));
    }
    QVERIFY2(serverRuns, "Xvfb did not start");
    QVERIFY(folder.isValid());
    ConfigManager::Instance()->Unload();
    ConfigManager::Instance()->Load(true);
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(windowManagerRuns, "openbox did not start");
    // openbox announces itself on the root window before it manages windows, and a window mapped
    // in between is never mapped at all: a probe is shown anew until the window manager frames it.
    const auto probeFramed = [] {
        QWidget probe;
        probe.resize(100, 100);
        probe.show();
        return QTest::qWaitForWindowExposed(&probe, 2000)
            && QTest::qWaitFor([&probe] { return probe.frameGeometry().height() > probe.height(); }, 2000);
    };
    bool framed = false;
    for (int attempt = 0; attempt < 10 && !framed; ++attempt)
        framed = probeFramed();
    QVERIFY2(framed, "openbox frames no window");
}

void tst_X11Centring::cleanupTestCase()
{
    ConfigManager::Instance()->Unload();
}

void tst_X11Centring::Areas()
{
    QTest::addColumn<PixRect>("area");
    // The X server's screen is 1280 x 1024.
    QTest::newRow("whole screen") << PixRect {0, 0, 1280, 1024};
    QTest::newRow("below a panel, odd sizes") << PixRect {0, 31, 1001, 1024};
    QTest::newRow("right part") << PixRect {400, 0, 1280, 1024};
}

void tst_X11Centring::sheetFrameIsCentredAtItsFirstShow_data()
{
    Areas();
}

void tst_X11Centring::sheetFrameIsCentredAtItsFirstShow()
{
    QFETCH(PixRect, area);

    ZAVOPropertySheet sheet;
    sheet.centreOnFirstDisplay = true;
    sheet.firstDisplayArea = area;
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet, desktopWaitMs));
    ExpectFrameCentred(sheet, area);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(sheet.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

void tst_X11Centring::messageBoxFrameIsCentredAtItsFirstShow_data()
{
    Areas();
}

void tst_X11Centring::messageBoxFrameIsCentredAtItsFirstShow()
{
    QFETCH(PixRect, area);

    QELMessageBox box;
    box.Setup(QStringLiteral("Error saving configuration."), QELMessageBox::typeError, true, {MakeDisplay(area, true)});
    box.open();
    QVERIFY(QTest::qWaitForWindowExposed(&box, desktopWaitMs));
    ExpectFrameCentred(box, area);
    box.reject();
}

int main(int argc, char** argv)
{
    // The X server must run before the application connects to it; without Xvfb the test runs
    // offscreen and skips.
    XvfbServer server;
    const bool serverRuns = server.Start();
    if (serverRuns) {
        qputenv("DISPLAY", server.Display());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    WindowManager windowManager;
    const bool windowManagerRuns = serverRuns && windowManager.Start(server.Display());
    int result = 0;
    {
        QApplication application(argc, argv);
        tst_X11Centring test(serverRuns, windowManagerRuns);
        result = QTest::qExec(&test, argc, argv);
    }
    return result;
}

#include "tst_X11Centring.moc"
