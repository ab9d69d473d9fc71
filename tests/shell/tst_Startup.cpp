/*
 * Drives the program's start and exit inside the test process, from the settings file through the
 * data connection, the questions and the wizard to the saving at the end. Most cases write a
 * settings file, replace dialogs, window, wait and bus through hooks, run a CQELApp and compare
 * the recorded order of calls, the log and the files left behind. Settings, system manager, logger
 * and grade colours are shared by the whole process, so init and cleanup reset them around each
 * case. The later cases raise real signals, some while a read hangs, to show that the program
 * still ends in time.
 */
#include "AppSettings.h"
#include "CMainFrame.h"
#include "ChildProcess.h"
#include "CQELApp.h"
#include "CQELView.h"
#include "CommunicationSettingsDialog.h"
#include "ConfigManager.h"
#include "DataManager.h"
#include "DataPacket.h"
#include "DisplayValues.h"
#include "FileCommunicator.h"
#include "LogFile.h"
#include "Logger.h"
#include "ProgramFolder.h"
#include "Startup.h"
#include "SystemManager.h"
#include "TcpSocketCommunicator.h"
#include "TestFiles.h"
#include "TimerSimulator.h"
#include "TrayPort.h"
#include "ZAVOPropertySheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QHostAddress>
#include <QMessageBox>
#include <QTcpServer>
#include <QTimer>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <memory>

namespace {

// A notification area that is there but shows nothing.
class QuietTray : public TrayPort {
public:
    // Reports a notification area as present, so that a real CMainFrame can be built with it while
    // nothing reaches the desktop.
    bool IsAvailable() const override { return true; }
    void Add(const QIcon&, const QString&, QMenu*) override { }
    void SetMenu(QMenu*) override { }
    void Remove() override { }
};

// Stand-ins for the questions, the language dialog and the wizard: each records its call, the
// questions take their answers in order, and a wizard that finishes may set the settings as its
// Finish would.
struct FakeDialogs {
    // One list for everything: the hooks add "frame" and "screen saver" and some wizards add
    // "reconnect", so a single comparison checks both which steps ran and their order.
    QStringList calls;
    // Taken from the front; once the list is empty the answer is No. Tests check that it is empty
    // at the end, which shows that each prepared answer was asked for.
    QList<bool> answers;
    bool languageConfirmed = false;
    bool wizardFinishes = false;
    std::function<void(AppSettings&)> finish;

    // The functions keep a pointer to this object, so it must live as long as the dialogs made
    // from it, including copies inside hooks and a CQELApp.
    StartupDialogs Make()
    {
        StartupDialogs dialogs;
        dialogs.askYesNo = [this](unsigned id) {
            calls.append(QStringLiteral("ask %1").arg(id));
            return answers.isEmpty() ? false : answers.takeFirst();
        };
        dialogs.runLanguageDialog = [this](AppSettings&) {
            calls.append(QStringLiteral("language"));
            return languageConfirmed;
        };
        dialogs.runConfigWizard = [this](AppSettings& settings, bool centre) {
            // A wizard opened without centring gets a different entry, so each expected "wizard"
            // also checks the value of that argument.
            calls.append(centre ? QStringLiteral("wizard") : QStringLiteral("wizard not centred"));
            if (wizardFinishes && finish)
                finish(settings);
            return wizardFinishes;
        };
        return dialogs;
    }
};

enum class FileState { Complete, MissingKey, Unreadable, None };

// The first colour and the retry count differ from the defaults 0x00FF00 and 100, which lets the
// tests tell a loaded value from one filled in.
QByteArray SettingsText(const QString& demoPath, bool complete)
{
    QByteArray text = "[ApplicationSettings]\r\nCreateLog=yes\r\n"
                      "[CommSettings]\r\nDataFromFile=1\r\nFilePath="
        + demoPath.toUtf8()
        + "\r\nNumberOfConnectionRetries=3\r\nRetryTimeInterval=7\r\nReadFailTimeOut=9\r\n"
          "[DriveThruSettings]\r\nA=0x102030\r\nMaximumCars=8\r\nNumberOfDriveThrus=1\r\nNumberOfEvents=4\r\n"
          "ShowTimeInSeconds=0\r\n"
          "[TemplateSettings]\r\nMaxChartLabels=10\r\nShowDT=1\r\n";
    // The key is left for last because [TemplateSettings] is the section still open at the end of
    // the text; appended there it lands in the right place.
    if (complete)
        text += "selectedTemplate=lanes.xml\r\n";
    return text;
}

} // namespace

class tst_Startup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startupConfiguration_data();
    void startupConfiguration();
    void connectDataSource_data();
    void connectDataSource();
    void reconnectAfterTheThreadGaveUp();
    void failedReconnectionInTheWizardEndsTheStart_data();
    void failedReconnectionInTheWizardEndsTheStart();
    void failedReconnectionAfterFinishEndsTheRunningProgram();
    void startupSequence_data();
    void startupSequence();
    void delayedStart_data();
    void delayedStart();
    void exitSavesColoursAndTimings();
    void firstStartWritesTheFileThenAsks();
    void secondInstanceTouchesNothing();
    void questionsUseTheProgramsOwnBox_data();
    void questionsUseTheProgramsOwnBox();
    void runEndsAfterAFailedStart();
    void programIconIsTheApplicationIcon();
    void closingTheLastWindowDoesNotQuit();
    void endedFromOutsideLikeTheTraysExit_data();
    void endedFromOutsideLikeTheTraysExit();
    void signalDuringTheDelayedStartEndsIt_data();
    void signalDuringTheDelayedStartEndsIt();
    void signalDuringAQuestionEndsTheStart_data();
    void signalDuringAQuestionEndsTheStart();
    void signalDuringTheConnectionTestEndsIt();
    void signalDuringAReadThatNeverReturnsEndsTheProgram();
    void signalDuringAConnectionTestThatNeverEndsEndsTheProgram();

private:
    QString iniPath() const { return root.filePath(QStringLiteral("zavora.ini")); }
    QString logPath() const { return root.filePath(QStringLiteral("zavora.log")); }
    QString demoPath() const { return root.filePath(QStringLiteral("demo.txt")); }
    QString missingDemoPath() const { return root.filePath(QStringLiteral("no-such-demo.txt")); }
    void PrepareFile(FileState state, bool connects = true);
    static void ShortenWaits();
    static void ClearEarlierExitRequest();
    CQELAppHooks Hooks(FakeDialogs& fakes);

    // One folder serves all the cases, so what a case leaves in it has to be removed before the
    // next one.
    ProgramFolder root;
    QString runFolder;
};

