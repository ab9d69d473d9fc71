#pragma once

// Header only: the seam lives in the wizard's library, which the tests that use the fake link and
// the other tests of this library need not.
#include "WizardUi.h"

#include <QString>
#include <QStringList>

// Stands in for the user at the wizard's boxes, file dialog and program start, so that the wizard
// runs without a user. Records each call as "<kind>|<caption or title>|<text>" in `calls`, the
// texts and captions of the warning boxes also in `warnings` and `captions`, and answers the file
// dialog with `fileToChoose`.
class FakeWizardUi : public WizardUi {
public:
    QStringList calls;
    QStringList warnings;
    QStringList captions;
    QString fileToChoose;
    QString dialogFolder;
    QString dialogFilter;
    QString dialogSuffix;

    void Warning(QWidget*, const QString& caption, const QString& text) override
    {
        calls.append(QStringLiteral("warning|%1|%2").arg(caption, text));
        captions << caption;
        warnings << text;
    }
    QString OpenFileName(QWidget*, const QString& title, const QString& folder, const QString& filter,
        const QString& defaultSuffix) override
    {
        calls.append(QStringLiteral("file|") + title);
        dialogFolder = folder;
        dialogFilter = filter;
        dialogSuffix = defaultSuffix;
        return fileToChoose;
    }
    bool StartProgram(const QString& path) override
    {
        calls.append(QStringLiteral("start|") + path);
        return true;
    }
};
