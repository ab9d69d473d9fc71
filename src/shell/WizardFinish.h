#pragma once

class AppSettings;
struct StartupDialogs;
struct WizardResult;

// The shell's side of the configuration wizard: the wizard only says what the user chose; the
// shell stores it and reconnects.

// Opens the wizard unless one is open already, and applies a Finish. True when the settings were
// saved; after a failed reconnection that the user did not go on from, settings.exitRequested is
// set as well and the caller ends the program.
bool ConfigureThroughWizard(AppSettings& settings, bool centreOnFirstDisplay, const StartupDialogs& dialogs);

// The Finish steps: writes the template of the result's boxes under the program's own name in the
// templates folder, applies the log-on launch, stores the choices and the colours and timings,
// saves the settings file, then reloads the settings and reconnects the data source (asking
// through `dialogs` when that fails). False, with a message, when the template or the settings
// file could not be written.
bool ApplyWizardResult(
    AppSettings& settings, const WizardResult& result, bool centreOnFirstDisplay, const StartupDialogs& dialogs);
