/*
 * Checks SetAutoLaunch by switching it on or off and reading back the desktop entry it leaves
 * below a temporary XDG_CONFIG_HOME. ReadEntry takes the lines out of the file, UnescapeString
 * undoes the string escapes of the Exec value, and SplitExec undoes the quoting and hands each
 * argument to ExpandFieldCodes. That order matters, as each step undoes one layer of the writer's
 * encoding. The program path set through ProgramPaths before a call decides both the Exec line and
 * the entry's file name.
 */
#include "AutoLaunch.h"
#include "Logger.h"
#include "ProgramFolder.h"
#include "ProgramPaths.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <optional>

namespace {

// A reader of desktop entries written from the Desktop Entry rules, independent of the writer:
// string escapes first, then the Exec quoting, then field codes.
std::optional<QString> UnescapeString(const QString& value)
{
    // One pass from left to right, so a backslash that an escape produced is not read again: \\$
    // in the file comes out as \$, which SplitExec then reduces to $ inside quotes.
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\') {
            out += value[i];
            continue;
        }
        // Steps on to the escaped character; a backslash at the very end has none, which makes the
        // value malformed.
        if (++i == value.size())
            return std::nullopt;
        switch (value[i].unicode()) {
        case u's':
            out += u' ';
            break;
        case u'n':
            out += u'\n';
            break;
        case u't':
            out += u'\t';
            break;
        case u'r':
            out += u'\r';
            break;
        case u'\\':
            out += u'\\';
            break;
        default:
            out += u'\\';
            out += value[i]; // left for the quoting rule to judge
        }
    }
    return out;
}

std::optional<QString> ExpandFieldCodes(const QString& argument)
{
    // 100%% becomes 100%, while 100% and %f both give nullopt.
    QString out;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        if (argument[i] != u'%') {
            out += argument[i];
            continue;
        }
        // The end is tested first, so that argument[i + 1] is not read past the last character.
        if (i + 1 == argument.size() || argument[i + 1] != u'%')
            return std::nullopt; // a field code the entry never meant to hold
        out += u'%';
        // Skips the second percent sign, which would otherwise be taken for the start of a field
        // code.
        ++i;
    }
    return out;
}

std::optional<QStringList> SplitExec(const QString& exec)
{
    // Space and double quote have branches of their own before this list is consulted; the other
    // characters fail the parse when they stand outside quotes.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QStringList arguments;
    QString current;
    // Kept apart from current being empty, so that "" still counts as an argument.
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            // A closing quote does not end the argument, only a space or the end of the text does:
            // "a"b is the single argument ab.
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\') {
                // Inside quotes a backslash may stand only before a double quote, backquote,
                // dollar sign or another backslash.
                if (++i == exec.size() || !QStringLiteral("\"`$\\").contains(exec[i]))
                    return std::nullopt;
                current += exec[i];
            } else if (c == u'`' || c == u'$') {
                return std::nullopt; // must carry a backslash inside quotes
            } else {
                current += c;
            }
        } else if (c == u' ') {
            if (inArgument)
                arguments.append(current);
            // With inArgument false, further spaces in a row add no empty arguments.
            current.clear();
            inArgument = false;
        } else if (c == u'"') {
            quoted = true;
            inArgument = true;
        } else if (reserved.contains(c)) {
            return std::nullopt; // must have been quoted
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inArgument)
        arguments.append(current);
    // Field codes are judged only after the split, on the text with its quotes and backslashes
    // gone.
    for (QString& argument : arguments) {
        const std::optional<QString> expanded = ExpandFieldCodes(argument);
        if (!expanded)
            return std::nullopt;
        argument = *expanded;
    }
    return arguments;
}

// Gives 0 when stat fails, so a caller must rule out 0 before comparing: two failures would look
// like the same file.
ino_t InodeOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// type and exec hold the text after the equals sign with its escapes still in place; otherLines
// holds whole lines, key included, in file order.
struct Entry {
    QString type;
    QString exec;
    QStringList otherLines;
};

std::optional<Entry> ReadEntry(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Entry entry;
    bool inGroup = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(u'[')) {
            // Another group's header switches collecting off again, so keys of other groups do not
            // reach the result.
            inGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inGroup || line.isEmpty())
            continue;
        // Both prefixes are five characters long, so mid(5) starts at the value; a later line with
        // the same key overwrites an earlier one.
        if (line.startsWith(QStringLiteral("Exec=")))
            entry.exec = line.mid(5);
        else if (line.startsWith(QStringLiteral("Type=")))
            entry.type = line.mid(5);
        else
            entry.otherLines.append(line);
    }
    return entry;
}

} // namespace

