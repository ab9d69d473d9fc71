/*
 * Checks how AppSettings turns the stored keys of an ini file into fields and shared display
 * values, and how language packs replace the English texts. A test takes a complete set of keys,
 * applies a few changes, writes the result to a temporary program folder, has the ConfigManager
 * singleton read it and then calls LoadConfiguration. The outcome is read back from the settings
 * object, from globals such as GradeColors and LanguageModule, and from the log file. Since these
 * globals and the singleton outlive a test, init and cleanup reset them around each data row. The
 * last two tests leave the settings alone and compare the shipped packs with the English texts.
 */
#include "AppSettings.h"
#include "AutoLaunch.h"
#include "ConfigManager.h"
#include "DisplayValues.h"
#include "Logger.h"
#include "ProgramFolder.h"
#include "ResourceModule.h"
#include "LogFile.h"
#include "TestFiles.h"
#include "TextHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QVariantMap>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace {

using Changes = QVariantMap;

// A complete timer-mode settings file, as "Section/Key" -> value in file order.
const QList<std::pair<QString, QString>> completeFile = {
    {QStringLiteral("ApplicationSettings/CreateLog"), QStringLiteral("yes")},
    {QStringLiteral("CommSettings/DataFromFile"), QStringLiteral("0")},
    {QStringLiteral("CommSettings/Address"), QStringLiteral("10.0.0.5")},
    {QStringLiteral("CommSettings/Port"), QStringLiteral("5001")},
    {QStringLiteral("CommSettings/NumberOfConnectionRetries"), QStringLiteral("3")},
    {QStringLiteral("CommSettings/RetryTimeInterval"), QStringLiteral("7")},
    {QStringLiteral("CommSettings/ReadFailTimeOut"), QStringLiteral("9")},
    {QStringLiteral("TemplateSettings/selectedTemplate"), QStringLiteral("lanes.xml")},
    {QStringLiteral("TemplateSettings/ShowDT"), QStringLiteral("0")},
    {QStringLiteral("TemplateSettings/MaxChartLabels"), QStringLiteral("12")},
    {QStringLiteral("DriveThruSettings/NumberOfDriveThrus"), QStringLiteral("2")},
    {QStringLiteral("DriveThruSettings/ShowSideAOnLeft"), QStringLiteral("false")},
    {QStringLiteral("DriveThruSettings/NumberOfEvents"), QStringLiteral("5")},
    {QStringLiteral("DriveThruSettings/MaximumCars"), QStringLiteral("8")},
    {QStringLiteral("DriveThruSettings/ShowTimeInSeconds"), QStringLiteral("1")},
    {QStringLiteral("DriveThruSettings/A"), QStringLiteral("0x102030")},
    {QStringLiteral("DisplayDevice/SelectedDisplayDevice"), QStringLiteral("2")},
};

// The complete file with `changes` applied: a string value sets the key, an invalid one removes it.
QByteArray SettingsFile(const Changes& changes)
{
    // Works on a copy, so the shared list stays the same for the next row.
    QList<std::pair<QString, QString>> entries = completeFile;
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // Names must match exactly, section included; a name that differs in case would count as a
        // new key.
        auto found
            = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.first == it.key(); });
        // An invalid QVariant() removes the key, while QVariant("") is valid and leaves the key in
        // place with nothing after the equals sign. The tests depend on that difference between
        // missing and empty. Removing a key that is not there does nothing.
        if (!it.value().isValid()) {
            if (found != entries.end())
                entries.erase(found);
        } else if (found != entries.end()) {
            // Replacing in place keeps the key's position, so the section order of the file does
            // not move.
            found->second = it.value().toString();
        } else {
            // A new key goes to the end, behind DisplayDevice. ApplicationSettings/AutoLaunch
            // therefore gets a second [ApplicationSettings] header at the bottom instead of
            // joining the first one, and the tests that add keys count on the store finding them
            // there.
            entries.append({it.key(), it.value().toString()});
        }
    }
    QByteArray text;
    QString section;
    // Starts a header whenever the section differs from that of the previous entry, so a section
    // is written once only if its entries stand together. "CommSettings/Port" with "5001" becomes
    // the line "Port=5001" below "[CommSettings]".
    for (const auto& [name, value] : entries) {
        const QString entrySection = name.section(u'/', 0, 0);
        if (entrySection != section) {
            section = entrySection;
            text += '[' + section.toUtf8() + "]\r\n";
        }
        // Takes what follows the first slash as the key. The line ends in CR LF, and
        // saversWriteMemoryOnly later compares these bytes with the file as it stands on disk.
        text += name.section(u'/', 1).toUtf8() + '=' + value.toUtf8() + "\r\n";
    }
    return text;
}

// Maps the names used in the data rows to values, so that one QVariantMap can describe an expected
// state. Besides members of the settings object it covers the log level, the time format, the
// first grade colour and whether the autostart entry exists, which loading also affects.
QVariant FieldValue(const AppSettings& settings, const QString& name)
{
    if (name == u"dataFromFile")
        return settings.dataFromFile;
    if (name == u"source")
        return settings.source;
    if (name == u"port")
        return settings.port;
    if (name == u"retries")
        return settings.retries;
    if (name == u"retryInterval")
        return settings.retryInterval;
    if (name == u"readFailTimeout")
        return settings.readFailTimeout;
    if (name == u"templateName")
        return settings.templateName;
    if (name == u"showDT")
        return settings.showDT;
    if (name == u"driveThrus")
        return settings.driveThrus;
    if (name == u"sideAOnLeft")
        return settings.sideAOnLeft;
    if (name == u"events")
        return settings.events;
    if (name == u"maximumCars")
        return settings.maximumCars;
    if (name == u"maxChartLabels")
        return settings.maxChartLabels;
    if (name == u"language")
        return settings.language;
    if (name == u"createLog")
        return settings.createLog;
    if (name == u"selectedDisplay")
        return settings.selectedDisplay;
    if (name == u"logLevel")
        return Logger::GetLevel();
    if (name == u"ShowTimeInSeconds")
        return ShowTimeInSeconds;
    if (name == u"gradeA")
        return GradeColors[0];
    if (name == u"autostartEntry")
        return QFileInfo::exists(AutoLaunchEntryPath());
    // A misspelt name gives this text instead of a value, so the comparison in loadTable fails and
    // its message shows the name.
    return QStringLiteral("unknown field %1").arg(name);
}

