/*
 * Drives one shared ConfigManager through loading, reading, setting and saving, and checks its
 * return values, error texts and log messages as well as the exact bytes of the settings file and
 * its backup. The store is a singleton with a fixed path, so each case begins by unloading it,
 * emptying the common folder and starting a new log. A case then loads a file it wrote itself, or
 * lets a load fail on a missing file, which leaves the store empty but ready to accept values. The
 * last case runs a second program that saves in a loop, kills it at random moments, and compares
 * what is on disk with the two contents that program writes.
 */
#include "ConfigManager.h"
#include "LogFile.h"
#include "Logger.h"
#include "ProgramFolder.h"
#include "SaveLoopContent.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <climits>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns the parser's list of sections into the nested map that saveLoopContent returns, so that
// the two can be compared with ==. A section that occurs twice goes into one map entry, and for a
// repeated key the later value replaces the earlier one. A section without keys still gets an
// entry, because operator[] creates it, so an extra empty section makes the comparison fail.
ConfigSections merged(const QList<Ini::Section>& file)
{
    ConfigSections result;
    for (const Ini::Section& section : file) {
        ConfigKeys& keys = result[section.name];
        for (const auto& [key, value] : section.keys)
            keys.insert_or_assign(key, value);
    }
    return result;
}

} // namespace

class tst_ConfigManager : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once before the cases, then init and cleanup around each case, and
    // around each row where a case has a _data function. The cases don't build on one another:
    // what one leaves in the store or the folder is cleared by the next init.
    void initTestCase();
    void init();
    void cleanup();

    void roundTripKeepsNamesAndWritesInOrder();
    void backupHoldsThePreviousBytes();
    void symlinkedFileKeepsARealBackup_data();
    void symlinkedFileKeepsARealBackup();
    void firstStartSequence();
    void conversions_data();
    void conversions();
    void typedSetsFormat_data();
    void typedSetsFormat();
    void getFailures_data();
    void getFailures();
    void notLoadedRefusesSetAndSave();
    void readerForms_data();
    void readerForms();
    void longValuesComeBackWhole();
    void refusedInjection_data();
    void refusedInjection();
    void saveWithoutSectionsLeavesTheFile();
    void failedSaveLeavesEverything_data();
    void failedSaveLeavesEverything();
    void unreadableFileEmptiesTheStore();
    void killedWhileSavingLeavesOldOrNew();

private:
    QString iniPath() const { return root.filePath(QStringLiteral("display.ini")); }
    QString backupPath() const { return iniPath() + QStringLiteral(".bak"); }
    // Gives the messages logged at one level during the current case. For ERROR and WARNING the
    // cases compare the whole list, so a single extra message fails them.
    QStringList messagesAt(const QString& level) const;
    // Puts exactly these bytes in the settings file and makes the store read them. The checks
    // inside return from this helper alone, so after a failure here the calling case is marked
    // failed but still runs on.
    void loadText(const QByteArray& text);

    // One folder for every case: the store takes its path once, when it is first reached.
    ProgramFolder root {QStringLiteral("display.exe")};
    // Null until initTestCase has run. The object comes from ConfigManager::Instance() and is not
    // deleted here.
    ConfigManager* store = nullptr;
};

// Checks what happens once per process: the store takes its path from the program folder and
// announces itself in the log. The logger has to be started by hand, since init has not run yet
// and the message would otherwise not reach the log.
void tst_ConfigManager::initTestCase()
{
    QVERIFY(root.isValid());
    QVERIFY(Logger::Initialize());
    // At level 4 the DEBUG messages reach the log, and many cases look for them.
    Logger::SetLevel(4);
    store = ConfigManager::Instance();
    QCOMPARE(store->GetPath(), iniPath());
    QCOMPARE(ConfigManager::Instance(), store);
    // The log is read after the second Instance() call, so a list of exactly one message also
    // shows that the second call did not initialize anything again.
    QCOMPARE(messagesAt(QStringLiteral("DEBUG")), QStringList {QStringLiteral("Config Manager initialized.")});
    Logger::Terminate();
}

