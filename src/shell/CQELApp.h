#pragma once

#include "Startup.h"

#include <QDBusConnection>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class AppSettings;
class ScreenSaverInhibition;
class SingleInstance;
class QWidget;

// What start-up reaches outside itself. Every empty member takes the program's own.
struct CQELAppHooks {
    StartupDialogs dialogs;
    // The wait after a start with "/delay"; sleeps by default.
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

    // Starts up, runs the event loop when that worked, and ends; returns the exit code.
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
    QStringList arguments;
    CQELAppHooks hooks;
    std::unique_ptr<SingleInstance> singleInstance;
    std::unique_ptr<QWidget> frame;
    std::unique_ptr<ScreenSaverInhibition> screenSaver;
    // Only the start-up that created the settings shuts them down.
    bool settingsCreated = false;
};
