#pragma once

#include "Logger.h"
#include "MessageRelay.h"
#include "ProgramPaths.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include <iterator>
#include <memory>

// One line of the log: its level name and its message (line breaks as "\n").
struct LogEntry {
    QString level;
    QString message;
    bool operator==(const LogEntry&) const = default;
};

// A log file in a temporary folder at DEBUG level, read back as entries.
class LogCapture {
public:
    LogCapture()
        : dir(std::make_unique<QTemporaryDir>())
    {
        ProgramPaths::SetProgramPathForTests(dir->filePath(QStringLiteral("display")));
        Logger::Initialize();
        Logger::SetLevel(4);
    }

    ~LogCapture()
    {
        Logger::Terminate();
        ProgramPaths::SetProgramPathForTests({});
    }

    bool isValid() const { return dir->isValid(); }
    QString folder() const { return dir->path(); }

    QList<LogEntry> entries() const
    {
        QFile file(ProgramPaths::LogPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromLatin1(file.readAll());
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        static const QRegularExpression head(
            QStringLiteral("^[A-Z][a-z]{2} [A-Z][a-z]{2} \\d\\d \\d\\d:\\d\\d:\\d\\d \\d{4} \\[([A-Z]+)\\]: "),
            QRegularExpression::MultilineOption);
        QList<LogEntry> result;
        auto it = head.globalMatch(text);
        qsizetype previousEnd = -1;
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            if (previousEnd >= 0)
                result.back().message = text.sliced(previousEnd, match.capturedStart() - previousEnd - 1);
            result.append({match.captured(1), {}});
            previousEnd = match.capturedEnd();
        }
        if (previousEnd >= 0)
            result.back().message = text.sliced(previousEnd, text.size() - previousEnd - 1);
        return result;
    }

    // The messages of every entry of `level`, in order.
    QStringList messages(const QString& level) const
    {
        QStringList result;
        for (const LogEntry& entry : entries()) {
            if (entry.level == level)
                result.append(entry.message);
        }
        return result;
    }

    bool contains(const QString& level, const QString& message) const
    {
        return entries().contains(LogEntry {level, message});
    }

    void clear() const { QFile::remove(ProgramPaths::LogPath()); }

private:
    std::unique_ptr<QTemporaryDir> dir;
};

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
    static constexpr const char* kinds[] = {"None", "ReadFailed", "ReopenFailed", "Reopened", "DataResumed"};
    const auto kind = std::size_t(message.kind);
    return QStringLiteral("%1,%2,%3")
        .arg(qint32(message.wParam))
        .arg(message.lParam)
        .arg(QString::fromLatin1(kind < std::size(kinds) ? kinds[kind] : "?"));
}