// Brings store, folder and log back to a known state, in that order. The old display.log has to go
// before the logger starts, otherwise messages of an earlier case would turn up in the exact lists
// compared later. Unload keeps the last error text, so a case that expects an empty text relies on
// a successful call of its own to clear it.
void tst_ConfigManager::init()
{
    store->Unload();
    // The list is complete before the first removal, so a link is still seen while the file it
    // leads to exists. Leaving out "." and ".." matters because folders found here are deleted
    // with all they hold.
    for (const QString& name : QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString path = root.filePath(name);
        // Some cases leave folders behind: "real", "loop", and even one called display.ini.
        // QFile::remove can't delete those.
        if (QFileInfo(path).isDir())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
    QVERIFY(Logger::Initialize());
    Logger::SetLevel(4);
}

void tst_ConfigManager::cleanup()
{
    Logger::Terminate();
}

QStringList tst_ConfigManager::messagesAt(const QString& level) const
{
    return LogMessages(root.filePath(QStringLiteral("display.log")), level);
}

// Load(true) reads the file even if the store is already loaded, whereas Load(false) would keep
// what is in memory.
void tst_ConfigManager::loadText(const QByteArray& text)
{
    QVERIFY(WriteBytes(iniPath(), text));
    QVERIFY(store->Load(true));
}

// Checks the written form and that it reads back. The first Load fails because there is no file,
// yet it leaves the store loaded and empty, which SetString needs. Several later cases start the
// same way.
void tst_ConfigManager::roundTripKeepsNamesAndWritesInOrder()
{
    QVERIFY(!store->Load(false));
    struct Entry {
        const char* section;
        const char* key;
        QString value;
    };
    // The entries are deliberately out of order and mix the case of names. "commSettings",
    // "CommSettings" and "COMMSETTINGS" are one section, written with the spelling that was set
    // first, while the value set last wins: Port ends as 4001. Brackets, backslashes and '=' are
    // allowed in values, though not in names.
    const Entry entries[] = {
        {"TemplateSettings", "selectedTemplate", QStringLiteral("C:\\Templates\\Lane [2].xml")},
        {"TemplateSettings", "MaxChartLabels", QStringLiteral("12")},
        {"DriveThruSettings", "AverageChartColor", QStringLiteral("0xB6316C")},
        {"DriveThruSettings", "A", QStringLiteral("0x00FF00")}, {"DriveThruSettings", "a_b", QStringLiteral("x=y")},
        {"commSettings", "Port", QStringLiteral("4000")},
        {"CommSettings", "Address", QStringLiteral("caf\u00e9.local \u2713")},
        {"DisplayDevice", "SelectedDisplayDevice", QStringLiteral("2")},
        {"ApplicationSettings", "CreateLog", QStringLiteral("yes")},
        {"COMMSETTINGS", "PORT", QStringLiteral("4001")}, // same entry as the first Port
    };
    for (const Entry& entry : entries)
        QVERIFY(store->SetString(QString::fromLatin1(entry.section), QString::fromLatin1(entry.key), entry.value));
    QVERIFY2(store->Save(), qPrintable(store->GetLastErrorText()));
    QVERIFY(!QFile::exists(backupPath()));

    // Sections and keys are sorted with their case folded to lower. "a_b" shows which way the
    // folding goes: '_' (0x5F) comes before 'v' (0x76) but after 'V' (0x56), so folding to upper
    // case would put it after AverageChartColor. Lines end in CR LF, the text is UTF-8 without a
    // byte-order mark, and there are no blanks around '='.
    const QByteArray expected = QStringLiteral("[ApplicationSettings]\r\n"
                                               "CreateLog=yes\r\n"
                                               "[commSettings]\r\n"
                                               "Address=caf\u00e9.local \u2713\r\n"
                                               "Port=4001\r\n"
                                               "[DisplayDevice]\r\n"
                                               "SelectedDisplayDevice=2\r\n"
                                               "[DriveThruSettings]\r\n"
                                               "A=0x00FF00\r\n"
                                               "a_b=x=y\r\n"
                                               "AverageChartColor=0xB6316C\r\n"
                                               "[TemplateSettings]\r\n"
                                               "MaxChartLabels=12\r\n"
                                               "selectedTemplate=C:\\Templates\\Lane [2].xml\r\n")
                                    .toUtf8();
    QCOMPARE(ReadBytes(iniPath()), expected);

    // Without the unload, Load(false) would return true without touching the file, and the loop
    // below would only test the memory.
    store->Unload();
    QVERIFY(store->Load(false));
    for (const Entry& entry : entries) {
        QString value;
        QVERIFY(store->GetString(QString::fromLatin1(entry.section), QString::fromLatin1(entry.key), value));
        // Both spellings lead to the same entry, so the 4000 of the first one can't come back.
        if (QByteArray(entry.key) != "Port" && QByteArray(entry.key) != "PORT")
            QCOMPARE(value, entry.value);
        else
            QCOMPARE(value, QStringLiteral("4001"));
    }
    // The names in the message are those held in the file, not those of a caller. The blank after
    // the last full stop is part of the text.
    QVERIFY(
        messagesAt(QStringLiteral("DEBUG"))
            .contains(QStringLiteral("Loaded configuration parameter 'Port' section 'commSettings' value '4001'. ")));
    QVERIFY(messagesAt(QStringLiteral("DEBUG"))
                .contains(QStringLiteral("Saved configuration parameter 'A' section 'DriveThruSettings' value "
                                         "'0x00FF00'. ")));

    // A second save of what was read gives the same bytes.
    QVERIFY(store->Save());
    QCOMPARE(ReadBytes(iniPath()), expected);
    QCOMPARE(ReadBytes(backupPath()), expected);
}

// The backup has to be a byte copy of the old file, not the old settings written out again. The
// first file uses bare LF to show this: the backup keeps LF, while the new file has CR LF.
void tst_ConfigManager::backupHoldsThePreviousBytes()
{
    const QByteArray first = "[CommSettings]\nPort=4000\n[Old]\nGone=1\n";
    loadText(first);
    QVERIFY(store->SetString(QStringLiteral("CommSettings"), QStringLiteral("Port"), QStringLiteral("5000")));
    QVERIFY(store->Save());
    QCOMPARE(ReadBytes(backupPath()), first);
    const QByteArray second = ReadBytes(iniPath());
    QCOMPARE(second, QByteArray("[CommSettings]\r\nPort=5000\r\n[Old]\r\nGone=1\r\n"));

    // The file changed behind the store: what it gained is not in memory, so it lives on only in
    // the backup, and an older backup is replaced.
    const QByteArray edited = second + "[Extra]\r\nKey=1\r\n";
    QVERIFY(WriteBytes(iniPath(), edited));
    // The store isn't reloaded after the edit, so [Extra] is unknown to it. The save therefore
    // drops that section from the settings file, and the check on the backup proves that the copy
    // was taken from disk at save time.
    QVERIFY(store->SetString(QStringLiteral("CommSettings"), QStringLiteral("Port"), QStringLiteral("6000")));
    QVERIFY(store->Save());
    QCOMPARE(ReadBytes(backupPath()), edited);
    QCOMPARE(ReadBytes(iniPath()), QByteArray("[CommSettings]\r\nPort=6000\r\n[Old]\r\nGone=1\r\n"));
    QVERIFY(!QFile::exists(iniPath() + QStringLiteral(".bak~")));
}

// Each row lists link texts and the real file they end at. A relative text is resolved from the
// folder that holds the link, here the settings folder, and not from the working directory.
void tst_ConfigManager::symlinkedFileKeepsARealBackup_data()
{
    // Where the links point, relative to the settings folder: each is made as a symbolic link.
    QTest::addColumn<QStringList>("links"); // the settings file's link first, then the links it leads to
    QTest::addColumn<QString>("target");
    QTest::newRow("absolute link into a subfolder")
        << QStringList {QStringLiteral("@/real/settings.ini")} << QStringLiteral("real/settings.ini");
    QTest::newRow("relative link") << QStringList {QStringLiteral("real/settings.ini")}
                                   << QStringLiteral("real/settings.ini");
    QTest::newRow("link to a link") << QStringList {QStringLiteral("hop.ini"), QStringLiteral("real/settings.ini")}
                                    << QStringLiteral("real/settings.ini");
}

// Saving through a link must change the file at its end and leave the link alone. If the save
// simply put a new file at display.ini, the link would be lost and the real file would keep its
// old content. The backup must be a plain file too: a link to the real file would show the new
// bytes instead of the old ones.
void tst_ConfigManager::symlinkedFileKeepsARealBackup()
{
    QFETCH(QStringList, links);
    QFETCH(QString, target);

    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("real")));
    const QByteArray first = "[CommSettings]\r\nPort=4000\r\n";
    QVERIFY(WriteBytes(root.filePath(target), first));
    // display.ini -> links[0], hop.ini -> links[1] (a leading "@/" stands for the settings folder).
    QStringList names {QStringLiteral("display.ini"), QStringLiteral("hop.ini")};
    // For the row "link to a link", i = 0 makes display.ini lead to hop.ini and i = 1 makes
    // hop.ini lead to real/settings.ini. The first link dangles for a moment, which symlink()
    // allows. Rows with one link use only names[0].
    for (qsizetype i = 0; i < links.size(); ++i) {
        QString to = links[i];
        if (to.startsWith(QStringLiteral("@/")))
            to = root.filePath(to.mid(2));
        QVERIFY(
            ::symlink(QFile::encodeName(to).constData(), QFile::encodeName(root.filePath(names[i])).constData()) == 0);
    }
    const QString linkText = QFileInfo(iniPath()).symLinkTarget();

    QVERIFY(store->Load(true));
    QVERIFY(store->SetString(QStringLiteral("CommSettings"), QStringLiteral("Port"), QStringLiteral("5000")));
    QVERIFY(store->Save());
    const QByteArray second = "[CommSettings]\r\nPort=5000\r\n";
    // The link stays a link to the same place and the save reached the file it leads to.
    QVERIFY(QFileInfo(iniPath()).isSymLink());
    QCOMPARE(QFileInfo(iniPath()).symLinkTarget(), linkText);
    QCOMPARE(ReadBytes(root.filePath(target)), second);
    QVERIFY(!QFileInfo(root.filePath(target)).isSymLink());
    // The backup is a file of its own holding what was there before.
    QVERIFY(!QFileInfo(backupPath()).isSymLink());
    QVERIFY(QFileInfo(backupPath()).isFile());
    QCOMPARE(ReadBytes(backupPath()), first);

    // The second save meets an existing backup, which has to be replaced by the bytes of the first
    // save.
    QVERIFY(store->SetString(QStringLiteral("CommSettings"), QStringLiteral("Port"), QStringLiteral("6000")));
    QVERIFY(store->Save());
    QCOMPARE(ReadBytes(backupPath()), second);
    QCOMPARE(ReadBytes(iniPath()), QByteArray("[CommSettings]\r\nPort=6000\r\n"));
    QVERIFY(!QFileInfo(backupPath()).isSymLink());
    QVERIFY(!QFile::exists(iniPath() + QStringLiteral(".bak~")));
}

