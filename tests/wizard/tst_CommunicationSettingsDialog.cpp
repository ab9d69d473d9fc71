/*
 * Drives the wizard's connection page with clicks and keys and checks its fields, status text,
 * Next button, tested counts and log lines. A test loads the settings store, opens the sheet,
 * picks a demo file or a timer and clicks Validate, then compares what the page, the model and the
 * log say. The tests share one program folder and several singletons, so init() resets them and
 * cleanup() takes them down in order of dependence. A fake user interface answers the file dialog
 * and records the boxes, so no real dialog holds up the run.
 */
#include "AppSettings.h"
#include "CommunicationSettingsDialog.h"
#include "ConfigManager.h"
#include "DataManager.h"
#include "DataPacket.h"
#include "Logger.h"
#include "Startup.h"
#include "SystemManager.h"
#include "TextHelpers.h"
#include "WizardTestSupport.h"
#include "ZAVOPropertySheet.h"

#include "LogFile.h"
#include "ProgramFolder.h"
#include "TestFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The run of tabs belongs to the expected text: the log is searched for whole lines, so a changed
// blank makes the search fail. The places take events, drive-thrus and maximum cars, in that
// order.
const QString numbersLine = QStringLiteral(
    "INFO: Number of events is %1, Number of Drive-thrus is %2 and  \t\t\t\t\t\t\t number of max cars is %3");

QString Text(unsigned id)
{
    return LoadText(id);
}

} // namespace

// Qt Test runs the private slots: initTestCase() once, then init() and cleanup() around every test
// function and every row of its table. A slot ending in _data is no test but fills the table of
// its namesake.
class tst_CommunicationSettingsDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void initialFields_data();
    void initialFields();
    void demoFileValidates();
    void failedTests_data();
    void failedTests();
    void refusedPorts_data();
    void refusedPorts();
    void sourceRadioDisablesNextUntilComingBack();
    void timerSource_data();
    void timerSource();
    void editAfterSuccessAsksForAnotherTest();
    void runningSourceIsNotOpenedAgain();
    void testRunsBesideTheUserInterface();
    void networkUtility_data();
    void networkUtility();

private:
    QString path(const QString& name) const { return root.filePath(name); }
    // This path and the next rest on the default program name that `root` is made with; another
    // name given there has to be repeated here.
    QString iniPath() const { return path(QStringLiteral("zavora.ini")); }
    QString logPath() const { return path(QStringLiteral("zavora.log")); }
    // A sheet over the three pages, shown on the connection page.
    void OpenSheet();
    void ChooseDemoFile(const QString& file);
    void ChooseTimer(const QString& address, const QString& port);
    // The state of the sheet's button, which is not the same as the page's `validated`: several
    // tests below have one true and the other false.
    bool NextEnabled() const { return sheet->button(QWizard::NextButton)->isEnabled(); }
    int StoredCount(const QString& key) const;
    // The page's tested counts as {events, drive-thrus, maximum cars}; empty without a test.
    QList<int> TestedCounts() const;

    // Declared first and so destroyed last: the folder and the program path outlive the settings
    // and the sheet.
    ProgramFolder root;
    FakeWizardUi ui;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ZAVOPropertySheet> sheet;
    // Owned by the sheet; usable from OpenSheet() until cleanup() resets the sheet.
    CommunicationSettingsDialog* page = nullptr;
};

// Writes the demo files once for the whole run. init() removes only the settings file and the log,
// so a test must leave these files as they are.
void tst_CommunicationSettingsDialog::initTestCase()
{
    QVERIFY(root.isValid());
    // Keeps whatever follows XDG_CONFIG_HOME inside the test folder and away from the user's own
    // configuration.
    qputenv("XDG_CONFIG_HOME", path(QStringLiteral("config")).toUtf8());
    const QList<QPair<QString, QStringList>> twoSides {
        {QStringLiteral("Side1"), {QStringLiteral("Ev1"), QStringLiteral("Ev2"), QStringLiteral("Ev3")}},
        {QStringLiteral("Side2"), {QStringLiteral("Ev1")}}};
    QVERIFY(WriteBytes(path(QStringLiteral("two-sides.txt")), DemoPacket(QStringLiteral("Two"), twoSides)));
    QVERIFY(WriteBytes(path(QStringLiteral("other.txt")),
        DemoPacket(QStringLiteral("Other"), {{QStringLiteral("Lane9"), {QStringLiteral("X"), QStringLiteral("Y")}}})));
    // A packet with a header and no side, to be told apart from the next file, which holds no
    // packet at all.
    QVERIFY(WriteBytes(path(QStringLiteral("side-less.txt")), DemoPacket(QStringLiteral("Empty"), {})));
    QVERIFY(WriteBytes(path(QStringLiteral("junk.dat")), "no packet here\r\nnor here\r\n"));
}

