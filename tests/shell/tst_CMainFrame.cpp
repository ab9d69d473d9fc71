/*
 * Checks the main frame against a fake notification area: its tray menu, the commands chosen
 * there, and where the window is placed. A test gets a fresh program folder, reloaded
 * configuration, logger and settings with two made-up displays, and these are taken down
 * afterwards in reverse order. The frame owns the fake tray it is given, and the test may keep a
 * raw pointer to it to read what the frame put there or to play a click. Commands triggered from
 * the menu take effect through the event loop, so their results are awaited, while handlers called
 * directly are checked at once.
 */
#include "AppSettings.h"
#include "CMainFrame.h"
#include "ConfigManager.h"
#include "DisplayFixture.h"
#include "DisplayValues.h"
#include "Logger.h"
#include "ProgramFolder.h"
#include "ProgramPaths.h"
#include "TrayPort.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

// A notification area the test controls.
class FakeTray : public TrayPort {
public:
    explicit FakeTray(bool available)
        : available(available)
    {
    }
    bool IsAvailable() const override { return available; }
    void Add(const QIcon&, const QString& text, QMenu* newMenu) override
    {
        shown = true;
        tip = text;
        menu = newMenu;
    }
    void SetMenu(QMenu* newMenu) override { menu = newMenu; }
    // Clears only the flag; the tip and the menu pointer keep their last values.
    void Remove() override { shown = false; }

    bool available;
    bool shown = false;
    QString tip;
    // Borrowed from the frame. The frame deletes its old menu after a rebuild, so this pointer
    // stays usable only because SetMenu or Add brings the new one.
    QMenu* menu = nullptr;
};

// Turns a menu into one string per entry so that a whole menu compares in one step: "-" for a
// separator, "[text]" for a submenu, and otherwise the command id and text, as in "32817 Open".
// Submenus are not descended into; a test describes them separately.
QStringList Describe(const QMenu* menu)
{
    QStringList lines;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            lines << QStringLiteral("-");
        else if (action->menu())
            lines << QStringLiteral("[%1]").arg(action->text());
        else
            lines << QStringLiteral("%1 %2").arg(action->data().toInt()).arg(action->text());
    }
    return lines;
}

// Reads the value held by the configuration in memory, which can differ from the settings file
// until the next save.
QString CreateLogSetting()
{
    QString value;
    ConfigManager::Instance()->GetString(QStringLiteral("ApplicationSettings"), QStringLiteral("CreateLog"), value);
    return value;
}

} // namespace

class tst_CMainFrame : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuTextsAndIds();
    void displayItemsStopBeforeTheLanguages_data();
    void displayItemsStopBeforeTheLanguages();
    void displayMarks_data();
    void displayMarks();
    void createLogToggles();
    void languageFromTheMenuRebuildsIt();
    void minimiseHidesOnlyWithATray_data();
    void minimiseHidesOnlyWithATray();
    void onlyADoubleClickOpensTheFrame_data();
    void onlyADoubleClickOpensTheFrame();
    void exitRemovesTheIcon();
    void configureGoesToTheView();
    void lostDisplayFallsBackToTheFirst();
    void emptyWorkAreaFallsBackToThePrimaryScreen();

private:
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<AppSettings> settings;
};

void tst_CMainFrame::initTestCase()
{
    // Runs once, before the first frame of any test is made.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
}

void tst_CMainFrame::init()
{
    folder = std::make_unique<ProgramFolder>();
    QVERIFY(folder->isValid());
    // The configuration is one instance shared by all tests, so what the previous test left in it
    // is dropped before loading.
    ConfigManager::Instance()->Unload();
    ConfigManager::Instance()->Load(true);
    Logger::Initialize();
    Logger::SetLevel(Logger::defaultLevel);
    settings = std::make_unique<AppSettings>();
    settings->BuildLanguageList();
    // Rectangles are given as left, top, right, bottom: two 800 x 800 displays side by side, the
    // first one primary. They are independent of the screens the application really has.
    settings->displays = {MakeDisplay({0, 0, 800, 800}, true), MakeDisplay({800, 0, 1600, 800}, false)};
}

void tst_CMainFrame::cleanup()
{
    settings.reset();
    // A global, so a language chosen in one test would otherwise still be in use in the next.
    LanguageModule = nullptr;
    Logger::Terminate();
    ConfigManager::Instance()->Unload();
    folder.reset();
}

