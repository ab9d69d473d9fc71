#pragma once

#include "TestedCounts.h"

#include <QString>

#include <optional>

class AppSettings;
class BoxGrid;
class ZAVOPropertySheet;
struct StartupDialogs;

// The configuration wizard and the language dialog that comes before it at a first start.

// What the wizard's pages hold when the user pressed Finish: everything the Finish steps write
// besides the boxes.
struct WizardChoices {
    // Connection page.
    QString port; // as typed
    QString address;
    int autoLaunch = 0;
    int mode = 0; // 0 timer, 1 demo file
    QString filePath;
    // The counts of the connection test's sample packet; stored only at Finish.
    std::optional<TestedCounts> counts;
    // Template page.
    int showDriveThru = 0;
    int timeFormat = 0; // 0 "MM:SS", 1 "SSS"
    int selectedDisplay = 1;
    int sideA = 0; // 0 side A on the left
    int driveThruWidth = 20; // of the preview's template, written back with its boxes
    // Event page.
    int maxChartLabels = 0;
};

// Shows the language choice; true when the user confirmed a language.
bool RunLanguageDialog(AppSettings& settings);

// Shows the configuration wizard; true only when the user pressed Finish and the settings file
// was saved (Finish also reloads the settings and reconnects the data source; when that fails and
// the user does not go on, settings.exitRequested is set and the caller ends the program).
bool RunConfigWizard(AppSettings& settings, bool centreOnFirstDisplay);

// The choices of a sheet whose pages were all visited.
WizardChoices ChoicesFromSheet(const ZAVOPropertySheet& sheet);

// The Finish steps after the sheet closed: writes the template of `grid` and the choices'
// drive-thru width under the program's own name in the templates folder, applies the log-on
// launch, stores the choices and the colours and timings, saves the settings file, then reloads
// the settings and reconnects the data source (asking through `dialogs` when that fails). False,
// with a message, when the template or the settings file could not be written.
bool FinishConfigWizard(AppSettings& settings, const WizardChoices& choices, const BoxGrid& grid,
    bool centreOnFirstDisplay, const StartupDialogs& dialogs);
