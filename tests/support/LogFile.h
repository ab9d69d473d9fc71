#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One entry of the log file: its level ("INFO", "ERROR", ...) and its message, whose own line
// breaks read as "\n".
struct LogLine {
    QString level;
    QString message;
    friend bool operator==(const LogLine&, const LogLine&) = default;
};

// The entries of the log file at `path` in order; none when it cannot be read.
QList<LogLine> ReadLog(const QString& path);

// "LEVEL: message" for each entry of the log file at `path`, the form most tests compare.
QStringList LogTexts(const QString& path);

// The messages of the entries of `level` in the log file at `path`, in order.
QStringList LogMessages(const QString& path, const QString& level);