void tst_CommunicationSettingsDialog::init()
{
    // Both files go before the logger starts, so that a test finds only its own log lines and only
    // the settings it writes itself.
    QFile::remove(iniPath());
    QFile::remove(logPath());
    // The store is a singleton and would carry values over from the test before. Each test calls
    // Load() itself, after it has written its settings file, if it has one.
    ConfigManager::Instance()->Unload();
    QVERIFY(Logger::Initialize());
    // Sources that fail are waited for until these limits run out, so they are kept short: 1
    // second for a read, 2.5 seconds for a whole test.
    SystemManager::Waits waits;
    waits.startTimeout = 10s;
    waits.second = 100ms;
    waits.testReadFailTimeoutSeconds = 1;
    waits.testTimeLimit = 2500ms;
    SystemManager::Instance()->SetWaits(waits);
    settings = std::make_unique<AppSettings>();
    // Assigning a new fake drops the recorded calls and the chosen file but keeps the object's
    // address, which is what SetWizardUi() is given.
    ui = FakeWizardUi();
    SetWizardUi(&ui);
}

void tst_CommunicationSettingsDialog::cleanup()
{
    // The sheet goes first because it was built on a pointer to the settings, and it may use the
    // fake boxes while it closes. The logger goes last, so that the others can still write to it
    // as they end.
    sheet.reset();
    page = nullptr;
    // The thread goes before the source it reads.
    SystemManager::Terminate();
    settings.reset();
    SetWizardUi(nullptr);
    Logger::Terminate();
}

// Call it after the store is loaded, since the page fills its fields from there. The sheet is
// really shown, as the tests ask which of its buttons are visible or enabled.
void tst_CommunicationSettingsDialog::OpenSheet()
{
    sheet = std::make_unique<ZAVOPropertySheet>(settings.get());
    page = sheet->ConnectionPage();
    sheet->show();
    QCOMPARE(sheet->currentId(), 0);
}

// The radio button comes first because Browse is enabled only for the file source, and a click on
// a disabled button does nothing. The fake needs its answer before the click, which opens the
// dialog at once.
void tst_CommunicationSettingsDialog::ChooseDemoFile(const QString& file)
{
    page->fileRadio->click();
    ui.fileToChoose = file;
    page->browseButton->click();
}

// Typed key by key so that the text counts as the user's edit: setText() would not emit
// textEdited(). The fields take keys only while the timer source is chosen.
void tst_CommunicationSettingsDialog::ChooseTimer(const QString& address, const QString& port)
{
    page->timerRadio->click();
    page->addressEdit->clear();
    QTest::keyClicks(page->addressEdit, address);
    page->portEdit->clear();
    QTest::keyClicks(page->portEdit, port);
}

int tst_CommunicationSettingsDialog::StoredCount(const QString& key) const
{
    // Stays -100 when the store has no such key. No count can have that value, and it differs from
    // the -1 of a side without a maximum, so "nothing stored" is not mistaken for a stored number.
    int value = -100;
    ConfigManager::Instance()->GetInt(QStringLiteral("DriveThruSettings"), key, value);
    return value;
}

QList<int> tst_CommunicationSettingsDialog::TestedCounts() const
{
    // The leading colons name the type; inside this class the plain name means this method.
    // Missing counts give an empty list, which the tests compare with {}.
    const std::optional<::TestedCounts>& counts = page->Model().choices.counts;
    if (!counts)
        return {};
    return {counts->events, counts->driveThrus, counts->maximumCars};
}

