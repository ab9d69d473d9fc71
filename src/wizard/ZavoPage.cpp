/*
 * Runs a page's first-time set-up on its first activation only, turns the stored button flags into
 * QWizard's completeness, and looks up captions and texts by dialog id at each call.
 */
#include "ZavoPage.h"

#include "ResourceModule.h"
#include "ZAVOPropertySheet.h"

ZavoPage::ZavoPage(int dialogId_, WizardModel& model_, QWidget* parent)
    : QWizardPage(parent)
    , dialogId(dialogId_)
    , model(model_)
{
}

void ZavoPage::Activate()
{
    if (!initialised) {
        // Set before the call, so an Activate from inside OnInitDialog would not initialise again.
        initialised = true;
        OnInitDialog();
    }
    OnSetActive();
}

void ZavoPage::Deactivate()
{
    OnKillActive();
}

void ZavoPage::SetWizardButtons(WizardButtonFlags flags)
{
    buttons = flags;
    // Makes QWizard ask isComplete() again.
    emit completeChanged();
}

bool ZavoPage::isComplete() const
{
    // Back alone leaves the page incomplete.
    return buttons.testAnyFlags(WizardButton::Next | WizardButton::Finish);
}

QString ZavoPage::Caption() const
{
    return CurrentResourceModule().DialogCaption(dialogId);
}

QString ZavoPage::ControlText(int controlId) const
{
    return CurrentResourceModule().DialogText(dialogId, controlId);
}

QString ZavoPage::StaticText(int index) const
{
    return CurrentResourceModule().DialogStatics(dialogId).value(index);
}

ZAVOPropertySheet* ZavoPage::Sheet() const
{
    return qobject_cast<ZAVOPropertySheet*>(wizard());
}
