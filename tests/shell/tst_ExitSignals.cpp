#include "ExitSignals.h"
#include "ShellTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// The signals that end the program: first the catching itself, then the real program, started in
// a program folder of its own on the demo file, ended by a signal as a log-out or a service stop
// would end it.
class tst_ExitSignals : public QObject {
    Q_OBJECT

private slots:
    void signalReachesTheEventLoop_data();
    void signalReachesTheEventLoop();
    void signalBeforeTheEventLoopIsKept();
    void previousHandlingComesBack();
    void programLeavesThroughItsExitSequence_data();
    void programLeavesThroughItsExitSequence();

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

void tst_ExitSignals::programLeavesThroughItsExitSequence()
{
    QFETCH(int, signalNumber);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir program(folder.path());
    QVERIFY(program.mkpath(QStringLiteral("templates")));
    QVERIFY(program.mkdir(QStringLiteral("run")));
    QVERIFY(QFile::setPermissions(
        program.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // A copy of the program, so that its folder (settings, log, templates) is this one.
    QVERIFY(QFile::copy(QStringLiteral(ZAVORA_PROGRAM), program.filePath(QStringLiteral("zavora"))));
    QVERIFY(
        QFile::copy(QStringLiteral(DEMO_RESOURCES "/demo-packets.txt"), program.filePath(QStringLiteral("demo.txt"))));
    QVERIFY(QFile::copy(QStringLiteral(DEMO_RESOURCES "/demo-lanes.xml"),
        program.filePath(QStringLiteral("templates/demo-lanes.xml"))));
    const QString ini = program.filePath(QStringLiteral("zavora.ini"));
    const QByteArray settings = "[ApplicationSettings]\r\nCreateLog=yes\r\n"
                                "[CommSettings]\r\nDataFromFile=1\r\nFilePath="
        + QFile::encodeName(program.filePath(QStringLiteral("demo.txt")))
        + "\r\n[DriveThruSettings]\r\nMaximumCars=8\r\nNumberOfDriveThrus=2\r\nNumberOfEvents=4\r\n"
          "[TemplateSettings]\r\nMaxChartLabels=12\r\nselectedTemplate=demo-lanes.xml\r\nShowDT=1\r\n";
    QVERIFY(WriteBytes(ini, settings));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), program.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), program.filePath(QStringLiteral("config")));
    QProcess zavora;
    zavora.setProcessEnvironment(environment);
    zavora.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    zavora.start(program.filePath(QStringLiteral("zavora")), {});
    QVERIFY(zavora.waitForStarted());

    // The program answers later starts once its window is up: it is then in its event loop.
    const QDir run(program.filePath(QStringLiteral("run")));
    const auto instanceFiles = [&run] { return run.entryList(QDir::Files | QDir::System | QDir::Hidden); };
    QTRY_VERIFY_WITH_TIMEOUT(instanceFiles().filter(QStringLiteral(".sock")).size() == 1, 20000);
    QCOMPARE(instanceFiles().filter(QStringLiteral(".lock")).size(), 1);
    QVERIFY(!QFileInfo::exists(ini + QStringLiteral(".bak")));

    QCOMPARE(::kill(pid_t(zavora.processId()), signalNumber), 0);
    QVERIFY(zavora.waitForFinished(30000));
    QCOMPARE(zavora.exitStatus(), QProcess::NormalExit);
    QCOMPARE(zavora.exitCode(), 0);

    const QStringList log = LogTexts(program.filePath(QStringLiteral("zavora.log")));
    QVERIFY2(log.contains(QStringLiteral("INFO: System stopped.")), qPrintable(log.join(u'\n')));
    QCOMPARE(log.last(), QStringLiteral("INFO: System Manager terminated."));
    // Saved as at every exit: the previous file kept as the backup, the colours and timings added.
    QCOMPARE(ReadBytes(ini + QStringLiteral(".bak")), settings);
    const QByteArray saved = ReadBytes(ini);
    QVERIFY2(
        saved.contains("TimeChartColor=0x8A2BE2\r\n") && saved.contains("RetryTimeInterval=60\r\n"), saved.constData());
    // The instance lock and its socket are given back.
    QCOMPARE(instanceFiles(), QStringList());
}

QTEST_GUILESS_MAIN(tst_ExitSignals)
#include "tst_ExitSignals.moc"