// One story told in order, where each step needs the state left by the one before: no file, failed
// load, first value, first save, then two more loads. A missing file is logged as a WARNING,
// unlike a failed get or save, which is an ERROR.
void tst_ConfigManager::firstStartSequence()
{
    QVERIFY(!store->FileExists());
    QVERIFY(!store->Load(false));
    const QString missing
        = QStringLiteral("Failed to load configuration. The specified configuration .INI file does not exist.");
    QCOMPARE(store->GetLastErrorText(), missing);
    QCOMPARE(messagesAt(QStringLiteral("WARNING")), QStringList {missing});
    QVERIFY(messagesAt(QStringLiteral("DEBUG"))
                .contains(QStringLiteral("Loading configuration from file: '%1'.").arg(iniPath())));

    QString value = QStringLiteral("untouched");
    QVERIFY(!store->GetString(QStringLiteral("CommSettings"), QStringLiteral("Address"), value));
    QCOMPARE(value, QStringLiteral("untouched"));
    // The text says that the parameter was not found, not that the configuration must be loaded
    // first. That is the visible sign that the failed load left the store loaded and empty.
    QCOMPARE(store->GetLastErrorText(),
        QStringLiteral("Failed to get configuration parameter 'Address' value. Unable to find the parameter in "
                       "section 'CommSettings'."));

    QVERIFY(store->SetString(QStringLiteral("CommSettings"), QStringLiteral("Address"), QStringLiteral("10.0.0.5")));
    // A successful call clears the text left by the failed get.
    QVERIFY(store->GetLastErrorText().isEmpty());
    QVERIFY(store->Save());
    QVERIFY(store->FileExists());
    QCOMPARE(ReadBytes(iniPath()), QByteArray("[CommSettings]\r\nAddress=10.0.0.5\r\n"));
    QVERIFY(!QFile::exists(backupPath()));

    // Loaded already: nothing is read.
    QVERIFY(WriteBytes(iniPath(), "[CommSettings]\r\nAddress=other\r\n"));
    QVERIFY(store->Load(false));
    QVERIFY(store->GetString(QStringLiteral("CommSettings"), QStringLiteral("Address"), value));
    QCOMPARE(value, QStringLiteral("10.0.0.5"));

    // Forced, with the file gone: fails and keeps what is in memory.
    QVERIFY(QFile::remove(iniPath()));
    // Compare unreadableFileEmptiesTheStore: a forced load of a missing file keeps the settings in
    // memory, while a file that exists but can't be read empties them.
    QVERIFY(!store->Load(true));
    QCOMPARE(store->GetLastErrorText(), missing);
    QVERIFY(store->GetString(QStringLiteral("CommSettings"), QStringLiteral("Address"), value));
    QCOMPARE(value, QStringLiteral("10.0.0.5"));
}