void tst_Startup::initTestCase()
{
    QVERIFY(root.isValid());
    // Set before the configuration manager is first asked for its path. The check that follows
    // makes sure that the program and the tests mean the same file, and that no real settings are
    // touched.
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toUtf8());
    QCOMPARE(ConfigManager::Instance()->GetPath(), iniPath());
    QVERIFY(QFile::copy(QStringLiteral(ZAVORA_FIXTURES "/demo/two-packets.txt"), demoPath()));
    runFolder = root.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runFolder));
    QFile::setPermissions(runFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void tst_Startup::init()
{
    // The settings path can be a directory, made for the unreadable case, or a plain file. The
    // first call removes only the one and the second only the other, so both are needed.
    QDir(iniPath()).removeRecursively();
    QFile::remove(iniPath());
    QFile::remove(iniPath() + QStringLiteral(".bak"));
    QFile::remove(logPath());
    ShortenWaits();
}

void tst_Startup::cleanup()
{
    // A case that returned early at a failed check has not run the exit step, and its settings
    // would still be there for the next case.
    if (AppSettingsExist()) {
        GetAppSettings()->Shutdown();
        DeleteAppSettings();
    }
    // The system manager goes before the logger because its termination writes a line to the log.
    SystemManager::Terminate();
    ConfigManager::Instance()->Unload();
    Logger::Terminate();
    QDir(iniPath()).removeRecursively();
    // Loading settings changes these global colours, as A=0x102030 does. The second array holds
    // the same colours with red and blue swapped: 0x5CACEE becomes 0xEEAC5C.
    GradeColors = {0x00FF00, 0x5CACEE, 0xFFFF11, 0xE3701A, 0xFF0000};
    GradeColorRefs = {0x00FF00, 0xEEAC5C, 0x11FFFF, 0x1A70E3, 0x0000FF};
}

void tst_Startup::ShortenWaits()
{
    // What the manager counts as a second lasts 10 ms here, so Stop with 30 and 30 gives up after
    // about 60 x 10 = 600 ms instead of a minute. The start time-out remains in real time.
    SystemManager::Waits waits;
    waits.startTimeout = std::chrono::milliseconds(5000);
    waits.second = std::chrono::milliseconds(10);
    SystemManager::Instance()->SetWaits(waits);
}

void tst_Startup::ClearEarlierExitRequest()
{
    // An earlier case's exit request still stands for the event loops (as it would in a program
    // that is leaving); the application's own loop clears it when it ends.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

// A failed check returns from this function only, not from the case that called it. The second
// argument matters just for the two states that write a file: it chooses between a demo file that
// exists and one that does not.
void tst_Startup::PrepareFile(FileState state, bool connects)
{
    const QString demo = connects ? demoPath() : missingDemoPath();
    switch (state) {
    case FileState::Complete:
        QVERIFY(WriteBytes(iniPath(), SettingsText(demo, true)));
        break;
    case FileState::MissingKey:
        QVERIFY(WriteBytes(iniPath(), SettingsText(demo, false)));
        break;
    case FileState::Unreadable:
        // Something that blocks the name but cannot be read as a file, whoever runs the test.
        QVERIFY(QDir().mkdir(iniPath()));
        break;
    case FileState::None:
        break;
    }
}

// The hooks refer to the given fakes, so these must be declared before the program object and
// outlive it.
CQELAppHooks tst_Startup::Hooks(FakeDialogs& fakes)
{
    CQELAppHooks hooks;
    hooks.dialogs = fakes.Make();
    // By default a wait is an error, which makes each case without its own wait hook also check
    // that the start does not pause.
    hooks.wait = [](std::chrono::milliseconds) { QFAIL("no wait expected"); };
    hooks.createFrame = [&fakes](AppSettings&) {
        fakes.calls.append(QStringLiteral("frame"));
        return std::make_unique<QWidget>();
    };
    // A connection with no name is not connected, so the start goes through its screen saver step
    // without reaching the desktop's service.
    hooks.screenSaverBus = [&fakes] {
        fakes.calls.append(QStringLiteral("screen saver"));
        return QDBusConnection(QString());
    };
    // The instance lock lies in the test's own folder, so a copy of the program that the user has
    // running is not met.
    hooks.instanceFolder = runFolder;
    return hooks;
}

void tst_Startup::startupConfiguration_data()
{
    QTest::addColumn<FileState>("file");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("languageConfirmed");
    QTest::addColumn<bool>("wizardFinishes");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("exitSaveAllowed");

    const QList<bool> none;
    const QList<bool> yes {true};
    const QList<bool> no {false};
    QTest::newRow("loads") << FileState::Complete << none << false << false << QStringList {} << true << true;
    // The dialogs that must not be reached are set to succeed. Had the start gone on after No, the
    // result would turn true and the call list would grow, so the mistake could not hide behind a
    // cancelled dialog.
    QTest::newRow("missing key, No") << FileState::MissingKey << no << true << true << QStringList {"ask 149"} << false
                                     << true;
    QTest::newRow("missing key, Yes, wizard finishes")
        << FileState::MissingKey << yes << false << true << QStringList {"ask 149", "wizard"} << true << true;
    QTest::newRow("missing key, Yes, wizard cancelled")
        << FileState::MissingKey << yes << true << false << QStringList {"ask 149", "wizard"} << false << true;
    // The three unreadable rows expect saving at exit to be barred, even the one whose wizard
    // finishes; the other rows all allow it.
    QTest::newRow("unreadable, No") << FileState::Unreadable << no << true << true << QStringList {"ask 149"} << false
                                    << false;
    QTest::newRow("unreadable, Yes, language cancelled")
        << FileState::Unreadable << yes << false << true << QStringList {"ask 149", "language"} << false << false;
    QTest::newRow("unreadable, Yes, language, wizard finishes")
        << FileState::Unreadable << yes << true << true << QStringList {"ask 149", "language", "wizard"} << true
        << false;
    // Without a file there is no question at all: the start goes straight to the language dialog,
    // and to the wizard only when that is confirmed.
    QTest::newRow("no file, language cancelled")
        << FileState::None << none << false << true << QStringList {"language"} << false << true;
    QTest::newRow("no file, language, wizard cancelled")
        << FileState::None << none << true << false << QStringList {"language", "wizard"} << false << true;
    QTest::newRow("no file, language, wizard finishes")
        << FileState::None << none << true << true << QStringList {"language", "wizard"} << true << true;
}

void tst_Startup::startupConfiguration()
{
    QFETCH(FileState, file);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, languageConfirmed);
    QFETCH(bool, wizardFinishes);
    QFETCH(QStringList, calls);
    QFETCH(bool, result);
    QFETCH(bool, exitSaveAllowed);

    PrepareFile(file);
    FakeDialogs fakes;
    fakes.answers = answers;
    fakes.languageConfirmed = languageConfirmed;
    fakes.wizardFinishes = wizardFinishes;
    AppSettings settings;
    settings.BuildLanguageList();

    QCOMPARE(StartupConfiguration(settings, fakes.Make()), result);
    QCOMPARE(fakes.calls, calls);
    // An answer left over would mean that an expected question was not asked.
    QVERIFY(fakes.answers.isEmpty());
    QCOMPARE(settings.exitSaveAllowed, exitSaveAllowed);
    if (file == FileState::Complete)
        QCOMPARE(settings.templateName, QStringLiteral("lanes.xml"));
}

void tst_Startup::connectDataSource_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("wizardFinishes");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("running");
    // The exact ERROR lines in their order, apart from those that begin with "Failed to start
    // system", which the test filters out.
    QTest::addColumn<QStringList>("errors");

    const QString couldNot = QStringLiteral("Could not connect to Kelvo Timer.");
    QTest::newRow("demo file opens") << "demo" << QList<bool> {} << false << QStringList {} << true << true
                                     << QStringList {};
    QTest::newRow("timer opens") << "timer" << QList<bool> {} << false << QStringList {} << true << true
                                 << QStringList {};
    QTest::newRow("missing demo file, No")
        << "missing demo" << QList<bool> {false} << true << QStringList {"ask 150"} << false << false
        << QStringList {couldNot, "User selected not to run the configuration wizard. Exiting from the application."};
    QTest::newRow("refused timer, Yes, wizard cancelled")
        << "refused timer" << QList<bool> {true} << false << QStringList {"ask 150", "wizard"} << false << false
        << QStringList {couldNot, "User cancelled the configuration wizard. Exiting from the application."};
    // The result is true although nothing runs: this fake wizard has no finish function, so nobody
    // reconnects, and the result says only that the start may go on.
    QTest::newRow("missing demo file, Yes, wizard finishes")
        << "missing demo" << QList<bool> {true} << true << QStringList {"ask 150", "wizard"} << true << false
        << QStringList {couldNot};
}

