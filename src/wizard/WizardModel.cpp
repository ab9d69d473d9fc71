/*
 * Sets how the preview starts, with header and grid but no drive-thru columns, and picks the
 * settings in use.
 */
#include "WizardModel.h"

#include "AppSettings.h"

WizardModel::WizardModel()
{
    preview.showHeader = true;
    preview.showGrid = true;
    preview.showLeftColumn = false;
    preview.showRightColumn = false;
    preview.sideAOnLeft = true;
}

WizardModel::~WizardModel() = default;

const AppSettings& WizardModel::Settings() const
{
    return settings ? *settings : *GetAppSettings();
}