void tst_CMainFrame::menuTextsAndIds()
{
    auto tray = std::make_unique<FakeTray>(true);
    // Taken before the move below; it stays valid for as long as the frame, which then owns the
    // tray, lives.
    FakeTray* port = tray.get();
    CMainFrame frame(*settings, std::move(tray));

    QVERIFY(port->shown);
    QCOMPARE(port->tip, QStringLiteral("Zavora"));
    QCOMPARE(port->menu, frame.TrayMenu());
    QCOMPARE(frame.windowTitle(), QStringLiteral("Zavora"));
    // The commands are offered in the tray menu only; the window itself has no menu bar.
    QVERIFY(!frame.menuWidget());

    QCOMPARE(Describe(frame.TrayMenu()),
        (QStringList {"32817 Open", "32772 Configure", "[&Display Devices]", "[&Language]", "-",
            "32771 &Create Log File", "32774 &Exit"}));
    QCOMPARE(frame.TrayMenu()->defaultAction(), frame.FindCommand(CMainFrame::commandOpen));
    QCOMPARE(Describe(frame.displayMenu), (QStringList {"32775 Display 1", "32776 Display 2"}));
    QCOMPARE(Describe(frame.languageMenu), (QStringList {"32796 English", "32797 French", "32798 Spanish"}));
    QVERIFY(frame.FindCommand(CMainFrame::commandCreateLog)->isChecked());
    // Display 1 and English are the choices in force with fresh settings.
    QVERIFY(frame.FindCommand(32775)->isChecked());
    QVERIFY(frame.FindCommand(32796)->isChecked());
}

// Display ids count up from 32775 and language ids start at 32796, which leaves room for 32796 -
// 32775 = 21 displays. A 22nd would get 32774 + 22 = 32796, the id of English, so the menu has to
// stop at 21 items.
void tst_CMainFrame::displayItemsStopBeforeTheLanguages_data()
{
    QTest::addColumn<int>("screens");
    QTest::addColumn<int>("items");
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("21") << 21 << 21;
    QTest::newRow("22") << 22 << 21;
    QTest::newRow("30") << 30 << 21;
}

void tst_CMainFrame::displayItemsStopBeforeTheLanguages()
{
    QFETCH(int, screens);
    QFETCH(int, items);
    settings->displays.clear();
    for (int i = 0; i < screens; ++i)
        settings->displays.append(MakeDisplay({i * 100, 0, i * 100 + 100, 100}, i == 0));
    CMainFrame frame(*settings, std::make_unique<FakeTray>(true));
    const QList<QAction*> actions = frame.displayMenu->actions();
    QCOMPARE(actions.size(), items);
    // The exit command's id lies just before the first display's, so display n has the id
    // commandExit + n: 32795 for the 21st.
    QCOMPARE(actions.last()->data().toInt(), CMainFrame::commandExit + items);
    QVERIFY(actions.last()->data().toInt() < CMainFrame::firstLanguageCommand);
    // The first language keeps its own id, and choosing it selects a language, not a display.
    QCOMPARE(frame.FindCommand(CMainFrame::firstLanguageCommand)->text(), QStringLiteral("English"));
}

// "current" is a display number counted from 1, "marked" an item index counted from 0: display 2
// marks item 1. A number without a display, such as 7 of 2, falls back to item 0.
void tst_CMainFrame::displayMarks_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("devicesLeft");
    QTest::addColumn<int>("marked");
    QTest::addColumn<QList<bool>>("enabled");

    QTest::newRow("display 2") << 2 << 2 << 1 << QList<bool> {true, true};
    QTest::newRow("display 1") << 1 << 2 << 0 << QList<bool> {true, true};
    QTest::newRow("unknown display marks the first") << 7 << 2 << 0 << QList<bool> {true, true};
    // The menu keeps the items of its last build; those of displays now gone cannot be chosen.
    QTest::newRow("display list shrank") << 2 << 1 << 0 << QList<bool> {true, false};
}

