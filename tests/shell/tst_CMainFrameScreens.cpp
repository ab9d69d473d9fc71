/*
 * Checks on a desktop of two real offscreen screens that the frame appears on the chosen display
 * and moves when another is chosen, from the menu or in the wizard. The displays in the settings
 * are read from the application's screens, so display n is the screen at index n - 1. Most
 * placements are awaited, since the window system reports a move or a maximised size only once
 * events are processed.
 */
#include "AppSettings.h"
#include "CMainFrame.h"
#include "CQELView.h"
#include "MainFrameFactory.h"
#include "ConfigManager.h"
#include "ProgramFolder.h"
#include "TrayPort.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

// Runs on an offscreen desktop of two screens side by side (see the test's environment).
namespace {

// A tray that is never available and ignores what it is given, as these tests look only at the
// window.
class NoTray : public TrayPort {
public:
    bool IsAvailable() const override { return false; }
    void Add(const QIcon&, const QString&, QMenu*) override { }
    void SetMenu(QMenu*) override { }
    void Remove() override { }
};

} // namespace

class tst_CMainFrameScreens : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void placedOnTheChosenScreen_data();
    void placedOnTheChosenScreen();
    void menuMovesTheFrame();
    void wizardChangingTheDisplayMovesTheFrame();

private:
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<AppSettings> settings;
};

void tst_CMainFrameScreens::init()
{
    // A failure here keeps the test from running, which would otherwise ask for a screen that is
    // not there.
    QCOMPARE(QGuiApplication::screens().size(), 2);
    folder = std::make_unique<ProgramFolder>();
    ConfigManager::Instance()->Unload();
    ConfigManager::Instance()->Load(true);
    settings = std::make_unique<AppSettings>();
    settings->BuildLanguageList();
    // Fills the list from the actual screens, so that the displays' places agree with the geometry
    // Qt reports.
    EnumerateDisplayDevices(settings->displays);
}

void tst_CMainFrameScreens::cleanup()
{
    settings.reset();
    ConfigManager::Instance()->Unload();
    folder.reset();
}

// The restored size is three quarters of the screen, placed at its top left corner: 1920 - 480 =
// 1440 by 1080 - 270 = 810 on the first, and 1280 - 320 = 960 by 1024 - 256 = 768 on the second,
// which begins at x = 1920. Only the second, not being primary, keeps the frame on top.
void tst_CMainFrameScreens::placedOnTheChosenScreen_data()
{
    QTest::addColumn<int>("display");
    QTest::addColumn<QRect>("restored");
    QTest::addColumn<bool>("topmost");
    QTest::newRow("display 1") << 1 << QRect(0, 0, 1440, 810) << false;
    QTest::newRow("display 2") << 2 << QRect(1920, 0, 960, 768) << true;
}

void tst_CMainFrameScreens::placedOnTheChosenScreen()
{
    QFETCH(int, display);
    QFETCH(QRect, restored);
    QFETCH(bool, topmost);

    settings->selectedDisplay = display;
    CMainFrame frame(*settings, std::make_unique<NoTray>());
    // Checked before the frame is shown, so this is the geometry its constructor chose.
    QCOMPARE(frame.geometry(), restored);
    QCOMPARE(bool(frame.windowFlags() & Qt::WindowStaysOnTopHint), topmost);

    frame.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QScreen* expected = QGuiApplication::screens().at(display - 1);
    QCOMPARE(frame.windowHandle()->screen(), expected);
    // Lying within the available area and having its size together mean that the frame fills it
    // exactly.
    QTRY_VERIFY(expected->availableGeometry().contains(frame.frameGeometry()));
    QCOMPARE(frame.frameGeometry().size(), expected->availableGeometry().size());
}

void tst_CMainFrameScreens::menuMovesTheFrame()
{
    CMainFrame frame(*settings, std::make_unique<NoTray>());
    frame.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QScreen* second = QGuiApplication::screens().at(1);

    // Ids follow the display numbers, so the first id plus 1 is display 2. The settings and the
    // frame's own number change within the call; the window follows later.
    frame.OnSelectDisplay(CMainFrame::firstDisplayCommand + 1);
    QCOMPARE(settings->selectedDisplay, 2);
    QCOMPARE(frame.currentDisplay, 2);
    QTRY_COMPARE(frame.windowHandle()->screen(), second);
    QVERIFY(frame.windowFlags() & Qt::WindowStaysOnTopHint);
    // Changing the on-top flag and the screen must not cost the frame its maximised state.
    QVERIFY(frame.isMaximized());
    QTRY_COMPARE(frame.frameGeometry(), second->availableGeometry());

    // Back on the primary screen the frame is no longer kept on top.
    frame.OnSelectDisplay(CMainFrame::firstDisplayCommand);
    QTRY_COMPARE(frame.windowHandle()->screen(), QGuiApplication::primaryScreen());
    QVERIFY(!(frame.windowFlags() & Qt::WindowStaysOnTopHint));
    QTRY_COMPARE(frame.frameGeometry(), QGuiApplication::primaryScreen()->availableGeometry());
}

void tst_CMainFrameScreens::wizardChangingTheDisplayMovesTheFrame()
{
    // The frame made below contains the real view, which loads its template while it is
    // constructed; one that is missing would bring up a modal message box and hold up the test.
    QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("templates")));
    QVERIFY(QFile::copy(QStringLiteral(ZAVORA_FIXTURES "/shell/two-lanes.xml"),
        folder->filePath(QStringLiteral("templates/two-lanes.xml"))));
    settings->templateName = QStringLiteral("two-lanes.xml");
    settings->driveThrus = 2;
    std::unique_ptr<QWidget> window = CreateMainFrame(*settings);
    auto* frame = qobject_cast<CMainFrame*>(window.get());
    QVERIFY(frame);
    auto* view = qobject_cast<CQELView*>(frame->centralWidget());
    QVERIFY(view);
    frame->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QScreen* first = QGuiApplication::screens().at(0);
    QScreen* second = QGuiApplication::screens().at(1);

    // A wizard run that keeps the display leaves the frame where it is.
    view->runWizard = [](AppSettings&, bool) { return true; };
    view->OnConfigure();
    QCOMPARE(frame->windowHandle()->screen(), first);

    view->runWizard = [](AppSettings& wizardSettings, bool) {
        // Changes the setting alone. The frame is not told directly, so it can move only because
        // the view passes the change on after the wizard.
        wizardSettings.selectedDisplay = 2;
        return true;
    };
    view->OnConfigure();
    QCOMPARE(frame->currentDisplay, 2);
    QTRY_COMPARE(frame->windowHandle()->screen(), second);
    QTRY_COMPARE(frame->frameGeometry(), second->availableGeometry());
}

QTEST_MAIN(tst_CMainFrameScreens)
#include "tst_CMainFrameScreens.moc"