// A number is read as leading blanks, an optional sign and decimal digits, up to the first other
// character: " 42abc" gives 42, and "0x00FF00" stops at the 'x' and gives 0. Values out of range
// are clamped to INT_MAX or INT_MIN. The flag is true when that number is not zero, so the word
// "true" counts as false.
void tst_ConfigManager::conversions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("flag");

    QTest::newRow("blank, digits, letters") << QStringLiteral(" 42abc") << 42 << true;
    QTest::newRow("hex colour") << QStringLiteral("0x00FF00") << 0 << false;
    QTest::newRow("negative") << QStringLiteral("-5") << -5 << true;
    QTest::newRow("empty") << QString() << 0 << false;
    QTest::newRow("word true") << QStringLiteral("true") << 0 << false;
    QTest::newRow("two") << QStringLiteral("2") << 2 << true;
    QTest::newRow("too large") << QStringLiteral("99999999999") << INT_MAX << true;
    QTest::newRow("too small") << QStringLiteral("-99999999999") << INT_MIN << true;
    QTest::newRow("tab and plus") << QStringLiteral("\t+7 cars") << 7 << true;
}

void tst_ConfigManager::conversions()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(bool, flag);

    QVERIFY(!store->Load(false));
    QVERIFY(store->SetString(QStringLiteral("S"), QStringLiteral("K"), text));
    // A starting value that no row expects, just as the flag below starts as the opposite of the
    // right answer. A getter that returned true without writing its result would be noticed.
    int gotNumber = 12345;
    QVERIFY(store->GetInt(QStringLiteral("S"), QStringLiteral("K"), gotNumber));
    QCOMPARE(gotNumber, number);
    bool gotFlag = !flag;
    QVERIFY(store->GetBool(QStringLiteral("s"), QStringLiteral("k"), gotFlag));
    QCOMPARE(gotFlag, flag);

    // A missing key leaves both untouched.
    gotNumber = 12345;
    gotFlag = !flag;
    QVERIFY(!store->GetInt(QStringLiteral("S"), QStringLiteral("Other"), gotNumber));
    QVERIFY(!store->GetBool(QStringLiteral("S"), QStringLiteral("Other"), gotFlag));
    QCOMPARE(gotNumber, 12345);
    QCOMPARE(gotFlag, !flag);
}

// The value column serves both kinds, and the test passes value != 0 to SetBool. Booleans are
// stored as "1" and "0", the form GetBool can read back, since it takes the word "true" for false.
void tst_ConfigManager::typedSetsFormat_data()
{
    QTest::addColumn<int>("kind"); // 0 int, 1 bool
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("stored");

    QTest::newRow("int -5") << 0 << -5 << QStringLiteral("-5");
    QTest::newRow("int 0") << 0 << 0 << QStringLiteral("0");
    QTest::newRow("int min") << 0 << INT_MIN << QStringLiteral("-2147483648");
    QTest::newRow("int max") << 0 << INT_MAX << QStringLiteral("2147483647");
    QTest::newRow("bool true") << 1 << 1 << QStringLiteral("1");
    QTest::newRow("bool false") << 1 << 0 << QStringLiteral("0");
}

