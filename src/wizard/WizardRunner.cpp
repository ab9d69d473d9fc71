/*
 * Runs the language dialog and the configuration wizard modally, and passes on what the user
 * accepted; cancelling either one changes no settings here and returns false or no result.
 */
#include "WizardRunner.h"

#include "AppSettings.h"
#include "CLanguageDlg.h"
#include "ZAVOPropertySheet.h"

#include <QDialog>

bool RunLanguageDialog(AppSettings& settings)
{
    CLanguageDlg dialog(settings.language);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings.SelectLanguage(false, dialog.languageIndex);
    return true;
}

std::optional<WizardResult> RunConfigWizard(const AppSettings& settings, bool centreOnFirstDisplay)
{
    ZAVOPropertySheet sheet(&settings);
    sheet.centreOnFirstDisplay = centreOnFirstDisplay;
    if (centreOnFirstDisplay && !settings.displays.isEmpty() && settings.displays.constFirst().attached)
        sheet.firstDisplayArea = settings.displays.constFirst().workArea;

    if (sheet.exec() != QDialog::Accepted)
        return std::nullopt;
    return TakeResult(sheet);
}

WizardResult TakeResult(ZAVOPropertySheet& sheet)
{
    WizardResult result;
    result.choices = sheet.model.choices;
    // The grid is moved out because the sheet is a local of RunConfigWizard and ends with it; call
    // this once per sheet, after it was accepted.
    result.grid = std::move(sheet.model.preview.grid);
    result.driveThruWidth = sheet.model.preview.driveThruWidth;
    return result;
}
