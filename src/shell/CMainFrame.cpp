#include "CMainFrame.h"

#include "AppSettings.h"
#include "ConfigManager.h"
#include "Logger.h"
#include "ResourceModule.h"
#include "SettingsKeys.h"
#include "TextHelpers.h"
#include "TrayPort.h"
#include "X11WindowState.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

namespace {

constexpr unsigned textTitle = 135;
constexpr unsigned textDocument = 128; // the application's title, then the document names
constexpr unsigned textDisplay = 136;
constexpr unsigned textDisplayDevices = 137;
constexpr unsigned textExit = 138;
constexpr unsigned textLanguage = 146;
constexpr unsigned textCreateLog = 164;
constexpr int tipLength = 127;

} // namespace

CMainFrame::CMainFrame(AppSettings& settings, std::unique_ptr<TrayPort> trayPort, const ViewFactory& createView)
    : QMainWindow(nullptr)
    , settings(settings)
    , tray(trayPort ? std::move(trayPort) : std::make_unique<QtTrayPort>())
{
    // The caption is the application's title alone: the first part of the document string.
    setWindowTitle(LoadText(textDocument).section(u'\n', 0, 0));
    setWindowIcon(QIcon(QStringLiteral(":/zavora/icons/zavora.png")));

    const FramePlacement placement = InitialPlacement(settings.selectedDisplay, settings.displays, PrimaryWorkArea());
    setGeometry(placement.geometry);
    SetTopmost(placement.topmost);
    if (IsUsableDisplay(settings.displays, settings.selectedDisplay)) {
        if (QScreen* screen = settings.displays[settings.selectedDisplay - 1].monitor) {
            winId();
            windowHandle()->setScreen(screen);
            setGeometry(placement.geometry);
        }
    }

    if (createView)
        setCentralWidget(createView(*this));

    currentDisplay = settings.selectedDisplay;
    tray->activated = [this](QSystemTrayIcon::ActivationReason reason) { OnTrayNotify(reason); };
    BuildTrayMenu();
    NotifyTrayIcon(true);
    trayAvailable = tray->IsAvailable();
    trayWatch = new QTimer(this);
    connect(trayWatch, &QTimer::timeout, this, &CMainFrame::CheckTray);
    trayWatch->start(trayWatchMs);

    // Several screen signals come in a row for one change; the frame reacts once.
    const auto scheduleDisplayChange = [this] {
        if (displayChangePending)
            return;
        displayChangePending = true;
        QTimer::singleShot(0, this, [this] {
            displayChangePending = false;
            OnDisplayChange();
        });
    };
    const auto watchScreen = [this, scheduleDisplayChange](QScreen* screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, scheduleDisplayChange);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    auto* application = qGuiApp;
    connect(application, &QGuiApplication::screenAdded, this, [watchScreen, scheduleDisplayChange](QScreen* screen) {
        watchScreen(screen);
        scheduleDisplayChange();
    });
    connect(application, &QGuiApplication::screenRemoved, this, scheduleDisplayChange);
    connect(application, &QGuiApplication::primaryScreenChanged, this, scheduleDisplayChange);
}

CMainFrame::~CMainFrame()
{
    // The language hook reaches this frame and its view.
    settings.languageSelected = nullptr;
    tray->Remove();
    tray->SetMenu(nullptr);
    delete trayMenu;
}

void CMainFrame::NotifyTrayIcon(bool add)
{
    if (!add) {
        tray->Remove();
        return;
    }
    // The tip keeps the language of the moment the icon is added; the icon is always the
    // program's own.
    tray->Add(windowIcon(), LoadText(textTitle).left(tipLength), trayMenu);
}