void tst_ConfigManager::typedSetsFormat()
{
    QFETCH(int, kind);
    QFETCH(int, value);
    QFETCH(QString, stored);

    QVERIFY(!store->Load(false));
    if (kind == 0)
        QVERIFY(store->SetInt(QStringLiteral("S"), QStringLiteral("K"), value));
    else
        QVERIFY(store->SetBool(QStringLiteral("S"), QStringLiteral("K"), value != 0));
    QString text;
    QVERIFY(store->GetString(QStringLiteral("S"), QStringLiteral("K"), text));
    QCOMPARE(text, stored);
}

// The error texts quote the names as the caller spelled them. In the row on folding beyond ASCII,
// the section asked for differs from the one in the file only in the case of its first accented
// letter, and that is enough for it not to be found.
void tst_ConfigManager::getFailures_data()
{
    QTest::addColumn<bool>("unload");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("error"); // empty: found

    const QString notFound = QStringLiteral(
        "Failed to get configuration parameter '%1' value. Unable to find the parameter in section '%2'.");
    QTest::newRow("case folds") << false << QStringLiteral("commsettings") << QStringLiteral("ADDRESS") << QString();
    QTest::newRow("missing key") << false << QStringLiteral("CommSettings") << QStringLiteral("Port")
                                 << notFound.arg(QStringLiteral("Port"), QStringLiteral("CommSettings"));
    QTest::newRow("missing section") << false << QStringLiteral("Display") << QStringLiteral("Address")
                                     << notFound.arg(QStringLiteral("Address"), QStringLiteral("Display"));
    // Only A to Z fold; other letters must match exactly.
    QTest::newRow("no fold beyond ASCII") << false << QStringLiteral("\u00c9t\u00e9") << QStringLiteral("Address")
                                          << notFound.arg(QStringLiteral("Address"), QStringLiteral("\u00c9t\u00e9"));
    QTest::newRow("after unload") << true << QStringLiteral("CommSettings") << QStringLiteral("Address")
                                  << QStringLiteral("Failed to get configuration parameter 'Address' value. The "
                                                    "configuration must be loaded first.");
}

// The store is loaded with two sections holding the same key, so a lookup that landed in the wrong
// one would return "summer" instead of 10.1.2.3. A failed get must leave the caller's variable as
// it was and log its error exactly once.
void tst_ConfigManager::getFailures()
{
    QFETCH(bool, unload);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, error);

    loadText("[CommSettings]\r\nAddress=10.1.2.3\r\n[\u00e9t\u00e9]\r\nAddress=summer\r\n");
    if (unload)
        store->Unload();
    QString value = QStringLiteral("untouched");
    const bool found = store->GetString(section, key, value);
    QCOMPARE(store->GetLastErrorText(), error);
    if (error.isEmpty()) {
        QVERIFY(found);
        QCOMPARE(value, QStringLiteral("10.1.2.3"));
        QVERIFY(messagesAt(QStringLiteral("ERROR")).isEmpty());
        QVERIFY(messagesAt(QStringLiteral("DEBUG"))
                    .contains(QStringLiteral("Obtained configuration parameter '%1' section '%2' value '10.1.2.3'.")
                                  .arg(key, section)));
    } else {
        QVERIFY(!found);
        QCOMPARE(value, QStringLiteral("untouched"));
        QCOMPARE(messagesAt(QStringLiteral("ERROR")), QStringList {error});
    }
}

// After Unload the store must refuse to set and to save, because it no longer knows what the file
// holds. Neither the settings file nor a backup may appear or change through the refused calls.
void tst_ConfigManager::notLoadedRefusesSetAndSave()
{
    loadText("[CommSettings]\r\nAddress=10.1.2.3\r\n");
    const QByteArray before = ReadBytes(iniPath());
    store->Unload();
    QVERIFY(messagesAt(QStringLiteral("DEBUG")).contains(QStringLiteral("Configuration unloaded.")));

    QVERIFY(!store->SetString(QStringLiteral("CommSettings"), QStringLiteral("Port"), QStringLiteral("1")));
    const QString setError
        = QStringLiteral("Failed to set configuration parameter 'Port' value. The configuration must be loaded first.");
    QCOMPARE(store->GetLastErrorText(), setError);
    QVERIFY(!store->Save());
    const QString saveError = QStringLiteral("Failed to save configuration. The configuration must be loaded first.");
    QCOMPARE(store->GetLastErrorText(), saveError);
    QCOMPARE(messagesAt(QStringLiteral("ERROR")), (QStringList {setError, saveError}));
    QCOMPARE(ReadBytes(iniPath()), before);
    QVERIFY(!QFile::exists(backupPath()));

    // Unload leaves the text of the last failure.
    store->Unload();
    QCOMPARE(store->GetLastErrorText(), saveError);
}

