#include "WizardRunner.h"

#include "AppSettings.h"
#include "CLanguageDlg.h"
#include "DriveThruColumn.h"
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
    // The template page's preview loads set the process-wide width; the view keeps its own layout
    // until the result is applied and its template reloaded.
    const int driveThruWidthInUse = drivethruwidth;

    ZAVOPropertySheet sheet(&settings);
    sheet.centreOnFirstDisplay = centreOnFirstDisplay;
    if (centreOnFirstDisplay && !settings.displays.isEmpty() && settings.displays.constFirst().attached)
        sheet.firstDisplayArea = settings.displays.constFirst().workArea;

    std::optional<WizardResult> result;
    if (sheet.exec() == QDialog::Accepted)
        result = TakeResult(sheet);
    drivethruwidth = driveThruWidthInUse;
    return result;
}

WizardResult TakeResult(ZAVOPropertySheet& sheet)
{
    WizardResult result;
    result.choices = sheet.model.choices;
    result.grid = std::move(sheet.model.preview.grid);
    result.driveThruWidth = drivethruwidth;
    return result;
}