// Gives a field a value before the load, so that a row can tell "kept" from "set to the default".
// It knows just the names the rows preset; a new preset needs a branch here.
void SetField(AppSettings& settings, const QString& name, const QVariant& value)
{
    // QFAIL expands to a return, so in the last branch it leaves this helper and not the calling
    // test, which goes on with the failure already recorded.
    if (name == u"retries")
        settings.retries = value.toInt();
    else if (name == u"templateName")
        settings.templateName = value.toString();
    else if (name == u"driveThrus")
        settings.driveThrus = value.toInt();
    else if (name == u"selectedDisplay")
        settings.selectedDisplay = value.toInt();
    else if (name == u"events")
        settings.events = value.toInt();
    else if (name == u"source")
        settings.source = value.toString();
    else
        QFAIL(qPrintable(QStringLiteral("cannot preset %1").arg(name)));
}

// Builds a row of equal screens from left to right, with the flag set on the first one. For a
// count of 2 they are SCREEN-1 at x = 0 and SCREEN-2 at x = 1920.
QList<devices> Devices(int count)
{
    QList<ScreenInfo> screens;
    for (int i = 0; i < count; ++i)
        screens.append({QStringLiteral("SCREEN-%1").arg(i + 1), i == 0, QRect(1920 * i, 0, 1920, 1040), nullptr});
    return BuildDeviceList(screens);
}

// Puts the global display values back to their starting state, because they are not part of
// AppSettings and would carry over from one test to the next. Tests that expect an untouched
// colour, such as 0x5CACEE for the second grade, rely on the numbers here.
void ResetDisplayValues()
{
    GradeColors = {0x00FF00, 0x5CACEE, 0xFFFF11, 0xE3701A, 0xFF0000};
    // The same five colours with the first and last byte exchanged: 0x5CACEE becomes 0xEEAC5C.
    // Both lists must change together, since colourTable compares them pair by pair through
    // RgbToColorref.
    GradeColorRefs = {0x00FF00, 0xEEAC5C, 0x11FFFF, 0x1A70E3, 0x0000FF};
    TimeChartColor = 0x8A2BE2;
    AverageChartColor = 0xB6316C;
    ShowTimeInSeconds = true;
    // Without a module LoadText gives the English texts.
    LanguageModule = nullptr;
}

} // namespace

// Qt Test calls a slot ending in _data once to collect the rows, then runs the slot of the same
// name once per row, with init before and cleanup after each. Rows can therefore be added or
// reordered without one seeing the files or fields of another.
class tst_AppSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void initialValues();
    void loadTable_data();
    void loadTable();
    void colourTable_data();
    void colourTable();
    void saversWriteMemoryOnly();
    void displayDeviceIsStored();
    void languages();
    void missingPackKeepsIndexAndSavesIt();
    void storedLanguageOutsideTheList();
    void shippedPacksCarryEveryEnglishText_data();
    void shippedPacksCarryEveryEnglishText();
    void shippedPackTextsKeepTheirForm_data();
    void shippedPackTextsKeepTheirForm();

private:
    // The store must resolve to this same path; initTestCase checks that before a test writes
    // here.
    QString iniPath() const { return root.filePath(QStringLiteral("zavora.ini")); }
    QString logPath() const { return root.filePath(QStringLiteral("zavora.log")); }
    // Writes the file, reads it into the store and loads the settings from it.
    bool Load(const QByteArray& file);

    // Lives as long as the test object, so the folder and the French pack in it serve the whole
    // run, while init deletes the files that single tests leave behind.
    ProgramFolder root;
    // Made anew by init for each test and each data row, and released by cleanup.
    std::unique_ptr<AppSettings> settings;
};

void tst_AppSettings::initTestCase()
{
    // QVERIFY returns at once on failure, so nothing below runs without a usable folder.
    QVERIFY(root.isValid());
    // Set before the first use of the store or of the autostart path, so that the entry written by
    // the AutoLaunch row lands in the temporary folder and not in the user's own configuration.
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toUtf8());
    // The store takes its path once, when it is first reached.
    QCOMPARE(ConfigManager::Instance()->GetPath(), iniPath());
    // The copy bears the library name that the language list gives for French. The Spanish pack is
    // left out on purpose: missingPackKeepsIndexAndSavesIt needs a listed language whose pack is
    // absent.
    QVERIFY(QFile::copy(QStringLiteral(SHELL_TEST_PACKS "/pack-fr.rcc"), root.filePath(QStringLiteral("ZIDODOV.rcc"))));
}

// Removes what an earlier row may have written, then builds a settings object with two displays
// and three languages. The results of the removals are ignored because the files need not exist.
void tst_AppSettings::init()
{
    ResetDisplayValues();
    QFile::remove(iniPath());
    QFile::remove(iniPath() + QStringLiteral(".bak"));
    QFile::remove(logPath());
    QFile::remove(AutoLaunchEntryPath());
    settings = std::make_unique<AppSettings>();
    // Two displays make 1 and 2 the valid numbers, which the rows with 0, 2 and 5 depend on. The
    // list must be in place before LoadConfiguration checks the stored number.
    settings->displays = Devices(2);
    settings->BuildLanguageList();
}

// Drops the settings first, while the store and the logger are still up, then empties the store,
// closes the log and resets the globals.
void tst_AppSettings::cleanup()
{
    settings.reset();
    ConfigManager::Instance()->Unload();
    Logger::Terminate();
    ResetDisplayValues();
}

// The order matters: LoadConfiguration takes its values from the store, so the store has to read
// the new file first. The result is that of LoadConfiguration, which is false when a required key
// is missing.
bool tst_AppSettings::Load(const QByteArray& file)
{
    if (!WriteBytes(iniPath(), file))
        return false;
    ConfigManager::Instance()->Load(true);
    return settings->LoadConfiguration(false);
}

