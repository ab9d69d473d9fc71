#include "WizardRunner.h"

// The wizard's pages and the language dialog are being built: until they are, both answer as a
// user who cancelled, so a start without usable settings ends cleanly.

bool RunLanguageDialog(AppSettings&)
{
    return false;
}

bool RunConfigWizard(AppSettings&, bool)
{
    return false;
}
