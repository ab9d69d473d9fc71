/*
 * Builds packet text and parses it. Blank lines in `records` are skipped, so an empty string gives
 * the end record alone, and "A\nB" gives three records, the last being "9".
 */
#include "PacketText.h"

#include <QStringList>
#include <QtGlobal>

QString PacketText(const QString& records, QStringView recordEnd)
{
    QString text;
    for (const QString& record : records.split(u'\n', Qt::SkipEmptyParts)) {
        text += QChar(0x1F);
        text += record;
        text += recordEnd;
    }
    text += QChar(0x1F);
    text += u'9';
    text += recordEnd;
    return text;
}

DataPacket PacketFromRecords(const QString& records)
{
    DataPacket packet;
    if (!DataPacket::Parse(PacketText(records, u"\r"), packet))
        qFatal("fixture packet does not parse");
    return packet;
}
