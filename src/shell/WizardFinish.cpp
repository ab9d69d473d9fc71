#include "WizardFinish.h"

#include "AppSettings.h"
#include "AutoLaunch.h"
#include "ConfigManager.h"
#include "Logger.h"
#include "ProgramPaths.h"
#include "QELMessageBox.h"
#include "ResourceModule.h"
#include "SettingsKeys.h"
#include "Startup.h"
#include "TemplateWriter.h"
#include "TextHelpers.h"
#include "WizardRunner.h"

#include <QDir>
#include <QMessageBox>
#include <QSaveFile>
#include <QScopeGuard>

namespace {

constexpr unsigned applicationTitleId = 57344;
constexpr unsigned saveFailedTextId = 152;

void ShowError(const QString& text, bool centred, const AppSettings& settings)
{
    if (centred) {
        QELMessageBox box(nullptr, QELMessageBox::TextsFrom(CurrentResourceModule()));
        box.Setup(text, QELMessageBox::typeError, true, settings.displays);
        box.exec();
    } else {
        QMessageBox::critical(nullptr, LoadText(applicationTitleId), text);
    }
}

// "Error saving configuration." in the box the display calls for: the program's own, centred on
// the first display, when the wizard was centred there and the view is on another display.
void ShowSaveFailure(const AppSettings& settings, bool centreOnFirstDisplay, const StartupDialogs& dialogs)
{
    const QString text = LoadText(saveFailedTextId);
    const bool centred = centreOnFirstDisplay && settings.selectedDisplay != 1;
    if (dialogs.showError)
        dialogs.showError(text, centred);
    else
        ShowError(text, centred, settings);
}

// Replaces the file at `path` only once the whole text is written, so that a failure leaves the
// template in use as it was.
bool WriteTemplateFile(const QString& path, const QByteArray& bytes, QString& failure)
{
    QSaveFile file(path);
    // Unbuffered, so that a short write (a full disk, a size limit) is seen here: a buffered one
    // is flushed at commit, which then takes a cut file for a whole one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        failure = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        failure = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        failure = file.errorString();
        return false;
    }
    return true;
}

void StoreChoices(ConfigManager& config, const WizardChoices& choices, const QString& templateName)
{
    namespace keys = SettingsKeys;
    // What the connection test found; stored only now, so that a cancelled wizard changes nothing.
    if (choices.counts) {
        keys::Write(config, keys::numberOfEvents, choices.counts->events);
        keys::Write(config, keys::numberOfDriveThrus, choices.counts->driveThrus);
        keys::Write(config, keys::maximumCars, choices.counts->maximumCars);
    }
    keys::WriteText(config, keys::port, choices.port);
    keys::Write(config, keys::address, choices.address);
    keys::Write(config, keys::autoLaunch, choices.autoLaunch ? 1 : 0);
    keys::Write(config, keys::maxChartLabels, choices.maxChartLabels);
    keys::Write(config, keys::showDT, choices.showDriveThru);
    keys::Write(config, keys::selectedTemplate, templateName);
    keys::Write(config, keys::showTimeInSeconds, choices.timeFormat == TimeFormat::Seconds);
    keys::Write(config, keys::selectedDisplayDevice, choices.selectedDisplay);
    keys::Write(config, keys::showSideAOnLeft, choices.sideA == SideAPlace::Left);
    const bool fromFile = choices.mode == DataSourceMode::DemoFile;
    keys::Write(config, keys::dataFromFile, fromFile);
    if (fromFile)
        keys::Write(config, keys::filePath, choices.filePath);
}

} // namespace

bool ConfigureThroughWizard(AppSettings& settings, bool centreOnFirstDisplay, const StartupDialogs& dialogs)
{
    if (settings.wizardRunning)
        return false;
    std::optional<WizardResult> result;
    {
        settings.wizardRunning = true;
        const auto notRunning = qScopeGuard([&settings] { settings.wizardRunning = false; });
        result = RunConfigWizard(settings, centreOnFirstDisplay);
    }
    // The sheet is closed now: a failed reconnection below may offer a wizard of its own.
    return result && ApplyWizardResult(settings, *result, centreOnFirstDisplay, dialogs);
}

bool ApplyWizardResult(
    AppSettings& settings, const WizardResult& result, bool centreOnFirstDisplay, const StartupDialogs& dialogs)
{
    Logger::Info(QStringLiteral("User finished the configuration wizard. Going to create XML template file."));

    // Always the program's own template, whichever one the user started from.
    const QString name = ProgramPaths::ProgramBaseName() + QStringLiteral(".xml");
    const QString path = QDir(ProgramPaths::TemplatesFolder()).filePath(name);
    const BoxGrid emptyGrid;
    const BoxGrid& grid = result.grid ? *result.grid : emptyGrid;
    QString failure;
    if (!WriteTemplateFile(path, ComposeTemplateText(grid, result.driveThruWidth).toUtf8(), failure)) {
        Logger::Error(QStringLiteral("Failed to write XML to file %1. %2").arg(path, failure));
        ShowSaveFailure(settings, centreOnFirstDisplay, dialogs);
        return false;
    }
    settings.templateName = name;
    SetAutoLaunch(result.choices.autoLaunch);
    Logger::Info(QStringLiteral("Wrote XML to file ") + path);
    Logger::Info(QStringLiteral("Writing Configuration Settings. "));

    ConfigManager& config = *ConfigManager::Instance();
    StoreChoices(config, result.choices, settings.templateName);
    settings.SaveColors();
    settings.SaveCommTimings();
    if (!config.Save()) {
        Logger::Error(QStringLiteral("Failed to save configuration settings. "));
        ShowSaveFailure(settings, centreOnFirstDisplay, dialogs);
        return false;
    }

    settings.LoadConfiguration(true);
    // When it fails and the user does not go on, the settings' exitRequested tells the caller to
    // end the program; the settings are saved either way.
    ConnectDataSource(settings, dialogs);
    return true;
}
