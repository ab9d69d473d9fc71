/*
 * Runs ScreenSaverInhibition against message buses that belong to the test, not against the
 * desktop's own. One test covers a missing bus and a bus without a screen saver; the other two
 * start a fake service in its own process and take the lines it prints as proof of the calls that
 * arrived. Each test opens its connection inside a block, so that the inhibition and the
 * connection handle are gone before the named connection is closed. The log and the bus socket lie
 * in a folder made afresh for each test.
 */
#include "Logger.h"
#include "ProgramFolder.h"
#include "ScreenSaverInhibition.h"
#include "TestFiles.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <memory>

class tst_ScreenSaverInhibition : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void withoutScreenSaver_data();
    void withoutScreenSaver();
    void heldUntilReleased();
    void releasedWithTheObject();

private:
    // A private session bus; empty when the bus daemon is not installed.
    QString StartBus();
    bool StartFakeService(const QString& address);
    bool WaitForLine(QProcess& process, const QByteArray& line);
    QByteArray ReadLog();

    std::unique_ptr<ProgramFolder> dir;
    std::unique_ptr<QProcess> bus;
    std::unique_ptr<QProcess> service;
    QByteArray serviceOutput;
    int connections = 0;
};

void tst_ScreenSaverInhibition::init()
{
    // The folder comes before the logger, because ReadLog later looks for the log file inside it.
    dir = std::make_unique<ProgramFolder>();
    QVERIFY(dir->isValid());
    QVERIFY(Logger::Initialize());
    serviceOutput.clear();
}

void tst_ScreenSaverInhibition::cleanup()
{
    Logger::Terminate();
    // The service goes before the bus it is connected to, and the folder last, since it holds the
    // bus configuration and socket. Waiting after the kill keeps a QProcess from being destroyed
    // while its program still runs.
    for (std::unique_ptr<QProcess>* process : {&service, &bus}) {
        if (*process) {
            (*process)->kill();
            (*process)->waitForFinished(5000);
            process->reset();
        }
    }
    dir.reset();
}

QString tst_ScreenSaverInhibition::StartBus()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return {};
    const QString config = dir->filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The socket is created inside the test's folder, and the policy lets a client own any name,
    // which the fake service needs to pose as a screen saver.
    file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                              "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                              "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                   .arg(dir->path())
                   .toUtf8());
    file.close();
    bus = std::make_unique<QProcess>();
    // Without forking the daemon stays our direct child, so the kill in cleanup reaches it. It
    // prints the address on descriptor 1, its standard output.
    bus->start(daemon,
        {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!bus->waitForStarted(5000))
        return {};
    QByteArray address;
    QElapsedTimer timer;
    timer.start();
    // The address may arrive in pieces, so reading goes on until the newline. A second without
    // output or ten seconds in all end the loop.
    while (!address.contains('\n') && timer.elapsed() < 10000 && bus->waitForReadyRead(1000))
        address += bus->readAllStandardOutput();
    return QString::fromUtf8(address).trimmed();
}

// Output is gathered in the member, not in a local, so a line that arrived together with an
// earlier one is still found by a later call. Only a whole line matches.
bool tst_ScreenSaverInhibition::WaitForLine(QProcess& process, const QByteArray& line)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        serviceOutput += process.readAllStandardOutput();
        if (serviceOutput.split('\n').contains(line))
            return true;
        if (!process.waitForReadyRead(100) && process.state() == QProcess::NotRunning)
            break;
    }
    qWarning("service printed: %s", serviceOutput.constData());
    return false;
}

bool tst_ScreenSaverInhibition::StartFakeService(const QString& address)
{
    service = std::make_unique<QProcess>();
    service->start(QStringLiteral(SCREENSAVER_FAKE), {address});
    return WaitForLine(*service, "ready");
}

// The whole log as written, once the logger has closed it.
QByteArray tst_ScreenSaverInhibition::ReadLog()
{
    Logger::Terminate();
    return ReadBytes(dir->filePath(QStringLiteral("zavora.log")));
}