void tst_Startup::connectDataSource()
{
    QFETCH(QString, kind);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, wizardFinishes);
    QFETCH(QStringList, calls);
    QFETCH(bool, result);
    QFETCH(bool, running);
    QFETCH(QStringList, errors);

    QVERIFY(Logger::Initialize());
    QTcpServer server;
    AppSettings settings;
    // Three different numbers, so that a mix-up on the way to the manager would show in the
    // comparisons below.
    settings.retries = 4;
    settings.retryInterval = 6;
    settings.readFailTimeout = 8;
    // The ending covers both "demo" and "missing demo"; the two timer rows take the other branch.
    if (kind.endsWith(u"demo")) {
        settings.dataFromFile = true;
        settings.source = kind == u"demo" ? demoPath() : missingDemoPath();
    } else {
        // Without a given port the system picks a free one. It is read before the server is closed
        // for the refused row, which then connects to a port known to have no listener.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        settings.source = QStringLiteral("127.0.0.1");
        settings.port = server.serverPort();
        // Nothing listens on the port once the server is closed.
        if (kind == u"refused timer")
            server.close();
    }
    FakeDialogs fakes;
    fakes.answers = answers;
    fakes.wizardFinishes = wizardFinishes;

    // The server need not accept the connection: the kernel completes it from the listen queue,
    // which is enough for opening to succeed.
    QCOMPARE(ConnectDataSource(settings, fakes.Make()), result);
    QCOMPARE(fakes.calls, calls);
    SystemManager* manager = SystemManager::Instance();
    QCOMPARE(settings.systemManager, manager);
    QCOMPARE(manager->running.load(), running);
    QCOMPARE(manager->communicator, settings.communicator.get());
    // The communicator belongs to the settings and the manager only points to it. That is why the
    // end of this test stops and terminates the manager while the local settings still exist;
    // cleanup would come too late.
    QVERIFY(!manager->ownsCommunicator);
    QCOMPARE(manager->maxRetries, 4);
    QCOMPARE(manager->retryIntervalSeconds, 6);
    QCOMPARE(manager->readFailTimeoutSeconds, 8);
    if (settings.dataFromFile)
        QVERIFY(dynamic_cast<FileCommunicator*>(settings.communicator.get()));
    else
        QVERIFY(dynamic_cast<TcpSocketCommunicator*>(settings.communicator.get()));

    QStringList loggedErrors;
    for (const LogLine& line : ReadLog(logPath())) {
        if (line.level == u"ERROR" && !line.message.startsWith(u"Failed to start system"))
            loggedErrors.append(line.message);
    }
    QCOMPARE(loggedErrors, errors);

    if (manager->running)
        manager->Stop(30, 30);
    SystemManager::Terminate();
}

void tst_Startup::reconnectAfterTheThreadGaveUp()
{
    QVERIFY(Logger::Initialize());
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    AppSettings settings;
    settings.source = QStringLiteral("127.0.0.1");
    settings.port = server.serverPort();
    // One retry after one shortened second lets the thread give up quickly once the connection is
    // lost.
    settings.retries = 1;
    settings.retryInterval = 1;

    QVERIFY(ConnectDataSource(settings, FakeDialogs().Make()));
    SystemManager* manager = settings.systemManager;
    QVERIFY(manager->running);
    // The timer drops the connection and goes away: the thread fails to re-open and gives up.
    QTRY_VERIFY(server.hasPendingConnections() || server.waitForNewConnection(100));
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    // The listener closes before the accepted connection. The other way round, the thread could
    // reach the port again before it closed, and would not give up.
    server.close();
    peer->close();
    // The flag falls without a call to Stop: the thread clears it when it gives up. The next
    // connection therefore starts from a manager whose thread ended on its own.
    QTRY_VERIFY_WITH_TIMEOUT(!manager->running, 10000);

    settings.dataFromFile = true;
    settings.source = demoPath();
    FakeDialogs fakes;
    // The same settings and manager are used again with another kind of source. The checks below
    // show that the manager took the new communicator and did not keep a pointer to the replaced
    // one.
    QVERIFY(ConnectDataSource(settings, fakes.Make()));
    QVERIFY(fakes.calls.isEmpty());
    QVERIFY(manager->running);
    QVERIFY(dynamic_cast<FileCommunicator*>(manager->communicator));
    QCOMPARE(manager->communicator, settings.communicator.get());

    manager->Stop(30, 30);
    SystemManager::Terminate();
}

void tst_Startup::failedReconnectionInTheWizardEndsTheStart_data()
{
    QTest::addColumn<FileState>("file");
    QTest::addColumn<QList<bool>>("answers");
    // One entry per wizard run: whether it is finished (its Finish then reconnects, and fails).
    QTest::addColumn<QList<bool>>("wizards");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("exitLines");

    const QString no
        = QStringLiteral("User selected not to run the configuration wizard. Exiting from the application.");
    const QString cancelled = QStringLiteral("User cancelled the configuration wizard. Exiting from the application.");
    QTest::newRow("connection fails, Yes, Finish, reconnection fails, No")
        << FileState::Complete << QList<bool> {true, false} << QList<bool> {true}
        << QStringList {"ask 150", "wizard", "reconnect", "ask 150"} << QStringList {no};
    // The second wizard run takes false from its list and returns before it records a
    // reconnection, which is why "reconnect" appears once and "wizard" twice.
    QTest::newRow("connection fails, Yes, Finish, reconnection fails, Yes, cancelled")
        << FileState::Complete << QList<bool> {true, true} << QList<bool> {true, false}
        << QStringList {"ask 150", "wizard", "reconnect", "ask 150", "wizard"} << QStringList {cancelled};
    QTest::newRow("missing key, Yes, Finish, reconnection fails, No")
        << FileState::MissingKey << QList<bool> {true, false} << QList<bool> {true}
        << QStringList {"ask 149", "wizard", "reconnect", "ask 150"} << QStringList {no};
}

void tst_Startup::failedReconnectionInTheWizardEndsTheStart()
{
    QFETCH(FileState, file);
    QFETCH(QList<bool>, answers);
    QFETCH(QList<bool>, wizards);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, exitLines);

    // The configured demo file is missing too, so with a complete file the first connection
    // already fails, before any wizard.
    PrepareFile(file, false);
    FakeDialogs fakes;
    fakes.answers = answers;
    CQELAppHooks hooks = Hooks(fakes);
    // A wizard whose Finish reconnects, as the runner's does, to a source that is not there.
    std::function<bool(AppSettings&, bool)> wizard = [&](AppSettings& settings, bool) {
        fakes.calls.append(QStringLiteral("wizard"));
        if (wizards.isEmpty() || !wizards.takeFirst())
            return false;
        settings.dataFromFile = true;
        settings.source = missingDemoPath();
        fakes.calls.append(QStringLiteral("reconnect"));
        StartupDialogs dialogs = fakes.Make();
        dialogs.runConfigWizard = wizard;
        // The result is dropped and the wizard reports that it was finished. The start therefore
        // has to learn in another way that the user chose to end during the inner connection.
        ConnectDataSource(settings, dialogs);
        return true;
    };
    hooks.dialogs.runConfigWizard = wizard;

    CQELApp app(QStringList {QStringLiteral("zavora")}, hooks);
    // The user chose to end: no window, no second question.
    QVERIFY(!app.InitInstance());
    QCOMPARE(fakes.calls, calls);
    QVERIFY(fakes.answers.isEmpty());
    QVERIFY(wizards.isEmpty());
    QCOMPARE(app.MainWindow(), nullptr);
    QStringList logged;
    for (const LogLine& line : ReadLog(logPath())) {
        if (line.message.endsWith(u"Exiting from the application."))
            logged.append(line.message);
    }
    // Exactly one such line: the outer start must not log a second reason after the inner
    // connection has logged its own.
    QCOMPARE(logged, exitLines);
    QCOMPARE(app.ExitInstance(), 0);
    QVERIFY(QFileInfo::exists(iniPath() + QStringLiteral(".bak")));
}

