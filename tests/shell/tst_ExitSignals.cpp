#include "ExitSignals.h"
#include "HangingListener.h"
#include "LogFile.h"
#include "ProgramFolder.h"
#include "TestFiles.h"
#include "TimerSimulator.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

// The signals that end the program: first the catching itself, then the real program, started in
// a program folder of its own on the demo file, ended by a signal as a log-out or a service stop
// would end it.
class tst_ExitSignals : public QObject {
    Q_OBJECT

private slots:
    void signalReachesTheEventLoop_data();
    void signalReachesTheEventLoop();
    void signalBeforeTheEventLoopIsKept();
    void waitWithoutTheSignalsLastsItsTime();
    void previousHandlingComesBack();
    void programLeavesThroughItsExitSequence_data();
    void programLeavesThroughItsExitSequence();
    void exitWithASilentTimerIsPrompt();
    void signalDuringTheLogOnDelayEndsTheProgram_data();
    void signalDuringTheLogOnDelayEndsTheProgram();
    void fifoInPlaceOfTheLogDoesNotHoldTheProgram();
    void exitDuringTheStartupConnectionIsPrompt();

private:
    static void AddSignalRows();
};

void tst_ExitSignals::AddSignalRows()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void tst_ExitSignals::signalReachesTheEventLoop_data()
{
    AddSignalRows();
}

void tst_ExitSignals::signalReachesTheEventLoop()
{
    QFETCH(int, signalNumber);
    ExitSignals exitSignals;
    QVERIFY(exitSignals.IsInstalled());
    QSignalSpy requested(&exitSignals, &ExitSignals::exitRequested);
    QCOMPARE(::raise(signalNumber), 0);
    // Still running: the handler only noted it.
    QCOMPARE(requested.count(), 0);
    QVERIFY(requested.wait(5000));
    QCOMPARE(requested.count(), 1);
    QVERIFY(!exitSignals.TakePending());
}

void tst_ExitSignals::signalBeforeTheEventLoopIsKept()
{
    ExitSignals exitSignals;
    QVERIFY(!exitSignals.TakePending());
    QVERIFY(!exitSignals.WaitFor(std::chrono::milliseconds(0)));

    // Start-up steps that block without an event loop find it afterwards, once.
    ::raise(SIGTERM);
    ::raise(SIGHUP);
    QVERIFY(exitSignals.TakePending());
    QVERIFY(!exitSignals.TakePending());

    // The wait after a log-on start ends with the signal, not after its full length.
    ::raise(SIGINT);
    QVERIFY(exitSignals.WaitFor(std::chrono::hours(1)));
    QVERIFY(!exitSignals.TakePending());
}

void tst_ExitSignals::waitWithoutTheSignalsLastsItsTime()
{
    ExitSignals holder;
    ExitSignals second;
    QVERIFY(!second.IsInstalled());
    // Nothing can end this wait early, so it must not end early by itself either: the wait after a
    // log-on start would otherwise be gone.
    constexpr std::chrono::milliseconds wait {300};
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!second.WaitFor(wait));
    QVERIFY2(waited.elapsed() >= wait.count(), qPrintable(QString::number(waited.elapsed())));
}

void tst_ExitSignals::previousHandlingComesBack()
{
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    struct sigaction saved { };
    QCOMPARE(::sigaction(SIGHUP, &ignore, &saved), 0);
    {
        ExitSignals exitSignals;
        struct sigaction during { };
        ::sigaction(SIGHUP, nullptr, &during);
        QVERIFY(during.sa_handler != SIG_IGN);
    }
    struct sigaction after { };
    ::sigaction(SIGHUP, nullptr, &after);
    QVERIFY(after.sa_handler == SIG_IGN);
    ::sigaction(SIGHUP, &saved, nullptr);

    // A second object while one holds the signals takes nothing over, and gives nothing back.
    ExitSignals first;
    {
        ExitSignals second;
        QVERIFY(!second.IsInstalled());
    }
    QSignalSpy requested(&first, &ExitSignals::exitRequested);
    ::raise(SIGTERM);
    QVERIFY(requested.wait(5000));
}

