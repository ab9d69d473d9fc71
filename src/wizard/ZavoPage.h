#pragma once

#include <QString>
#include <QWizardPage>

class ZAVOPropertySheet;

// The sheet buttons a page asks for; combined as flags.
enum WizardButton : unsigned {
    WizardBack = 1,
    WizardNext = 2,
    WizardFinish = 4,
};

// One page of the configuration wizard over a dialog of the current language's resources. The
// sheet activates a page every time it becomes current, Back included, and deactivates it every
// time it stops being current; the page initialises itself at its first activation. Next and
// Finish are enabled by the buttons the page last asked for, and their checks run in
// validatePage().
class ZavoPage : public QWizardPage {
    Q_OBJECT

public:
    // A page over dialog `dialogId`, whose caption becomes the sheet's title while it is current.
    explicit ZavoPage(int dialogId, QWidget* parent = nullptr);

    // Called by the sheet when the page becomes current: the first time OnInitDialog runs first.
    void Activate();
    // Called by the sheet when another page becomes current.
    void Deactivate();

    // Stores the buttons the sheet offers on this page (PSM_SETWIZBUTTONS).
    void SetWizardButtons(unsigned flags);
    unsigned WizardButtons() const { return buttons; }
    bool isComplete() const override;

    int DialogId() const { return dialogId; }
    // The dialog's caption and a control's text in the current language.
    QString Caption() const;
    QString ControlText(int controlId) const;
    // The dialog's static text at that position, in the current language.
    QString StaticText(int index) const;

    // The sheet the page belongs to; null before it was added to one.
    ZAVOPropertySheet* Sheet() const;

protected:
    virtual void OnInitDialog() { }
    virtual void OnSetActive() { }
    virtual void OnKillActive() { }

private:
    int dialogId;
    unsigned buttons = 0;
    bool initialised = false;
};