void tst_Startup::failedReconnectionAfterFinishEndsTheRunningProgram()
{
    // The display runs on the simulated timer; the user opens the wizard with F6, validates the
    // running source, goes to the last page, the timer stops, and Finish cannot reconnect.
    const QString templates = root.filePath(QStringLiteral("templates"));
    QVERIFY(QDir().mkpath(templates));
    // The folder is shared by all the cases, so the templates are removed again on each way out,
    // early returns included.
    const auto removeTemplates = qScopeGuard([templates] { QDir(templates).removeRecursively(); });
    QVERIFY(QFile::copy(QStringLiteral(ZAVORA_FIXTURES "/shell/two-lanes.xml"),
        QDir(templates).filePath(QStringLiteral("two-lanes.xml"))));
    TimerSimulator simulator;
    const int port = simulator.Start({QStringLiteral(ZAVORA_FIXTURES "/shell/two-lanes.dat"), QStringLiteral("--pace"),
        QStringLiteral("0.05"), QStringLiteral("--duration"), QStringLiteral("120")});
    QVERIFY(port > 0);
    QVERIFY(WriteBytes(iniPath(),
        "[ApplicationSettings]\r\nCreateLog=yes\r\n[CommSettings]\r\nAddress=127.0.0.1\r\nDataFromFile=0\r\n"
        "NumberOfConnectionRetries=100\r\nPort="
            + QByteArray::number(port)
            + "\r\nReadFailTimeOut=60\r\nRetryTimeInterval=60\r\n"
              "[DriveThruSettings]\r\nMaximumCars=8\r\nNumberOfDriveThrus=2\r\nNumberOfEvents=2\r\n"
              "[TemplateSettings]\r\nMaxChartLabels=10\r\nShowDT=1\r\nselectedTemplate=two-lanes.xml\r\n"));

    FakeDialogs fakes;
    CQELAppHooks hooks = Hooks(fakes);
    // The program's own window, view and wizard, and its own question after Finish.
    hooks.createFrame = nullptr;
    CQELApp app(QStringList {QStringLiteral("zavora")}, hooks);

    QStringList done;
    QString failure;
    QString question;
    bool endedByItself = true;
    // Set while a turn is played, so that a click which runs an event loop cannot start another
    // turn inside it. For the same reason whatever a later turn has to handle must open after the
    // current one has returned.
    bool acting = false;
    QElapsedTimer clock;
    clock.start();
    // Not valid until No has been clicked. From then on the turns only watch the time: five
    // seconds to end by itself, against 60 for the whole play.
    QElapsedTimer sinceNo;
    QTimer turns;
    // Gives up after a while, so that a program that goes on makes the test fail instead of hang.
    const auto giveUp = [&](const QString& why) {
        failure = why + QStringLiteral(" after: ") + done.join(u',');
        endedByItself = false;
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
        else if (app.MainWindow())
            app.MainWindow()->close();
    };
    QObject::connect(&turns, &QTimer::timeout, [&] {
        if (acting || !failure.isEmpty())
            return;
        acting = true;
        const auto idle = qScopeGuard([&acting] { acting = false; });
        QWidget* modal = QApplication::activeModalWidget();
        if (sinceNo.isValid()) {
            // The program has had time enough to end by itself.
            if (sinceNo.elapsed() > 5000)
                giveUp(QStringLiteral("still running"));
            return;
        }
        if (clock.elapsed() > 60000) {
            giveUp(QStringLiteral("gave up"));
            return;
        }
        // Looked for before the wizard: after Finish this is the box to be answered, and there is
        // no sheet left to play.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            question = box->text();
            done << QStringLiteral("No");
            sinceNo.start();
            box->button(QMessageBox::No)->click();
            return;
        }
        auto* sheet = qobject_cast<ZAVOPropertySheet*>(modal);
        if (!sheet) {
            DataPacket current;
            auto* frame = qobject_cast<QMainWindow*>(app.MainWindow());
            auto* view = frame ? qobject_cast<CQELView*>(frame->centralWidget()) : nullptr;
            // F6 is pressed once, and only when the view is visible and a data packet has come in.
            // Before that, and while the wizard is still opening, the turn does nothing and the
            // next one looks again.
            if (!done.isEmpty() || !view || !view->isVisible() || !DataManager::GetDataPacket(current))
                return;
            done << QStringLiteral("F6");
            // Outside this turn: the key opens the wizard, whose sheet the next turns play.
            QTimer::singleShot(0, view, [view] { QTest::keyClick(view, Qt::Key_F6); });
            return;
        }
        // While the sheet is busy its buttons are left alone; a later turn goes on from the same
        // page.
        if (sheet->IsBusy())
            return;
        if (sheet->currentId() == ZAVOPropertySheet::connectionPageId) {
            if (!done.contains(QStringLiteral("tested"))) {
                // The result is read straight after the click, so the click must not return before
                // the connection test is over.
                sheet->ConnectionPage()->validateButton->click();
                done << QStringLiteral("tested");
            }
            if (!sheet->ConnectionPage()->validated) {
                giveUp(QStringLiteral("connection test: ") + sheet->ConnectionPage()->statusLabel->text());
                return;
            }
            sheet->button(QWizard::NextButton)->click();
        } else if (sheet->currentId() == ZAVOPropertySheet::templatePageId) {
            sheet->button(QWizard::NextButton)->click();
        } else if (sheet->currentId() == ZAVOPropertySheet::eventPageId) {
            // The timer stops after the connection test has passed and before Finish, so the sheet
            // accepts its pages and only the reconnection fails.
            simulator.Terminate();
            done << QStringLiteral("timer stopped");
            sheet->button(QWizard::FinishButton)->click();
            // A sheet still visible after the click did not accept Finish; without this the turn
            // would click again until the time ran out.
            if (sheet->isVisible())
                giveUp(QStringLiteral("Finish refused"));
        }
    });
    turns.start(20);
    const int code = app.Run();
    // The turns use local variables of this function and must not fire during the checks.
    turns.stop();

    QVERIFY2(endedByItself, qPrintable(failure));
    QCOMPARE(done, (QStringList {"F6", "tested", "timer stopped", "No"}));
    QCOMPARE(question, QStringLiteral("Could not connect to server. Do you want to run the setup wizard?"));
    QCOMPARE(code, 0);
    QVERIFY(!AppSettingsExist());
    QVERIFY(!SystemManager::Instance()->running);
    const QList<LogLine> log = ReadLog(logPath());
    const qsizetype declined = log.indexOf(LogLine {QStringLiteral("ERROR"),
        QStringLiteral("User selected not to run the configuration wizard. Exiting from the application.")});
    // The index is -1 when the line is missing, so this also checks that it was found. The line
    // about the stopped system must lie before it: the old connection was ended before the user
    // was asked.
    QVERIFY(declined > 0);
    QVERIFY(log.mid(0, declined).contains(LogLine {QStringLiteral("INFO"), QStringLiteral("System stopped.")}));
    // The exit saved the settings that Finish had saved, keeping those as the backup.
    QVERIFY(ReadBytes(iniPath() + QStringLiteral(".bak")).contains("selectedTemplate=zavora.xml\r\n"));
    // Neither file names the original two-lanes.xml any more. With one save the backup would still
    // name it, so two saves took place, by Finish and by the exit.
    QVERIFY(ReadBytes(iniPath()).contains("selectedTemplate=zavora.xml\r\n"));
    QCOMPARE(fakes.calls, (QStringList {"screen saver"}));
}

void tst_Startup::startupSequence_data()
{
    QTest::addColumn<FileState>("file");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("languageConfirmed");
    QTest::addColumn<bool>("wizardFinishes");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("started");

    // In the rows that start, the window comes before the screen saver; in the others neither is
    // reached, as the list ends at the answer that stopped the start.
    QTest::newRow("settings load, connection works") << FileState::Complete << true << QList<bool> {} << false << false
                                                     << QStringList {"frame", "screen saver"} << true;
    QTest::newRow("connection fails, No")
        << FileState::Complete << false << QList<bool> {false} << false << false << QStringList {"ask 150"} << false;
    QTest::newRow("connection fails, Yes, wizard finishes")
        << FileState::Complete << false << QList<bool> {true} << false << true
        << QStringList {"ask 150", "wizard", "reconnect", "frame", "screen saver"} << true;
    QTest::newRow("connection fails, Yes, wizard cancelled")
        << FileState::Complete << false << QList<bool> {true} << false << false << QStringList {"ask 150", "wizard"}
        << false;
    QTest::newRow("missing key, No") << FileState::MissingKey << true << QList<bool> {false} << false << false
                                     << QStringList {"ask 149"} << false;
    // The file names a missing demo file, yet the connection works, because finishing the wizard
    // replaces the source before it reconnects.
    QTest::newRow("missing key, Yes, wizard finishes, connects")
        << FileState::MissingKey << false << QList<bool> {true} << false << true
        << QStringList {"ask 149", "wizard", "reconnect", "frame", "screen saver"} << true;
    QTest::newRow("unreadable, Yes, language, wizard cancelled")
        << FileState::Unreadable << true << QList<bool> {true} << true << false
        << QStringList {"ask 149", "language", "wizard"} << false;
    QTest::newRow("no file, language cancelled")
        << FileState::None << true << QList<bool> {} << false << false << QStringList {"language"} << false;
    QTest::newRow("no file, language, wizard finishes")
        << FileState::None << true << QList<bool> {} << true << true
        << QStringList {"language", "wizard", "reconnect", "frame", "screen saver"} << true;
}

