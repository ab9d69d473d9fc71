#include "CQELApp.h"

#include "AppSettings.h"
#include "DisplayDevices.h"
#include "MainFrameFactory.h"
#include "ScreenSaverInhibition.h"
#include "SingleInstance.h"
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
    if (!InitInstance())
        return ExitInstance();
    QApplication::exec();
    return ExitInstance();
}

bool CQELApp::InitInstance()
{
    singleInstance = std::make_unique<SingleInstance>(GetInstanceMutexName(), hooks.instanceFolder);
    if (singleInstance->ActivatePreviousInstance())
        return false;

    if (IsDelayedStart(arguments)) {
        if (hooks.wait)
            hooks.wait(delayedStartWait);
        else
            std::this_thread::sleep_for(delayedStartWait);
    }

    settingsCreated = !AppSettingsExist();
    AppSettings* settings = GetAppSettings();
    settings->BuildLanguageList();
    EnumerateDisplayDevices(settings->displays);

    if (!StartupConfiguration(*settings, hooks.dialogs))
        return false;
    if (!ConnectDataSource(*settings, hooks.dialogs))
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