class tst_AutoLaunch : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void roundTrip_data();
    void roundTrip();
    void inexpressiblePathIsRefused_data();
    void inexpressiblePathIsRefused();
    void nameIsTheApplicationTitle();
    void switchedOffRemovesTheEntry();
    void unchangedEntryIsNotRewritten();
    void movedProgramKeepsTheDesktopsKeys();

private:
    // Holds only while the program file is called zavora; nameIsTheApplicationTitle uses another
    // name and builds its own path.
    QString entryPath() const { return config->filePath(QStringLiteral("autostart/zavora.desktop")); }
    QByteArray readEntryBytes() const;
    std::unique_ptr<QTemporaryDir> config;
    std::unique_ptr<ProgramFolder> programDir;
};

void tst_AutoLaunch::init()
{
    // Runs before each data row too, so no row sees an entry left by the one before. cleanup
    // leaves config alone; this assignment removes the previous folder.
    config = std::make_unique<QTemporaryDir>();
    programDir = std::make_unique<ProgramFolder>();
    QVERIFY(config->isValid() && programDir->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config->path()));
}

void tst_AutoLaunch::cleanup()
{
    // The log lies in the program folder, so it is ended before that folder goes. This also runs
    // after tests that never started the log or have already ended it.
    Logger::Terminate();
    programDir.reset();
    qunsetenv("XDG_CONFIG_HOME");
}

QByteArray tst_AutoLaunch::readEntryBytes() const
{
    return ReadBytes(entryPath());
}

void tst_AutoLaunch::roundTrip_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << QStringLiteral("/opt/drive");
    QTest::newRow("space") << QStringLiteral("/opt/drive thru");
    QTest::newRow("double quote") << QStringLiteral("/opt/say \"hi\"");
    QTest::newRow("dollar") << QStringLiteral("/opt/$HOME");
    QTest::newRow("backquote") << QStringLiteral("/opt/`id`");
    // The folder is /opt/back\slash\\, with a single and a double backslash. On reading, four
    // backslashes in the file become two in UnescapeString and one in SplitExec, so a layer missed
    // or applied twice changes the count.
    QTest::newRow("backslash") << QStringLiteral("/opt/back\\slash\\\\");
    QTest::newRow("tab and quote") << QStringLiteral("/opt/a\tb'c");
    QTest::newRow("all together") << QStringLiteral("/opt/\"$`\\ x");
    QTest::newRow("non-ASCII") << QStringLiteral("/opt/caf\u00e9 \u00fc");
    // The path is over 3000 characters long and must come back whole.
    QTest::newRow("longer than 2048") << (QStringLiteral("/opt/") + QString(3000, u'd'));
}

void tst_AutoLaunch::roundTrip()
{
    QFETCH(QString, folder);
    const QString program = folder + QStringLiteral("/zavora");
    ProgramPaths::SetProgramPathForTests(program);

    QVERIFY(SetAutoLaunch(true));
    const std::optional<Entry> entry = ReadEntry(entryPath());
    QVERIFY(entry);
    QCOMPARE(entry->type, QStringLiteral("Application"));
    const std::optional<QString> exec = UnescapeString(entry->exec);
    QVERIFY(exec);
    const std::optional<QStringList> arguments = SplitExec(*exec);
    QVERIFY2(arguments, qPrintable(entry->exec));
    // Comparing the whole list shows that a path with spaces stays one argument and that /delay is
    // a separate one.
    QCOMPARE(*arguments, (QStringList {program, QStringLiteral("/delay")}));
}

void tst_AutoLaunch::inexpressiblePathIsRefused_data()
{
    // UnescapeString can read \n and \r, yet the writer is expected to refuse such paths rather
    // than escape them.
    QTest::addColumn<QString>("folder");
    QTest::newRow("line feed") << QStringLiteral("/opt/x\n/bin");
    QTest::newRow("carriage return") << QStringLiteral("/opt/x\r/bin");
    // "%%" inside quotes is refused by GLib's launchers, and a single '%' is a field code.
    QTest::newRow("percent") << QStringLiteral("/opt/100%");
    QTest::newRow("field code") << QStringLiteral("/opt/%f %u");
}