void tst_ExitSignals::programLeavesThroughItsExitSequence_data()
{
    AddSignalRows();
}

namespace {

// A copy of the program in a folder of its own, so that its settings, log, templates and instance
// lock are this folder's; the settings read the timer or the demo file.
class ProgramCopy {
public:
    // `commSettings` is the [CommSettings] section's lines; the demo file is "demo.txt" here.
    explicit ProgramCopy(const QByteArray& commSettings)
    {
        const QDir program(folder.path());
        ready = folder.isValid() && program.mkpath(QStringLiteral("templates")) && program.mkdir(QStringLiteral("run"))
            && QFile::setPermissions(
                program.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
            && QFile::copy(QStringLiteral(ZAVORA_PROGRAM), program.filePath(QStringLiteral("zavora")))
            && QFile::copy(
                QStringLiteral(DEMO_RESOURCES "/demo-packets.txt"), program.filePath(QStringLiteral("demo.txt")))
            && QFile::copy(QStringLiteral(DEMO_RESOURCES "/demo-lanes.xml"),
                program.filePath(QStringLiteral("templates/demo-lanes.xml")));
        settings = "[ApplicationSettings]\r\nCreateLog=yes\r\n[CommSettings]\r\n" + commSettings
            + "[DriveThruSettings]\r\nMaximumCars=8\r\nNumberOfDriveThrus=2\r\nNumberOfEvents=4\r\n"
              "[TemplateSettings]\r\nMaxChartLabels=12\r\nselectedTemplate=demo-lanes.xml\r\nShowDT=1\r\n";
        ready = ready && WriteBytes(Ini(), settings);
    }

    QString Path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    QString Ini() const { return Path(QStringLiteral("zavora.ini")); }
    QStringList InstanceFiles() const
    {
        return QDir(Path(QStringLiteral("run"))).entryList(QDir::Files | QDir::System | QDir::Hidden);
    }

    // Starts the program headless with `arguments`; true once it runs.
    bool Launch(QProcess& zavora, const QStringList& arguments = {}) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path(QStringLiteral("run")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(QStringLiteral("config")));
        zavora.setProcessEnvironment(environment);
        zavora.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        zavora.start(Path(QStringLiteral("zavora")), arguments);
        return zavora.waitForStarted();
    }

    // Starts the program headless; true once it answers later starts, that is once its window is
    // up and it runs its event loop.
    bool Start(QProcess& zavora) const
    {
        if (!Launch(zavora))
            return false;
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && zavora.state() == QProcess::Running) {
            if (InstanceFiles().filter(QStringLiteral(".sock")).size() == 1)
                return true;
            QTest::qWait(20);
        }
        return false;
    }

    bool ready = false;
    QByteArray settings;

private:
    ProgramFolder folder;
};

QByteArray DemoFileSettings(const ProgramCopy& program)
{
    return "DataFromFile=1\r\nFilePath=" + QFile::encodeName(program.Path(QStringLiteral("demo.txt"))) + "\r\n";
}

} // namespace

void tst_ExitSignals::programLeavesThroughItsExitSequence()
{
    QFETCH(int, signalNumber);

    ProgramCopy program({});
    QVERIFY(program.ready);
    program.settings.replace("[CommSettings]\r\n", "[CommSettings]\r\n" + DemoFileSettings(program));
    QVERIFY(WriteBytes(program.Ini(), program.settings));
    const QString ini = program.Ini();

    QProcess zavora;
    QVERIFY(program.Start(zavora));
    QCOMPARE(program.InstanceFiles().filter(QStringLiteral(".lock")).size(), 1);
    QVERIFY(!QFileInfo::exists(ini + QStringLiteral(".bak")));

    QCOMPARE(::kill(pid_t(zavora.processId()), signalNumber), 0);
    QVERIFY(zavora.waitForFinished(30000));
    QCOMPARE(zavora.exitStatus(), QProcess::NormalExit);
    QCOMPARE(zavora.exitCode(), 0);

    const QStringList log = LogTexts(program.Path(QStringLiteral("zavora.log")));
    QVERIFY2(log.contains(QStringLiteral("INFO: System stopped.")), qPrintable(log.join(u'\n')));
    QCOMPARE(log.last(), QStringLiteral("INFO: System Manager terminated."));
    // Saved as at every exit: the previous file kept as the backup, the colours and timings added.
    QCOMPARE(ReadBytes(ini + QStringLiteral(".bak")), program.settings);
    const QByteArray saved = ReadBytes(ini);
    QVERIFY2(
        saved.contains("TimeChartColor=0x8A2BE2\r\n") && saved.contains("RetryTimeInterval=60\r\n"), saved.constData());
    // The instance lock and its socket are given back.
    QCOMPARE(program.InstanceFiles(), QStringList());
}

