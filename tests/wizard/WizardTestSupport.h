#pragma once

#include "ChildProcess.h"
#include "TimerSimulator.h"
#include "WizardUi.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Stands in for the user at the wizard's boxes, file dialog and program start: records each call
// as "<kind>|<caption or title>|<text>" and answers the file dialog with `fileToChoose`.
class FakeWizardUi : public WizardUi {
public:
    QStringList calls;
    QString fileToChoose;
    QString dialogFolder;
    QString dialogFilter;
    QString dialogSuffix;

    void Warning(QWidget*, const QString& caption, const QString& text) override
    {
        calls.append(QStringLiteral("warning|%1|%2").arg(caption, text));
    }
    void Critical(QWidget*, const QString& caption, const QString& text) override
    {
        calls.append(QStringLiteral("critical|%1|%2").arg(caption, text));
    }
    void ProgramMessage(const QString& text, int type, bool centre, const QList<devices>&) override
    {
        calls.append(QStringLiteral("program %1 %2|%3").arg(type).arg(centre ? "centred" : "not centred", text));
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

// Puts a fake in place for the life of the object.
class WizardUiScope {
public:
    explicit WizardUiScope(WizardUi& ui) { SetWizardUi(&ui); }
    ~WizardUiScope() { SetWizardUi(nullptr); }
    WizardUiScope(const WizardUiScope&) = delete;
    WizardUiScope& operator=(const WizardUiScope&) = delete;
};

// A demo file's packet: a header, then per side its event records. No side record, so every
// side's maximum number of cars stays -1.
inline QByteArray DemoPacket(const QString& title, const QList<QPair<QString, QStringList>>& sides)
{
    QByteArray text = "\x1f"
                      "1,"
        + title.toLatin1() + ",6:00 AM,11:00 PM\r\n";
    for (const auto& side : sides) {
        for (const QString& event : side.second)
            text += "\x1f"
                    "2,"
                + side.first.toLatin1() + "," + event.toLatin1() + ",45,52,60,1,71,90,2,18,120,3,7,180,4,3,600,5,1\r\n";
    }
    text += "\x1f"
            "9\r\n";
    return text;
}