void tst_CommunicationSettingsDialog::initialFields_data()
{
    QTest::addColumn<QByteArray>("ini");
    // 0 expects the timer source and 1 the demo file; the enabled fields and the checked radio
    // button follow from it.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("filePath");
    QTest::addColumn<bool>("autoLaunch");

    QTest::newRow("no file") << QByteArray() << 0 << QString() << QString() << QString() << false;
    // A stored port of 0 is expected to show as an empty field, not as "0".
    QTest::newRow("port 0") << QByteArray("[CommSettings]\r\nAddress=10.0.0.5\r\nPort=0\r\nDataFromFile=0\r\n") << 0
                            << QStringLiteral("10.0.0.5") << QString() << QString() << false;
    // Address and port are expected in their fields in demo mode too, although those fields are
    // disabled then.
    QTest::newRow("demo mode") << QByteArray("[ApplicationSettings]\r\nAutoLaunch=1\r\n[CommSettings]\r\n"
                                             "Address=10.0.0.5\r\nPort=4000\r\nDataFromFile=1\r\n"
                                             "FilePath=/data/demo.txt\r\n")
                               << 1 << QStringLiteral("10.0.0.5") << QStringLiteral("4000")
                               << QStringLiteral("/data/demo.txt") << true;
}

void tst_CommunicationSettingsDialog::initialFields()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, mode);
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(QString, filePath);
    QFETCH(bool, autoLaunch);

    // Empty bytes mean no file at all rather than an empty one, and Load() is expected to return
    // false for that row.
    if (!ini.isEmpty())
        QVERIFY(WriteBytes(iniPath(), ini));
    // As at start-up: the first load, failed or not, leaves the store loaded for the page.
    QCOMPARE(ConfigManager::Instance()->Load(false), !ini.isEmpty());
    OpenSheet();

    QCOMPARE(page->Model().choices.mode, mode == 1 ? DataSourceMode::DemoFile : DataSourceMode::Timer);
    QCOMPARE(page->timerRadio->isChecked(), mode == 0);
    QCOMPARE(page->fileRadio->isChecked(), mode == 1);
    QCOMPARE(page->addressEdit->text(), address);
    QCOMPARE(page->portEdit->text(), port);
    QCOMPARE(page->filePathEdit->text(), filePath);
    QCOMPARE(page->autoLaunchCheck->isChecked(), autoLaunch);
    QCOMPARE(page->addressEdit->isEnabled(), mode == 0);
    QCOMPARE(page->portEdit->isEnabled(), mode == 0);
    QCOMPARE(page->browseButton->isEnabled(), mode == 1);
    QVERIFY(page->filePathEdit->isReadOnly());
    QVERIFY(page->statusLabel->text().isEmpty());
    QVERIFY(!NextEnabled());
    QVERIFY(!sheet->button(QWizard::BackButton)->isVisible());
}

void tst_CommunicationSettingsDialog::demoFileValidates()
{
    ConfigManager::Instance()->Load(false);
    OpenSheet();
    ChooseDemoFile(path(QStringLiteral("two-sides.txt")));
    QCOMPARE(ui.calls, QStringList {QStringLiteral("file|Select File")});
    // With no file chosen yet, the dialog is expected to open in the program's folder.
    QCOMPARE(ui.dialogFolder, root.path());
    QCOMPARE(ui.dialogFilter, QStringLiteral("Data Files (*.txt *.dat)"));
    QCOMPARE(ui.dialogSuffix, QStringLiteral("txt"));
    QCOMPARE(page->filePathEdit->text(), path(QStringLiteral("two-sides.txt")));
    // Choosing a file is not enough for Next; only a passed test enables it.
    QVERIFY(!NextEnabled());

    page->validateButton->click();
    // Compared with the words themselves, where other tests compare by text id, so that a wrong
    // text behind the id shows here.
    QCOMPARE(page->statusLabel->text(), QStringLiteral("Data validation successful. Click Next to continue."));
    QVERIFY(page->validated);
    QVERIFY(NextEnabled());
    // Kept for Finish: the settings in memory do not change before it.
    QCOMPARE(StoredCount(QStringLiteral("NumberOfEvents")), -100);
    QCOMPARE(StoredCount(QStringLiteral("NumberOfDriveThrus")), -100);
    QCOMPARE(StoredCount(QStringLiteral("MaximumCars")), -100);
    // Side1 has 3 events and Side2 has 1, and the larger number counts, not the sum of 4. There
    // are 2 sides, and without a side record the maximum of -1 is given as 0. The extra
    // parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(TestedCounts(), (QList<int> {3, 2, 0}));
    QCOMPARE(page->Model().sample.sides.size(), size_t(2));
    QCOMPARE(page->Model().sample.headerText, QStringLiteral("Two"));

    // indexOf() gives -1 for a missing line, so one check against 0 and two rising comparisons
    // prove that all three lines are there and in this order.
    const QStringList log = LogTexts(logPath());
    const qsizetype changed = log.indexOf(QStringLiteral("INFO: Data source has been changed."));
    const qsizetype testing = log.indexOf(QStringLiteral("INFO: Testing Connection with new Data Source."));
    const qsizetype numbers = log.indexOf(numbersLine.arg(3).arg(2).arg(0));
    QVERIFY2(changed >= 0 && testing > changed && numbers > testing, qPrintable(log.join(u'\n')));

    // The choices reach the runner after the page is left.
    sheet->button(QWizard::NextButton)->click();
    QCOMPARE(sheet->currentId(), 1);
    QCOMPARE(sheet->model.choices.mode, DataSourceMode::DemoFile);
    QCOMPARE(sheet->model.choices.filePath, path(QStringLiteral("two-sides.txt")));
}

