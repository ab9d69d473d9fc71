#include "ZavoPage.h"

#include "ResourceModule.h"
#include "ZAVOPropertySheet.h"

ZavoPage::ZavoPage(int dialogId_, QWidget* parent)
    : QWizardPage(parent)
    , dialogId(dialogId_)
{
}

void ZavoPage::Activate()
{
    if (!initialised) {
        initialised = true;
        OnInitDialog();
    }
    OnSetActive();
}

void ZavoPage::Deactivate()
{
    OnKillActive();
}

void ZavoPage::SetWizardButtons(unsigned flags)
{
    buttons = flags;
    emit completeChanged();
}

bool ZavoPage::isComplete() const
{
    return (buttons & (WizardNext | WizardFinish)) != 0;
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