void tst_AppSettings::initialValues()
{
    // Uses an object of its own, because init has already filled the displays and languages of the
    // shared one. The value -1 in port, events and maximumCars shows in later rows that a key was
    // never read.
    const AppSettings fresh;
    QCOMPARE(fresh.communicator.get(), nullptr);
    QCOMPARE(fresh.systemManager, nullptr);
    QVERIFY(!fresh.wizardRunning);
    QCOMPARE(fresh.port, -1);
    QCOMPARE(fresh.retries, 100);
    QCOMPARE(fresh.retryInterval, 60);
    QCOMPARE(fresh.readFailTimeout, 60);
    QVERIFY(fresh.showDT);
    QCOMPARE(fresh.driveThrus, 1);
    QVERIFY(fresh.sideAOnLeft);
    QCOMPARE(fresh.events, -1);
    QCOMPARE(fresh.maximumCars, -1);
    QCOMPARE(fresh.maxChartLabels, 1);
    QCOMPARE(fresh.language, 0);
    QCOMPARE(fresh.createLog, 1);
    QCOMPARE(fresh.selectedDisplay, 1);
    QVERIFY(fresh.languages.isEmpty());
    QVERIFY(fresh.displays.isEmpty());

    // The list names three languages although only the French pack lies in the folder, so it does
    // not depend on which packs are present. English has an empty library because it needs no
    // pack.
    QCOMPARE(settings->languages.size(), 3);
    const QStringList names {settings->languages[0].name, settings->languages[1].name, settings->languages[2].name};
    QCOMPARE(names, (QStringList {QStringLiteral("English"), QStringLiteral("French"), QStringLiteral("Spanish")}));
    QCOMPARE(settings->languages[0].library, QString());
    QCOMPARE(settings->languages[1].library, QStringLiteral("ZIDODOV.rcc"));
    QCOMPARE(settings->languages[2].library, QStringLiteral("VIVERUD.rcc"));
}