void tst_CMainFrame::displayMarks()
{
    QFETCH(int, current);
    QFETCH(int, devicesLeft);
    QFETCH(int, marked);
    QFETCH(QList<bool>, enabled);

    CMainFrame frame(*settings, std::make_unique<FakeTray>(true));
    // Shrinks the list after the frame has built its menu, so that the menu has more items than
    // there are displays.
    settings->displays.resize(devicesLeft);
    frame.currentDisplay = current;
    frame.UpdateMenuMarks();
    const QList<QAction*> items = frame.displayMenu->actions();
    QCOMPARE(items.size(), enabled.size());
    for (int i = 0; i < items.size(); ++i) {
        // Checks the other items too, so a mark left behind from an earlier choice is noticed.
        QCOMPARE(items[i]->isChecked(), i == marked);
        QCOMPARE(items[i]->isEnabled(), enabled[i]);
    }
}

void tst_CMainFrame::createLogToggles()
{
    CMainFrame frame(*settings, std::make_unique<FakeTray>(true));
    QAction* item = frame.FindCommand(CMainFrame::commandCreateLog);
    QVERIFY(item->isChecked());

    item->trigger();
    // Three things have to follow the switch together: the setting (0 or 1), the logger's level (0
    // or 3) and the stored text ("no" or "yes"). The first is awaited, as the trigger does not act
    // at once; the others are then already in place.
    QTRY_COMPARE(settings->createLog, 0);
    QCOMPARE(Logger::GetLevel(), 0);
    QCOMPARE(CreateLogSetting(), QStringLiteral("no"));
    QVERIFY(!item->isChecked());

    // Called directly rather than through the menu, so the second toggle needs no waiting.
    frame.OnCreateLog();
    QCOMPARE(settings->createLog, 1);
    QCOMPARE(Logger::GetLevel(), 3);
    QCOMPARE(CreateLogSetting(), QStringLiteral("yes"));
    QVERIFY(item->isChecked());

    // Only the settings in memory change; the file comes at the next save.
    QVERIFY(!QFile::exists(ProgramPaths::IniPath()));
}

void tst_CMainFrame::languageFromTheMenuRebuildsIt()
{
    // The pack has to be in the program folder before the language is chosen. The menu lists
    // French even without it.
    QVERIFY(QFile::copy(QStringLiteral(ZAVORA_FRENCH_PACK), folder->filePath(QStringLiteral("ZIDODOV.rcc"))));
    CMainFrame* framePointer = nullptr;
    auto tray = std::make_unique<FakeTray>(true);
    FakeTray* port = tray.get();
    CMainFrame frame(*settings, std::move(tray));
    framePointer = &frame;
    // The settings only announce the new language; rebuilding the menu is left to this callback.
    settings->languageSelected = [framePointer] { framePointer->BuildTrayMenu(); };

    // Becomes null when the menu is deleted, which shows below that the old menu is really gone
    // and not just replaced.
    QPointer<QMenu> oldMenu = frame.TrayMenu();
    frame.FindCommand(32797)->trigger();
    QTRY_VERIFY(frame.TrayMenu() != oldMenu.data());
    QTRY_VERIFY(!oldMenu);
    // The language's index is its command id less the first one: 32797 - 32796 = 1.
    QCOMPARE(settings->language, 1);
    // The tray must have been given the new menu, or it would still point to the deleted one.
    QCOMPARE(port->menu, frame.TrayMenu());
    QCOMPARE(Describe(frame.TrayMenu()),
        (QStringList {"32817 Ouvrir", "32772 Configurer", "[&Écrans]", "[&Langue]", "-",
            "32771 &Créer le fichier journal", "32774 &Quitter"}));
    QVERIFY(frame.FindCommand(32797)->isChecked());
    QVERIFY(!frame.FindCommand(32796)->isChecked());
    // The callback points to the local frame, while the settings live on until cleanup.
    settings->languageSelected = nullptr;
}

void tst_CMainFrame::minimiseHidesOnlyWithATray_data()
{
    QTest::addColumn<bool>("trayAvailable");
    QTest::addColumn<bool>("visibleAfter");
    QTest::newRow("tray") << true << false;
    QTest::newRow("no tray") << false << true;
}

void tst_CMainFrame::minimiseHidesOnlyWithATray()
{
    QFETCH(bool, trayAvailable);
    QFETCH(bool, visibleAfter);
    CMainFrame frame(*settings, std::make_unique<FakeTray>(trayAvailable));
    frame.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.showMinimized();
    // A fixed wait, because without a tray nothing is expected to happen and there is no change to
    // wait for.
    QTest::qWait(50);
    QCOMPARE(frame.isVisible(), visibleAfter);
}