// A null QString in the last column means that the lookup must fail, whereas "" means that the key
// is found with an empty value. The row "empty value" depends on this difference.
void tst_ConfigManager::readerForms_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // null: not found

    QTest::newRow("LF") << QByteArray("[S]\nK=v\n") << "S"
                        << "K"
                        << "v";
    QTest::newRow("CR LF, no final line end") << QByteArray("[S]\r\nK=v") << "S"
                                              << "K"
                                              << "v";
    QTest::newRow("blanks trimmed") << QByteArray("  [ S ]  \r\n\t K \t=  a b \t\r\n") << "S"
                                    << "K"
                                    << "a b";
    // The line is split at its first '=', so "K==a=b" gives the key K and the value "=a=b".
    QTest::newRow("equals in value") << QByteArray("[S]\nK==a=b\n") << "S"
                                     << "K"
                                     << "=a=b";
    QTest::newRow("empty value") << QByteArray("[S]\nK=\n") << "S"
                                 << "K"
                                 << "";
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[S]\r\nK=v\r\n") << "S"
                                     << "K"
                                     << "v";
    QTest::newRow("UTF-8") << QByteArray("[S]\nK=caf\xC3\xA9 \xE2\x82\xAC\n") << "S"
                           << "K" << QStringLiteral("caf\u00e9 \u20ac");
    QTest::newRow("later duplicate wins") << QByteArray("[S]\nK=1\nk=2\n") << "S"
                                          << "K"
                                          << "2";
    // This row and the next load the same file, because each row looks up one key: A comes from
    // the first [S] and K from the later [s], which both belong to one section.
    QTest::newRow("repeated section joins") << QByteArray("[S]\nA=1\n[T]\nB=2\n[s]\nK=3\n") << "S"
                                            << "A"
                                            << "1";
    QTest::newRow("repeated section adds") << QByteArray("[S]\nA=1\n[T]\nB=2\n[s]\nK=3\n") << "S"
                                           << "K"
                                           << "3";
    QTest::newRow("text after bracket") << QByteArray("[S] ; note\nK=v\n") << "S"
                                        << "K"
                                        << "v";
    QTest::newRow("before any section") << QByteArray("K=v\n[S]\nX=1\n") << "S"
                                        << "K" << QString();
    QTest::newRow("no equals sign") << QByteArray("[S]\nK\nX=1\n") << "S"
                                    << "K" << QString();
    // An empty name still ends the section before it, so K does not land in S. The next row is the
    // opposite: "[T" has no closing bracket, the line is skipped, and K still belongs to S.
    QTest::newRow("empty section name") << QByteArray("[S]\nX=1\n[]\nK=v\n") << "S"
                                        << "K" << QString();
    QTest::newRow("unclosed section line") << QByteArray("[S]\n[T\nK=v\n") << "S"
                                           << "K"
                                           << "v";
    QTest::newRow("empty key name") << QByteArray("[S]\n=v\n") << "S"
                                    << "" << QString();
    QTest::newRow("empty section then keys") << QByteArray("[Empty]\n[S]\nK=v\n") << "S"
                                             << "K"
                                             << "v";
    QTest::newRow("only an empty section") << QByteArray("[Empty]\r\n") << "Empty"
                                           << "K" << QString();
    QTest::newRow("empty file") << QByteArray() << "S"
                                << "K" << QString();
    QTest::newRow("no sections") << QByteArray("just text\nK=v\n") << "S"
                                 << "K" << QString();
}

void tst_ConfigManager::readerForms()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);

    // Whatever the form, the file loads; only the values it really holds are found.
    loadText(file);
    QVERIFY(store->GetLastErrorText().isEmpty());
    QVERIFY(messagesAt(QStringLiteral("DEBUG")).contains(QStringLiteral("Configuration loaded successfully.")));
    QString got = QStringLiteral("untouched");
    // GetString has to return true exactly when the row has a value that is not null, be it an
    // empty one.
    QCOMPARE(store->GetString(section, key, got), !value.isNull());
    QCOMPARE(got, value.isNull() ? QStringLiteral("untouched") : value);
}

// Values must not be cut at some buffer size, whether they pass through a save or come from a file
// written by hand.
void tst_ConfigManager::longValuesComeBackWhole()
{
    QVERIFY(!store->Load(false));
    QString value;
    // Each pass adds one digit, so the value ends at exactly 5000 characters. Swapping one of them
    // for '|' keeps that length.
    for (int i = 0; value.size() < 5000; ++i)
        value += QString::number(i % 10);
    value.replace(1022, 1, u'|'); // the old cut would end just before it
    QVERIFY(store->SetString(QStringLiteral("TemplateSettings"), QStringLiteral("selectedTemplate"), value));
    QVERIFY(store->Save());
    store->Unload();
    QVERIFY(store->Load(false));
    QString got;
    QVERIFY(store->GetString(QStringLiteral("TemplateSettings"), QStringLiteral("selectedTemplate"), got));
    QCOMPARE(got.size(), value.size());
    QCOMPARE(got, value);

    // A file with many sections and long lines written by hand reads whole too.
    QByteArray file;
    // Gives 200 sections with a line of more than 1500 bytes each, over 300000 bytes in all. The
    // check looks at the last one, so the whole file must have been read: 199 % 26 is 17, which
    // makes its fill letter 'r'.
    for (int s = 0; s < 200; ++s)
        file += "[Section" + QByteArray::number(s) + "]\r\nValue=" + QByteArray(1500, char('a' + s % 26)) + "\r\n";
    loadText(file);
    QVERIFY(store->GetString(QStringLiteral("Section199"), QStringLiteral("Value"), got));
    QCOMPARE(got, QString(1500, QChar(u'a' + 199 % 26)));
}