void tst_Startup::startupSequence()
{
    QFETCH(FileState, file);
    QFETCH(bool, connects);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, languageConfirmed);
    QFETCH(bool, wizardFinishes);
    QFETCH(QStringList, calls);
    QFETCH(bool, started);

    PrepareFile(file, connects);
    FakeDialogs fakes;
    fakes.answers = answers;
    fakes.languageConfirmed = languageConfirmed;
    fakes.wizardFinishes = wizardFinishes;
    // A finished wizard leaves settings that reach the demo file and reconnects with them.
    fakes.finish = [this, &fakes](AppSettings& settings) {
        settings.dataFromFile = true;
        settings.source = demoPath();
        fakes.calls.append(QStringLiteral("reconnect"));
        ConnectDataSource(settings, fakes.Make());
    };

    CQELApp app(QStringList {QStringLiteral("zavora")}, Hooks(fakes));
    QCOMPARE(app.InitInstance(), started);
    QCOMPARE(fakes.calls, calls);
    QVERIFY(fakes.answers.isEmpty());
    if (started) {
        QVERIFY(app.MainWindow());
        QVERIFY(app.MainWindow()->isVisible());
        // Tested as a bit, since the window state may hold other flags besides.
        QVERIFY(app.MainWindow()->windowState() & Qt::WindowMaximized);
        QVERIFY(SystemManager::Instance()->running);
    } else {
        QCOMPARE(app.MainWindow(), nullptr);
    }

    // The exit step runs after a refused start too. It must return 0 and free the settings and the
    // window whether or not there was a window.
    QCOMPARE(app.ExitInstance(), 0);
    QVERIFY(!AppSettingsExist());
    QCOMPARE(app.MainWindow(), nullptr);
}

void tst_Startup::delayedStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("waits");

    QTest::newRow("/delay") << QStringList {"/delay"} << true;
    QTest::newRow("/DELAY") << QStringList {"/DELAY"} << true;
    QTest::newRow("/Delay") << QStringList {"/Delay"} << true;
    QTest::newRow("no argument") << QStringList {} << false;
    // The switch counts only as the sole argument. One more, even the empty one two rows below,
    // turns it off, while upper and lower case make no difference.
    QTest::newRow("/delay with more") << QStringList {"/delay", "x"} << false;
    QTest::newRow("/delayx") << QStringList {"/delayx"} << false;
    QTest::newRow("/delay and an empty argument") << QStringList {"/delay", ""} << false;
    QTest::newRow("delay without slash") << QStringList {"delay"} << false;
}

void tst_Startup::delayedStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, waits);

    FakeDialogs fakes;
    CQELAppHooks hooks = Hooks(fakes);
    QList<std::chrono::milliseconds> waited;
    bool settingsBeforeWait = false;
    // Replaces the real pause and notes whether settings exist at that moment: the wait has to
    // come before they are created.
    hooks.wait = [&](std::chrono::milliseconds duration) {
        waited.append(duration);
        settingsBeforeWait = AppSettingsExist();
    };
    CQELApp app(QStringList {QStringLiteral("zavora")} + arguments, hooks);
    // With no settings file and the language dialog cancelled, the start ends right after its
    // first dialog, which is all that these rows need.
    QVERIFY(!app.InitInstance());
    QCOMPARE(fakes.calls, QStringList {"language"});
    QCOMPARE(waited.size(), waits ? 1 : 0);
    if (waits)
        QCOMPARE(waited.first(), std::chrono::milliseconds(30000));
    QVERIFY(!settingsBeforeWait);
    app.ExitInstance();
}

void tst_Startup::exitSavesColoursAndTimings()
{
    PrepareFile(FileState::Complete);
    const QByteArray before = ReadBytes(iniPath());
    FakeDialogs fakes;
    CQELApp app(QStringList {QStringLiteral("zavora")}, Hooks(fakes));
    QVERIFY(app.InitInstance());
    QCOMPARE(GradeColors[0], 0x102030);
    // The index follows the grades A, B, C, D and F, so 3 is D and the changed colour must come
    // back as the line D=0xABCDEF.
    GradeColors[3] = 0xABCDEF;
    GetAppSettings()->retries = 21;
    QCOMPARE(app.ExitInstance(), 0);

    QCOMPARE(ReadBytes(iniPath() + QStringLiteral(".bak")), before);
    const QByteArray after = ReadBytes(iniPath());
    // Three kinds of value are checked: those changed in memory (D and the retries), those loaded
    // and kept (A, the two times and the template), and those the file did not hold, which are
    // written with their defaults.
    for (const QByteArray& line :
        {QByteArrayLiteral("TimeChartColor=0x8A2BE2\r\n"), QByteArrayLiteral("AverageChartColor=0xB6316C\r\n"),
            QByteArrayLiteral("A=0x102030\r\n"), QByteArrayLiteral("B=0x5CACEE\r\n"),
            QByteArrayLiteral("D=0xABCDEF\r\n"), QByteArrayLiteral("F=0xFF0000\r\n"),
            QByteArrayLiteral("NumberOfConnectionRetries=21\r\n"), QByteArrayLiteral("RetryTimeInterval=7\r\n"),
            QByteArrayLiteral("ReadFailTimeOut=9\r\n"), QByteArrayLiteral("selectedTemplate=lanes.xml\r\n")})
        QVERIFY2(after.contains(line), line.constData());
    QVERIFY(!SystemManager::Instance()->running);
}

void tst_Startup::firstStartWritesTheFileThenAsks()
{
    {
        // The block ends the first program object before the second one starts in the same process
        // with the same instance folder.
        FakeDialogs fakes;
        CQELApp app(QStringList {QStringLiteral("zavora")}, Hooks(fakes));
        QVERIFY(!app.InitInstance());
        QCOMPARE(fakes.calls, QStringList {"language"});
        app.ExitInstance();
    }
    const QByteArray written = ReadBytes(iniPath());
    // The retry count stands directly below the section header, so no source is written there. The
    // next start reads the file but finds it incomplete, and asks question 149.
    QVERIFY(written.contains("[CommSettings]\r\nNumberOfConnectionRetries=100\r\n"));
    QVERIFY(written.contains("TimeChartColor=0x8A2BE2\r\n"));

    // The next start reads that file, misses the required keys and goes straight to the wizard.
    FakeDialogs fakes;
    fakes.answers = {true};
    CQELApp app(QStringList {QStringLiteral("zavora")}, Hooks(fakes));
    QVERIFY(!app.InitInstance());
    QCOMPARE(fakes.calls, (QStringList {"ask 149", "wizard"}));
    app.ExitInstance();
    // The second exit saves as well, although its wizard was cancelled, and keeps the first file
    // byte for byte as the backup.
    QCOMPARE(ReadBytes(iniPath() + QStringLiteral(".bak")), written);
}

void tst_Startup::secondInstanceTouchesNothing()
{
    PrepareFile(FileState::Complete);
    FakeDialogs firstFakes;
    CQELApp first(QStringList {QStringLiteral("zavora")}, Hooks(firstFakes));
    QVERIFY(first.InitInstance());
    // Both files are read once the first program is up, so any later difference comes from the
    // second.
    const QByteArray file = ReadBytes(iniPath());
    const QByteArray log = ReadBytes(logPath());

    FakeDialogs fakes;
    CQELAppHooks hooks = Hooks(fakes);
    // The second is given /delay and must find the running one before it waits: an entry here
    // would make the list of calls non-empty.
    hooks.wait = [&fakes](std::chrono::milliseconds) { fakes.calls.append(QStringLiteral("wait")); };
    CQELApp second(QStringList {QStringLiteral("zavora"), QStringLiteral("/delay")}, hooks);
    QVERIFY(!second.InitInstance());
    // Settings, manager and logger are shared by both objects in this process, so an exit step
    // that did not know it was the second would save and tear down what the first still uses.
    QCOMPARE(second.ExitInstance(), 0);
    QVERIFY(fakes.calls.isEmpty());
    QCOMPARE(second.MainWindow(), nullptr);

    // The running instance keeps its settings, its window and its thread.
    QVERIFY(AppSettingsExist());
    QVERIFY(first.MainWindow());
    QVERIFY(SystemManager::Instance()->running);
    QCOMPARE(ReadBytes(iniPath()), file);
    QCOMPARE(ReadBytes(logPath()), log);
    QVERIFY(!QFileInfo::exists(iniPath() + QStringLiteral(".bak")));
    first.ExitInstance();
}