// Each row gives the changes to the complete file, the fields set beforehand, the expected result
// of the load, the expected fields, and the log lines that must and must not appear. A row names
// only the fields it is about.
void tst_AppSettings::loadTable_data()
{
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<QVariantMap>("preset");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<QStringList>("logHas");
    QTest::addColumn<QStringList>("logLacks");

    // The baseline for the other rows, with nearly every value unlike its initial one so that a
    // key that is not read shows up. It has no TimeChartColor, which logs an error but does not
    // make the load fail.
    QTest::newRow("complete timer file")
        << Changes {} << QVariantMap {} << true
        << QVariantMap {{"dataFromFile", false}, {"source", "10.0.0.5"}, {"port", 5001}, {"retries", 3},
               {"retryInterval", 7}, {"readFailTimeout", 9}, {"templateName", "lanes.xml"}, {"showDT", false},
               {"maxChartLabels", 12}, {"driveThrus", 2}, {"sideAOnLeft", false}, {"events", 5}, {"maximumCars", 8},
               {"ShowTimeInSeconds", true}, {"gradeA", 0x102030}, {"selectedDisplay", 2}, {"createLog", 1},
               {"logLevel", 3}, {"autostartEntry", false}}
        << QStringList {"INFO: Create Log is set to true", "INFO: Incoming data channel is Kelvo Timer",
               "INFO: Kelvo Timer Address is 10.0.0.5 on port 5001", "INFO: Template File Name is lanes.xml",
               "INFO: Show drive thru is set to false", "INFO: Maximum number of chart labels is 12",
               "INFO: Number of drive-thrus is 2", "INFO: Lane A should be shown on right side",
               "INFO: Total number of events is 5", "INFO: Number of max cars is 8",
               "INFO: Color of GradeA is 0x102030", "ERROR: Failed to load the time chart color.",
               "INFO: Time format is SSS", "INFO: Selected display device is DEVICE2"}
        << QStringList {};

    // Logging stays on unless the value is exactly "no": a missing key and "No" both give
    // createLog 1 and level 3.
    QTest::newRow("CreateLog missing logs")
        << Changes {{"ApplicationSettings/CreateLog", QVariant()}} << QVariantMap {} << true
        << QVariantMap {{"createLog", 1}, {"logLevel", 3}} << QStringList {"INFO: Create Log is set to true"}
        << QStringList {"CreateLog"};
    QTest::newRow("CreateLog No logs") << Changes {{"ApplicationSettings/CreateLog", "No"}} << QVariantMap {} << true
                                       << QVariantMap {{"createLog", 1}, {"logLevel", 3}}
                                       << QStringList {"INFO: Create Log is set to true"} << QStringList {};
    // With logging off the other keys are still read, which port 5001 shows, but nothing about
    // them reaches the log.
    QTest::newRow("CreateLog no is silent") << Changes {{"ApplicationSettings/CreateLog", "no"}} << QVariantMap {}
                                            << true << QVariantMap {{"createLog", 0}, {"logLevel", 0}, {"port", 5001}}
                                            << QStringList {} << QStringList {"Create Log", "Kelvo Timer"};

    // The preset 42 separates three outcomes: a number below 1 gives the default 100, a missing
    // key leaves 42, and an ignored default would leave 42 where 100 is expected.
    QTest::newRow("retries 0") << Changes {{"CommSettings/NumberOfConnectionRetries", "0"}}
                               << QVariantMap {{"retries", 42}} << true << QVariantMap {{"retries", 100}}
                               << QStringList {} << QStringList {};
    QTest::newRow("retries -5") << Changes {{"CommSettings/NumberOfConnectionRetries", "-5"}}
                                << QVariantMap {{"retries", 42}} << true << QVariantMap {{"retries", 100}}
                                << QStringList {} << QStringList {};
    QTest::newRow("retries missing keep their value")
        << Changes {{"CommSettings/NumberOfConnectionRetries", QVariant()}} << QVariantMap {{"retries", 42}} << true
        << QVariantMap {{"retries", 42}} << QStringList {} << QStringList {};
    // Covers one value below zero and one equal to zero; both fall back to 60, while the valid
    // retries value 3 beside them is still taken.
    QTest::newRow("interval and time-out below 1")
        << Changes {{"CommSettings/RetryTimeInterval", "-1"}, {"CommSettings/ReadFailTimeOut", "0"}} << QVariantMap {}
        << true << QVariantMap {{"retryInterval", 60}, {"readFailTimeout", 60}, {"retries", 3}} << QStringList {}
        << QStringList {};

    // In file mode Address and Port are not read, so port keeps -1 although the file holds 5001. A
    // missing FilePath is no failure: it replaces the old source with an empty one.
    QTest::newRow("DEMO without FilePath")
        << Changes {{"CommSettings/DataFromFile", "1"}} << QVariantMap {{"source", "old"}} << true
        << QVariantMap {{"dataFromFile", true}, {"source", ""}, {"port", -1}}
        << QStringList {"INFO: Incoming data channel is DEMO file", "INFO: DEMO file path is "}
        << QStringList {"Address"};
    // A number other than 1 also selects the file, here 7.
    QTest::newRow("DEMO with FilePath") << Changes {{"CommSettings/DataFromFile", "7"},
        {"CommSettings/FilePath", "/srv/demo.txt"}}
                                        << QVariantMap {} << true
                                        << QVariantMap {{"dataFromFile", true}, {"source", "/srv/demo.txt"}}
                                        << QStringList {"INFO: DEMO file path is /srv/demo.txt"} << QStringList {};
    QTest::newRow("DataFromFile missing is the timer")
        << Changes {{"CommSettings/DataFromFile", QVariant()}} << QVariantMap {} << true
        << QVariantMap {{"dataFromFile", false}, {"port", 5001}} << QStringList {} << QStringList {};
    // Address is read before Port. The source has therefore changed already when the load fails,
    // while the template, which comes later, keeps its preset name.
    QTest::newRow("timer without Port fails")
        << Changes {{"CommSettings/Port", QVariant()}} << QVariantMap {{"templateName", "before.xml"}} << false
        << QVariantMap {{"source", "10.0.0.5"}, {"port", -1}, {"templateName", "before.xml"}}
        << QStringList {"INFO: Incoming data channel is Kelvo Timer"}
        << QStringList {"Kelvo Timer Address", "Template File Name"};
    // Fails one step earlier: the source keeps its old value, and port stays at -1 although the
    // file does have a Port.
    QTest::newRow("timer without Address fails")
        << Changes {{"CommSettings/Address", QVariant()}} << QVariantMap {{"source", "old"}} << false
        << QVariantMap {{"source", "old"}, {"port", -1}} << QStringList {} << QStringList {"Kelvo Timer Address"};

    // A number outside 1 to 2 selects display 1, but the log line carries the stored number, here
    // 5.
    QTest::newRow("display 5 of 2") << Changes {{"DisplayDevice/SelectedDisplayDevice", "5"}} << QVariantMap {} << true
                                    << QVariantMap {{"selectedDisplay", 1}}
                                    << QStringList {"INFO: Selected display device is DEVICE5"} << QStringList {};
    QTest::newRow("display 0") << Changes {{"DisplayDevice/SelectedDisplayDevice", "0"}} << QVariantMap {} << true
                               << QVariantMap {{"selectedDisplay", 1}}
                               << QStringList {"INFO: Selected display device is DEVICE0"} << QStringList {};
    // A missing key leaves the field alone as long as its number is valid, so 2 stays.
    QTest::newRow("display missing keeps a valid number")
        << Changes {{"DisplayDevice/SelectedDisplayDevice", QVariant()}} << QVariantMap {{"selectedDisplay", 2}} << true
        << QVariantMap {{"selectedDisplay", 2}} << QStringList {"INFO: Selected display device is DEVICE1"}
        << QStringList {};

    // The load stops at the first required key it misses. The template name, read before ShowDT,
    // is applied; the drive-thru values, the colours and the display are not, and no autostart
    // entry is written although AutoLaunch is 1.
    QTest::newRow("template group failing leaves later groups")
        << Changes {{"TemplateSettings/ShowDT", QVariant()}, {"ApplicationSettings/AutoLaunch", "1"}}
        << QVariantMap {{"driveThrus", 7}, {"events", 4}, {"selectedDisplay", 1}} << false
        << QVariantMap {{"templateName", "lanes.xml"}, {"driveThrus", 7}, {"events", 4}, {"selectedDisplay", 1},
               {"gradeA", 0x00FF00}, {"ShowTimeInSeconds", true}, {"autostartEntry", false}}
        << QStringList {"ERROR: Failed to load show drive thru information."}
        << QStringList {"drive-thrus", "Selected display device"};
    QTest::newRow("no MaxChartLabels") << Changes {{"TemplateSettings/MaxChartLabels", QVariant()}}
                                       << QVariantMap {{"driveThrus", 7}} << false << QVariantMap {{"driveThrus", 7}}
                                       << QStringList {"ERROR: Failed to load number of chart labels."}
                                       << QStringList {};
    // Stops in the middle of the drive-thru group: events is already 5, but the colours and the
    // display, which follow, are untouched.
    QTest::newRow("no MaximumCars") << Changes {{"DriveThruSettings/MaximumCars", QVariant()}}
                                    << QVariantMap {{"selectedDisplay", 1}} << false
                                    << QVariantMap {{"events", 5}, {"selectedDisplay", 1}, {"gradeA", 0x00FF00}}
                                    << QStringList {"ERROR: Failed to load the number of max cars."}
                                    << QStringList {"Color of GradeA"};

    // The comparison is case-sensitive. "false" in the complete file puts the lane on the right,
    // "FALSE" leaves it on the left.
    QTest::newRow("side FALSE stays left")
        << Changes {{"DriveThruSettings/ShowSideAOnLeft", "FALSE"}} << QVariantMap {} << true
        << QVariantMap {{"sideAOnLeft", true}} << QStringList {"INFO: Lane A should be shown on left side"}
        << QStringList {};
    // Missing side and time format settings are logged and given a default, and the load still
    // succeeds, unlike a missing ShowDT or MaximumCars.
    QTest::newRow("side missing")
        << Changes {{"DriveThruSettings/ShowSideAOnLeft", QVariant()}} << QVariantMap {} << true
        << QVariantMap {{"sideAOnLeft", true}}
        << QStringList {"ERROR: Failed to load the side on which lane A should be shown. Defaulting to left side.",
               "INFO: Side on which lane A should be shown is not set. Defaulting to left side."}
        << QStringList {};
    // The default for a missing key is MM:SS, so the flag turns false here although it starts out
    // true.
    QTest::newRow("time format missing")
        << Changes {{"DriveThruSettings/ShowTimeInSeconds", QVariant()}} << QVariantMap {} << true
        << QVariantMap {{"ShowTimeInSeconds", false}}
        << QStringList {"ERROR: Failed to load time format setting. Defaulting to MM:SS", "INFO: Time format is MM:SS"}
        << QStringList {};

    // The complete file has no AutoLaunch key and its row expects no entry, so an entry found here
    // comes from this load.
    QTest::newRow("AutoLaunch 1 writes the entry")
        << Changes {{"ApplicationSettings/AutoLaunch", "1"}} << QVariantMap {} << true
        << QVariantMap {{"autostartEntry", true}} << QStringList {} << QStringList {};
}

