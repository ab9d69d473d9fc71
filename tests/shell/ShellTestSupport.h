#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// One line of the log file: its level ("INFO", "ERROR", ...) and its message.
struct LogLine {
    QString level;
    QString message;
    friend bool operator==(const LogLine&, const LogLine&) = default;
};

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The lines of the log file at `path`; a message that runs over several lines is kept whole.
inline QList<LogLine> ReadLog(const QString& path)
{
    static const QRegularExpression head(
        QStringLiteral("^[A-Z][a-z]{2} [A-Z][a-z]{2} \\d\\d \\d\\d:\\d\\d:\\d\\d \\d+ \\[([A-Z]+)\\]: "));
    QList<LogLine> lines;
    QStringList raw = QString::fromLatin1(ReadBytes(path)).split(QStringLiteral("\r\n"));
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast();
    for (const QString& text : raw) {
        const QRegularExpressionMatch match = head.match(text);
        if (match.hasMatch())
            lines.append({match.captured(1), text.mid(match.capturedLength())});
        else if (!lines.isEmpty())
            lines.last().message += u'\n' + text;
    }
    return lines;
}

// "LEVEL: message" for each line, the form the tests compare.
inline QStringList LogTexts(const QString& path)
{
    QStringList texts;
    for (const LogLine& line : ReadLog(path))
        texts.append(line.level + QStringLiteral(": ") + line.message);
    return texts;
}
