#include "CQELApp.h"

#include "AppSettings.h"
#include "DisplayDevices.h"
#include "ExitSignals.h"
#include "Logger.h"
#include "MainFrameFactory.h"
#include "ScreenSaverInhibition.h"
#include "SingleInstance.h"
#include "SystemManager.h"
#include "TextHelpers.h"

#include <QApplication>
#include <QIcon>
#include <QWidget>

#include <thread>

namespace {

constexpr unsigned applicationTitleId = 57344;

} // namespace

CQELApp::CQELApp(const QStringList& arguments, CQELAppHooks hooks)
    : arguments(arguments)
    , hooks(std::move(hooks))
{
}

CQELApp::~CQELApp() = default;

bool CQELApp::IsDelayedStart(const QStringList& arguments)
{
    return arguments.mid(1).join(u' ').compare(QStringLiteral("/delay"), Qt::CaseInsensitive) == 0;
}

int CQELApp::Run()
{
    // Message boxes shown while the frame is hidden in the tray, or before it exists, must not
    // end the program when they close.
    QApplication::setQuitOnLastWindowClosed(false);
    // The application's icon, which message boxes of no particular kind show, is the program's.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/zavora/icons/zavora.png")));

    // A log-out, a service stop or Ctrl+C leave through the exit sequence, so that the settings
    // are saved and the instance lock is given back. The signals stay caught until the sequence
    // is over: a second one meanwhile must not cut it short.
    exitSignals = std::make_unique<ExitSignals>();
    QObject::connect(exitSignals.get(), &ExitSignals::exitRequested, exitSignals.get(), [this] { RequestExit(); });
    // The start-up connection waits without an event loop: the pending signal ends that wait.
    SystemManager::SetStartInterrupt(exitSignals->PendingFd());

    // At the end of a desktop session Qt's session client (XSMP on X11) sends the application a
    // quit event, which closes the frame as its Exit does and ends the event loop below.
    if (InitInstance() && !ExitPending())
        QApplication::exec();
    const int code = ExitInstance();
    SystemManager::SetStartInterrupt(-1);
    exitSignals.reset();
    return code;
}

void CQELApp::RequestExit()
{
    exitRequested = true;
    if (frame)
        frame->close();
    QCoreApplication::exit(0);
}

bool CQELApp::ExitPending()
{
    if (!exitRequested && exitSignals && exitSignals->TakePending())
        exitRequested = true;
    return exitRequested;
}

bool CQELApp::InitInstance()
{
    singleInstance = std::make_unique<SingleInstance>(GetInstanceMutexName(), hooks.instanceFolder);
    if (singleInstance->ActivatePreviousInstance())
        return false;

    // A signal during the wait has been taken from the pipe by the wait itself.
    if (IsDelayedStart(arguments) && WaitAfterLogOn())
        exitRequested = true;

    settingsCreated = !AppSettingsExist();
    AppSettings* settings = GetAppSettings();
    settings->BuildLanguageList();
    EnumerateDisplayDevices(settings->displays);

    // The steps below block without an event loop; a signal that came meanwhile ends the start-up
    // at the next of these checks.
    if (ExitPending()) {
        // Ended before anything was asked (a log-out during the wait after log-on): the settings
        // are read without a question, so that the exit saves them and not defaults in their place.
        LoadConfigurationForExit(*settings);
        Logger::Info(QStringLiteral("Signal to end received during the start-up. Exiting from the application."));
        return false;
    }

    // What start-up logs about a question or dialog depends on whether a signal closed it.
    StartupDialogs dialogs = hooks.dialogs;
    if (!dialogs.exitRequested)
        dialogs.exitRequested = [this] { return ExitPending(); };
    if (!StartupConfiguration(*settings, dialogs) || ExitPending())
        return false;
    if (!ConnectDataSource(*settings, dialogs) || ExitPending())
        return false;

    frame = hooks.createFrame ? hooks.createFrame(*settings) : CreateMainFrame(*settings);
    if (!frame)
        return false;
    frame->showMaximized();

    // Later starts are answered only now that there is a window to bring to the front.
    QObject::connect(singleInstance.get(), &SingleInstance::activationRequested, frame.get(),
        [window = frame.get()] { SingleInstance::BringToFront(window); });
    singleInstance->StartAnswering();

    screenSaver = std::make_unique<ScreenSaverInhibition>();
    const QString title = LoadText(applicationTitleId);
    if (hooks.screenSaverBus)
        screenSaver->Inhibit(title, hooks.screenSaverBus());
    else
        screenSaver->Inhibit(title);
    return true;
}

bool CQELApp::WaitAfterLogOn()
{
    if (hooks.wait) {
        hooks.wait(delayedStartWait);
        return false;
    }
    // Without the signals caught (or outside Run) the wait still lasts its whole time.
    if (exitSignals)
        return exitSignals->WaitFor(delayedStartWait);
    std::this_thread::sleep_for(delayedStartWait);
    return false;
}

int CQELApp::ExitInstance()
{
    // The window goes before the settings it reads.
    frame.reset();
    screenSaver.reset();
    if (settingsCreated && AppSettingsExist()) {
        GetAppSettings()->Shutdown();
        DeleteAppSettings();
    }
    settingsCreated = false;
    return 0;
}