void tst_ExitSignals::exitWithASilentTimerIsPrompt()
{
    // A timer that is connected but sends nothing after its first packet: the acquisition thread
    // sits in a read with a 60-second time-out when the exit comes.
    TimerSimulator timer;
    const int port = timer.Start({QStringLiteral(ZAVORA_FIXTURES "/shell/two-lanes.dat"),
        QStringLiteral("--silent-after"), QStringLiteral("1")});
    QVERIFY(port > 0);

    ProgramCopy program("Address=127.0.0.1\r\nDataFromFile=0\r\nPort=" + QByteArray::number(port) + "\r\n");
    QVERIFY(program.ready);
    QProcess zavora;
    QVERIFY(program.Start(zavora));

    // Stop's first wait alone was 30 seconds; waking the read ends the exit in well under one.
    QElapsedTimer exit;
    exit.start();
    QCOMPARE(::kill(pid_t(zavora.processId()), SIGTERM), 0);
    QVERIFY(zavora.waitForFinished(15000));
    qInfo("exit took %lld ms", exit.elapsed());
    QCOMPARE(zavora.exitCode(), 0);
    QCOMPARE(program.InstanceFiles(), QStringList());

    // A start right after the exit is the only instance and comes up with its window.
    QProcess again;
    QVERIFY(program.Start(again));
    QCOMPARE(::kill(pid_t(again.processId()), SIGTERM), 0);
    QVERIFY(again.waitForFinished(15000));
    QCOMPARE(again.exitCode(), 0);
}

void tst_ExitSignals::signalDuringTheLogOnDelayEndsTheProgram_data()
{
    AddSignalRows();
}

void tst_ExitSignals::signalDuringTheLogOnDelayEndsTheProgram()
{
    QFETCH(int, signalNumber);

    ProgramCopy program({});
    QVERIFY(program.ready);
    program.settings.replace("[CommSettings]\r\n", "[CommSettings]\r\n" + DemoFileSettings(program));
    QVERIFY(WriteBytes(program.Ini(), program.settings));
    const QString ini = program.Ini();

    // A log-on start, ended by the log-out in its first 30 seconds: the instance lock is taken
    // just before the wait.
    QProcess zavora;
    QVERIFY(program.Launch(zavora, {QStringLiteral("/delay")}));
    QTRY_COMPARE_WITH_TIMEOUT(program.InstanceFiles().filter(QStringLiteral(".lock")).size(), 1, 10000);
    QElapsedTimer exit;
    exit.start();
    QCOMPARE(::kill(pid_t(zavora.processId()), signalNumber), 0);
    // Well before the wait's 30 seconds would have run out.
    QVERIFY(zavora.waitForFinished(15000));
    qInfo("exit from the log-on delay took %lld ms", exit.elapsed());
    QCOMPARE(zavora.exitStatus(), QProcess::NormalExit);
    QCOMPARE(zavora.exitCode(), 0);

    const QStringList log = LogTexts(program.Path(QStringLiteral("zavora.log")));
    QVERIFY2(
        log.contains(QStringLiteral("INFO: Signal to end received during the start-up. Exiting from the application.")),
        qPrintable(log.join(u'\n')));
    QVERIFY(!log.contains(QStringLiteral("INFO: System started.")));
    // Saved as at every exit, from what the file held.
    QCOMPARE(ReadBytes(ini + QStringLiteral(".bak")), program.settings);
    const QByteArray saved = ReadBytes(ini);
    QVERIFY2(saved.contains("selectedTemplate=demo-lanes.xml\r\n") && saved.contains("TimeChartColor=0x8A2BE2\r\n"),
        saved.constData());
    QCOMPARE(program.InstanceFiles(), QStringList());
}

