#include "AutoLaunch.h"

#include "Logger.h"
#include "ProgramPaths.h"
#include "TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

namespace {

const QString groupHeader = QStringLiteral("[Desktop Entry]");
// The application's title: the first part of the document string.
constexpr unsigned textDocument = 128;

bool IsExpressible(QChar c)
{
    return c == u'\t' || (c.unicode() >= 0x20 && c.unicode() != 0x7F);
}

// A '%' would have to be written as "%%" inside the quotes, which GLib's launchers refuse to read,
// so such a path has no form that every desktop starts.
bool IsExpressibleInPath(QChar c)
{
    return IsExpressible(c) && c != u'%';
}

// The escapes of a desktop entry's string values, applied after the Exec quoting.
QString EscapeStringValue(const QString& value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return out;
}

// The path as one quoted argument: inside double quotes '"', '`', '$' and '\' take a backslash.
QString QuoteArgument(const QString& argument)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            out += u'\\';
        out += c;
    }
    out += u'"';
    return out;
}

QString KeyOf(const QString& line)
{
    const qsizetype equals = line.indexOf(u'=');
    return equals < 0 ? QString() : line.left(equals).trimmed();
}

// The entry's new text: the existing one with its Name and Exec lines replaced (the desktop's own
// keys stay as they are), or a new entry.
QString EntryText(const QString& existing, const QString& nameLine, const QString& execLine)
{
    QStringList lines = existing.split(u'\n');
    qsizetype header = 0;
    while (header < lines.size() && lines[header].trimmed() != groupHeader)
        ++header;
    if (existing.isEmpty() || header == lines.size())
        return groupHeader + QStringLiteral("\nType=Application\n") + nameLine + u'\n' + execLine + u'\n';

    bool nameSet = false;
    bool execSet = false;
    for (qsizetype i = header + 1; i < lines.size() && !lines[i].trimmed().startsWith(u'['); ++i) {
        const QString key = KeyOf(lines[i]);
        if (key == QStringLiteral("Name")) {
            lines[i] = nameLine;
            nameSet = true;
        } else if (key == QStringLiteral("Exec")) {
            lines[i] = execLine;
            execSet = true;
        }
    }
    if (!execSet)
        lines.insert(header + 1, execLine);
    if (!nameSet)
        lines.insert(header + 1, nameLine);
    return lines.join(u'\n');
}

} // namespace

QString AutoLaunchExecValue(const QString& programPath)
{
    if (programPath.isEmpty())
        return {};
    for (const QChar c : programPath) {
        if (!IsExpressibleInPath(c))
            return {};
    }
    return EscapeStringValue(QuoteArgument(programPath)) + QStringLiteral(" /delay");
}

QString AutoLaunchEntryPath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
    if (config.isEmpty())
        return {};
    return config + QStringLiteral("/autostart/") + ProgramPaths::ProgramBaseName() + QStringLiteral(".desktop");
}

bool WriteAutoLaunchEntry(const QString& entryPath, const QString& programPath, const QString& name, bool enable)
{
    if (entryPath.isEmpty())
        return false;
    if (!enable) {
        QFile::remove(entryPath);
        return !QFileInfo::exists(entryPath);
    }

    const QString exec = AutoLaunchExecValue(programPath);
    if (exec.isEmpty()) {
        // A cut or half-escaped command would start something else at log-on.
        Logger::Warning(QStringLiteral("The log-on launch entry was not written: the program path cannot be "
                                       "expressed in an autostart file."));
        return false;
    }
    for (const QChar c : name) {
        if (!IsExpressible(c))
            return false;
    }

    QByteArray existing;
    {
        QFile file(entryPath);
        if (file.open(QIODevice::ReadOnly))
            existing = file.readAll();
    }
    const QByteArray wanted = EntryText(
        QString::fromUtf8(existing), QStringLiteral("Name=") + EscapeStringValue(name), QStringLiteral("Exec=") + exec)
                                  .toUtf8();
    // Rewriting an unchanged entry at every start would only churn the file.
    if (wanted == existing)
        return true;

    if (!QDir().mkpath(QFileInfo(entryPath).absolutePath()))
        return false;
    QSaveFile file(entryPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(wanted);
    return file.commit();
}

bool SetAutoLaunch(bool enable)
{
    // The full path, never cut to a buffer's length; the entry is named after the application,
    // whatever the program's file is called.
    return WriteAutoLaunchEntry(
        AutoLaunchEntryPath(), ProgramPaths::ProgramPath(), LoadText(textDocument).section(u'\n', 0, 0), enable);
}
