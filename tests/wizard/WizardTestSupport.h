#pragma once

#include "ChildProcess.h"
#include "FakeWizardUi.h"
#include "PacketText.h"
#include "TimerSimulator.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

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
    QString records = QStringLiteral("1,%1,6:00 AM,11:00 PM\n").arg(title);
    for (const auto& side : sides) {
        for (const QString& event : side.second)
            records += QStringLiteral("2,%1,%2,45,52,60,1,71,90,2,18,120,3,7,180,4,3,600,5,1\n").arg(side.first, event);
    }
    return PacketText(records).toLatin1();
}
