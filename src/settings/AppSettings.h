#pragma once

#include "DisplayDevices.h"
#include "SettingsKeys.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class CommunicationInterface;
class ConfigManager;
class QTranslator;
class ResourceModule;
class SystemManager;

// One display language: its name in the current language and the file name of its pack beside
// the program (empty for English, which is compiled in).
struct languages {
    QString name;
    QString library;
};

// The process-wide, typed copy of the settings that the shell, the display and the wizard work
// from. Filled from the settings file through the ConfigManager by LoadConfiguration; only the
// values that change while the program runs are written back. User-interface thread only.
class AppSettings {
public:
    static constexpr int defaultRetries = SettingsKeys::numberOfConnectionRetries.fallback;
    static constexpr int defaultRetryInterval = SettingsKeys::retryTimeInterval.fallback;
    static constexpr int defaultReadFailTimeout = SettingsKeys::readFailTimeOut.fallback;

    AppSettings();
    ~AppSettings();
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    // Empties the list and appends English, French and Spanish, their names in the current language.
    void BuildLanguageList();
    // Makes entry `index` the display language: its pack (when it has one and it can be read) and
    // Qt's own translations for it become current, and the names are rebuilt. Unless `noSave`, the
    // index is stored as the Language setting and languageSelected runs. Returns false and changes
    // nothing for an index outside the list.
    bool SelectLanguage(bool noSave, int index);
    // Selects display number `display` (1-based) and stores it; the file changes at the next save.
    void SetDisplayDevice(int display);
    // Loads every setting into this object and the display's process-wide values; with `reload`
    // the file is read again first. False when the store is missing or a required key is.
    bool LoadConfiguration(bool reload);

    // The steps of LoadConfiguration, in its order.
    void LoadCreateLog(ConfigManager& config);
    bool LoadCommSettings(ConfigManager& config);
    bool LoadTemplateSettings(ConfigManager& config);
    bool LoadDriveThruSettings(ConfigManager& config);
    void LoadDisplayDevice(ConfigManager& config);
    void LoadAutoLaunch(ConfigManager& config);

    // Store the chart and grade colours, and the connection timings, in the settings in memory.
    void SaveColors();
    void SaveCommTimings();

    QString GetTemplateName() const { return templateName; }

    // The exit sequence: stops the acquisition, deletes the data source, frees the language pack,
    // stores and saves the settings (unless an existing file could not be read, see
    // exitSaveAllowed) and ends the log last.
    void Shutdown();

    QList<devices> displays;
    // The data source in use; created and replaced by ConnectDataSource.
    std::unique_ptr<CommunicationInterface> communicator;
    // The process-wide manager as fetched by ConnectDataSource; not owned.
    SystemManager* systemManager = nullptr;
    bool wizardRunning = false;
    // Set when ConnectDataSource could not connect and the user did not go on (No to the question,
    // or the wizard it offered cancelled). A reconnection after the wizard's Finish reports its end
    // here: whoever opened the wizard then ends the program through the exit sequence, as a
    // start-up that cannot connect does.
    bool exitRequested = false;
    // The demo file is the data source; without a DataFromFile setting the timer is.
    bool dataFromFile = false;
    QString source;
    int port = -1;
    int retries = defaultRetries;
    int retryInterval = defaultRetryInterval;
    int readFailTimeout = defaultReadFailTimeout;
    QString templateName;
    bool showDT = true;
    int driveThrus = 1;
    bool sideAOnLeft = true;
    int events = -1;
    int maximumCars = -1;
    int maxChartLabels = 1;
    int language = 0;
    int createLog = 1;
    int selectedDisplay = 1;
    QList<::languages> languages;

    // Whether the exit may write the settings file: set once the file was read, once the wizard
    // saved it, or when there was no file to lose. A file that exists but could not be read is
    // never replaced by the few values the exit writes.
    bool exitSaveAllowed = false;

    // Runs after a language choice that is saved, so that the window renews its header title and
    // its tray menu; empty while no window exists.
    std::function<void()> languageSelected;

private:
    void ApplyQtTranslation(int index);

    std::unique_ptr<ResourceModule> languagePack;
    std::unique_ptr<QTranslator> qtTranslator;
};

// The settings, created with their initial values on first use.
AppSettings* GetAppSettings();
// Deletes the settings (after Shutdown); the next GetAppSettings creates new ones.
void DeleteAppSettings();
// True while the settings exist, without creating them.
bool AppSettingsExist();

// A colour as stored in the settings file: base 16 with an optional "0x", saturating at 32 bits,
// then only the 24 colour bits. 0 means "keep the current colour".
int ParseColorValue(const QString& text);
