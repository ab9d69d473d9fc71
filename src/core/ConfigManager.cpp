#include "ConfigManager.h"

#include "ErrorText.h"
#include "Logger.h"
#include "NumberParsing.h"
#include "ProgramPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringView>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file a chain of symbolic links at `path` ends in, resolved the way QSaveFile resolves it
// (so also when that file does not exist yet); `path` itself when it is no link or the chain
// does not end.
QString finalLinkTarget(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 128; ++depth) {
        if (!info.isSymLink())
            return info.filePath();
        info.setFile(info.symLinkTarget());
    }
    return path;
}

std::mutex& instanceLock()
{
    static std::mutex& lock = *new std::mutex;
    return lock;
}

ConfigManager* instance = nullptr;

char16_t foldAsciiCase(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
}

bool holdsLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// Such a name would start a new section or key when the file is read back.
bool isUnsafeName(const QString& name)
{
    for (const QChar c : name) {
        if (c == u'\n' || c == u'\r' || c == u'[' || c == u']' || c == u'=')
            return true;
    }
    return false;
}

QString withSystemText(const QString& stem, const QString& withoutText, int code)
{
    const QString text = FormatErrorText(code);
    return text.isEmpty() ? withoutText : stem + QStringLiteral(": ") + text;
}

} // namespace

bool CaseInsensitiveLess::operator()(const QString& a, const QString& b) const
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t left = foldAsciiCase(a[i].unicode());
        const char16_t right = foldAsciiCase(b[i].unicode());
        if (left != right)
            return left < right;
    }
    return a.size() < b.size();
}

