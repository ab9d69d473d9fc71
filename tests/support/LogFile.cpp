/*
 * ReadLog turns the file into entries, and the other two functions format or filter its result, so
 * all three share one idea of where an entry begins.
 */
#include "LogFile.h"

#include "TestFiles.h"

#include <QRegularExpression>

QList<LogLine> ReadLog(const QString& path)
{
    // "Sat Dec 19 05:16:03 2026 [INFO]: " opens an entry; any other line goes on the one before.
    static const QRegularExpression head(
        QStringLiteral("^[A-Z][a-z]{2} [A-Z][a-z]{2} \\d\\d \\d\\d:\\d\\d:\\d\\d \\d+ \\[([A-Z]+)\\]: "));
    QList<LogLine> lines;
    QStringList raw = QString::fromLatin1(ReadBytes(path)).split(QStringLiteral("\r\n"));
    // A file that ends in a line break splits into an extra empty item, which would otherwise add
    // a "\n" to the last message.
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast();
    // A head ending in "[INFO]: a" followed by a line "b" gives one INFO entry with the message
    // "a\nb". Lines before the first head are dropped.
    for (const QString& text : raw) {
        const QRegularExpressionMatch match = head.match(text);
        if (match.hasMatch())
            lines.append({match.captured(1), text.mid(match.capturedLength())});
        else if (!lines.isEmpty())
            lines.last().message += u'\n' + text;
    }
    return lines;
}

QStringList LogTexts(const QString& path)
{
    QStringList texts;
    for (const LogLine& line : ReadLog(path))
        texts.append(line.level + QStringLiteral(": ") + line.message);
    return texts;
}

QStringList LogMessages(const QString& path, const QString& level)
{
    QStringList messages;
    for (const LogLine& line : ReadLog(path)) {
        if (line.level == level)
            messages.append(line.message);
    }
    return messages;
}
