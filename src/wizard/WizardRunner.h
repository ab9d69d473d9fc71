#pragma once

#include "BoxGrid.h"
#include "WizardModel.h"

#include <memory>
#include <optional>

class AppSettings;
class ZAVOPropertySheet;

// The configuration wizard and the language dialog that comes before it at a first start.

// What a Finish hands to whoever opened the wizard: the choices, the boxes of the template to
// write and the template's drive-thru width. Nothing is stored, written or reconnected yet.
struct WizardResult {
    WizardChoices choices;
    // Null when the preview held no boxes.
    std::unique_ptr<BoxGrid> grid;
    int driveThruWidth = 0;
};

// Shows the language choice; true when the user confirmed a language.
bool RunLanguageDialog(AppSettings& settings);

// Shows the configuration wizard over the settings in use; what the user chose when they pressed
// Finish, nothing when they cancelled.
std::optional<WizardResult> RunConfigWizard(const AppSettings& settings, bool centreOnFirstDisplay);

// The result of a sheet whose Finish was pressed; takes the boxes out of its preview.
WizardResult TakeResult(ZAVOPropertySheet& sheet);
