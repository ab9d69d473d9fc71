#pragma once

#include "AppSettings.h"
#include "CommunicationSettingsDialog.h"
#include "ConfigManager.h"
#include "DataPacket.h"
#include "FakeWizardUi.h"
#include "FieldSelectionDialog.h"
#include "PacketText.h"
#include "ProgramFolder.h"
#include "TemplatePreviewDialog.h"
#include "ZAVOPropertySheet.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTest>

#include <memory>

// An event record of side and name with the grade limits 60/120/180/240/300.
inline QString EventRecordText(const QString& side, const QString& name)
{
    return QStringLiteral("2,%1,%2,75,70,60,1,40,120,2,30,180,3,20,240,4,5,300,5,5\n").arg(side, name);
}

// The sample packet most tests use: side 1 reports its counters and has the events E1 and E2,
// side 2 reports none and has E1 only.
inline DataPacket TwoSidePacket()
{
    return PacketFromRecords(QStringLiteral("1,Lunch,11:00 AM,2:00 PM\n3,1,E1,8,3,120,2\n") + EventRecordText("1", "E1")
        + EventRecordText("1", "E2") + EventRecordText("2", "E1"));
}

// A box of a test template: size in percent, orientation, box type and its three texts.
struct TemplateBox {
    QString event;
    QString information;
    QString side;
    float width = 50;
    float height = 50;
    QString orientation = QStringLiteral("none");
    QString boxType = QStringLiteral("fieldBox");
    QString chartType;
};

inline TemplateBox TBox(const QString& event, const QString& information, const QString& side, float width = 50,
    float height = 50, const QString& orientation = QStringLiteral("none"))
{
    TemplateBox box;
    box.event = event;
    box.information = information;
    box.side = side;
    box.width = width;
    box.height = height;
    box.orientation = orientation;
    return box;
}

// A rowwise template file of those strips.
inline QByteArray TemplateText(const QList<QList<TemplateBox>>& strips)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" ?>\r\n<QETemplate>\r\n<template strips=\"%1\" "
                                  "direction=\"rowwise\">\r\n")
                       .arg(strips.size());
    int id = 1;
    for (const QList<TemplateBox>& strip : strips) {
        text += QStringLiteral("<bounding_box id=\"%1\" boxes=\"%2\">\r\n").arg(id++).arg(strip.size());
        for (const TemplateBox& box : strip) {
            text += QStringLiteral("<box width=\"%1\" height=\"%2\" orientation=\"%3\" box_type=\"%4\"")
                        .arg(QString::number(double(box.width), 'f', 6), QString::number(double(box.height), 'f', 6),
                            box.orientation, box.boxType);
            if (!box.chartType.isEmpty())
                text += QStringLiteral(" chart_type=\"%1\"").arg(box.chartType);
            text += QStringLiteral(">\r\n<event>%1</event>\r\n<information>%2</information>\r\n<side>%3</side>\r\n"
                                   "</box>\r\n")
                        .arg(box.event, box.information, box.side);
        }
        text += QStringLiteral("</bounding_box>\r\n");
    }
    text += QStringLiteral("</template>\r\n</QETemplate>\r\n");
    return text.toUtf8();
}

// A program folder of its own with an empty templates folder and an empty settings store, and
// the wizard's boxes recorded. Make it before anything asks the settings store for its path.
class WizardFolder {
public:
    WizardFolder()
    {
        QDir(dir.path()).mkdir(QStringLiteral("templates"));
        ConfigManager::Instance()->Unload();
        ConfigManager::Instance()->Load(true);
        SetWizardUi(&ui);
    }
    ~WizardFolder()
    {
        SetWizardUi(nullptr);
        ConfigManager::Instance()->Unload();
    }

    QString TemplatePath(const QString& fileName) const
    {
        return dir.filePath(QStringLiteral("templates/") + fileName);
    }
    void WriteTemplate(const QString& fileName, const QByteArray& bytes) const
    {
        QFile file(TemplatePath(fileName));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write a test template");
    }
    void Set(const QString& section, const QString& key, const QString& value) const
    {
        ConfigManager::Instance()->SetString(section, key, value);
    }

    ProgramFolder dir;
    FakeWizardUi ui;
};

// The wizard's sheet with its three pages, the connection page holding a validated sample packet.
class WizardSheet {
public:
    explicit WizardSheet(const DataPacket& packet)
    {
        sheet.model.sample = packet;
        sheet.ConnectionPage()->validated = true;
    }

    TemplatePreviewDialog& Templates() { return *sheet.TemplatePage(); }
    FieldSelectionDialog& Events() { return *sheet.EventPage(); }
    QAbstractButton& Button(QWizard::WizardButton which) { return *sheet.button(which); }

    // Shows the sheet and goes to the template page with the sheet's Next button.
    bool ToTemplatePage()
    {
        sheet.show();
        // The connection test passed already: its page offers Next for a validated packet.
        if (!sheet.ConnectionPage()->isComplete())
            sheet.ConnectionPage()->SetWizardButtons(WizardButton::Next);
        Button(QWizard::NextButton).click();
        return sheet.currentId() == ZAVOPropertySheet::templatePageId;
    }
    // On to the event page by the sheet's Next button.
    bool ToEventPage()
    {
        if (sheet.currentId() != ZAVOPropertySheet::templatePageId && !ToTemplatePage())
            return false;
        Button(QWizard::NextButton).click();
        return sheet.currentId() == ZAVOPropertySheet::eventPageId;
    }
    // Back to the connection page and Next again, which activates the template page anew.
    bool BackAndNext()
    {
        Button(QWizard::BackButton).click();
        if (sheet.currentId() != ZAVOPropertySheet::connectionPageId)
            return false;
        Button(QWizard::NextButton).click();
        return sheet.currentId() == ZAVOPropertySheet::templatePageId;
    }

    ZAVOPropertySheet sheet;
};

// What a drop-down list does when the user picks its entry of that text: it becomes current and
// the list says it was activated. False when the list is disabled or has no such entry.
inline bool Choose(QComboBox& combo, const QString& text)
{
    const int index = combo.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!combo.isEnabled() || index < 0)
        return false;
    combo.setCurrentIndex(index);
    emit combo.activated(index);
    return true;
}

inline QStringList Entries(const QComboBox& combo)
{
    QStringList entries;
    for (int i = 0; i < combo.count(); ++i)
        entries << combo.itemText(i);
    return entries;
}