void tst_CommunicationSettingsDialog::failedTests_data()
{
    QTest::addColumn<QString>("file"); // empty: the timer source
    QTest::addColumn<QString>("port");
    QTest::addColumn<unsigned>("textId");
    QTest::addColumn<QString>("logLine");

    // Text 131 is expected when the source cannot be opened, 130 when it opens but yields no
    // usable packet.
    QTest::newRow("missing file") << QStringLiteral("missing.txt") << QString() << 131u
                                  << QStringLiteral("ERROR: Connection test failed. Unable to open connection");
    QTest::newRow("junk source") << QStringLiteral("junk.dat") << QString() << 130u
                                 << QStringLiteral("ERROR: Failed to load sample data packet. Operation timed out.");
    // The log reports a loaded packet here, yet the test still fails: a packet without sides gives
    // nothing to choose from.
    QTest::newRow("side-less packet") << QStringLiteral("side-less.txt") << QString() << 130u
                                      << QStringLiteral("INFO: Sample data packet loaded successfully.");
}

void tst_CommunicationSettingsDialog::failedTests()
{
    QFETCH(QString, file);
    QFETCH(QString, port);
    QFETCH(unsigned, textId);
    QFETCH(QString, logLine);

    ConfigManager::Instance()->Load(false);
    OpenSheet();
    if (file.isEmpty())
        ChooseTimer(QStringLiteral("127.0.0.1"), port);
    else
        ChooseDemoFile(path(file));
    page->validateButton->click();

    QCOMPARE(page->statusLabel->text(), Text(textId));
    QVERIFY(!page->validated);
    QVERIFY(!NextEnabled());
    // A failed test must leave no trace in the store or in the model's counts.
    QCOMPARE(StoredCount(QStringLiteral("NumberOfEvents")), -100);
    QCOMPARE(StoredCount(QStringLiteral("NumberOfDriveThrus")), -100);
    QCOMPARE(TestedCounts(), QList<int> {});
    const QStringList log = LogTexts(logPath());
    // Only the start of the line is compared, so that a line may go on with details the table does
    // not list.
    QVERIFY2(std::any_of(log.begin(), log.end(), [&](const QString& line) { return line.startsWith(logLine); }),
        qPrintable(log.join(u'\n')));
    // Another try on the same page works as the first.
    page->validateButton->click();
    QCOMPARE(page->statusLabel->text(), Text(textId));
}

void tst_CommunicationSettingsDialog::refusedPorts_data()
{
    QTest::addColumn<QString>("port");

    QTest::newRow("0") << QStringLiteral("0");
    // Cut to 16 bits, 70000 would become 4464, a usable port, and 65536 would become 0. The range
    // therefore has to be checked on the full number.
    QTest::newRow("70000") << QStringLiteral("70000");
    QTest::newRow("65536") << QStringLiteral("65536");
    QTest::newRow("abc") << QStringLiteral("abc");
    QTest::newRow("-1") << QStringLiteral("-1");
    QTest::newRow("empty") << QString();
}

