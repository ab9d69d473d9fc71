/*
 * Derives each path by cutting and joining the text of ProgramPath, which gives the test override
 * when one is set and otherwise the target of /proc/self/exe. The override is looked up on each
 * call, so it takes effect even after the real path has been cached.
 */
#include "ProgramPaths.h"

#include <QFile>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

std::mutex& overrideLock()
{
    // Never deleted, so it stays usable while static objects are being destroyed.
    static std::mutex& lock = *new std::mutex;
    return lock;
}

QString& overridePath()
{
    static QString& path = *new QString;
    return path;
}

QString readOwnExecutable()
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return QFile::decodeName(QByteArray::fromStdString(target.string()));
}

} // namespace

QString ProgramPaths::ProgramPath()
{
    {
        std::lock_guard guard(overrideLock());
        if (!overridePath().isEmpty())
            return overridePath();
    }
    // Read once, on the first call without an override; a failed read is kept as an empty path
    // too.
    static const QString real = readOwnExecutable();
    return real;
}

QString ProgramPaths::ProgramFolder()
{
    const QString path = ProgramPath();
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

QString ProgramPaths::ProgramBaseName()
{
    const QString path = ProgramPath();
    // Without a slash lastIndexOf gives -1, so the name starts at 0.
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? name : name.left(dot);
}

QString ProgramPaths::WithExtension(const QString& extension)
{
    const QString path = ProgramPath();
    if (path.isEmpty())
        return {};
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot that opens the file name (".hidden") or sits in a folder name is no extension.
    if (dot > slash + 1)
        return path.left(dot) + extension;
    return path + extension;
}

QString ProgramPaths::TemplatesFolder()
{
    return ProgramFolder() + QStringLiteral("/templates");
}

void ProgramPaths::SetProgramPathForTests(const QString& path)
{
    std::lock_guard guard(overrideLock());
    overridePath() = path;
}