void tst_Startup::questionsUseTheProgramsOwnBox_data()
{
    QTest::addColumn<bool>("connection");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");

    const QString settingsText = QStringLiteral("Could not load configuration. Do you want to run the setup wizard?");
    const QString connectionText = QStringLiteral("Could not connect to server. Do you want to run the setup wizard?");
    QTest::newRow("settings, No") << false << false << settingsText << int(QMessageBox::Question);
    QTest::newRow("settings, Yes") << false << true << settingsText << int(QMessageBox::Question);
    QTest::newRow("connection, No") << true << false << connectionText << int(QMessageBox::Warning);
    QTest::newRow("connection, Yes") << true << true << connectionText << int(QMessageBox::Warning);
}

void tst_Startup::questionsUseTheProgramsOwnBox()
{
    QFETCH(bool, connection);
    QFETCH(bool, yes);
    QFETCH(QString, text);
    QFETCH(int, icon);

    QVERIFY(Logger::Initialize());
    // The connection rows load a complete file that names a missing demo file; the settings rows
    // lack a key and stop earlier.
    PrepareFile(connection ? FileState::Complete : FileState::MissingKey, false);
    QString caption;
    QString shownText;
    int shownIcon = -1;
    QList<QMessageBox::StandardButton> buttons;
    bool answered = false;
    // Answers the box once it is up, after noting what it shows.
    std::function<void()> cancelWizard;
    // Looks for the box every 10 ms until it is there. The details are noted before the click,
    // since the click ends the box.
    std::function<void()> answer = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, answer);
            return;
        }
        caption = box->windowTitle();
        shownText = box->text();
        shownIcon = int(box->icon());
        for (QAbstractButton* button : box->buttons())
            buttons.append(box->standardButton(button));
        answered = true;
        box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        // The wizard opens only after the box has closed, so its cancelling is scheduled and not
        // done here.
        if (yes)
            QTimer::singleShot(0, cancelWizard);
    };
    // Yes opens the real wizard, which the user then cancels.
    bool wizardShown = false;
    cancelWizard = [&] {
        auto* sheet = qobject_cast<ZAVOPropertySheet*>(QApplication::activeModalWidget());
        if (!sheet) {
            QTimer::singleShot(10, cancelWizard);
            return;
        }
        wizardShown = true;
        sheet->reject();
    };
    // Scheduled before the calls below, which block inside the box; its own event loop is what
    // runs the function.
    QTimer::singleShot(0, answer);

    // Without stand-ins the program's own box asks, and the program's own wizard opens.
    AppSettings settings;
    settings.BuildLanguageList();
    if (connection) {
        QVERIFY(StartupConfiguration(settings));
        QVERIFY(!ConnectDataSource(settings));
    } else {
        QVERIFY(!StartupConfiguration(settings));
    }
    QVERIFY(answered);
    QCOMPARE(wizardShown, yes);
    QCOMPARE(caption, QStringLiteral("Zavora"));
    QCOMPARE(shownText, text);
    QCOMPARE(shownIcon, icon);
    // The order in which a box lists its buttons depends on the platform. Sorted by value, Yes
    // (0x4000) comes before No (0x10000).
    std::sort(buttons.begin(), buttons.end());
    QCOMPARE(buttons, (QList<QMessageBox::StandardButton> {QMessageBox::Yes, QMessageBox::No}));
    if (connection) {
        const QString last = yes
            ? QStringLiteral("User cancelled the configuration wizard. Exiting from the application.")
            : QStringLiteral("User selected not to run the configuration wizard. Exiting from the application.");
        QCOMPARE(ReadLog(logPath()).last().message, last);
    }
    // The manager ends while the local settings, which own the communicator it points to, are
    // still alive.
    SystemManager::Terminate();
}

void tst_Startup::runEndsAfterAFailedStart()
{
    FakeDialogs fakes;
    CQELApp app(QStringList {QStringLiteral("zavora")}, Hooks(fakes));
    // A refused start must not enter the event loop: nothing here would ask it to end, and the
    // test would hang.
    QCOMPARE(app.Run(), 0);
    QCOMPARE(fakes.calls, QStringList {"language"});
    QVERIFY(!AppSettingsExist());
    // The exit step ran: a first start leaves a settings file behind.
    QVERIFY(QFileInfo::exists(iniPath()));
}

void tst_Startup::programIconIsTheApplicationIcon()
{
    // Message boxes of no particular kind show the application's icon, which is the program's.
    QApplication::setWindowIcon(QIcon());
    FakeDialogs fakes;
    CQELApp app(QStringList {QStringLiteral("zavora")}, Hooks(fakes));
    QCOMPARE(app.Run(), 0);
    // Compared as images at one size, because QIcon offers no comparison of its own.
    const QImage programIcon = QIcon(QStringLiteral(":/zavora/icons/zavora.png")).pixmap(32).toImage();
    QVERIFY(!programIcon.isNull());
    QCOMPARE(QApplication::windowIcon().pixmap(32).toImage(), programIcon);
}

void tst_Startup::closingTheLastWindowDoesNotQuit()
{
    PrepareFile(FileState::Complete);
    FakeDialogs fakes;
    CQELAppHooks hooks = Hooks(fakes);
    bool quitByRequest = false;
    hooks.createFrame = [&quitByRequest](AppSettings&) {
        auto frame = std::make_unique<QWidget>();
        // The only window closes (as a message box over a hidden frame would); the program must
        // go on until it is asked to end.
        QTimer::singleShot(0, frame.get(), [window = frame.get()] { window->close(); });
        // Comes long after the window has closed at the first turn of the loop. Had the closing
        // ended the program, Run would have returned before the flag was set.
        QTimer::singleShot(200, qApp, [&quitByRequest] {
            quitByRequest = true;
            QCoreApplication::quit();
        });
        return frame;
    };
    CQELApp app(QStringList {QStringLiteral("zavora")}, hooks);
    // The setting belongs to the whole application, so it is read before Run and put back for the
    // cases that follow.
    const bool quitOnLastWindowClosed = QGuiApplication::quitOnLastWindowClosed();
    QCOMPARE(app.Run(), 0);
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed);
    QVERIFY(quitByRequest);
    QVERIFY(!AppSettingsExist());
    QVERIFY(QFileInfo::exists(iniPath() + QStringLiteral(".bak")));
}

void tst_Startup::endedFromOutsideLikeTheTraysExit_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
    // What Qt's session client delivers when the desktop session ends.
    QTest::newRow("end of the session") << 0;
}

void tst_Startup::endedFromOutsideLikeTheTraysExit()
{
    QFETCH(int, signalNumber);
    PrepareFile(FileState::Complete);
    const QByteArray before = ReadBytes(iniPath());
    FakeDialogs fakes;
    CQELAppHooks hooks = Hooks(fakes);
    hooks.createFrame = [signalNumber](AppSettings& settings) {
        auto frame = std::make_unique<CMainFrame>(settings, std::make_unique<QuietTray>());
        // A choice from the tray menu lives only in memory until the exit saves it.
        frame->OnSelectLanguage(CMainFrame::firstLanguageCommand + 2);
        QTimer::singleShot(0, frame.get(), [signalNumber] {
            // The timer fires once the event loop runs, so the signal meets a program in normal
            // operation. Zero is not raised as a signal: it selects the quit event, sent straight
            // to the application object.
            if (signalNumber != 0) {
                ::raise(signalNumber);
            } else {
                QEvent quit(QEvent::Quit);
                QCoreApplication::sendEvent(qApp, &quit);
            }
        });
        return frame;
    };
    CQELApp app(QStringList {QStringLiteral("zavora")}, hooks);
    QCOMPARE(app.Run(), 0);
    QVERIFY(!AppSettingsExist());
    QVERIFY(!SystemManager::Instance()->running);
    QVERIFY(ReadLog(logPath()).contains(LogLine {QStringLiteral("INFO"), QStringLiteral("System stopped.")}));
    // The backup equals the file from before the start, so the exit saved once and nothing else
    // wrote the settings in between.
    QCOMPARE(ReadBytes(iniPath() + QStringLiteral(".bak")), before);
    QVERIFY(ReadBytes(iniPath()).contains("Language=2\r\n"));
}