void tst_ExitSignals::fifoInPlaceOfTheLogDoesNotHoldTheProgram()
{
    ProgramCopy program({});
    QVERIFY(program.ready);
    program.settings.replace("[CommSettings]\r\n", "[CommSettings]\r\n" + DemoFileSettings(program));
    QVERIFY(WriteBytes(program.Ini(), program.settings));
    const QByteArray log = QFile::encodeName(program.Path(QStringLiteral("zavora.log")));
    QCOMPARE(::mkfifo(log.constData(), 0600), 0);

    // Nobody reads the FIFO: the lines are dropped, and the program comes up and leaves as usual.
    QProcess zavora;
    QVERIFY(program.Start(zavora));
    QCOMPARE(::kill(pid_t(zavora.processId()), SIGTERM), 0);
    QVERIFY(zavora.waitForFinished(15000));
    QCOMPARE(zavora.exitStatus(), QProcess::NormalExit);
    QCOMPARE(zavora.exitCode(), 0);
    QCOMPARE(ReadBytes(program.Ini() + QStringLiteral(".bak")), program.settings);
    QCOMPARE(program.InstanceFiles(), QStringList());
    struct stat status { };
    QCOMPARE(::stat(log.constData(), &status), 0);
    QVERIFY(S_ISFIFO(status.st_mode));
}

void tst_ExitSignals::exitDuringTheStartupConnectionIsPrompt()
{
    // A timer address whose connect hangs: the start-up waits for the first open without an
    // event loop, for up to 60 s (the connect gives up after 20 s).
    HangingListener timer;
    QVERIFY(timer.IsReady());
    ProgramCopy program("Address=127.0.0.1\r\nDataFromFile=0\r\nPort=" + QByteArray::number(timer.Port()) + "\r\n");
    QVERIFY(program.ready);
    const QString logPath = program.Path(QStringLiteral("zavora.log"));
    QProcess zavora;
    QVERIFY(program.Launch(zavora));
    const QString attempt = QStringLiteral("INFO: Attempting to connect to resolved address '127.0.0.1:%1'...")
                                .arg(timer.Port());
    QTRY_VERIFY_WITH_TIMEOUT(LogTexts(logPath).contains(attempt), 20000);

    QElapsedTimer exit;
    exit.start();
    QCOMPARE(::kill(pid_t(zavora.processId()), SIGTERM), 0);
    QVERIFY(zavora.waitForFinished(60000));
    const qint64 took = exit.elapsed();
    qInfo("exit took %lld ms", took);
    QCOMPARE(zavora.exitStatus(), QProcess::NormalExit);
    QCOMPARE(zavora.exitCode(), 0);
    QVERIFY2(took < 5000, qPrintable(QString::number(took)));

    // Not the user's answer: no question was asked, and the log says why the start-up ended.
    const QStringList log = LogTexts(logPath);
    QVERIFY2(log.contains(QStringLiteral("INFO: Connecting to Kelvo Timer given up: the program was asked to end. "
                                         "Exiting from the application.")),
        qPrintable(log.join(u'\n')));
    QVERIFY(!log.contains(
        QStringLiteral("ERROR: User selected not to run the configuration wizard. Exiting from the application.")));
    QVERIFY(log.contains(QStringLiteral("INFO: System stopped.")));
    QCOMPARE(log.last(), QStringLiteral("INFO: System Manager terminated."));
    QCOMPARE(ReadBytes(program.Ini() + QStringLiteral(".bak")), program.settings);
    QCOMPARE(program.InstanceFiles(), QStringList());
}

QTEST_GUILESS_MAIN(tst_ExitSignals)
#include "tst_ExitSignals.moc"