void tst_AppSettings::loadTable()
{
    QFETCH(Changes, changes);
    QFETCH(QVariantMap, preset);
    QFETCH(bool, loads);
    QFETCH(QVariantMap, fields);
    QFETCH(QStringList, logHas);
    QFETCH(QStringList, logLacks);

    // Presets go in before the load; afterwards they would overwrite the values under test.
    for (auto it = preset.begin(); it != preset.end(); ++it)
        SetField(*settings, it.key(), it.value());

    QCOMPARE(Load(SettingsFile(changes)), loads);
    // The first mismatch ends the row with the field's name and both values, which a plain
    // QCOMPARE of two variants would not show.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const QVariant got = FieldValue(*settings, it.key());
        if (got != it.value())
            QFAIL(qPrintable(
                QStringLiteral("%1 is %2, expected %3").arg(it.key(), got.toString(), it.value().toString())));
    }
    const QStringList log = LogTexts(logPath());
    // Expected lines must match in full, level prefix included, whereas the unwanted ones below
    // are fragments that may not occur within a line. "CreateLog" can thus be forbidden while
    // "Create Log is set to true" is required.
    for (const QString& line : logHas) {
        if (!log.contains(line))
            QFAIL(qPrintable(QStringLiteral("missing log line '%1' in:\n%2").arg(line, log.join(u'\n'))));
    }
    for (const QString& part : logLacks) {
        for (const QString& line : log) {
            if (line.contains(part))
                QFAIL(qPrintable(QStringLiteral("unexpected log line '%1'").arg(line)));
        }
    }
}

// Pins down how a stored colour text becomes a number: an optional 0x in either case, hexadecimal
// digits up to the first other character, a limit on large values, then the low 24 bits. A result
// of 0 counts as no colour and keeps the current one.
void tst_AppSettings::colourTable_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("colour");
    QTest::addColumn<QString>("logLine");

    // A negative marker cannot clash with a colour, as those lie between 0 and 0xFFFFFF.
    const int unchanged = -1;
    QTest::newRow("0x000000 keeps") << QVariant("0x000000") << unchanged << "INFO: Color of GradeA is 0x000000";
    QTest::newRow("zz keeps") << QVariant("zz") << unchanged << "INFO: Color of GradeA is zz";
    QTest::newRow("FF0000 without prefix") << QVariant("FF0000") << 0xFF0000 << "INFO: Color of GradeA is FF0000";
    QTest::newRow("upper-case prefix") << QVariant("0X00ff7f") << 0x00FF7F << "INFO: Color of GradeA is 0X00ff7f";
    // Reading ends at "g", so 0x12345 results and the 6 behind it is ignored.
    QTest::newRow("digits up to the first other")
        << QVariant("0x12345g6") << 0x12345 << "INFO: Color of GradeA is 0x12345g6";
    // 0x1FF0000 has 25 bits; the mask removes the topmost and leaves 0xFF0000. In the next row the
    // same mask leaves 0, which keeps the old colour.
    QTest::newRow("0x1FF0000 keeps 24 bits")
        << QVariant("0x1FF0000") << 0xFF0000 << "INFO: Color of GradeA is 0x1FF0000";
    QTest::newRow("0x1000000 masks to 0 and keeps")
        << QVariant("0x1000000") << unchanged << "INFO: Color of GradeA is 0x1000000";
    QTest::newRow("0xFFFFFFFFFF saturates")
        << QVariant("0xFFFFFFFFFF") << 0xFFFFFF << "INFO: Color of GradeA is 0xFFFFFFFFFF";
    // This row proves the order of the two steps. Masking alone would turn 0x1FFFFFFFF00 into
    // 0xFFFF00; limiting the value first gives all ones in the low 24 bits, hence 0xFFFFFF. The
    // row above would pass either way.
    QTest::newRow("saturation before the mask")
        << QVariant("0x1FFFFFFFF00") << 0xFFFFFF << "INFO: Color of GradeA is 0x1FFFFFFFF00";
    // An empty and a missing value both keep the colour, but only the missing one is logged as an
    // error.
    QTest::newRow("empty keeps") << QVariant("") << unchanged << "INFO: Color of GradeA is ";
    QTest::newRow("missing keeps") << QVariant() << unchanged << "ERROR: Failed to load the color of GradeA.";
}

void tst_AppSettings::colourTable()
{
    QFETCH(QVariant, stored);
    QFETCH(int, colour);
    QFETCH(QString, logLine);

    // Start from colours other than the initial ones, so that "kept" cannot pass by a reset.
    GradeColors[0] = 0x0A0B0C;
    // Keeps the pair in step, as the loop below also checks the first grade when its colour is
    // kept.
    GradeColorRefs[0] = RgbToColorref(0x0A0B0C);
    TimeChartColor = 0x0D0E0F;
    const int expected = colour < 0 ? 0x0A0B0C : colour;
    const int expectedTime = colour < 0 ? 0x0D0E0F : colour;

    // The same text is stored for a grade and for the time chart, so both are held to the same
    // parsing rules. The load must succeed in each row, as a bad or missing colour is not fatal.
    QVERIFY(Load(SettingsFile({{"DriveThruSettings/A", stored}, {"DriveThruSettings/TimeChartColor", stored}})));
    QCOMPARE(GradeColors[0], expected);
    QCOMPARE(TimeChartColor, expectedTime);
    for (size_t grade = 0; grade < GradeColors.size(); ++grade)
        QCOMPARE(GradeColorRefs[grade], RgbToColorref(GradeColors[grade]));
    // Colours without a key in the file keep their starting values, which shows that a load does
    // not spill into its neighbours.
    QCOMPARE(GradeColors[1], 0x5CACEE);
    QCOMPARE(AverageChartColor, 0xB6316C);
    QVERIFY2(LogTexts(logPath()).contains(logLine), qPrintable(LogTexts(logPath()).join(u'\n')));
}