void tst_Startup::signalDuringTheDelayedStartEndsIt_data()
{
    QTest::addColumn<bool>("withFile");
    QTest::newRow("settings file") << true;
    // A first start: nothing is written, so that the next start still asks for the language.
    QTest::newRow("no settings file") << false;
}

void tst_Startup::signalDuringTheDelayedStartEndsIt()
{
    QFETCH(bool, withFile);
    if (withFile)
        PrepareFile(FileState::Complete);
    const QByteArray before = ReadBytes(iniPath());
    FakeDialogs fakes;
    CQELAppHooks hooks = Hooks(fakes);
    // The signal comes before the event loop runs and before there are settings. The request has
    // to be remembered until the start can act on it.
    hooks.wait = [](std::chrono::milliseconds) { ::raise(SIGTERM); };
    CQELApp app(QStringList {QStringLiteral("zavora"), QStringLiteral("/delay")}, hooks);
    QCOMPARE(app.Run(), 0);
    // Nothing is asked and nothing is started after the wait, but the exit saves the settings.
    QCOMPARE(fakes.calls, QStringList());
    QVERIFY(!AppSettingsExist());
    QVERIFY(!SystemManager::Instance()->running);
    if (!withFile) {
        QVERIFY(!QFileInfo::exists(iniPath()));
        QVERIFY(!QFileInfo::exists(iniPath() + QStringLiteral(".bak")));
        return;
    }
    QCOMPARE(ReadBytes(iniPath() + QStringLiteral(".bak")), before);
    // The loaded colours are saved, not the defaults in their place.
    const QByteArray saved = ReadBytes(iniPath());
    QVERIFY2(saved.contains("A=0x102030\r\n") && saved.contains("RetryTimeInterval=7\r\n"), saved.constData());
    QVERIFY(ReadLog(logPath()).contains(LogLine {QStringLiteral("INFO"),
        QStringLiteral("Signal to end received during the start-up. Exiting from the application.")}));
}

void tst_Startup::signalDuringAQuestionEndsTheStart_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<QString>("question");

    QTest::newRow("the settings") << int(FileState::MissingKey) << true << QStringLiteral("ask 149");
    QTest::newRow("the connection") << int(FileState::Complete) << false << QStringLiteral("ask 150");
}

void tst_Startup::signalDuringAQuestionEndsTheStart()
{
    QFETCH(int, state);
    QFETCH(bool, connects);
    QFETCH(QString, question);
    // Without this the box below could end at once on the earlier request, before its own signal
    // has been raised.
    ClearEarlierExitRequest();
    PrepareFile(FileState(state), connects);
    FakeDialogs fakes;
    CQELAppHooks hooks = Hooks(fakes);
    // The question is a real, modal box: the signal ends it as if it had been answered No.
    hooks.dialogs.askYesNo = [&fakes](unsigned id) {
        fakes.calls.append(QStringLiteral("ask %1").arg(id));
        QMessageBox box(
            QMessageBox::Question, QStringLiteral("Zavora"), QStringLiteral("?"), QMessageBox::Yes | QMessageBox::No);
        QTimer::singleShot(0, &box, [] { ::raise(SIGTERM); });
        // A box closed by the signal gives false, the same value as No. The program has to tell
        // the two apart by the request to end, which is why the log is checked for the wrong
        // reason below.
        return box.exec() == QMessageBox::Yes;
    };
    CQELApp app(QStringList {QStringLiteral("zavora")}, hooks);
    QCOMPARE(app.Run(), 0);
    QCOMPARE(fakes.calls, QStringList {question});
    // The exit sequence ran: the settings were saved as at every exit.
    QVERIFY(!AppSettingsExist());
    QVERIFY(QFileInfo::exists(iniPath() + QStringLiteral(".bak")));
    // Not logged as the user's answer.
    const QList<LogLine> log = ReadLog(logPath());
    QVERIFY(!log.contains(LogLine {QStringLiteral("ERROR"),
        QStringLiteral("User selected not to run the configuration wizard. Exiting from the application.")}));
    if (question == QStringLiteral("ask 150")) {
        QVERIFY(log.contains(LogLine {QStringLiteral("INFO"),
            QStringLiteral("The question to run the configuration wizard was closed by a request to end the program. "
                           "Exiting from the application.")}));
    }
}

void tst_Startup::signalDuringTheConnectionTestEndsIt()
{
    // A timer that accepts the wizard's test connection and never sends a byte: the test's read
    // waits for its whole time-out, here 20 s.
    const QString report = root.filePath(QStringLiteral("silent-timer.txt"));
    TimerSimulator timer;
    const int port = timer.Start({QStringLiteral(ZAVORA_FIXTURES "/timer-packets.dat"),
                                     QStringLiteral("--silent-after"), QStringLiteral("0"),
                                     QStringLiteral("--duration"), QStringLiteral("120")},
        report);
    QVERIFY(port > 0);
    // The whole set of waits is replaced, so the two shortened values are given again beside the
    // longer read time-out.
    SystemManager::Waits waits;
    waits.startTimeout = std::chrono::milliseconds(5000);
    waits.second = std::chrono::milliseconds(10);
    // Twenty seconds stand well clear of the two seconds allowed below, so a read that merely ran
    // into its time-out cannot pass for a cancelled one.
    waits.testReadFailTimeoutSeconds = 20;
    SystemManager::Instance()->SetWaits(waits);

    ClearEarlierExitRequest();
    // The demo file is missing: Yes to the question, then the wizard, whose connection page is
    // validated against the silent timer; a SIGTERM comes once the timer holds the connection.
    PrepareFile(FileState::Complete, false);
    FakeDialogs fakes;
    fakes.answers = {true};
    CQELAppHooks hooks = Hooks(fakes);
    QElapsedTimer sinceSignal;
    qint64 testTook = -1;
    hooks.dialogs.runConfigWizard = [&](AppSettings& settings, bool) {
        WizardModel model;
        model.settings = &settings;
        CommunicationSettingsDialog page(model);
        page.addressEdit->setText(QStringLiteral("127.0.0.1"));
        page.portEdit->setText(QString::number(port));
        QTimer signalWhenSilent;
        signalWhenSilent.setInterval(10);
        // This runs inside the event loop that the page turns during its test. Polling the
        // simulator's report makes sure that the signal arrives while the read is waiting and not
        // before the connection.
        QObject::connect(&signalWhenSilent, &QTimer::timeout, &signalWhenSilent, [&] {
            if (!ReadBytes(report).contains("silent after 0 packets"))
                return;
            // Stopped first, so that the signal is raised once.
            signalWhenSilent.stop();
            sinceSignal.start();
            ::raise(SIGTERM);
        });
        signalWhenSilent.start();
        // Returns when the test is over, so the time read next is how long the test went on after
        // the signal. If the signal was not sent, the value stays at -1 and a check below fails.
        page.validateButton->click();
        if (sinceSignal.isValid())
            testTook = sinceSignal.elapsed();
        return false;
    };
    CQELApp app(QStringList {QStringLiteral("zavora")}, hooks);
    QCOMPARE(app.Run(), 0);
    const qint64 exitTook = sinceSignal.isValid() ? sinceSignal.elapsed() : -1;
    qInfo("the test ended %lld ms after the signal, the program %lld ms after it", testTook, exitTook);
    // Checked before the upper limit, since -1 would pass as less than 2000.
    QVERIFY(testTook >= 0);
    QVERIFY2(exitTook < 2000, qPrintable(QString::number(exitTook)));
    // The test's read ended because its source was cancelled, not by its time-out.
    const QList<LogLine> log = ReadLog(logPath());
    QVERIFY(std::any_of(log.begin(), log.end(), [](const LogLine& line) {
        return line.level == QStringLiteral("ERROR")
            && line.message.startsWith(QStringLiteral("Failed to load sample data packet. Unable to read data"));
    }));
    QVERIFY(log.contains(LogLine {QStringLiteral("INFO"),
        QStringLiteral(
            "The configuration wizard was closed by a request to end the program. Exiting from the application.")}));
    QVERIFY(!AppSettingsExist());
    QVERIFY(QFileInfo::exists(iniPath() + QStringLiteral(".bak")));
}