// These texts would read back as something else if they were written as they are. The key "Port=2"
// with the value "1" would give the line "Port=2=1", which the reader splits into Port and "2=1",
// and the key "[X]" would give a line that opens a section X. badName tells which of the two error
// texts is due: the one about names or the one about the value.
void tst_ConfigManager::refusedInjection_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("badName");

    QTest::newRow("LF in value") << "CommSettings"
                                 << "Address"
                                 << "x\n[Injected]" << false;
    QTest::newRow("CR LF in value") << "CommSettings"
                                    << "Address"
                                    << "x\r\nPort=1" << false;
    QTest::newRow("CR in value") << "CommSettings"
                                 << "Address"
                                 << "x\rPort=1" << false;
    QTest::newRow("LF in key") << "CommSettings"
                               << "Address\n[X]"
                               << "1" << true;
    QTest::newRow("equals in key") << "CommSettings"
                                   << "Port=2"
                                   << "1" << true;
    QTest::newRow("bracket in key") << "CommSettings"
                                    << "[X]"
                                    << "1" << true;
    QTest::newRow("closing bracket in section") << "New]\r\n[CommSettings"
                                                << "Port"
                                                << "1" << true;
    QTest::newRow("opening bracket in section") << "[New"
                                                << "Port"
                                                << "1" << true;
    QTest::newRow("equals in section") << "A=B"
                                       << "Port"
                                       << "1" << true;
    QTest::newRow("CR in section") << "New\r"
                                   << "Port"
                                   << "1" << true;
}

void tst_ConfigManager::refusedInjection()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, badName);

    // Already in the form that Save writes, with sorted names and CR LF, so the save at the end
    // can be compared byte for byte.
    const QByteArray file = "[CommSettings]\r\nAddress=10.1.2.3\r\n";
    loadText(file);
    QVERIFY(!store->SetString(section, key, value));
    const QString error = badName
        ? QStringLiteral("Failed to set configuration parameter '%1' value. Section and key names may not hold a line "
                         "break, '[', ']' or '='.")
              .arg(key)
        : QStringLiteral("Failed to set configuration parameter '%1' value. The value may not hold a line break.")
              .arg(key);
    QCOMPARE(store->GetLastErrorText(), error);
    QCOMPARE(messagesAt(QStringLiteral("ERROR")), QStringList {error});

    // Nothing changed: the old value stands and a save writes the file as it was.
    QString got;
    QVERIFY(store->GetString(QStringLiteral("CommSettings"), QStringLiteral("Address"), got));
    QCOMPARE(got, QStringLiteral("10.1.2.3"));
    QVERIFY(store->Save());
    QCOMPARE(ReadBytes(iniPath()), file);
}

// A file with nothing but a note loads without error but gives no sections. Saving then has to be
// refused, since writing an empty store would wipe out the note.
void tst_ConfigManager::saveWithoutSectionsLeavesTheFile()
{
    const QByteArray file = "; nothing but a note\r\n";
    loadText(file);
    QVERIFY(!store->Save());
    const QString error = QStringLiteral("Failed to save configuration. No configuration parameters set.");
    QCOMPARE(store->GetLastErrorText(), error);
    QCOMPARE(messagesAt(QStringLiteral("ERROR")), QStringList {error});
    QCOMPARE(ReadBytes(iniPath()), file);
    QVERIFY(!QFile::exists(backupPath()));
}

// The cause picks the branch in the test: 0 lowers the limit on file size, 1 takes away write
// permission on the folder. The second column is the system's own wording, which the store appends
// to its message.
void tst_ConfigManager::failedSaveLeavesEverything_data()
{
    QTest::addColumn<int>("cause");
    QTest::addColumn<QString>("systemText");

    QTest::newRow("file size limit") << 0 << QStringLiteral("File too large");
    QTest::newRow("read-only folder") << 1 << QStringLiteral("Permission denied");
}

