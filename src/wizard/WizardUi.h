#pragma once

#include <QString>

class QWidget;

// What the wizard shows or starts beyond its own pages: its warnings, the file dialog and the
// network utility. Tests put a stand-in in its place, so the wizard runs without a user.
class WizardUi {
public:
    virtual ~WizardUi() = default;

    // A modal box with the warning icon and OK, owned by `owner`.
    virtual void Warning(QWidget* owner, const QString& caption, const QString& text);
    // The full path of an existing file the user chose, or an empty text when cancelled.
    // `filter` is in Qt's syntax ("Name (*.a *.b)").
    virtual QString OpenFileName(QWidget* owner, const QString& title, const QString& folder, const QString& filter,
        const QString& defaultSuffix);
    // Starts the program at that path as a process of its own, without a shell; false when it
    // could not be started.
    virtual bool StartProgram(const QString& path);
};

// The seam in use: the program's own unless a test set another.
WizardUi& CurrentWizardUi();
// Puts `ui` in place (not owned); null restores the program's own.
void SetWizardUi(WizardUi* ui);
