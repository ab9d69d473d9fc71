#pragma once

#include "LogFile.h"
#include "ProgramFolder.h"

#include <QList>
#include <QString>
#include <QStringList>

// The program's log in a temporary program folder at DEBUG level for the life of the object,
// read back as entries.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // True once the folder exists and the log opened in it.
    bool isValid() const;
    QString folder() const;
    QList<LogLine> entries() const;
    // The messages of every entry of `level`, in order.
    QStringList messages(const QString& level) const;
    bool contains(const QString& level, const QString& message) const;
    // Removes the log file, so that what follows is read alone.
    void clear() const;

private:
    ProgramFolder dir;
    bool started = false;
};