namespace {

// On Linux each thread of the process has a directory here, so threads that Qt no longer tracks
// are counted too.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The stalled file system mounted on `mount` for one case, serving `file` (with `options`); at the
// end of its input it unmounts and ends, so it does when the case ends, also half-way.
struct StalledMount {
    StalledMount(const QString& mount, const QString& file, const QStringList& options = {})
    {
        ChildProcess::Options pipes;
        pipes.input = true;
        pipes.output = true;
        // The mount point has to exist before the program starts; if it cannot be made, the
        // program is not started and the state stays empty.
        started = QDir().mkpath(mount)
            && fileSystem.Start(QStringList {QStringLiteral(STALLED_FS), mount, file} + options, pipes);
        if (started)
            state = fileSystem.ReadLine();
    }
    ~StalledMount()
    {
        // Closing the input is the request to unmount, and the wait makes sure it has happened
        // before the next case goes on. The other order would wait for a program that nobody told
        // to end.
        fileSystem.CloseInput();
        fileSystem.Wait();
    }

    ChildProcess fileSystem;
    bool started = false;
    // "mounted" once it serves; else why not, or empty when it could not mount.
    QByteArray state;
};

// Runs the program with `hooks` to its end, which must come with status 0 within 2 s of the
// signal (`sinceSignal` starts at it). Then the mount lets its stalled read return, and the
// thread the exit left behind must end by itself.
void RunThenRelease(const CQELAppHooks& hooks, StalledMount& stalled, const QElapsedTimer& sinceSignal)
{
    // Counted before the program is built, so the count must fall back to this number once the
    // thread left behind has ended.
    const int threadsBefore = threadCount();
    CQELApp app(QStringList {QStringLiteral("zavora")}, hooks);
    const int code = app.Run();
    const qint64 took = sinceSignal.isValid() ? sinceSignal.elapsed() : -1;
    qInfo("the program ended %lld ms after the signal", took);

    // The read is released only after Run has returned, which proves that the exit did not depend
    // on it.
    QVERIFY(stalled.fileSystem.Write("release\n"));
    QCOMPARE(stalled.fileSystem.ReadLine(), QByteArray("released"));
    QTRY_COMPARE(threadCount(), threadsBefore);

    // The results are compared after the release, as a failed check returns at once and would
    // leave the read stalled.
    QCOMPARE(code, 0);
    QVERIFY(took >= 0);
    QVERIFY2(took < 2000, qPrintable(QString::number(took)));
}

} // namespace

void tst_Startup::signalDuringAReadThatNeverReturnsEndsTheProgram()
{
    // The demo file lies on a file system whose second read never returns, as on a hung network
    // mount: neither closing nor cancelling the source wakes the acquisition thread.
    ClearEarlierExitRequest();
    const QString mount = root.filePath(QStringLiteral("hung-mount"));
    StalledMount stalled(mount, QStringLiteral(ZAVORA_FIXTURES "/demo/two-packets.txt"));
    QVERIFY(stalled.started);
    // A helper that does not start is a failure, but a system that does not allow the mount only
    // skips the case, with the reason the helper printed.
    if (stalled.state != "mounted")
        QSKIP(stalled.state.isEmpty() ? "the file system did not start" : stalled.state.constData());
    ChildProcess& fileSystem = stalled.fileSystem;
    // The settings are complete and the first read works, so the start succeeds and the hang comes
    // while the display runs.
    QVERIFY(WriteBytes(iniPath(), SettingsText(QDir(mount).filePath(QStringLiteral("demo.txt")), true)));
    const QByteArray before = ReadBytes(iniPath());

    // Stop's waits of 30 + 30 "seconds" are 10 ms each here.
    FakeDialogs fakes;
    CQELAppHooks hooks = Hooks(fakes);
    QElapsedTimer sinceSignal;
    // Waiting for the helper's line holds up the main thread on purpose: the signal must not come
    // before the read hangs. With any other line the program ends with status 1, which
    // RunThenRelease reports as a failure.
    hooks.createFrame = [&](AppSettings&) {
        auto frame = std::make_unique<QWidget>();
        QTimer::singleShot(0, frame.get(), [&] {
            // The first packet is read; the signal comes once the next read hangs.
            if (fileSystem.ReadLine() != "stalled")
                return QCoreApplication::exit(1);
            sinceSignal.start();
            ::raise(SIGTERM);
        });
        return frame;
    };
    RunThenRelease(hooks, stalled, sinceSignal);
    if (QTest::currentTestFailed())
        return;
    const QList<LogLine> log = ReadLog(logPath());
    // Stop gives up after its shortened waits and says so; this line is the expected outcome here.
    QVERIFY(log.contains(LogLine {QStringLiteral("ERROR"), QStringLiteral("Failed to stop system.")}));
    // The log is read after the thread has been released and has ended, so this also shows that
    // the late thread added nothing to it.
    QCOMPARE(log.last(), (LogLine {QStringLiteral("INFO"), QStringLiteral("System Manager terminated.")}));
    // The exit sequence ran to its end: the settings saved, the previous file kept.
    QVERIFY(!AppSettingsExist());
    QCOMPARE(ReadBytes(iniPath() + QStringLiteral(".bak")), before);
}

void tst_Startup::signalDuringAConnectionTestThatNeverEndsEndsTheProgram()
{
    // The wizard's connection test reads a demo file whose very first read never returns: a
    // cancel cannot end that test, so the exit leaves it behind.
    ClearEarlierExitRequest();
    const QString mount = root.filePath(QStringLiteral("hung-test-mount"));
    // With this option the first read already hangs, so the test gets no data at all.
    StalledMount stalled(
        mount, QStringLiteral(ZAVORA_FIXTURES "/demo/two-packets.txt"), {QStringLiteral("--stall-first")});
    QVERIFY(stalled.started);
    if (stalled.state != "mounted")
        QSKIP(stalled.state.isEmpty() ? "the file system did not start" : stalled.state.constData());
    ChildProcess& fileSystem = stalled.fileSystem;

    // The configured demo file is missing: Yes to the question, then the wizard's connection page
    // on the file of the hung mount; the signal comes once its read hangs.
    PrepareFile(FileState::Complete, false);
    FakeDialogs fakes;
    fakes.answers = {true};
    CQELAppHooks hooks = Hooks(fakes);
    QElapsedTimer sinceSignal;
    hooks.dialogs.runConfigWizard = [&](AppSettings& settings, bool) {
        WizardModel model;
        model.settings = &settings;
        CommunicationSettingsDialog page(model);
        page.fileRadio->click();
        page.filePathEdit->setText(QDir(mount).filePath(QStringLiteral("demo.txt")));
        QTimer signalWhenStalled;
        signalWhenStalled.setInterval(10);
        QObject::connect(&signalWhenStalled, &QTimer::timeout, &signalWhenStalled, [&] {
            // The short limit keeps this turn from blocking the event loop in which the page waits
            // for its test; when no line has come, the next turn asks again.
            if (fileSystem.ReadLine(std::chrono::milliseconds(5)) != "stalled")
                return;
            signalWhenStalled.stop();
            sinceSignal.start();
            ::raise(SIGTERM);
        });
        signalWhenStalled.start();
        // Returns although the read still hangs. The page and the model are destroyed when this
        // function ends, so the test left behind must not use them afterwards.
        page.validateButton->click();
        return false;
    };
    RunThenRelease(hooks, stalled, sinceSignal);
    if (QTest::currentTestFailed())
        return;
    const QList<LogLine> log = ReadLog(logPath());
    // The log names the test that was given up, which tells this way out from a test that a cancel
    // did end.
    QVERIFY(log.contains(
        LogLine {QStringLiteral("ERROR"), QStringLiteral("Connection test did not end: left to finish on its own.")}));
    QVERIFY(!AppSettingsExist());
    QVERIFY(QFileInfo::exists(iniPath() + QStringLiteral(".bak")));
}

// One QApplication serves all the cases, because the program's windows are widgets. Its icon, its
// quit setting and a pending exit request therefore carry over from case to case unless they are
// reset.
QTEST_MAIN(tst_Startup)
#include "tst_Startup.moc"
