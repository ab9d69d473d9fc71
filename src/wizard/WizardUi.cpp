/*
 * Gives the wizard its message box, file dialog and program start through one replaceable object:
 * callers go through CurrentWizardUi(), which picks whatever SetWizardUi() last put in place, or
 * else a built-in instance.
 */
#include "WizardUi.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>

namespace {

WizardUi* replacement = nullptr;

} // namespace

void WizardUi::Warning(QWidget* owner, const QString& caption, const QString& text)
{
    QMessageBox::warning(owner, caption, text);
}

QString WizardUi::OpenFileName(
    QWidget* owner, const QString& title, const QString& folder, const QString& filter, const QString& defaultSuffix)
{
    QFileDialog dialog(owner, title, folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix(defaultSuffix);
    // An empty selection counts as a cancel, because constFirst() needs a non-empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool WizardUi::StartProgram(const QString& path)
{
    // Started directly, never through a shell, so nothing in the path is interpreted.
    return QProcess::startDetached(path, {});
}

WizardUi& CurrentWizardUi()
{
    static WizardUi own;
    return replacement ? *replacement : own;
}

void SetWizardUi(WizardUi* ui)
{
    // Only the pointer is kept, so `ui` must stay alive until another call replaces it.
    replacement = ui;
}
