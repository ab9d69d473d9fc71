#pragma once

#include "FramePlacement.h"
#include "TrayPort.h"

#include <QMainWindow>
#include <QMenu>
#include <QPointer>

#include <functional>
#include <memory>

class AppSettings;
class QAction;
class QActionGroup;
class QScreen;
class QTimer;

// The main window: no menu bar, the display view in its middle, placed on the display chosen in
// the settings, with an icon in the notification area whose menu opens the window, starts the
// configuration wizard, chooses the display and the language, switches logging and ends the
// program. It follows changes of the screens. User-interface thread only.
class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int trayMenuId = 137;
    static constexpr int commandOpen = 32817;
    static constexpr int commandConfigure = 32772;
    static constexpr int commandCreateLog = 32771;
    static constexpr int commandExit = 32774;
    static constexpr int firstDisplayCommand = 32775;
    static constexpr int firstLanguageCommand = 32796;
    static constexpr int lastLanguageCommand = 32816;
    // How often the frame looks whether the notification area is (still) there: Qt announces
    // neither its arrival nor its departure.
    static constexpr int trayWatchMs = 1000;

    // Makes the widget the frame holds in its middle (the display view).
    using ViewFactory = std::function<QWidget*(CMainFrame&)>;

    // `settings` must outlive the frame. Without `tray` the real notification icon is used. The
    // view is made before the tray icon and menu.
    explicit CMainFrame(
        AppSettings& settings, std::unique_ptr<TrayPort> tray = nullptr, const ViewFactory& createView = {});
    ~CMainFrame() override;

    // (Re)builds the tray menu in the current language; the old menu goes once its signals are done.
    void BuildTrayMenu();
    // Puts the marks of the menu (display, language, logging) and the enabled states in place.
    void UpdateMenuMarks();
    // Places the frame maximised on display `currentDisplay`, falling back to display 1.
    void MoveToSelectedDisplay();
    // The screens changed: list them again and keep the frame on a display that exists.
    void OnDisplayChange();
    // Looks whether the notification area came or went: without one the frame shows on the task
    // bar again, and a frame hidden in the tray is shown, since nothing else could bring it back.
    void CheckTray();

    // An activation of the tray icon: a double click shows the frame, anything else is ignored.
    void OnTrayNotify(QSystemTrayIcon::ActivationReason reason);
    void OnOpen();
    void OnExitApp();
    void OnCreateLog();
    void OnSelectDisplay(int commandId);
    void OnSelectLanguage(int commandId);
    // Runs the command of a menu item.
    void OnCommand(int commandId);

    // The tray menu as built last, for the notification icon; owned by the frame.
    QMenu* TrayMenu() const { return trayMenu; }
    // The item of a command in the tray menu, or null.
    QAction* FindCommand(int commandId) const;

    int currentDisplay = 1;
    QPointer<QMenu> displayMenu;
    QPointer<QMenu> languageMenu;

signals:
    // "Configure" was chosen; the view runs the wizard.
    void configureRequested();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void NotifyTrayIcon(bool add);
    void SetTopmost(bool topmost);
    // On X11: off the task bar and pager while a tray holds the icon, above others while topmost.
    void ApplyWindowState();
    void PlaceOuter(const QRect& area);
    // Puts the native window on `screen`; the caller shows the frame afterwards.
    void MoveToScreen(QScreen& screen);
    PixRect AreaOf(int display) const;

    AppSettings& settings;
    std::unique_ptr<TrayPort> tray;
    QPointer<QMenu> trayMenu;
    QActionGroup* displayGroup = nullptr;
    QActionGroup* languageGroup = nullptr;
    bool displayChangePending = false;
    bool trayWarningGiven = false;
    bool trayAvailable = false;
    QTimer* trayWatch = nullptr;
};