// SaveColors and SaveCommTimings change the store in memory; the file is written by
// ConfigManager::Save. The values are changed after the load so that they differ from those in the
// file.
void tst_AppSettings::saversWriteMemoryOnly()
{
    const QByteArray file = SettingsFile({});
    QVERIFY(Load(file));
    TimeChartColor = 0x0000AB;
    GradeColors[4] = 0xFEDCBA;
    settings->retries = 17;
    settings->retryInterval = 5;
    settings->readFailTimeout = 30;

    settings->SaveColors();
    settings->SaveCommTimings();
    // Compares the whole file byte by byte, before looking into the store, so even a rewrite with
    // other line ends would be noticed.
    QCOMPARE(ReadBytes(iniPath()), file);

    ConfigManager& store = *ConfigManager::Instance();
    // Colours are stored as 0x and six upper-case digits, padded with zeros: 0x0000AB stays that
    // long. The fifth grade, index 4, goes under the key F, so the letters do not simply follow
    // the index. A still has the value from the file.
    const QList<std::pair<QString, QString>> expected = {
        {QStringLiteral("TimeChartColor"), QStringLiteral("0x0000AB")},
        {QStringLiteral("AverageChartColor"), QStringLiteral("0xB6316C")},
        {QStringLiteral("A"), QStringLiteral("0x102030")},
        {QStringLiteral("B"), QStringLiteral("0x5CACEE")},
        {QStringLiteral("F"), QStringLiteral("0xFEDCBA")},
    };
    for (const auto& [key, value] : expected) {
        QString got;
        QVERIFY(store.GetString(QStringLiteral("DriveThruSettings"), key, got));
        QCOMPARE(got, value);
    }
    QString got;
    QVERIFY(store.GetString(QStringLiteral("CommSettings"), QStringLiteral("NumberOfConnectionRetries"), got));
    QCOMPARE(got, QStringLiteral("17"));
    QVERIFY(store.GetString(QStringLiteral("CommSettings"), QStringLiteral("RetryTimeInterval"), got));
    QCOMPARE(got, QStringLiteral("5"));
    QVERIFY(store.GetString(QStringLiteral("CommSettings"), QStringLiteral("ReadFailTimeOut"), got));
    QCOMPARE(got, QStringLiteral("30"));
}

void tst_AppSettings::displayDeviceIsStored()
{
    QVERIFY(Load(SettingsFile({})));
    // SetDisplayDevice takes the number as given: 7 is kept and stored although there are two
    // displays. The range check seen in loadTable belongs to loading.
    settings->SetDisplayDevice(7);
    QCOMPARE(settings->selectedDisplay, 7);
    int stored = 0;
    QVERIFY(ConfigManager::Instance()->GetInt(
        QStringLiteral("DisplayDevice"), QStringLiteral("SelectedDisplayDevice"), stored));
    QCOMPARE(stored, 7);
    QCOMPARE(settings->GetTemplateName(), QStringLiteral("lanes.xml"));
}

// Walks through one sequence in which each step builds on the one before: French with saving, two
// rejected numbers, English without saving, then French twice.
void tst_AppSettings::languages()
{
    QVERIFY(Load(SettingsFile({})));
    int renewals = 0;
    // The callback counts notifications and refers to a local variable, so it is valid only while
    // this function runs.
    settings->languageSelected = [&renewals] { ++renewals; };
    // Taken while English is active, to compare with Qt's own button text after each switch.
    const QString englishYes = QCoreApplication::translate("QPlatformTheme", "&Yes");
    // Asks the store and not the file, as selecting a language does not need to write the file.
    const auto storedLanguage = [] {
        QString value;
        ConfigManager::Instance()->GetString(QStringLiteral("ApplicationSettings"), QStringLiteral("Language"), value);
        return value;
    };

    // With false as the first argument the choice is also stored and announced. Text 155 serves as
    // the probe for the active pack, and the list's own names change too, so English is now called
    // "Anglais".
    QVERIFY(settings->SelectLanguage(false, 1));
    QCOMPARE(settings->language, 1);
    QVERIFY(LanguageModule != nullptr);
    QCOMPARE(LoadText(155), QStringLiteral("TOTAL VOITURES"));
    QCOMPARE(settings->languages[0].name, QStringLiteral("Anglais"));
    QCOMPARE(settings->languages[2].name, QStringLiteral("Espagnol"));
    QCOMPARE(storedLanguage(), QStringLiteral("1"));
    QCOMPARE(renewals, 1);
    QVERIFY(QCoreApplication::translate("QPlatformTheme", "&Yes") != englishYes);
    // The log gives the English name of the language, although the list is already in French by
    // now.
    QVERIFY2(LogTexts(logPath()).contains(QStringLiteral("INFO: Selected display language is French")),
        qPrintable(LogTexts(logPath()).join(u'\n')));

    // Outside the list: nothing changes, nothing is stored or renewed.
    const ResourceModule* french = LanguageModule;
    // 3 is one past the last index and -1 lies before the first. The unchanged module pointer
    // shows that the French pack was not swapped for another object.
    for (const int bad : {3, -1}) {
        QVERIFY(!settings->SelectLanguage(false, bad));
        QCOMPARE(settings->language, 1);
        QCOMPARE(LanguageModule, french);
        QCOMPARE(LoadText(155), QStringLiteral("TOTAL VOITURES"));
        QCOMPARE(storedLanguage(), QStringLiteral("1"));
        QCOMPARE(renewals, 1);
    }

    // Without saving: the language changes but neither the store nor the window hears of it.
    QVERIFY(settings->SelectLanguage(true, 0));
    QCOMPARE(settings->language, 0);
    QCOMPARE(LanguageModule, nullptr);
    QCOMPARE(LoadText(155), QStringLiteral("TOTAL CARS"));
    QCOMPARE(settings->languages[0].name, QStringLiteral("English"));
    QCOMPARE(storedLanguage(), QStringLiteral("1"));
    QCOMPARE(renewals, 1);
    // Going back to English must also take away the translation of Qt's own texts, not just the
    // module.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), englishYes);

    // The same language again reads its pack anew.
    QVERIFY(settings->SelectLanguage(true, 1));
    QVERIFY(settings->SelectLanguage(true, 1));
    QVERIFY(LanguageModule != nullptr);
    QCOMPARE(LoadText(155), QStringLiteral("TOTAL VOITURES"));
}

