#include "Logger.h"

#include "ProgramPaths.h"

#include <QByteArray>
#include <QFile>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

// The lock outlives every static object, so a log call during process exit stays safe.
std::mutex& loggerLock()
{
    static std::mutex& lock = *new std::mutex;
    return lock;
}

Logger* instance = nullptr;

// One byte per character; characters beyond Latin-1 become '?', and every "\n" becomes CR LF
// as the text-mode file of the original platform wrote it.
void appendSingleByte(QByteArray& out, QStringView text)
{
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'\n')
            out.append("\r\n", 2);
        else
            out.append(unit <= 0xFF ? char(unit) : '?');
    }
}

} // namespace

Logger::Logger()
    : path(ProgramPaths::LogPath())
{
}

bool Logger::Initialize()
{
    std::lock_guard guard(loggerLock());
    if (!instance)
        instance = new Logger;
    return instance != nullptr;
}

void Logger::Terminate()
{
    std::lock_guard guard(loggerLock());
    delete instance;
    instance = nullptr;
}

void Logger::SetLevel(int newLevel)
{
    std::lock_guard guard(loggerLock());
    if (instance)
        instance->level.store(newLevel);
}

int Logger::GetLevel()
{
    std::lock_guard guard(loggerLock());
    return instance ? instance->level.load() : 0;
}

QString Logger::TimeText(const std::tm& time)
{
    static constexpr const char* days[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    static constexpr const char* months[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    const int day = time.tm_wday >= 0 && time.tm_wday < 7 ? time.tm_wday : 0;
    const int month = time.tm_mon >= 0 && time.tm_mon < 12 ? time.tm_mon : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d", days[day], months[month], time.tm_mday,
        time.tm_hour, time.tm_min, time.tm_sec, time.tm_year + 1900);
    return QString::fromLatin1(text);
}

void Logger::Write(int lineLevel, const char* levelName, const QString& message)
{
    std::lock_guard guard(loggerLock());
    if (!instance || instance->path.isEmpty() || lineLevel > instance->level.load())
        return;

    const QByteArray fileName = QFile::encodeName(instance->path);
    std::FILE* file = std::fopen(fileName.constData(), "ab");
    if (!file)
        return;

    const std::time_t now = std::time(nullptr);
    std::tm local {};
    const QString timeText = localtime_r(&now, &local) ? TimeText(local) : QStringLiteral("??? ??? 00 00:00:00 0000");

    QByteArray line;
    line.reserve(timeText.size() + message.size() + 32);
    appendSingleByte(line, timeText);
    line.append(" [").append(levelName).append("]: ");
    appendSingleByte(line, message);
    appendSingleByte(line, u"\n");

    std::fseek(file, 0, SEEK_END);
    const long long lengthBefore = ftello(file);
    std::fwrite(line.constData(), 1, size_t(line.size()), file);
    std::fclose(file);

    if (lengthBefore >= instance->maxFileSize) {
        QString stamp = timeText.mid(4);
        stamp.replace(u':', u'-');
        const QByteArray target = QFile::encodeName(instance->path + u'.' + stamp + QStringLiteral(".bak"));
        std::error_code ignored;
        std::filesystem::rename(fileName.constData(), target.constData(), ignored);
    }
}
