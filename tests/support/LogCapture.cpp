/*
 * Starts the log at construction and reads its file afresh on each query, so a result holds what
 * has reached the file by then.
 */
#include "LogCapture.h"

#include "Logger.h"
#include "ProgramPaths.h"

#include <QFile>

LogCapture::LogCapture()
{
    started = Logger::Initialize();
    Logger::SetLevel(4);
}

LogCapture::~LogCapture()
{
    // Members are destroyed after this body, so the log ends while its folder still exists.
    Logger::Terminate();
}

bool LogCapture::isValid() const
{
    return dir.isValid() && started;
}

QString LogCapture::folder() const
{
    return dir.path();
}

QList<LogLine> LogCapture::entries() const
{
    return ReadLog(ProgramPaths::LogPath());
}

QStringList LogCapture::messages(const QString& level) const
{
    return LogMessages(ProgramPaths::LogPath(), level);
}

bool LogCapture::contains(const QString& level, const QString& message) const
{
    // Compares the whole message, not a part of it.
    return entries().contains(LogLine {level, message});
}

void LogCapture::clear() const
{
    QFile::remove(ProgramPaths::LogPath());
}