void tst_AppSettings::missingPackKeepsIndexAndSavesIt()
{
    // The language is taken from the file here, so loading a stored index 1 has to bring in the
    // pack as SelectLanguage does.
    QVERIFY(Load(SettingsFile({{"ApplicationSettings/Language", "1"}})));
    QCOMPARE(settings->language, 1);
    QCOMPARE(LoadText(155), QStringLiteral("TOTAL VOITURES"));
    // Written out, because French is already active and translate would return the French label.
    const QString englishYes = QStringLiteral("&Yes");

    // There is no Spanish pack beside the program.
    QVERIFY(settings->SelectLanguage(false, 2));
    QCOMPARE(settings->language, 2);
    QCOMPARE(LanguageModule, nullptr);
    QCOMPARE(LoadText(155), QStringLiteral("TOTAL CARS"));
    QCOMPARE(LoadText(149), QStringLiteral("Could not load configuration. Do you want to run the setup wizard?"));
    QCOMPARE(settings->languages[2].name, QStringLiteral("Spanish"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), englishYes);

    // Shows that the chosen index reaches the file and not the index of the language that is
    // displayed instead. The choice thus takes effect once the pack is there.
    QVERIFY(ConfigManager::Instance()->Save());
    QVERIFY(ReadBytes(iniPath()).contains("Language=2\r\n"));

    // Reads the saved file again: the load accepts index 2 without its pack, just as the direct
    // selection did.
    ConfigManager::Instance()->Load(true);
    QVERIFY(settings->LoadConfiguration(false));
    QCOMPARE(settings->language, 2);
    QCOMPARE(LanguageModule, nullptr);
}

void tst_AppSettings::storedLanguageOutsideTheList()
{
    // Starts from French without saving, so that a fall back to English would be noticed. The
    // stored 3 lies outside 0 to 2 and is ignored, and the load still succeeds.
    QVERIFY(settings->SelectLanguage(true, 1));
    QVERIFY(Load(SettingsFile({{"ApplicationSettings/Language", "3"}})));
    QCOMPARE(settings->language, 1);
    QCOMPARE(settings->languages.size(), 3);
    QCOMPARE(LoadText(155), QStringLiteral("TOTAL VOITURES"));
}

// Takes the packs from the SHIPPED_PACKS folder, a string set at build time, not from the test
// packs that initTestCase uses.
void tst_AppSettings::shippedPacksCarryEveryEnglishText_data()
{
    QTest::addColumn<QString>("pack");
    QTest::addColumn<QString>("yes");
    QTest::newRow("French") << QStringLiteral(SHIPPED_PACKS "/ZIDODOV.rcc") << QStringLiteral("Oui");
    QTest::newRow("Spanish") << QStringLiteral(SHIPPED_PACKS "/VIVERUD.rcc") << QStringLiteral("Sí");
}

void tst_AppSettings::shippedPacksCarryEveryEnglishText()
{
    QFETCH(QString, pack);
    QFETCH(QString, yes);
    // LoadPack gives a null pointer on failure, and QVERIFY then ends the row before the module is
    // used.
    const std::unique_ptr<ResourceModule> module = ResourceModule::LoadPack(pack);
    QVERIFY(module);
    const ResourceModule& english = ResourceModule::English();

    // The English texts decide which ids are looked up, so a text missing from a pack is found,
    // while one that exists only in the pack goes unnoticed.
    const QJsonDocument tree = QJsonDocument::fromJson(ReadBytes(QStringLiteral(":/zavora/en/texts.json")));
    QVERIFY(tree.isObject());
    const QJsonObject strings = tree.object().value(u"strings").toObject();
    // Without this an unreadable or empty tree would let the loop below pass without checking
    // anything.
    QVERIFY(!strings.isEmpty());
    for (auto it = strings.begin(); it != strings.end(); ++it) {
        const unsigned id = it.key().toUInt();
        QVERIFY2(!module->String(id).isEmpty(), qPrintable(it.key()));
        // Texts that fill in a number keep exactly one place for it.
        QCOMPARE(module->String(id).count(QStringLiteral("%d")), english.String(id).count(QStringLiteral("%d")));
    }
    const QJsonObject dialogs = tree.object().value(u"dialogs").toObject();
    for (auto it = dialogs.begin(); it != dialogs.end(); ++it) {
        const int id = it.key().toInt();
        // The wording differs between languages, so the test compares whether a caption exists and
        // how many static texts there are.
        QCOMPARE(module->DialogCaption(id).isEmpty(), english.DialogCaption(id).isEmpty());
        QCOMPARE(module->DialogStatics(id).size(), english.DialogStatics(id).size());
        const QJsonObject controls = it.value().toObject().value(u"controls").toObject();
        for (auto c = controls.begin(); c != controls.end(); ++c)
            QVERIFY2(!module->DialogText(id, c.key().toInt()).isEmpty(), qPrintable(it.key() + u'/' + c.key()));
    }
    // One known label per pack shows that the file holds the language its name stands for; the
    // checks before it would also accept a pack left in English.
    QCOMPARE(module->DialogText(138, 6), yes);
    QCOMPARE(module->MenuPopup(137, 0).isEmpty(), false);
    QVERIFY(!module->MenuItem(137, 32817).isEmpty());
    QVERIFY(!module->MenuItem(137, 32772).isEmpty());
    // Pictures are not translated, so a pack has to give the same ones as English.
    for (const int picture : {130, 132, 135})
        QCOMPARE(module->Picture(picture), english.Picture(picture));
}

