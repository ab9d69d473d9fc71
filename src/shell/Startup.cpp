#include "Startup.h"

#include "AppSettings.h"
#include "CommunicationInterface.h"
#include "ConfigManager.h"
#include "FileCommunicator.h"
#include "Logger.h"
#include "SystemManager.h"
#include "TcpSocketCommunicator.h"
#include "TextHelpers.h"
#include "WizardFinish.h"
#include "WizardRunner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

#include <memory>

namespace {

constexpr unsigned applicationTitleId = 57344;

bool AskQuestion(unsigned textId)
{
    const QMessageBox::Icon icon = textId == connectionQuestionId ? QMessageBox::Warning : QMessageBox::Question;
    QMessageBox box(icon, LoadText(applicationTitleId), LoadText(textId), QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

bool Ask(const StartupDialogs& dialogs, unsigned textId)
{
    return dialogs.askYesNo ? dialogs.askYesNo(textId) : AskQuestion(textId);
}

// True when the wizard was finished and the program can go on: a Finish whose own reconnection
// failed, after which the user chose to end, is no way on.
bool ConfigWizard(const StartupDialogs& dialogs, AppSettings& settings)
{
    const bool finished = dialogs.runConfigWizard ? dialogs.runConfigWizard(settings, true)
                                                  : ConfigureThroughWizard(settings, true, dialogs);
    return finished && !settings.exitRequested;
}

bool LanguageDialog(const StartupDialogs& dialogs, AppSettings& settings)
{
    return dialogs.runLanguageDialog ? dialogs.runLanguageDialog(settings) : RunLanguageDialog(settings);
}

// The wait cursor while the thread is stopped and started; gone again before any question.
class WaitCursor {
public:
    WaitCursor()
        : shown(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (shown)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (shown)
            QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown;
};

// Stops a running thread, replaces the source and starts the thread again; true when it runs with
// the new source open.
bool RestartAcquisition(AppSettings& settings, SystemManager& manager)
{
    WaitCursor wait;
    if (manager.running)
        manager.Stop(30, 30);

    // A thread that gave up by itself is not running but may still be leaving its loop: the old
    // source is kept until Start has joined that thread, and is deleted only then.
    std::unique_ptr<CommunicationInterface> previous = std::move(settings.communicator);
    if (settings.dataFromFile)
        settings.communicator = std::make_unique<FileCommunicator>(settings.source);
    else
        settings.communicator = std::make_unique<TcpSocketCommunicator>(settings.source, settings.port);

    // The thread applies the read time-out itself on every pass, so it is only handed over here.
    manager.communicator = settings.communicator.get();
    manager.ownsCommunicator = false;
    manager.maxRetries = settings.retries;
    manager.retryIntervalSeconds = settings.retryInterval;
    manager.readFailTimeoutSeconds = settings.readFailTimeout;

    const bool started = manager.Start();
    SystemManager::Retire(std::move(previous));
    return started;
}

} // namespace

bool StartupConfiguration(AppSettings& settings, const StartupDialogs& dialogs)
{
    ConfigManager* config = ConfigManager::Instance();
    if (config->Load(false)) {
        settings.exitSaveAllowed = true;
        if (settings.LoadConfiguration(false))
            return true;
        if (!Ask(dialogs, configurationQuestionId))
            return false;
        return ConfigWizard(dialogs, settings);
    }

    if (config->FileExists()) {
        // The file is there but unreadable: the exit must not replace it with the few values it
        // writes, unless the wizard saves new settings first.
        settings.exitSaveAllowed = false;
        if (!Ask(dialogs, configurationQuestionId))
            return false;
    } else {
        settings.exitSaveAllowed = true;
    }
    if (!LanguageDialog(dialogs, settings))
        return false;
    return ConfigWizard(dialogs, settings);
}

void LoadConfigurationForExit(AppSettings& settings)
{
    settings.exitSaveAllowed = ConfigManager::Instance()->Load(false);
    if (settings.exitSaveAllowed)
        settings.LoadConfiguration(false);
}

bool ConnectDataSource(AppSettings& settings, const StartupDialogs& dialogs)
{
    settings.systemManager = SystemManager::Instance();
    if (!settings.systemManager) {
        Logger::Error(QStringLiteral("Could not connect to Kelvo Timer. The system manager could not be created."));
        return false;
    }

    if (RestartAcquisition(settings, *settings.systemManager))
        return true;

    const auto exitRequested = [&dialogs] { return dialogs.exitRequested && dialogs.exitRequested(); };
    // A signal to end the program ends the connection's wait: there is nothing to ask.
    if (exitRequested()) {
        Logger::Info(QStringLiteral(
            "Connecting to Kelvo Timer given up: the program was asked to end. Exiting from the application."));
        settings.exitRequested = true;
        return false;
    }
    Logger::Error(QStringLiteral("Could not connect to Kelvo Timer."));
    if (!Ask(dialogs, connectionQuestionId)) {
        if (exitRequested()) {
            Logger::Info(QStringLiteral("The question to run the configuration wizard was closed by a request to end "
                                        "the program. Exiting from the application."));
        } else {
            Logger::Error(
                QStringLiteral("User selected not to run the configuration wizard. Exiting from the application."));
        }
        settings.exitRequested = true;
        return false;
    }
    if (ConfigWizard(dialogs, settings))
        return true;
    if (exitRequested()) {
        Logger::Info(QStringLiteral(
            "The configuration wizard was closed by a request to end the program. Exiting from the application."));
    } else if (!settings.exitRequested) {
        // A Finish whose reconnection failed in turn has logged the user's choice already.
        Logger::Error(QStringLiteral("User cancelled the configuration wizard. Exiting from the application."));
    }
    settings.exitRequested = true;
    return false;
}