void tst_CommunicationSettingsDialog::refusedPorts()
{
    QFETCH(QString, port);

    ConfigManager::Instance()->Load(false);
    OpenSheet();
    ChooseTimer(QStringLiteral("127.0.0.1"), port);
    page->validateButton->click();

    QCOMPARE(page->statusLabel->text(), Text(131));
    QVERIFY(!page->validated);
    QVERIFY(!NextEnabled());
    // The log gives the reason; no connection is tried with a port no connection can use.
    const QStringList log = LogTexts(logPath());
    // The refused text stands in quotes in the log line, so the empty row looks for "" there.
    QVERIFY2(log.contains(QStringLiteral("ERROR: Connection test failed. The port \"%1\" is not a number from 1 to "
                                         "65535.")
                              .arg(port)),
        qPrintable(log.join(u'\n')));
    // filter() finds the words anywhere in a line, while contains() needs the whole line to match.
    QVERIFY(log.filter(QStringLiteral("No communicator specified")).isEmpty());
    QVERIFY(!log.contains(QStringLiteral("INFO: Testing Connection with new Data Source.")));
}

void tst_CommunicationSettingsDialog::sourceRadioDisablesNextUntilComingBack()
{
    ConfigManager::Instance()->Load(false);
    OpenSheet();
    ChooseDemoFile(path(QStringLiteral("two-sides.txt")));
    page->validateButton->click();
    QVERIFY(NextEnabled());

    page->timerRadio->click();
    QVERIFY(page->addressEdit->isEnabled());
    QVERIFY(!page->browseButton->isEnabled());
    QVERIFY(page->statusLabel->text().isEmpty());
    QVERIFY(!NextEnabled());
    // `validated` stays true while Next is off. The direct call of next() further down relies on
    // that, as a click on the disabled button would do nothing.
    QVERIFY(page->validated);

    page->fileRadio->click();
    // Going back to the tested source by its radio button does not bring Next back, although
    // nothing about the file has changed.
    QVERIFY(!NextEnabled());
    // Cancelling the file dialog keeps the file but not Next.
    ui.fileToChoose.clear();
    page->browseButton->click();
    QCOMPARE(page->filePathEdit->text(), path(QStringLiteral("two-sides.txt")));
    QVERIFY(!NextEnabled());

    // The test still holds, so coming back to the page offers Next again.
    sheet->next();
    QCOMPARE(sheet->currentId(), 1);
    sheet->back();
    QCOMPARE(sheet->currentId(), 0);
    QVERIFY(NextEnabled());
}

void tst_CommunicationSettingsDialog::timerSource_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<unsigned>("textId");
    QTest::addColumn<QList<int>>("counts");

    QTest::newRow("live timer") << QStringList {QStringLiteral(ZAVORA_FIXTURES "/timer-packets.dat"),
        QStringLiteral("--pace"), QStringLiteral("0.1")}
                                << 129u << QList<int> {2, 1, 8};
    // The simulator still prints a port in this row, so the page has a valid number to try and
    // fails at the connection, not at the port check.
    QTest::newRow("refused port") << QStringList {QStringLiteral("--refuse")} << 131u << QList<int> {};
}

void tst_CommunicationSettingsDialog::timerSource()
{
    QFETCH(QStringList, options);
    QFETCH(unsigned, textId);
    QFETCH(QList<int>, counts);

    // The simulator ends when this function returns, before cleanup() runs, so all that needs a
    // live timer has to happen in here.
    TimerSimulator simulator;
    const int port = simulator.Start(options);
    // Start() gives 0 when the program did not start or printed no number; the test stops here
    // instead of typing a port the page would refuse.
    QVERIFY(port > 0);
    ConfigManager::Instance()->Load(false);
    OpenSheet();
    ChooseTimer(QStringLiteral("127.0.0.1"), QString::number(port));
    page->validateButton->click();

    QCOMPARE(page->statusLabel->text(), Text(textId));
    // Of the two results in the table, 129 is the successful one.
    QCOMPARE(NextEnabled(), textId == 129);
    // Nothing is stored before Finish.
    QCOMPARE((QList<int> {StoredCount(QStringLiteral("NumberOfEvents")),
                 StoredCount(QStringLiteral("NumberOfDriveThrus")), StoredCount(QStringLiteral("MaximumCars"))}),
        (QList<int> {-100, -100, -100}));
    QCOMPARE(TestedCounts(), counts);
    if (textId == 129)
        QVERIFY(LogTexts(logPath()).contains(numbersLine.arg(2).arg(1).arg(8)));
}