void CMainFrame::BuildTrayMenu()
{
    // The old menu may be the one whose item is being handled: it goes once that is over.
    if (trayMenu) {
        trayMenu->hide();
        trayMenu->deleteLater();
    }
    const ResourceModule& module = CurrentResourceModule();
    trayMenu = new QMenu();
    trayMenu->setTitle(module.MenuPopup(trayMenuId, 0));

    const auto addCommand = [this](QMenu* menu, const QString& text, int id) {
        QAction* action = menu->addAction(text);
        action->setData(id);
        // Queued: a command may rebuild this very menu or open a modal wizard.
        connect(
            action, &QAction::triggered, this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
        return action;
    };

    QAction* open = addCommand(trayMenu, module.MenuItem(trayMenuId, commandOpen), commandOpen);
    addCommand(trayMenu, module.MenuItem(trayMenuId, commandConfigure), commandConfigure);

    displayMenu = new QMenu(LoadText(textDisplayDevices), trayMenu);
    displayGroup = new QActionGroup(displayMenu);
    // Ids above the display range belong to the languages.
    const int listed = std::min<int>(int(settings.displays.size()), maxListedDisplays);
    for (int n = 1; n <= listed; ++n) {
        QAction* item
            = addCommand(displayMenu, LoadText(textDisplay) + QLatin1Char(' ') + QString::number(n), commandExit + n);
        item->setCheckable(true);
        displayGroup->addAction(item);
    }

    languageMenu = new QMenu(LoadText(textLanguage), trayMenu);
    languageGroup = new QActionGroup(languageMenu);
    const int languageCount
        = std::min<int>(int(settings.languages.size()), lastLanguageCommand - firstLanguageCommand + 1);
    for (int i = 0; i < languageCount; ++i) {
        QAction* item = addCommand(languageMenu, settings.languages[i].name, firstLanguageCommand + i);
        item->setCheckable(true);
        languageGroup->addAction(item);
    }

    trayMenu->addMenu(displayMenu);
    trayMenu->addMenu(languageMenu);
    trayMenu->addSeparator();
    addCommand(trayMenu, LoadText(textCreateLog), commandCreateLog)->setCheckable(true);
    addCommand(trayMenu, LoadText(textExit), commandExit);
    trayMenu->setDefaultAction(open);

    // Some tray hosts never announce that the menu opens, so the marks are also kept current
    // after every change.
    connect(trayMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateMenuMarks);
    UpdateMenuMarks();
    tray->SetMenu(trayMenu);
}

QAction* CMainFrame::FindCommand(int commandId) const
{
    if (!trayMenu)
        return nullptr;
    QList<QMenu*> menus {trayMenu};
    if (displayMenu)
        menus << displayMenu;
    if (languageMenu)
        menus << languageMenu;
    for (QMenu* menu : menus) {
        for (QAction* action : menu->actions()) {
            if (!action->menu() && !action->isSeparator() && action->data().toInt() == commandId)
                return action;
        }
    }
    return nullptr;
}

void CMainFrame::UpdateMenuMarks()
{
    if (!trayMenu)
        return;
    if (displayMenu) {
        const QList<QAction*> items = displayMenu->actions();
        const int marked = IsUsableDisplay(settings.displays, currentDisplay) ? currentDisplay - 1 : 0;
        for (int i = 0; i < items.size(); ++i) {
            items[i]->setEnabled(IsUsableDisplay(settings.displays, i + 1));
            items[i]->setChecked(i == marked);
        }
    }
    if (languageMenu) {
        const QList<QAction*> items = languageMenu->actions();
        for (int i = 0; i < items.size(); ++i)
            items[i]->setChecked(i == settings.language);
    }
    if (QAction* createLog = FindCommand(commandCreateLog))
        createLog->setChecked(settings.createLog != 0);
}

void CMainFrame::OnCommand(int commandId)
{
    if (commandId == commandOpen)
        OnOpen();
    else if (commandId == commandConfigure)
        emit configureRequested();
    else if (commandId == commandCreateLog)
        OnCreateLog();
    else if (commandId == commandExit)
        OnExitApp();
    else if (commandId >= firstDisplayCommand && commandId < firstLanguageCommand)
        OnSelectDisplay(commandId);
    else if (commandId >= firstLanguageCommand && commandId <= lastLanguageCommand)
        OnSelectLanguage(commandId);
}

void CMainFrame::OnTrayNotify(QSystemTrayIcon::ActivationReason reason)
{
    // Only a double click opens the window; a single click, the middle button and the rest do
    // nothing, and the context menu opens by itself.
    if (reason == QSystemTrayIcon::DoubleClick)
        OnOpen();
}

void CMainFrame::OnOpen()
{
    showMaximized();
    raise();
    activateWindow();
}

void CMainFrame::OnExitApp()
{
    close();
}

void CMainFrame::OnCreateLog()
{
    const bool wasOn = settings.createLog != 0;
    // Without a logger this does nothing.
    Logger::SetLevel(wasOn ? 0 : Logger::defaultLevel);
    settings.createLog = wasOn ? 0 : 1;
    if (ConfigManager* config = ConfigManager::Instance())
        SettingsKeys::Write(*config, SettingsKeys::createLog, wasOn ? QStringLiteral("no") : QStringLiteral("yes"));
    UpdateMenuMarks();
}

void CMainFrame::OnSelectDisplay(int commandId)
{
    const int display = commandId - commandExit;
    settings.SetDisplayDevice(display);
    if (display != currentDisplay) {
        currentDisplay = display;
        MoveToSelectedDisplay();
    }
    UpdateMenuMarks();
}

void CMainFrame::OnSelectLanguage(int commandId)
{
    // Rebuilds this menu and renews the view's title through the settings' hook.
    settings.SelectLanguage(false, commandId - firstLanguageCommand);
    UpdateMenuMarks();
}

PixRect CMainFrame::AreaOf(int display) const
{
    return PlacementArea(settings.displays, display, PrimaryWorkArea());
}

void CMainFrame::PlaceOuter(const QRect& area)
{
    // A work area is for the whole window, its frame included; Qt places the inside.
    const QMargins margins = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    setGeometry(area.marginsRemoved(margins));
}

void CMainFrame::SetTopmost(bool topmost)
{
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == topmost)
        return;
    if (X11WindowState::IsAvailable()) {
        // Qt's flag would rebuild the native window at its next show, so the window manager is
        // asked directly; the widget's flag only records the state (the popup follows it). The
        // native window is made first, without the flag.
        winId();
        overrideWindowFlags(windowFlags() ^ Qt::WindowStaysOnTopHint);
        ApplyWindowState();
        return;
    }
    // Changing the flag hides the window; it is shown again by the caller.
    setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
}

