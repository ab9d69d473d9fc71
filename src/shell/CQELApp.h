#pragma once

#include "Startup.h"

#include <QDBusConnection>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class AppSettings;
class ExitSignals;
class ScreenSaverInhibition;
class SingleInstance;
class QWidget;

// What start-up reaches outside itself. Every empty member takes the program's own.
struct CQELAppHooks {
    StartupDialogs dialogs;
    // The wait after a start with "/delay"; by default it sleeps, ending early on a signal to end
    // (which then ends the start-up).
    std::function<void(std::chrono::milliseconds)> wait;
    // Creates the main window; CreateMainFrame by default.
    std::function<std::unique_ptr<QWidget>(AppSettings&)> createFrame;
    // The bus on which the screen saver is held off; the session bus by default.
    std::function<QDBusConnection()> screenSaverBus;
    // Where the single-instance lock and socket live; empty means the user's runtime folder.
    QString instanceFolder;
};

// The program's life: one instance per user, an optional wait after a log-on start, the
// settings, the connection, the main window and the screen saver held off; at exit the
// settings are saved and everything is shut down in order. Needs a QApplication.
class CQELApp {
public:
    static constexpr std::chrono::milliseconds delayedStartWait {30000};

    explicit CQELApp(const QStringList& arguments, CQELAppHooks hooks = {});
    ~CQELApp();
    CQELApp(const CQELApp&) = delete;
    CQELApp& operator=(const CQELApp&) = delete;

    // Starts up, runs the event loop when that worked, and ends; returns the exit code. SIGTERM,
    // SIGINT and SIGHUP meanwhile end the program through the same exit sequence as the tray's
    // Exit, as does the end of the desktop session.
    int Run();

    // The start-up sequence; false when the program must end (ExitInstance then still runs).
    bool InitInstance();
    // The exit sequence; returns the exit code, 0. Does nothing for a later instance that ended
    // before creating the settings.
    int ExitInstance();

    // True when the text after the program name is "/delay" in any case, and nothing else.
    static bool IsDelayedStart(const QStringList& arguments);

    QWidget* MainWindow() const { return frame.get(); }

private:
    // A signal to end came: the window closes as with the tray's Exit and the event loop ends; a
    // question or dialog of the start-up ends as if cancelled, and the start-up stops.
    void RequestExit();
    // True once the program has been asked to end, also by a signal not yet seen by the event loop.
    bool ExitPending();
    // The wait after a log-on start; true when a signal to end came during it.
    bool WaitAfterLogOn();

    QStringList arguments;
    CQELAppHooks hooks;
    std::unique_ptr<SingleInstance> singleInstance;
    std::unique_ptr<QWidget> frame;
    std::unique_ptr<ScreenSaverInhibition> screenSaver;
    // Present while Run runs.
    std::unique_ptr<ExitSignals> exitSignals;
    bool exitRequested = false;
    // Only the start-up that created the settings shuts them down.
    bool settingsCreated = false;
};