void tst_CMainFrame::onlyADoubleClickOpensTheFrame_data()
{
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::addColumn<bool>("opens");
    QTest::newRow("double click") << QSystemTrayIcon::DoubleClick << true;
    QTest::newRow("single click") << QSystemTrayIcon::Trigger << false;
    QTest::newRow("context menu") << QSystemTrayIcon::Context << false;
    QTest::newRow("middle button") << QSystemTrayIcon::MiddleClick << false;
    QTest::newRow("unknown") << QSystemTrayIcon::Unknown << false;
}

void tst_CMainFrame::onlyADoubleClickOpensTheFrame()
{
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    QFETCH(bool, opens);
    auto tray = std::make_unique<FakeTray>(true);
    FakeTray* port = tray.get();
    CMainFrame frame(*settings, std::move(tray));
    // Maximised before it is minimised, so that opening it has a maximised state to return to.
    frame.showMaximized();
    frame.showMinimized();
    QTRY_VERIFY(!frame.isVisible());
    QVERIFY(port->activated);
    // Plays the click by calling the callback the frame has set on its tray; it acts at once, so
    // no wait follows.
    port->activated(reason);
    QCOMPARE(frame.isVisible(), opens);
    if (opens)
        QVERIFY(frame.isMaximized());
}

void tst_CMainFrame::exitRemovesTheIcon()
{
    auto tray = std::make_unique<FakeTray>(true);
    FakeTray* port = tray.get();
    CMainFrame frame(*settings, std::move(tray));
    frame.show();
    QVERIFY(port->shown);
    frame.FindCommand(CMainFrame::commandExit)->trigger();
    // Closing hides the frame but does not destroy it, so the tray it owns can still be read.
    QTRY_VERIFY(!frame.isVisible());
    QVERIFY(!port->shown);
}

void tst_CMainFrame::configureGoesToTheView()
{
    CMainFrame frame(*settings, std::make_unique<FakeTray>(true));
    QSignalSpy configure(&frame, &CMainFrame::configureRequested);
    frame.FindCommand(CMainFrame::commandConfigure)->trigger();
    // Still zero right after the trigger: the command is posted and arrives only when the event
    // loop runs, which the next line lets it do.
    QCOMPARE(configure.count(), 0);
    QTRY_COMPARE(configure.count(), 1);
}

void tst_CMainFrame::lostDisplayFallsBackToTheFirst()
{
    // The application's screens are the truth after a change: one 800 x 800 offscreen screen.
    settings->selectedDisplay = 2;
    CMainFrame frame(*settings, std::make_unique<FakeTray>(true));
    QCOMPARE(frame.currentDisplay, 2);
    frame.show();
    frame.OnDisplayChange();
    QCOMPARE(frame.currentDisplay, 1);
    // A frame on the second display is kept on top, and that has to end with the fallback to the
    // first.
    QVERIFY(!(frame.windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(frame.isVisible());
    QVERIFY(!frame.isMaximized());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The frame was not maximised, so it stays a normal window that fills the available area.
    QCOMPARE(frame.frameGeometry(), screen);
}

void tst_CMainFrame::emptyWorkAreaFallsBackToThePrimaryScreen()
{
    // A display whose work area reads empty would give a 0 x 0 window at the origin.
    settings->displays = {MakeDisplay({0, 0, 0, 0}, true)};
    CMainFrame frame(*settings, std::make_unique<FakeTray>(true));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The starting size is three quarters of the screen each way: 800 - 800 / 4 = 600.
    QCOMPARE(frame.geometry(), QRect(0, 0, screen.width() - screen.width() / 4, screen.height() - screen.height() / 4));
    frame.show();
    frame.MoveToSelectedDisplay();
    QCOMPARE(frame.currentDisplay, 1);
    QTRY_VERIFY(frame.isMaximized());
    frame.showNormal();
    QTRY_VERIFY(!frame.isMaximized());
    // The move also changes the size to restore to, from three quarters of the screen to all of
    // it.
    QCOMPARE(frame.frameGeometry(), screen);
}

QTEST_MAIN(tst_CMainFrame)
#include "tst_CMainFrame.moc"