void CMainFrame::ApplyWindowState()
{
    if (!X11WindowState::IsAvailable() || !testAttribute(Qt::WA_WState_Created) || !windowHandle())
        return;
    // Without a tray the task bar is the only way back to a minimised window, so the frame leaves
    // it only while the tray icon stands in for its button.
    X11WindowState::Apply(*windowHandle(), trayAvailable, windowFlags() & Qt::WindowStaysOnTopHint);
}

void CMainFrame::CheckTray()
{
    const bool available = tray->IsAvailable();
    if (available == trayAvailable)
        return;
    trayAvailable = available;
    ApplyWindowState();
    if (!available && !isVisible()) {
        Logger::Warning(QStringLiteral("The system tray went away; the hidden window is shown again."));
        OnOpen();
    }
}

void CMainFrame::MoveToSelectedDisplay()
{
    if (!IsUsableDisplay(settings.displays, currentDisplay))
        currentDisplay = 1;
    const PixRect area = AreaOf(currentDisplay);
    const bool primary
        = !IsUsableDisplay(settings.displays, currentDisplay) || settings.displays[currentDisplay - 1].primary;

    showNormal();
    if (IsUsableDisplay(settings.displays, currentDisplay)) {
        if (QScreen* screen = settings.displays[currentDisplay - 1].monitor; screen && windowHandle())
            MoveToScreen(*screen);
    }
    PlaceOuter(area.ToQRect());
    SetTopmost(!primary);
    showMaximized();
    raise();
    activateWindow();
    setFocus();
}

void CMainFrame::MoveToScreen(QScreen& screen)
{
    QWindow* window = windowHandle();
    if (window->screen() == &screen)
        return;
    // A screen of another X screen (not a part of the same desktop) takes a new native window: Qt
    // destroys the old one and makes the new one without mapping it, while the widget still counts
    // itself as shown, so no later show would map it. Hidden across the change, the frame is
    // shown on the new screen by the caller like any hidden window.
    const bool newNativeWindow = window->screen() && !window->screen()->virtualSiblings().contains(&screen);
    if (newNativeWindow)
        hide();
    window->setScreen(&screen);
}

void CMainFrame::OnDisplayChange()
{
    EnumerateDisplayDevices(settings.displays);
    if (settings.selectedDisplay != currentDisplay && IsUsableDisplay(settings.displays, settings.selectedDisplay)) {
        currentDisplay = settings.selectedDisplay;
        MoveToSelectedDisplay();
        return;
    }
    if (IsUsableDisplay(settings.displays, currentDisplay)) {
        if (!frameGeometry().intersects(AreaOf(currentDisplay).ToQRect()))
            MoveToSelectedDisplay();
        return;
    }
    // The display that showed the frame is gone: display 1, not topmost and not maximised.
    currentDisplay = 1;
    showNormal();
    SetTopmost(false);
    PlaceOuter(AreaOf(1).ToQRect());
    show();
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized())
        return;
    // Hidden, the window comes back only through the tray icon; without a tray it stays minimised
    // where the desktop can still reach it.
    if (tray->IsAvailable()) {
        QTimer::singleShot(0, this, [this] {
            if (isMinimized())
                hide();
        });
    } else if (!trayWarningGiven) {
        trayWarningGiven = true;
        Logger::Warning(QStringLiteral("No system tray is available; the minimised window stays on the task bar."));
    }
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Sent before the window is mapped: the states go into its list for the window manager to read.
    // A window manager still busy forgetting the list of the window's last hiding may wipe them
    // meanwhile, so they are asked for once more when the window is mapped.
    if (event->spontaneous())
        return;
    ApplyWindowState();
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            ApplyWindowState();
    });
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    NotifyTrayIcon(false);
    event->accept();
    QCoreApplication::quit();
}