void tst_CommunicationSettingsDialog::editAfterSuccessAsksForAnotherTest()
{
    TimerSimulator simulator;
    const int port = simulator.Start(
        {QStringLiteral(ZAVORA_FIXTURES "/timer-packets.dat"), QStringLiteral("--pace"), QStringLiteral("0.1")});
    QVERIFY(port > 0);
    ConfigManager::Instance()->Load(false);
    OpenSheet();
    ChooseTimer(QStringLiteral("127.0.0.1"), QString::number(port));
    page->validateButton->click();
    QVERIFY(NextEnabled());

    // Typing clears the test but leaves Next to say so.
    QTest::keyClick(page->portEdit, Qt::Key_End);
    // End puts the cursor behind the last digit, which Backspace removes: 45123 becomes 4512.
    // Typing its right(1), the 3, restores the port further down.
    QTest::keyClick(page->portEdit, Qt::Key_Backspace);
    QVERIFY(!page->validated);
    QVERIFY(NextEnabled());
    // Cleared so that the comparison sees only what the click on Next brings up.
    ui.calls.clear();
    sheet->button(QWizard::NextButton)->click();
    QCOMPARE(ui.calls, QStringList {QStringLiteral("warning|Zavora|Please validate incoming data.")});
    QCOMPARE(sheet->currentId(), 0);

    // The page's own refill of the fields is no edit.
    QTest::keyClicks(page->portEdit, QString::number(port).right(1));
    page->validateButton->click();
    QVERIFY(page->validated);
    QCOMPARE(page->portEdit->text(), QString::number(port));
    sheet->button(QWizard::NextButton)->click();
    QCOMPARE(sheet->currentId(), 1);
    QCOMPARE(page->Model().choices.port, QString::number(port));
    QCOMPARE(page->Model().choices.address, QStringLiteral("127.0.0.1"));
}

void tst_CommunicationSettingsDialog::runningSourceIsNotOpenedAgain()
{
    // The acquisition reads file A.
    const QString fileA = path(QStringLiteral("two-sides.txt"));
    const QString fileB = path(QStringLiteral("other.txt"));
    // File A is named twice: the store fills the page's fields, and the settings below tell the
    // acquisition what to read. The page can only find the source running when both agree.
    QVERIFY(WriteBytes(iniPath(), "[CommSettings]\r\nDataFromFile=1\r\nFilePath=" + fileA.toUtf8() + "\r\n"));
    QVERIFY(ConfigManager::Instance()->Load(false));
    settings->dataFromFile = true;
    settings->source = fileA;
    StartupDialogs noQuestions;
    // Any question asked while connecting is answered with no, so that nothing waits for a user.
    noQuestions.askYesNo = [](unsigned) { return false; };
    QVERIFY(ConnectDataSource(*settings, noQuestions));
    DataPacket current;
    // The packet comes from the acquisition's thread, so this polls until it is there. Without the
    // wait, Validate could run before there is a packet to take over.
    QTRY_VERIFY(DataManager::GetDataPacket(current));

    OpenSheet();
    QCOMPARE(page->filePathEdit->text(), fileA);
    page->validateButton->click();
    QCOMPARE(page->statusLabel->text(), Text(129));
    // The sample is file A's packet although no test connection was opened, as the log lines below
    // show.
    QCOMPARE(page->Model().sample.headerText, QStringLiteral("Two"));
    QCOMPARE(TestedCounts(), (QList<int> {3, 2, 0}));
    QStringList log = LogTexts(logPath());
    QVERIFY(log.contains(QStringLiteral("INFO: System is already running at this Address and Port.")));
    QVERIFY(!log.contains(QStringLiteral("INFO: Testing Connection with new Data Source.")));

    // File B is tested on its own every time, however often it was tested before.
    QFile::remove(logPath());
    ChooseDemoFile(fileB);
    for (int round = 0; round < 2; ++round) {
        page->validateButton->click();
        QCOMPARE(page->statusLabel->text(), Text(129));
        QCOMPARE(page->Model().sample.headerText, QStringLiteral("Other"));
        QCOMPARE(TestedCounts(), (QList<int> {2, 1, 0}));
    }
    log = LogTexts(logPath());
    // One line for each round: testing file B must not make it the running source, or the second
    // round would report that the system is already running.
    QCOMPARE(log.count(QStringLiteral("INFO: Data source has been changed.")), 2);
    QVERIFY(!log.contains(QStringLiteral("INFO: System is already running at this Address and Port.")));
}