void tst_ConfigManager::failedSaveLeavesEverything()
{
    QFETCH(int, cause);
    QFETCH(QString, systemText);

    const QByteArray file = "[CommSettings]\r\nAddress=10.1.2.3\r\n";
    const QByteArray backup = "[CommSettings]\r\nAddress=older\r\n";
    QVERIFY(WriteBytes(backupPath(), backup));
    loadText(file);
    // The size limit below holds for every file this process writes, display.log included. DEBUG
    // messages quote values, so with an 8192-character value they could push the log past 4096
    // bytes and leave no room for the ERROR line checked later.
    Logger::SetLevel(1);
    QVERIFY(store->SetString(QStringLiteral("CommSettings"), QStringLiteral("Address"), QString(8192, u'x')));

    bool saved = true;
    if (cause == 0) {
        // Works whoever runs the test, root included.
        rlimit previous {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be
        // restored without special rights.
        rlimit small = previous;
        small.rlim_cur = 4096;
        // By default SIGXFSZ ends the process. When it is ignored, the write that goes past the
        // limit fails with an error instead, and Save can report it.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is kept and checked after the limit and the handler are back. A failing check
        // returns from the function at once and would leave the limit in place for the cases that
        // follow.
        saved = store->Save();
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    } else {
        if (geteuid() == 0)
            QSKIP("root may write into a read-only folder");
        // Without write permission on the folder, no file can be created, renamed or removed in
        // it. Writing to a file that already exists is still possible, so the log can take the
        // error message. The permission has to come back before any check on the result, or init
        // could not empty the folder.
        QVERIFY(QFile::setPermissions(root.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        saved = store->Save();
        QVERIFY(QFile::setPermissions(
            root.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    QVERIFY(!saved);
    const QString error = QStringLiteral("Failed to save configuration. Error occurred while writing configuration "
                                         "parameters to file: ")
        + systemText;
    QCOMPARE(store->GetLastErrorText(), error);
    QCOMPARE(messagesAt(QStringLiteral("ERROR")), QStringList {error});
    QCOMPARE(ReadBytes(iniPath()), file);
    QCOMPARE(ReadBytes(backupPath()), backup);
    // The pattern also matches other names that begin with display.ini, so a partly written file
    // left beside the two would be found.
    QCOMPARE(QDir(root.path()).entryList({QStringLiteral("display.ini*")}, QDir::AllEntries | QDir::Hidden),
        (QStringList {QStringLiteral("display.ini"), QStringLiteral("display.ini.bak")}));

    // The settings in memory are intact, so the next save writes them.
    QVERIFY(store->Save());
    QString got;
    store->Unload();
    QVERIFY(store->Load(false));
    QVERIFY(store->GetString(QStringLiteral("CommSettings"), QStringLiteral("Address"), got));
    QCOMPARE(got, QString(8192, u'x'));
    QCOMPARE(ReadBytes(backupPath()), file);
}

// A folder with the file's name exists but can't be read as a file, even by root, so the load gets
// past the check for existence and fails while reading.
void tst_ConfigManager::unreadableFileEmptiesTheStore()
{
    loadText("[CommSettings]\r\nAddress=10.1.2.3\r\n");
    QVERIFY(QFile::remove(iniPath()));
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("display.ini")));

    QVERIFY(store->FileExists());
    QVERIFY(!store->Load(true));
    const QString error = QStringLiteral("Failed to load configuration. Error occurred while reading configuration "
                                         "section names from file: Is a directory");
    QCOMPARE(store->GetLastErrorText(), error);
    QCOMPARE(messagesAt(QStringLiteral("WARNING")), QStringList {error});

    // Emptied, yet still loaded.
    QString got;
    QVERIFY(!store->GetString(QStringLiteral("CommSettings"), QStringLiteral("Address"), got));
    // Setting a value is refused by a store that isn't loaded, so success here proves that it
    // still is.
    QVERIFY(store->SetString(QStringLiteral("CommSettings"), QStringLiteral("Address"), QStringLiteral("x")));
}

// A save must replace the file in one step: wherever the process dies, the settings file and any
// backup hold one whole content. A separate process is needed because it has to be killed, and it
// works in a folder of its own. The files stay from round to round, so later rounds begin with
// what a killed saver left.
void tst_ConfigManager::killedWhileSavingLeavesOldOrNew()
{
    const QString folder = root.filePath(QStringLiteral("loop"));
    QVERIFY(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/display.exe");
    const QString settings = folder + QStringLiteral("/display.ini");
    const ConfigSections contents[] = {saveLoopContent(0), saveLoopContent(1)};

    // Compares all sections and keys, not just a sample. Since one content uses 300-character
    // values of 'a' and the other 900-character values of 'b', a file cut short or made from both
    // equals neither.
    auto holdsOneContent = [&](const QString& path) {
        const ConfigSections found = merged(Ini::Parse(ReadBytes(path)));
        return found == contents[0] || found == contents[1];
    };

    constexpr int rounds = 25;
    for (int round = 0; round < rounds; ++round) {
        QProcess saver;
        // The saver's error output appears in the test's own, which leaves standard output to
        // carry just the "saved" line.
        saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        saver.start(QStringLiteral(ZAVORA_SAVE_LOOP), {program});
        QVERIFY(saver.waitForStarted());
        // Killing before the first save is done could leave no settings file at all in the first
        // round, and the check below would fail for the wrong reason.
        QVERIFY2(saver.waitForReadyRead(30000), "the saver never finished its first save");
        QCOMPARE(saver.readLine().trimmed(), QByteArray("saved"));
        // Waits between 1 and 39999 microseconds, as the upper bound is excluded, so that the
        // kills fall at different points of the save.
        QThread::usleep(QRandomGenerator::global()->bounded(1, 40000));
        saver.kill();
        QVERIFY(saver.waitForFinished());
        // A saver whose save failed would return 1, which counts as a normal exit. CrashExit shows
        // that it was still looping when the kill came.
        QCOMPARE(saver.exitStatus(), QProcess::CrashExit);

        QVERIFY2(holdsOneContent(settings), qPrintable(QStringLiteral("round %1").arg(round)));
        // The first save of all has no previous file to keep.
        const QString backup = settings + QStringLiteral(".bak");
        QVERIFY2(!QFile::exists(backup) || holdsOneContent(backup), qPrintable(QStringLiteral("round %1").arg(round)));
    }
}

// Needs no display, as it sets up a QCoreApplication. The class with Q_OBJECT is declared in this
// .cpp, so the generated .moc file has to be included after it.
QTEST_GUILESS_MAIN(tst_ConfigManager)
#include "tst_ConfigManager.moc"
