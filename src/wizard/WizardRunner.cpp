#include "WizardRunner.h"

#include "AppSettings.h"
#include "AutoLaunch.h"
#include "BoxGrid.h"
#include "CLanguageDlg.h"
#include "CommunicationSettingsDialog.h"
#include "ConfigManager.h"
#include "DataPacket.h"
#include "FieldSelectionDialog.h"
#include "Logger.h"
#include "ProgramPaths.h"
#include "QELMessageBox.h"
#include "SettingsKeys.h"
#include "Startup.h"
#include "TemplatePreviewDialog.h"
#include "TemplateWriter.h"
#include "TextHelpers.h"
#include "WizardUi.h"
#include "ZAVOPropertySheet.h"

#include <QDialog>
#include <QDir>
#include <QSaveFile>
#include <QScopeGuard>

namespace {

constexpr unsigned applicationTitleId = 57344;
constexpr unsigned saveFailedTextId = 152;

// "Error saving configuration." in the box the display calls for: the program's own, centred on
// the first display, when the wizard was centred there and the view is on another display.
void ShowSaveFailure(const AppSettings& settings, bool centreOnFirstDisplay)
{
    const QString text = LoadText(saveFailedTextId);
    if (centreOnFirstDisplay && settings.selectedDisplay != 1)
        CurrentWizardUi().ProgramMessage(text, QELMessageBox::typeError, true, settings.displays);
    else
        CurrentWizardUi().Critical(nullptr, LoadText(applicationTitleId), text);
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

} // namespace

bool RunLanguageDialog(AppSettings& settings)
{
    CLanguageDlg dialog(settings.language);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings.SelectLanguage(false, dialog.languageIndex);
    return true;
}

bool RunConfigWizard(AppSettings& settings, bool centreOnFirstDisplay)
{
    if (settings.wizardRunning)
        return false;
    settings.wizardRunning = true;
    const auto notRunning = qScopeGuard([&settings] { settings.wizardRunning = false; });
    ZAVOPropertySheet sheet;
    sheet.centreOnFirstDisplay = centreOnFirstDisplay;
    if (centreOnFirstDisplay && !settings.displays.isEmpty() && settings.displays.constFirst().attached)
        sheet.firstDisplayArea = settings.displays.constFirst().workArea;
    auto* connection = new CommunicationSettingsDialog;
    connection->settings = &settings;
    sheet.AddPages(connection, new TemplatePreviewDialog, new FieldSelectionDialog);

    const int result = sheet.exec();
    connection->packet.reset();
    if (result != QDialog::Accepted)
        return false;

    const BoxGrid emptyGrid;
    const BoxGrid* grid = sheet.TemplatePage()->preview.grid.get();
    return FinishConfigWizard(settings, ChoicesFromSheet(sheet), grid ? *grid : emptyGrid, centreOnFirstDisplay, {});
}

WizardChoices ChoicesFromSheet(const ZAVOPropertySheet& sheet)
{
    WizardChoices choices;
    if (const CommunicationSettingsDialog* connection = sheet.ConnectionPage()) {
        choices.port = connection->GetPort();
        choices.address = connection->GetAddress();
        choices.autoLaunch = connection->autoLaunch;
        choices.mode = connection->mode;
        choices.filePath = connection->filePath;
        choices.counts = connection->testedCounts;
    }
    if (const TemplatePreviewDialog* templates = sheet.TemplatePage()) {
        choices.showDriveThru = templates->showDriveThru;
        choices.timeFormat = templates->timeFormat;
        choices.selectedDisplay = templates->selectedDisplay;
        choices.sideA = templates->sideA;
        choices.driveThruWidth = templates->preview.driveThruWidth;
    }
    if (const FieldSelectionDialog* events = sheet.EventPage())
        choices.maxChartLabels = events->maxChartLabels;
    return choices;
}

bool FinishConfigWizard(AppSettings& settings, const WizardChoices& choices, const BoxGrid& grid,
    bool centreOnFirstDisplay, const StartupDialogs& dialogs)
{
    Logger::Info(QStringLiteral("User finished the configuration wizard. Going to create XML template file."));

    // Always the program's own template, whichever one the user started from.
    const QString name = ProgramPaths::ProgramBaseName() + QStringLiteral(".xml");
    const QString path = QDir(ProgramPaths::TemplatesFolder()).filePath(name);
    QString failure;
    if (!WriteTemplateFile(path, ComposeTemplateText(grid, choices.driveThruWidth).toUtf8(), failure)) {
        Logger::Error(QStringLiteral("Failed to write XML to file %1. %2").arg(path, failure));
        ShowSaveFailure(settings, centreOnFirstDisplay);
        return false;
    }
    settings.templateName = name;
    SetAutoLaunch(choices.autoLaunch != 0);
    Logger::Info(QStringLiteral("Wrote XML to file ") + path);
    Logger::Info(QStringLiteral("Writing Configuration Settings. "));

    ConfigManager& config = *ConfigManager::Instance();
    namespace keys = SettingsKeys;
    // What the connection test found; stored only now, so that a cancelled wizard changes nothing.
    if (choices.counts) {
        keys::Write(config, keys::numberOfEvents, choices.counts->events);
        keys::Write(config, keys::numberOfDriveThrus, choices.counts->driveThrus);
        keys::Write(config, keys::maximumCars, choices.counts->maximumCars);
    }
    keys::WriteText(config, keys::port, choices.port);
    keys::Write(config, keys::address, choices.address);
    keys::Write(config, keys::autoLaunch, choices.autoLaunch);
    keys::Write(config, keys::maxChartLabels, choices.maxChartLabels);
    keys::Write(config, keys::showDT, choices.showDriveThru != 0);
    keys::Write(config, keys::selectedTemplate, settings.templateName);
    keys::Write(config, keys::showTimeInSeconds, choices.timeFormat == 1);
    keys::Write(config, keys::selectedDisplayDevice, choices.selectedDisplay);
    keys::Write(config, keys::showSideAOnLeft, choices.sideA == 0);
    keys::Write(config, keys::dataFromFile, choices.mode != 0);
    if (choices.mode == 1)
        keys::Write(config, keys::filePath, choices.filePath);

    settings.SaveColors();
    settings.SaveCommTimings();
    if (!config.Save()) {
        Logger::Error(QStringLiteral("Failed to save configuration settings. "));
        ShowSaveFailure(settings, centreOnFirstDisplay);
        return false;
    }

    settings.LoadConfiguration(true);
    // A failed reconnection may offer the wizard again: that one must be able to open.
    settings.wizardRunning = false;
    // When it fails and the user does not go on, the settings' exitRequested tells the caller to
    // end the program; the settings are saved either way.
    ConnectDataSource(settings, dialogs);
    return true;
}