void tst_CommunicationSettingsDialog::testRunsBesideTheUserInterface()
{
    // A timer that accepts and then says nothing: the test waits out its read time-out.
    TimerSimulator simulator;
    const int port = simulator.Start(
        {QStringLiteral(ZAVORA_FIXTURES "/timer-packets.dat"), QStringLiteral("--silent-after"), QStringLiteral("0")});
    QVERIFY(port > 0);
    ConfigManager::Instance()->Load(false);
    OpenSheet();
    ChooseTimer(QStringLiteral("127.0.0.1"), QString::number(port));

    // Each flag starts at the opposite of what is expected below, so a probe that never ran cannot
    // pass for a good result.
    bool probed = false;
    bool busy = false;
    bool cancelEnabled = true;
    bool pageEnabled = true;
    bool waitCursor = false;
    bool stillOpen = false;
    // Fires while the click below is still waiting: 100 ms is well inside the read time-out of 1
    // second. It runs at all only if the page keeps handling events during its test.
    QTimer::singleShot(100, this, [&] {
        probed = true;
        busy = sheet->IsBusy();
        cancelEnabled = sheet->button(QWizard::CancelButton)->isEnabled();
        pageEnabled = page->validateButton->isEnabled();
        // overrideCursor() is null when no cursor is set, so it is checked before its shape is
        // read.
        waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        // Three ways to leave the sheet, by call, by closing the window and by key; none may take
        // it away under a running test.
        sheet->reject();
        sheet->close();
        QTest::keyClick(sheet.get(), Qt::Key_Escape);
        stillOpen = sheet->isVisible();
    });
    // Returns only when the test is over, so the flags can be checked right after it and the
    // locals the probe refers to are still alive.
    page->validateButton->click();

    QVERIFY(probed);
    QVERIFY(busy);
    QVERIFY(!cancelEnabled);
    QVERIFY(!pageEnabled);
    QVERIFY(waitCursor);
    QVERIFY(stillOpen);
    // The connection was made but no packet came, hence 130 and not the 131 of a refused port.
    QCOMPARE(page->statusLabel->text(), Text(130));
    QVERIFY(!sheet->IsBusy());
    QVERIFY(sheet->button(QWizard::CancelButton)->isEnabled());
    QVERIFY(page->validateButton->isEnabled());
    // The controls come back as the chosen source needs them, not all enabled: Browse stays off
    // for the timer.
    QVERIFY(!page->browseButton->isEnabled());
    // Null means that every override cursor set for the test was taken back, since Qt keeps them
    // on a stack.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(sheet->isVisible());
}

void tst_CommunicationSettingsDialog::networkUtility_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("started");

    QTest::newRow("missing") << QByteArray() << false << false;
    QTest::newRow("not executable") << QByteArray("#!/bin/sh\n") << false << false;
    QTest::newRow("executable") << QByteArray("#!/bin/sh\n") << true << true;
}

void tst_CommunicationSettingsDialog::networkUtility()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, executable);
    QFETCH(bool, started);

    const QString utility = path(QStringLiteral("Tolvex.exe"));
    // Removed here as well as at the end, because a failed comparison leaves the function early
    // and init() does not delete this file.
    QFile::remove(utility);
    if (!content.isEmpty()) {
        QVERIFY(WriteBytes(utility, content));
        // setPermissions() replaces the whole set, so the file is executable only in the row that
        // asks for it, whatever the process's default is.
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            permissions |= QFile::ExeOwner;
        QVERIFY(QFile::setPermissions(utility, permissions));
    }
    ConfigManager::Instance()->Load(false);
    OpenSheet();
    page->networkButton->click();
    // The fake records the start. In the other rows the empty list also proves that no message box
    // appeared.
    QCOMPARE(ui.calls, started ? QStringList {QStringLiteral("start|") + utility} : QStringList {});
    QFile::remove(utility);
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_CommunicationSettingsDialog)
#include "tst_CommunicationSettingsDialog.moc"
