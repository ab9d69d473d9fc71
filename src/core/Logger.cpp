#include "Logger.h"

#include "ProgramPaths.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The lock outlives every static object, so a log call during process exit stays safe.
std::mutex& loggerLock()
{
    static std::mutex& lock = *new std::mutex;
    return lock;
}

Logger* instance = nullptr;
std::time_t (*clockForTests)() = nullptr;

// The moment a moved-aside log was made, from the "Mon DD HH-MM-SS YYYY" between the log's name
// and ".bak", as a key that sorts in time order; nothing for a name of any other form.
std::optional<std::array<int, 6>> rotationStamp(std::string_view name, std::string_view logName)
{
    static constexpr std::string_view months[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    static constexpr std::string_view suffix = ".bak";
    static constexpr std::string_view shape = "Mmm 00 00-00-00 0000";
    if (name.size() != logName.size() + 1 + shape.size() + suffix.size() || !name.starts_with(logName)
        || name[logName.size()] != '.' || !name.ends_with(suffix))
        return std::nullopt;
    const std::string_view stamp = name.substr(logName.size() + 1, shape.size());
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digitWanted = shape[i] == '0';
        const bool isDigit = stamp[i] >= '0' && stamp[i] <= '9';
        if (i >= 3 && (digitWanted ? !isDigit : stamp[i] != shape[i]))
            return std::nullopt;
    }
    const auto month = std::find(std::begin(months), std::end(months), stamp.substr(0, 3));
    if (month == std::end(months))
        return std::nullopt;
    const auto number = [stamp](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i)
            value = value * 10 + (stamp[i] - '0');
        return value;
    };
    return std::array<int, 6> { number(16, 4), int(month - std::begin(months)), number(4, 2), number(7, 2),
        number(10, 2), number(13, 2) };
}

// Removes the oldest moved-aside logs beside `logPath` so that at most keptRotatedFiles stay.
// Only names of the rotation's own form count; nothing is reported.
void removeOldRotatedFiles(const std::filesystem::path& logPath)
{
    namespace fs = std::filesystem;
    const std::string logName = logPath.filename().string();
    std::vector<std::pair<std::array<int, 6>, fs::path>> rotated;
    std::error_code error;
    fs::directory_iterator it(logPath.parent_path().empty() ? fs::path(".") : logPath.parent_path(), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (const auto stamp = rotationStamp(name, logName))
            rotated.emplace_back(*stamp, it->path());
    }
    if (rotated.size() <= std::size_t(Logger::keptRotatedFiles))
        return;
    std::sort(rotated.begin(), rotated.end());
    for (std::size_t i = 0; i + Logger::keptRotatedFiles < rotated.size(); ++i)
        fs::remove(rotated[i].second, error);
}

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

// Writes all of `bytes`, carrying on after a signal or a short write; a failure drops the rest.
void writeAll(int file, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(file, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        left -= written;
    }
}

// True while `path` still leads to the file described by `file`: the rotation moves aside only the
// log it wrote, never what has been put in its place since.
bool namesFile(const QByteArray& path, const struct stat& file)
{
    struct stat now { };
    return ::stat(path.constData(), &now) == 0 && now.st_dev == file.st_dev && now.st_ino == file.st_ino;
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
    // Never blocking: a FIFO, a terminal or a device in the log's place would hold the opening
    // (and every thread that logs) until something read it. Only a regular file takes the line.
    const int file
        = ::open(fileName.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (file < 0)
        return;
    struct stat written { };
    if (::fstat(file, &written) != 0 || !S_ISREG(written.st_mode)) {
        ::close(file);
        return;
    }

    const std::time_t now = clockForTests ? clockForTests() : std::time(nullptr);
    std::tm local {};
    const QString timeText = localtime_r(&now, &local) ? TimeText(local) : QStringLiteral("??? ??? 00 00:00:00 0000");

    QByteArray line;
    line.reserve(timeText.size() + message.size() + 32);
    appendSingleByte(line, timeText);
    line.append(" [").append(levelName).append("]: ");
    appendSingleByte(line, message);
    appendSingleByte(line, u"\n");

    const long long lengthBefore = written.st_size;
    writeAll(file, line);
    ::close(file);

    if (lengthBefore >= instance->maxFileSize && namesFile(fileName, written)) {
        QString stamp = timeText.mid(4);
        stamp.replace(u':', u'-');
        const QByteArray target = QFile::encodeName(instance->path + u'.' + stamp + QStringLiteral(".bak"));
        // Only a regular file of that name is replaced: a FIFO or a folder someone put there stays.
        struct stat existing { };
        if (::lstat(target.constData(), &existing) == 0 && !S_ISREG(existing.st_mode))
            return;
        std::error_code ignored;
        std::filesystem::rename(fileName.constData(), target.constData(), ignored);
        // A storm of lines, or years of them, must not fill the disk.
        if (!ignored)
            removeOldRotatedFiles(std::filesystem::path(fileName.constData()));
    }
}

void Logger::SetClockForTests(std::time_t (*clock)())
{
    std::lock_guard guard(loggerLock());
    clockForTests = clock;
}