QList<Ini::Section> Ini::Parse(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    QList<Section> result;
    // Keys under a section line with an empty name belong to no section anyone can ask for.
    bool inSection = false;
    for (QStringView line : QStringView(text).tokenize(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            if (close < 0)
                continue;
            const QString name = line.sliced(1, close - 1).trimmed().toString();
            inSection = !name.isEmpty();
            if (inSection)
                result.append(Section {name, {}});
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString key = line.first(equals).trimmed().toString();
        if (key.isEmpty())
            continue;
        result.last().keys.append({key, line.sliced(equals + 1).trimmed().toString()});
    }
    return result;
}

QByteArray Ini::Format(const ConfigSections& sections)
{
    QByteArray out;
    for (const auto& [name, keys] : sections) {
        if (keys.empty())
            continue;
        out.append('[').append(name.toUtf8()).append("]\r\n");
        for (const auto& [key, value] : keys)
            out.append(key.toUtf8()).append('=').append(value.toUtf8()).append("\r\n");
    }
    return out;
}

ConfigManager::ConfigManager()
    : path(ProgramPaths::IniPath())
{
}

ConfigManager* ConfigManager::Instance()
{
    std::lock_guard guard(instanceLock());
    if (!instance) {
        instance = new ConfigManager;
        Logger::Debug(QStringLiteral("Config Manager initialized."));
    }
    return instance;
}

bool ConfigManager::Load(bool force)
{
    Logger::Debug(QStringLiteral("Loading configuration from file: '%1'.").arg(path));
    lastError.clear();
    if (loaded && !force)
        return true;

    loaded = true;
    if (!FileExists()) {
        lastError
            = QStringLiteral("Failed to load configuration. The specified configuration .INI file does not exist.");
        Logger::Warning(lastError);
        return false;
    }

    errno = 0;
    sections.clear();
    QByteArray bytes;
    if (!ReadFile(bytes)) {
        const QString stem = QStringLiteral(
            "Failed to load configuration. Error occurred while reading configuration section names from file");
        lastError = withSystemText(stem, stem + QStringLiteral(". "), errno);
        Logger::Warning(lastError);
        return false;
    }

    // A file without sections, or a section without keys, is simply that: nothing to load.
    for (const Ini::Section& section : Ini::Parse(bytes)) {
        ConfigKeys& keys = sections[section.name];
        for (const auto& [key, value] : section.keys) {
            keys.insert_or_assign(key, value);
            Logger::Debug(QStringLiteral("Loaded configuration parameter '%1' section '%2' value '%3'. ")
                              .arg(key, section.name, value));
        }
    }
    Logger::Debug(QStringLiteral("Configuration loaded successfully."));
    return true;
}

bool ConfigManager::Save()
{
    Logger::Debug(QStringLiteral("Saving configuration to file: '%1'.").arg(path));
    lastError.clear();
    if (!loaded) {
        lastError = QStringLiteral("Failed to save configuration. The configuration must be loaded first.");
        Logger::Error(lastError);
        return false;
    }
    if (sections.empty()) {
        lastError = QStringLiteral("Failed to save configuration. No configuration parameters set.");
        Logger::Error(lastError);
        return false;
    }

    errno = 0;
    if (!WriteFile(Ini::Format(sections))) {
        const QString stem = QStringLiteral(
            "Failed to save configuration. Error occurred while writing configuration parameters to file");
        lastError = withSystemText(stem, stem + u'.', errno);
        Logger::Error(lastError);
        return false;
    }

    for (const auto& [section, keys] : sections) {
        for (const auto& [key, value] : keys) {
            Logger::Debug(QStringLiteral("Saved configuration parameter '%1' section '%2' value '%3'. ")
                              .arg(key, section, value));
        }
    }
    Logger::Debug(QStringLiteral("Configuration saved successfully."));
    return true;
}

void ConfigManager::Unload()
{
    sections.clear();
    loaded = false;
    Logger::Debug(QStringLiteral("Configuration unloaded."));
}

bool ConfigManager::FileExists() const
{
    if (path.isEmpty())
        return false;
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool ConfigManager::SetString(const QString& section, const QString& key, const QString& value)
{
    lastError.clear();
    if (!loaded) {
        lastError = QStringLiteral("Failed to set configuration parameter '%1' value. The configuration must be "
                                   "loaded first.")
                        .arg(key);
        Logger::Error(lastError);
        return false;
    }
    // Written as they are, such texts would add sections or keys of their own to the file.
    if (isUnsafeName(section) || isUnsafeName(key)) {
        lastError = QStringLiteral("Failed to set configuration parameter '%1' value. Section and key names may "
                                   "not hold a line break, '[', ']' or '='.")
                        .arg(key);
        Logger::Error(lastError);
        return false;
    }
    if (holdsLineBreak(value)) {
        lastError = QStringLiteral("Failed to set configuration parameter '%1' value. The value may not hold a "
                                   "line break.")
                        .arg(key);
        Logger::Error(lastError);
        return false;
    }

    // An entry that differs only in case keeps the name it was first stored under.
    sections[section].insert_or_assign(key, value);
    Logger::Debug(
        QStringLiteral("Setting configuration parameter '%1' section '%2' value '%3'. ").arg(key, section, value));
    return true;
}

bool ConfigManager::SetInt(const QString& section, const QString& key, int value)
{
    return SetString(section, key, QString::number(value));
}

bool ConfigManager::SetBool(const QString& section, const QString& key, bool value)
{
    return SetString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool ConfigManager::GetString(const QString& section, const QString& key, QString& out)
{
    lastError.clear();
    if (!loaded) {
        lastError = QStringLiteral("Failed to get configuration parameter '%1' value. The configuration must be "
                                   "loaded first.")
                        .arg(key);
        Logger::Error(lastError);
        return false;
    }
    const auto found = sections.find(section);
    const ConfigKeys::const_iterator entry
        = found != sections.end() ? found->second.find(key) : ConfigKeys::const_iterator {};
    if (found == sections.end() || entry == found->second.cend()) {
        lastError = QStringLiteral("Failed to get configuration parameter '%1' value. Unable to find the parameter "
                                   "in section '%2'.")
                        .arg(key, section);
        Logger::Error(lastError);
        return false;
    }
    out = entry->second;
    Logger::Debug(
        QStringLiteral("Obtained configuration parameter '%1' section '%2' value '%3'.").arg(key, section, out));
    return true;
}

bool ConfigManager::GetInt(const QString& section, const QString& key, int& out)
{
    QString text;
    if (!GetString(section, key, text))
        return false;
    out = ParseInt32(text);
    return true;
}

bool ConfigManager::GetBool(const QString& section, const QString& key, bool& out)
{
    QString text;
    if (!GetString(section, key, text))
        return false;
    out = ParseInt32(text) != 0;
    return true;
}

bool ConfigManager::ReadFile(QByteArray& bytes) const
{
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            const int error = errno;
            ::close(file);
            errno = error;
            return false;
        }
        if (count == 0)
            break;
        bytes.append(buffer, count);
    }
    ::close(file);
    return true;
}

bool ConfigManager::WriteFile(const QByteArray& text) const
{
    // The new file is written completely beside the old one and only then takes its name, so a
    // failure or a crash at any moment leaves either the old file or the new one, never a part.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(text) != text.size()) {
        const int error = errno;
        file.cancelWriting();
        errno = error;
        return false;
    }

    // The commit unlinks the old file, so it is held under a second name first; it becomes the
    // backup only once the new file is in place, and a failed commit leaves the backup alone.
    // A settings file that is a symbolic link is saved into the file it leads to, as the commit
    // does, so that file is what the backup must hold: a link to the link would show the new
    // settings.
    const QString heldPath = path + QStringLiteral(".bak~");
    const QByteArray heldName = QFile::encodeName(heldPath);
    const QString previous = finalLinkTarget(path);
    ::unlink(heldName.constData());
    bool held = ::link(QFile::encodeName(previous).constData(), heldName.constData()) == 0;
    if (!held && errno != ENOENT)
        held = QFile::copy(previous, heldPath);

    errno = 0;
    if (!file.commit()) {
        const int error = errno;
        ::unlink(heldName.constData());
        errno = error;
        return false;
    }
    // As with a first save, a backup that cannot be kept does not fail the save.
    if (held && std::rename(heldName.constData(), QFile::encodeName(path + QStringLiteral(".bak")).constData()) != 0)
        ::unlink(heldName.constData());
    return true;
}