namespace {

// One text of a pack beside the English one it translates, named for the failure message.
struct PackText {
    // For example "string 155", "dialog 138/6" or "dialog 138 caption".
    QString where;
    QString english;
    QString translated;
    // The dialog or menu it belongs to, whose mnemonics must differ; empty for a lone string.
    QString group;
};

// The tray menu is built from these strings: its mnemonics share one menu.
constexpr unsigned trayMenuStrings[] = {137, 146, 164, 138};

// Lists the texts as pairs, walking the ids of the English tree, and sorts them into groups whose
// mnemonics are visible together. Menu texts outside the string table are not part of the list.
std::vector<PackText> PackTexts(const ResourceModule& module)
{
    const ResourceModule& english = ResourceModule::English();
    const QJsonObject tree = QJsonDocument::fromJson(ReadBytes(QStringLiteral(":/zavora/en/texts.json"))).object();
    std::vector<PackText> texts;
    const QJsonObject strings = tree.value(u"strings").toObject();
    for (auto it = strings.begin(); it != strings.end(); ++it) {
        const unsigned id = it.key().toUInt();
        // Strings in general stand alone and get no group, since two of them may use the same
        // letter without ever meeting; these four do meet in one menu.
        const bool inTray
            = std::find(std::begin(trayMenuStrings), std::end(trayMenuStrings), id) != std::end(trayMenuStrings);
        texts.push_back({QStringLiteral("string ") + it.key(), english.String(id), module.String(id),
            inTray ? QStringLiteral("tray menu") : QString()});
    }
    const QJsonObject dialogs = tree.value(u"dialogs").toObject();
    for (auto it = dialogs.begin(); it != dialogs.end(); ++it) {
        const int id = it.key().toInt();
        const QString group = QStringLiteral("dialog ") + it.key();
        texts.push_back(
            {group + QStringLiteral(" caption"), english.DialogCaption(id), module.DialogCaption(id), group});
        const QJsonObject controls = it.value().toObject().value(u"controls").toObject();
        for (auto c = controls.begin(); c != controls.end(); ++c)
            texts.push_back({group + u'/' + c.key(), english.DialogText(id, c.key().toInt()),
                module.DialogText(id, c.key().toInt()), group});
        const QStringList englishStatics = english.DialogStatics(id);
        const QStringList statics = module.DialogStatics(id);
        // Static texts are paired by position and the loop ends with the shorter list, so that
        // neither index runs past its end. That both have the same length is checked in
        // shippedPacksCarryEveryEnglishText.
        for (qsizetype i = 0; i < englishStatics.size() && i < statics.size(); ++i)
            texts.push_back(
                {group + QStringLiteral(" static ") + QString::number(i), englishStatics[i], statics[i], group});
    }
    return texts;
}

// The places a text fills in or breaks, in their order: %d, %1 and the like, and line breaks.
QStringList Placeholders(const QString& text)
{
    // "%d of %1" followed by a line break gives "%d", "%1" and the break. Digits are matched
    // greedily, so %12 is one place and not %1 followed by a 2. Keeping the order matters because
    // %d arguments are filled in by position.
    static const QRegularExpression place(QStringLiteral("%[0-9]+|%[a-z]|\n"));
    QStringList found;
    for (const QRegularExpressionMatch& match : place.globalMatch(text))
        found.append(match.captured());
    return found;
}

// The letter a text's mnemonic marks, lower-cased; empty without one ("&&" is a plain "&").
QString Mnemonic(const QString& text)
{
    // Stops one short of the end, so text[i + 1] exists and a lone "&" in last place marks
    // nothing.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            // Steps over the second "&" as well. Otherwise "&&B" would be read as a plain "&" and
            // then a mnemonic "b".
            ++i;
            continue;
        }
        // Lower case makes "&Yes" and "e&y" count as the same key.
        return text.mid(i + 1, 1).toLower();
    }
    return QString();
}

} // namespace

// The second column switches on the spacing rule, which holds for French and not for Spanish.
void tst_AppSettings::shippedPackTextsKeepTheirForm_data()
{
    QTest::addColumn<QString>("pack");
    QTest::addColumn<bool>("french");
    QTest::newRow("French") << QStringLiteral(SHIPPED_PACKS "/ZIDODOV.rcc") << true;
    QTest::newRow("Spanish") << QStringLiteral(SHIPPED_PACKS "/VIVERUD.rcc") << false;
}

void tst_AppSettings::shippedPackTextsKeepTheirForm()
{
    QFETCH(QString, pack);
    QFETCH(bool, french);
    const std::unique_ptr<ResourceModule> module = ResourceModule::LoadPack(pack);
    QVERIFY(module);

    // Two full stops that are no ellipsis.
    static const QRegularExpression doubledStop(QStringLiteral("(?<!\\.)\\.\\.(?!\\.)"));
    // A mnemonic added after the text, "(&T)", instead of on one of its letters.
    static const QRegularExpression suffixMnemonic(QStringLiteral("\\(&[^&]\\)"));
    // French puts a no-break space before these marks; a plain space could break the line there.
    static const QRegularExpression frenchSpacing(QStringLiteral(" [?!:]|[^\\s\u00a0][?!]"));
    // Group, then letter, then the text that took the letter first, so that a clash can name both
    // texts. The French pattern above also rejects a "?" or "!" straight after a letter, but not a
    // colon, which leaves a time such as 10:30 alone.
    std::map<QString, std::map<QString, QString>> mnemonics;
    for (const PackText& text : PackTexts(*module)) {
        const QByteArray where = text.where.toUtf8();
        // Compares the places in order, so a swapped pair fails as well as a missing one, and so
        // does a different number of line breaks.
        QVERIFY2(Placeholders(text.translated) == Placeholders(text.english), where);
        QVERIFY2(!doubledStop.match(text.translated).hasMatch(), where);
        QVERIFY2(!suffixMnemonic.match(text.translated).hasMatch(), where);
        if (french)
            QVERIFY2(!frenchSpacing.match(text.translated).hasMatch(), where);
        const QString letter = Mnemonic(text.translated);
        // A translation has a mnemonic exactly when the English text has one; the letter itself is
        // free.
        QVERIFY2(letter.isEmpty() == Mnemonic(text.english).isEmpty(), where);
        if (!letter.isEmpty() && !text.group.isEmpty()) {
            // The reference leads into the map, so the entry made further down is seen by the next
            // text of the same group.
            auto& taken = mnemonics[text.group];
            QVERIFY2(!taken.count(letter),
                qPrintable(text.where + QStringLiteral(" and ") + taken[letter] + QStringLiteral(": &") + letter));
            taken[letter] = text.where;
        }
    }

    // The keywords' labels are turned back into keywords by their text, so no two may be alike.
    QSet<QString> labels;
    // Both ends are included, which makes nine ids. A set drops duplicates, so it reaches 9 only
    // when no two labels are equal.
    for (unsigned id = 155; id <= 163; ++id)
        labels.insert(module->String(id));
    QCOMPARE(labels.size(), 9);
}

// Supplies main and runs the slots in the order of their declaration. The moc file has to be
// included here because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(tst_AppSettings)
#include "tst_AppSettings.moc"