void tst_AutoLaunch::inexpressiblePathIsRefused()
{
    QFETCH(QString, folder);
    // The log stays beside a sane program; only the entry's path is the odd one.
    QVERIFY(Logger::Initialize());
    ProgramPaths::SetProgramPathForTests(folder + QStringLiteral("/zavora"));

    QVERIFY(!SetAutoLaunch(true));
    // Either the folder was never made or nothing was left in it, such as a half-written entry.
    QVERIFY(!QFileInfo::exists(config->filePath(QStringLiteral("autostart")))
        || QDir(config->filePath(QStringLiteral("autostart"))).isEmpty());
    Logger::Terminate();
    const QByteArray text = ReadBytes(programDir->filePath(QStringLiteral("zavora.log")));
    QVERIFY2(text.contains("WARNING") && text.contains("log-on launch entry was not written"), text.constData());
}

void tst_AutoLaunch::nameIsTheApplicationTitle()
{
    // A program file of another name still shows as the application in the session's list; an
    // entry written under the file's name is renamed at the next write.
    ProgramPaths::SetProgramPathForTests(programDir->filePath(QStringLiteral("lane-display")));
    // The entry's file is named after the program file, while its Name key carries the application
    // title.
    const QString entry = config->filePath(QStringLiteral("autostart/lane-display.desktop"));
    QVERIFY(QDir().mkpath(QFileInfo(entry).absolutePath()));
    {
        // The inner block closes the file, so its text is on disk before SetAutoLaunch looks at
        // it.
        QFile file(entry);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=lane-display\nExec=\"/old/lane-display\" /delay\n"
                   "Hidden=true\n");
    }
    QVERIFY(SetAutoLaunch(true));
    const std::optional<Entry> written = ReadEntry(entry);
    QVERIFY(written);
    // The old Name is replaced, not joined by a second one, and the desktop's Hidden key survives.
    // Type and Exec are missing here because ReadEntry stores them apart.
    QCOMPARE(written->otherLines, (QStringList {"Name=Zavora", "Hidden=true"}));
    QCOMPARE(*SplitExec(*UnescapeString(written->exec)),
        (QStringList {programDir->filePath(QStringLiteral("lane-display")), QStringLiteral("/delay")}));

    // With no earlier entry to take keys from, the new one has Name alone beside Type and Exec.
    QVERIFY(QFile::remove(entry));
    QVERIFY(SetAutoLaunch(true));
    QCOMPARE(ReadEntry(entry)->otherLines, QStringList {"Name=Zavora"});
}

void tst_AutoLaunch::switchedOffRemovesTheEntry()
{
    QVERIFY(SetAutoLaunch(true));
    // Checked first, so that the later absence proves a removal and not an entry that was never
    // written.
    QVERIFY(QFileInfo::exists(entryPath()));
    QVERIFY(SetAutoLaunch(false));
    QVERIFY(!QFileInfo::exists(entryPath()));
    // Switching off what is already off is no error.
    QVERIFY(SetAutoLaunch(false));
}

void tst_AutoLaunch::unchangedEntryIsNotRewritten()
{
    QVERIFY(SetAutoLaunch(true));
    // A desktop that switched the entry off keeps its own key in the same file.
    {
        QFile file(entryPath());
        QVERIFY(file.open(QIODevice::Append));
        file.write("Hidden=true\n");
    }
    // Bytes and inode are both taken after the append, so the second call is measured against the
    // file as the desktop left it.
    const QByteArray before = readEntryBytes();
    const ino_t inode = InodeOf(entryPath());
    QVERIFY(inode != 0);
    QVERIFY(SetAutoLaunch(true));
    QCOMPARE(readEntryBytes(), before);
    // A rewrite replaces the file by a new one, even with the same text.
    QCOMPARE(InodeOf(entryPath()), inode);
}

void tst_AutoLaunch::movedProgramKeepsTheDesktopsKeys()
{
    QVERIFY(SetAutoLaunch(true));
    {
        QFile file(entryPath());
        QVERIFY(file.open(QIODevice::Append));
        file.write("X-GNOME-Autostart-enabled=false\n");
    }
    // The file name stays zavora, so the same entry is updated; the space in the folder makes the
    // new path need quoting.
    const QString moved = programDir->filePath(QStringLiteral("new place/zavora"));
    ProgramPaths::SetProgramPathForTests(moved);
    QVERIFY(SetAutoLaunch(true));

    const std::optional<Entry> entry = ReadEntry(entryPath());
    QVERIFY(entry);
    const std::optional<QStringList> arguments = SplitExec(*UnescapeString(entry->exec));
    QVERIFY(arguments);
    QCOMPARE(*arguments, (QStringList {moved, QStringLiteral("/delay")}));
    QVERIFY(entry->otherLines.contains(QStringLiteral("X-GNOME-Autostart-enabled=false")));
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_AutoLaunch)

#include "tst_AutoLaunch.moc"
