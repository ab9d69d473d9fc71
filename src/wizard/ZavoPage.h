#pragma once

#include <QFlags>
#include <QString>
#include <QWizardPage>

class WizardModel;
class ZAVOPropertySheet;

// The sheet buttons a page asks for (PSM_SETWIZBUTTONS).
enum class WizardButton : unsigned {
    Back = 1,
    Next = 2,
    Finish = 4,
};
Q_DECLARE_FLAGS(WizardButtonFlags, WizardButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(WizardButtonFlags)

// One page of the configuration wizard over a dialog of the current language's resources. The
// sheet activates a page every time it becomes current, Back included, and deactivates it every
// time it stops being current; the page initialises itself at its first activation. Next and
// Finish are enabled by the buttons the page last asked for, and their checks run in
// validatePage(). Every page of a sheet works on the one model it is handed.
class ZavoPage : public QWizardPage {
    Q_OBJECT

public:
    // A page over dialog `dialogId`, whose caption becomes the sheet's title while it is current,
    // working on `model`, which must outlive it.
    ZavoPage(int dialogId, WizardModel& model, QWidget* parent = nullptr);

    // Called by the sheet when the page becomes current: the first time OnInitDialog runs first.
    void Activate();
    // Called by the sheet when another page becomes current.
    void Deactivate();

    // Stores the buttons the sheet offers on this page.
    void SetWizardButtons(WizardButtonFlags flags);
    WizardButtonFlags WizardButtons() const { return buttons; }
    bool isComplete() const override;

    int DialogId() const { return dialogId; }
    // The dialog's caption and a control's text in the current language.
    QString Caption() const;
    QString ControlText(int controlId) const;
    // The dialog's static text at that position, in the current language.
    QString StaticText(int index) const;

    // The sheet the page belongs to; null before it was added to one.
    ZAVOPropertySheet* Sheet() const;
    WizardModel& Model() const { return model; }

protected:
    virtual void OnInitDialog() { }
    virtual void OnSetActive() { }
    virtual void OnKillActive() { }

private:
    int dialogId;
    WizardModel& model;
    WizardButtonFlags buttons;
    bool initialised = false;
};