void tst_ScreenSaverInhibition::withoutScreenSaver_data()
{
    QTest::addColumn<bool>("withBus");
    QTest::addColumn<QByteArray>("logged");
    QTest::newRow("no session bus") << false
                                    << QByteArray("[INFO]: No session bus: the screen saver is left as it is.");
    // The expected text stops at the opening bracket; what follows it in the log is left
    // unchecked.
    QTest::newRow("bus without a screen saver")
        << true << QByteArray("[INFO]: No screen saver service: the screen saver is left as it is (");
}

void tst_ScreenSaverInhibition::withoutScreenSaver()
{
    QFETCH(bool, withBus);
    QFETCH(QByteArray, logged);

    QString address = QStringLiteral("unix:path=") + dir->filePath(QStringLiteral("no-bus-here"));
    if (withBus) {
        address = StartBus();
        if (address.isEmpty())
            QSKIP("dbus-daemon is not installed");
    }
    // The counter gives each connection a name of its own, so that one case cannot pick up the
    // connection of another.
    const QString name = QStringLiteral("test%1").arg(++connections);
    {
        QDBusConnection connection = QDBusConnection::connectToBus(address, name);
        QCOMPARE(connection.isConnected(), withBus);
        ScreenSaverInhibition inhibition;
        QVERIFY(!inhibition.Inhibit(QStringLiteral("zavora"), connection));
        QVERIFY(!inhibition.IsHeld());
        // Releasing what was not held must do nothing, and must add no line to the log counted
        // below.
        inhibition.Release();
    }
    QDBusConnection::disconnectFromBus(name);

    const QByteArray log = ReadLog();
    QVERIFY2(log.contains(logged), log.constData());
    // One line and nothing else.
    QCOMPARE(log.count('\n'), 1);
}

void tst_ScreenSaverInhibition::heldUntilReleased()
{
    const QString address = StartBus();
    if (address.isEmpty())
        QSKIP("dbus-daemon is not installed");
    QVERIFY(StartFakeService(address));
    const QString name = QStringLiteral("test%1").arg(++connections);
    {
        QDBusConnection connection = QDBusConnection::connectToBus(address, name);
        QVERIFY(connection.isConnected());
        ScreenSaverInhibition inhibition;
        QVERIFY(inhibition.Inhibit(QStringLiteral("zavora"), connection));
        QVERIFY(inhibition.IsHeld());
        QVERIFY(WaitForLine(*service, "Inhibit zavora|Drive-thru display -> 41"));
        // Asking again while held keeps the one inhibition.
        QVERIFY(inhibition.Inhibit(QStringLiteral("zavora"), connection));
        inhibition.Release();
        QVERIFY(!inhibition.IsHeld());
        QVERIFY(WaitForLine(*service, "UnInhibit 41"));
        // Checked only after the UnInhibit line has come, when the output of an earlier second
        // call would have been read too. Such a call would show the next number, 42.
        QVERIFY(!serviceOutput.contains("-> 42"));
    }
    QDBusConnection::disconnectFromBus(name);
    QVERIFY(!ReadLog().contains("[INFO]"));
}

void tst_ScreenSaverInhibition::releasedWithTheObject()
{
    const QString address = StartBus();
    if (address.isEmpty())
        QSKIP("dbus-daemon is not installed");
    QVERIFY(StartFakeService(address));
    const QString name = QStringLiteral("test%1").arg(++connections);
    {
        QDBusConnection connection = QDBusConnection::connectToBus(address, name);
        ScreenSaverInhibition inhibition;
        // No Release here: the inhibition, declared after the connection, is destroyed first and
        // has to let go while the bus is still reachable.
        QVERIFY(inhibition.Inhibit(QStringLiteral("zavora"), connection));
    }
    QVERIFY(WaitForLine(*service, "UnInhibit 41"));
    QDBusConnection::disconnectFromBus(name);
}

QTEST_GUILESS_MAIN(tst_ScreenSaverInhibition)

#include "tst_ScreenSaverInhibition.moc"
