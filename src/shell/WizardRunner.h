#pragma once

class AppSettings;

// The configuration wizard and the language dialog that comes before it at a first start.

// Shows the language choice; true when the user confirmed a language.
bool RunLanguageDialog(AppSettings& settings);

// Shows the configuration wizard; true only when the user pressed Finish and the settings file
// was saved (Finish also reloads the settings and reconnects the data source).
bool RunConfigWizard(AppSettings& settings, bool centreOnFirstDisplay);
