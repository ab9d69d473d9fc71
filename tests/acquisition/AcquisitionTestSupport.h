#pragma once

#include "LogCapture.h"
#include "MessageRelay.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <iterator>

// U+001F followed by `rest`: a marker and what comes after it.
inline QByteArray marked(const QByteArray& rest)
{
    return '\x1F' + rest;
}

// The packet records joined by CR LF, each opened by U+001F and its type digit.
inline QByteArray packetOf(const QList<QByteArray>& records)
{
    QByteArray bytes;
    for (const QByteArray& record : records) {
        if (!bytes.isEmpty())
            bytes += "\r\n";
        bytes += marked(record);
    }
    return bytes;
}

// A small valid packet whose header title and side name tell it apart from others.
inline QByteArray packetBytes(const QByteArray& title, const QByteArray& side = "Side1")
{
    return packetOf({
        "1," + title + ",6:00 AM,11:00 PM",
        "3," + side + ",Ev2,8,3,152,2",
        "2," + side + ",Ev1,45,52,60,1,71,90,2,18,120,3,7,180,4,3,600,5,1",
        "9",
    });
}

// A packet whose side record is accepted before a record of an unknown type rejects it.
inline QByteArray rejectedPacketBytes()
{
    return packetOf({"1,Bad,6:00 AM,11:00 PM", "3,BadSide,Ev2,8,3,152,2", "5,unknown", "9"});
}

// A posted message as "wParam,lParam,kind", wParam read as signed (so all bits set is -1).
inline QString MessageText(const AcquisitionMessage& message)
{
    static constexpr const char* kinds[] = {"None", "ReadFailed", "ReopenFailed", "Reopened", "DataResumed", "Stopped"};
    const auto kind = std::size_t(message.kind);
    return QStringLiteral("%1,%2,%3")
        .arg(qint32(message.wParam))
        .arg(message.lParam)
        .arg(QString::fromLatin1(kind < std::size(kinds) ? kinds[kind] : "?"));
}
