#include "AcquisitionTestSupport.h"
#include "DataManager.h"
#include "DataPacket.h"
#include "FakeCommunicator.h"
#include "FileCommunicator.h"
#include "MessageRelay.h"
#include "SystemManager.h"

#include <QCoreApplication>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(FakeCommunicator::OpenStep)
Q_DECLARE_METATYPE(FakeCommunicator::ReadStep)

namespace {

using Fake = FakeCommunicator;

// Stands in for the view: records every message as "wParam,lParam,kind" (wParam signed).
class Receiver : public QObject {
public:
    QStringList status;
    QStringList data;

protected:
    bool event(QEvent* event) override
    {
        const int type = event->type();
        if (type != int(WM_DATA_UPDATED) && type != int(WM_CONNECTION_STATUS))
            return QObject::event(event);
        const auto* message = static_cast<const AcquisitionMessage*>(event);
        const QString text = MessageText(*message);
        (type == int(WM_DATA_UPDATED) ? data : status).append(text);
        return true;
    }
};

const QString stopSignalLine = QStringLiteral("System stop signal received. Exiting main thread loop.");

} // namespace

class tst_SystemManager : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startWithoutSource();
    void startTwice();
    void openFailureReturnsAtOnce_data();
    void openFailureReturnsAtOnce();
    void startGivesUpOnAnOpenThatDoesNotReturn();
    void stopWhenNotRunning();
    void messageSequences_data();
    void messageSequences();
    void stopDuringABlockedRead();
    void stopClosesTheProblemItShowed_data();
    void stopClosesTheProblemItShowed();
    void stopDuringALongRetryPause();
    void stopWakesAThreadStuckInAReopen();
    void threadThatDoesNotWakeIsLeft_data();
    void threadThatDoesNotWakeIsLeft();
    void stopClosesAgainAnOpenBegunAfterTheClose();
    void startAfterTheThreadGaveUp();
    void startWhileTheThreadRetries();
    void packetsBeforeRegistrationAreNotAnnounced();
    void receiverThatIsGoneIsNotTouched();
    void unregisteredWindowGetsNothing();
    void terminateStopsTheThreadAndDeletesAnOwnedSource();
    void testConnection_data();
    void testConnection();
    void testConnectionOnADemoFile();

private:
    void registerReceiver();
    std::unique_ptr<LogCapture> log;
    std::unique_ptr<Fake> fake;
    std::unique_ptr<Receiver> receiver;
    SystemManager* manager = nullptr;
};

void tst_SystemManager::init()
{
    log = std::make_unique<LogCapture>();
    QVERIFY(log->isValid());
    MessageRelay::Instance();
    fake = std::make_unique<Fake>();
    fake->ScriptOpens({}, Fake::Opens());
    receiver = std::make_unique<Receiver>();
    manager = SystemManager::Instance();
    QVERIFY(manager);
    manager->retryIntervalSeconds = 0;
    manager->communicator = fake.get();
}

void tst_SystemManager::cleanup()
{
    SystemManager::Terminate();
    manager = nullptr;
    DataManager::Terminate();
    fake.reset();
    receiver.reset();
    log.reset();
}

void tst_SystemManager::registerReceiver()
{
    const WindowHandle window = MessageRelay::Instance().RegisterWindow(receiver.get());
    manager->dataWindow = window;
    manager->dataMessage = WM_DATA_UPDATED;
    manager->statusWindow = window;
    manager->statusMessage = WM_CONNECTION_STATUS;
}

void tst_SystemManager::startWithoutSource()
{
    manager->communicator = nullptr;
    QVERIFY(!manager->Start());
    QCOMPARE(manager->GetLastError(), QStringLiteral("Unable to start system: No communicator specified."));
    QVERIFY(log->contains(QStringLiteral("ERROR"), manager->GetLastError()));
    QVERIFY(!manager->running);
}

void tst_SystemManager::startTwice()
{
    QVERIFY(manager->Start());
    QVERIFY(manager->running);
    QVERIFY(log->contains(QStringLiteral("INFO"), QStringLiteral("System started.")));
    QVERIFY(!manager->Start());
    QCOMPARE(manager->GetLastError(), QStringLiteral("Unable to start system: System already running."));
    QVERIFY(manager->running);
    QCOMPARE(fake->OpenCalls(), 1);
    QVERIFY(manager->Stop(0, 3600));
    QVERIFY(!manager->running);
    QVERIFY(log->contains(QStringLiteral("INFO"), QStringLiteral("System stopped.")));
}

void tst_SystemManager::openFailureReturnsAtOnce_data()
{
    QTest::addColumn<QString>("sourceText");
    QTest::addColumn<QString>("expected");
    QTest::newRow("with reason") << "refused"
                                 << "Failed to start system: Unable to open connection with the communication "
                                    "interface. [refused]";
    QTest::newRow("without reason") << ""
                                    << "Failed to start system: Unable to open connection with the communication "
                                       "interface.";
}

void tst_SystemManager::openFailureReturnsAtOnce()
{
    QFETCH(QString, sourceText);
    QFETCH(QString, expected);
    // Start must return on the thread's report; waiting out this time-out would hang the test.
    manager->SetWaits({.startTimeout = 24h});
    fake->ScriptOpens({Fake::FailsToOpen(sourceText)}, Fake::Opens());
    QVERIFY(!manager->Start());
    QCOMPARE(manager->GetLastError(), expected);
    QVERIFY(log->contains(QStringLiteral("ERROR"), expected));
    QVERIFY(!manager->running);
    DataPacket packet;
    QVERIFY(!DataManager::GetDataPacket(packet)); // never created

    // Nothing is left behind that stops the next start.
    QVERIFY(manager->Start());
    QVERIFY(manager->Stop(0, 3600));
}

void tst_SystemManager::startGivesUpOnAnOpenThatDoesNotReturn()
{
    manager->SetWaits({.startTimeout = 20ms});
    fake->ScriptOpens({Fake::OpenBlocksUntilClose()}, Fake::Opens());
    QVERIFY(!manager->Start());
    QCOMPARE(manager->GetLastError(), QStringLiteral("Failed to start system: "));
    QVERIFY(!manager->running);
    QVERIFY(!fake->IsBlocked());

    QVERIFY(manager->Start());
    QVERIFY(manager->running);
    QVERIFY(manager->Stop(0, 3600));
}

void tst_SystemManager::stopWhenNotRunning()
{
    QVERIFY(!manager->Stop(30, 30));
    QCOMPARE(manager->GetLastError(), QStringLiteral("Unable to stop system: System not running."));
    QVERIFY(log->contains(QStringLiteral("ERROR"), manager->GetLastError()));
}

void tst_SystemManager::messageSequences_data()
{
    QTest::addColumn<int>("maxRetries");
    QTest::addColumn<QList<Fake::OpenStep>>("opens");
    QTest::addColumn<QList<Fake::ReadStep>>("reads");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("givesUp");
    QTest::addColumn<int>("dataMessages");

    const Fake::OpenStep ok = Fake::Opens();
    const Fake::OpenStep refused = Fake::FailsToOpen(QStringLiteral("refused"));
    const Fake::ReadStep lost = Fake::ReadFails(QStringLiteral("lost"));
    const Fake::ReadStep packet = Fake::Delivers(packetBytes("One"));

    QTest::newRow("never re-opens") << 2 << QList<Fake::OpenStep> {ok, refused, refused, refused}
                                    << QList<Fake::ReadStep> {lost}
                                    << QStringList {"0,0,ReadFailed", "1,1,ReopenFailed", "2,1,ReopenFailed",
                                           "3,1,ReopenFailed"}
                                    << true << 0;
    QTest::newRow("re-opens at once") << 2 << QList<Fake::OpenStep> {ok, ok} << QList<Fake::ReadStep> {lost, packet}
                                      << QStringList {"0,0,ReadFailed", "-1,1,DataResumed"} << false << 1;
    QTest::newRow("re-opens after two failures")
        << 5 << QList<Fake::OpenStep> {ok, refused, refused, ok} << QList<Fake::ReadStep> {lost, packet}
        << QStringList {"0,0,ReadFailed", "1,1,ReopenFailed", "2,1,ReopenFailed", "0,1,Reopened"} << false << 1;
    QTest::newRow("gives up at once with no retries")
        << 0 << QList<Fake::OpenStep> {ok, refused} << QList<Fake::ReadStep> {lost}
        << QStringList {"0,0,ReadFailed", "1,1,ReopenFailed"} << true << 0;
    // A peer that accepts and drops every connection: each re-open that fails before its first
    // packet is a failed attempt, with its pause, and the attempts add up to the give-up. It is
    // reported as a peer that refuses is: no read failure of its own, no re-open announced.
    QTest::newRow("re-opens that bring no packet count as failed")
        << 1 << QList<Fake::OpenStep> {ok, ok, ok} << QList<Fake::ReadStep> {lost, lost, lost}
        << QStringList {"0,0,ReadFailed", "1,1,ReopenFailed", "2,1,ReopenFailed"} << true << 0;
    QTest::newRow("bytes without a packet do not prove a re-open")
        << 0 << QList<Fake::OpenStep> {ok, ok, ok} << QList<Fake::ReadStep> {lost, Fake::Delivers("noise"), lost}
        << QStringList {"0,0,ReadFailed", "1,1,ReopenFailed"} << true << 0;
    QTest::newRow("a packet proves each re-open")
        << 0 << QList<Fake::OpenStep> {ok, ok, ok} << QList<Fake::ReadStep> {lost, packet, lost, packet}
        << QStringList {"0,0,ReadFailed", "-1,1,DataResumed", "0,0,ReadFailed", "-1,1,DataResumed"} << false << 2;
    // The connection is established only once its first packet came: bytes that are no packet
    // and a connection that ends before one announce nothing.
    QTest::newRow("a re-open is announced at its first packet")
        << 5 << QList<Fake::OpenStep> {ok, refused, ok, ok}
        << QList<Fake::ReadStep> {lost, Fake::Delivers("noise"), lost, packet}
        << QStringList {"0,0,ReadFailed", "1,1,ReopenFailed", "2,1,ReopenFailed", "0,1,Reopened"} << false << 1;
    // A timer that keeps the connection but sends nothing: every read times out, every re-open
    // succeeds and times out again. However long it stays quiet, it is not given up.
    const Fake::ReadStep quiet = Fake::ReadTimesOut();
    QTest::newRow("a quiet peer is never given up")
        << 1 << QList<Fake::OpenStep> {ok, ok, ok, ok, ok, ok}
        << QList<Fake::ReadStep> {packet, quiet, quiet, quiet, quiet, packet}
        << QStringList {"0,0,ReadFailed", "0,1,ReadFailed", "0,1,ReadFailed", "0,1,ReadFailed", "-1,1,DataResumed"}
        << false << 2;
    // A connection the peer held through the whole time-out shows the timer is there: the row of
    // failed attempts starts again.
    QTest::newRow("a connection kept open ends a row of failed attempts")
        << 2 << QList<Fake::OpenStep> {ok, refused, refused, ok, refused, refused, ok}
        << QList<Fake::ReadStep> {lost, quiet, packet}
        << QStringList {"0,0,ReadFailed", "1,1,ReopenFailed", "2,1,ReopenFailed", "0,1,ReadFailed", "1,1,ReopenFailed",
               "2,1,ReopenFailed", "0,1,Reopened"}
        << false << 1;
}

void tst_SystemManager::messageSequences()
{
    QFETCH(int, maxRetries);
    QFETCH(QList<Fake::OpenStep>, opens);
    QFETCH(QList<Fake::ReadStep>, reads);
    QFETCH(QStringList, expected);
    QFETCH(bool, givesUp);
    QFETCH(int, dataMessages);

    registerReceiver();
    manager->maxRetries = maxRetries;
    fake->ScriptOpens(opens, Fake::FailsToOpen(QStringLiteral("refused")));
    fake->ScriptReads(reads);
    QVERIFY(manager->Start());

    if (givesUp) {
        QTRY_VERIFY(!manager->running);
        // The thread has left its loop by itself: Stop reports that, and collects the thread.
        QVERIFY(!manager->Stop(30, 30));
        QCOMPARE(manager->GetLastError(), QStringLiteral("Unable to stop system: System not running."));
        DataPacket packet;
        QVERIFY(!DataManager::GetDataPacket(packet));
        QVERIFY(log->contains(
            QStringLiteral("ERROR"), QStringLiteral("Unable to get data packet. Data Manager not initialized.")));
        QVERIFY(!log->contains(QStringLiteral("DEBUG"), stopSignalLine));
        QCOMPARE(manager->GetLastError(), QStringLiteral("Unable to stop system: System not running."));
    } else {
        // The data message follows the status messages of the same pass.
        QTRY_COMPARE(receiver->data, QStringList(dataMessages, QStringLiteral("0,0,None")));
        QTRY_VERIFY(fake->IsBlocked());
        QVERIFY(manager->Stop(0, 3600));
        QVERIFY(log->contains(QStringLiteral("DEBUG"), stopSignalLine));
    }
    QCoreApplication::sendPostedEvents();
    QCOMPARE(receiver->status.mid(0, expected.size()), expected);
    if (givesUp)
        QCOMPARE(receiver->status, expected);
}

void tst_SystemManager::stopDuringABlockedRead()
{
    registerReceiver();
    QVERIFY(manager->Start());
    QTRY_VERIFY(fake->IsBlocked());
    // The first wait is over at once; closing the source must wake the read.
    QVERIFY(manager->Stop(0, 3600));
    QVERIFY(!manager->running);
    QVERIFY(log->contains(QStringLiteral("WARNING"),
        QStringLiteral("Unable to read data from the communication interface. [closed while reading]")));
    // The read that the stop's own Close ended is no problem of the connection: no popup opens.
    QCoreApplication::sendPostedEvents();
    QVERIFY2(receiver->status.isEmpty(), qPrintable(receiver->status.join(QStringLiteral(" | "))));
    QVERIFY(!manager->problemReported);
}

void tst_SystemManager::stopClosesTheProblemItShowed_data()
{
    QTest::addColumn<QList<Fake::OpenStep>>("opens");
    QTest::addColumn<QStringList>("shown");

    // Re-opened at once, the thread waits in a read of the new connection.
    QTest::newRow("waiting for data") << QList<Fake::OpenStep> {Fake::Opens(), Fake::Opens()}
                                      << QStringList {"0,0,ReadFailed"};
    // Refused, the thread waits in its pause; an open begun by then is ended by the stop.
    QTest::newRow("in the retry pause") << QList<Fake::OpenStep> {Fake::Opens(),
        Fake::FailsToOpen(QStringLiteral("refused"))}
                                        << QStringList {"0,0,ReadFailed", "1,1,ReopenFailed"};
}

void tst_SystemManager::stopClosesTheProblemItShowed()
{
    QFETCH(QList<Fake::OpenStep>, opens);
    QFETCH(QStringList, shown);

    registerReceiver();
    manager->maxRetries = 5;
    manager->retryIntervalSeconds = 3600;
    fake->ScriptOpens(opens, Fake::OpenBlocksUntilClose());
    fake->ScriptReads({Fake::ReadFails(QStringLiteral("lost"))});
    QVERIFY(manager->Start());
    QTRY_COMPARE(receiver->status, shown);
    QVERIFY(manager->problemReported);

    // A stopped thread follows up on nothing it showed: its last word closes the popup.
    QVERIFY(manager->Stop(3600, 3600));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(receiver->status, shown + QStringList {"-1,1,Stopped"});
    QVERIFY(!manager->problemReported);

    // The next start has nothing left to close.
    fake->ScriptOpens({}, Fake::Opens());
    fake->ScriptReads({Fake::Delivers(packetBytes("One"))});
    QVERIFY(manager->Start());
    QTRY_COMPARE(receiver->data, QStringList {"0,0,None"});
    QVERIFY(manager->Stop(0, 3600));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(receiver->status, shown + QStringList {"-1,1,Stopped"});
}

void tst_SystemManager::stopDuringALongRetryPause()
{
    registerReceiver();
    manager->maxRetries = 5;
    manager->retryIntervalSeconds = 3600;
    fake->ScriptOpens({Fake::Opens()}, Fake::FailsToOpen(QStringLiteral("refused")));
    fake->ScriptReads({Fake::ReadFails(QStringLiteral("lost"))});
    QVERIFY(manager->Start());
    QTRY_COMPARE(receiver->status, (QStringList {"0,0,ReadFailed", "1,1,ReopenFailed"}));
    QCOMPARE(manager->GetLastError(),
        QStringLiteral("Unable to re-open connection with the communication interface. [refused]"));
    // Both threads write the last error; under ThreadSanitizer this shows they never race.
    QVERIFY(!manager->Start());
    QCOMPARE(manager->GetLastError(), QStringLiteral("Unable to start system: System already running."));
    // An hour's pause against an hour's waits: only a pause that wakes on the stop ends this test.
    QVERIFY(manager->Stop(3600, 3600));
    QVERIFY(!manager->running);
    QVERIFY(log->contains(QStringLiteral("DEBUG"), stopSignalLine));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(receiver->status, (QStringList {"0,0,ReadFailed", "1,1,ReopenFailed", "-1,1,Stopped"}));
}

void tst_SystemManager::stopWakesAThreadStuckInAReopen()
{
    manager->maxRetries = 5;
    fake->ScriptOpens({Fake::Opens(), Fake::OpenBlocksUntilClose()}, Fake::Opens());
    fake->ScriptReads({Fake::ReadFails(QStringLiteral("lost"))});
    QVERIFY(manager->Start());
    QTRY_VERIFY(fake->IsBlocked());
    QCOMPARE(fake->OpenCalls(), 2);

    // Waits of 3600 "seconds" of 2 ms: a Stop that waits them out before it closes the source
    // ends the thread only by its forced end and fails. The source is not open, and closing it
    // still ends the open.
    manager->SetWaits({.second = 2ms});
    QVERIFY(manager->Stop(3600, 3600));
    QVERIFY(!manager->running);
    QVERIFY(!fake->IsBlocked());
    QVERIFY(log->contains(QStringLiteral("DEBUG"), stopSignalLine));
    DataPacket packet;
    QVERIFY(!DataManager::GetDataPacket(packet)); // the thread ended and took its DataManager

    QVERIFY(manager->Start());
    QVERIFY(manager->Stop(0, 3600));
}

void tst_SystemManager::threadThatDoesNotWakeIsLeft_data()
{
    QTest::addColumn<bool>("inStart");
    QTest::addColumn<QList<Fake::OpenStep>>("opens");
    QTest::addColumn<QList<Fake::ReadStep>>("reads");

    // Calls that neither a Close nor a cancel ends, as a read on a hung network mount.
    QTest::newRow("Stop, a read") << false << QList<Fake::OpenStep> {Fake::Opens()}
                                  << QList<Fake::ReadStep> {Fake::ReadHangs()};
    QTest::newRow("Stop, a re-open") << false << QList<Fake::OpenStep> {Fake::Opens(), Fake::OpenHangs()}
                                     << QList<Fake::ReadStep> {Fake::ReadFails(QStringLiteral("lost"))};
    QTest::newRow("Start, the first open") << true << QList<Fake::OpenStep> {Fake::OpenHangs()}
                                           << QList<Fake::ReadStep> {};
}

void tst_SystemManager::threadThatDoesNotWakeIsLeft()
{
    QFETCH(bool, inStart);
    QFETCH(QList<Fake::OpenStep>, opens);
    QFETCH(QList<Fake::ReadStep>, reads);

    manager->maxRetries = 5;
    manager->SetWaits({.startTimeout = 50ms, .second = 2ms});
    fake->ScriptOpens(opens, Fake::Opens());
    fake->ScriptReads(reads);
    if (inStart) {
        // Start's waits are the bound: up to 50 ms for the report, as much for the thread to end.
        QVERIFY(!manager->Start());
        QCOMPARE(manager->GetLastError(), QStringLiteral("Failed to start system: "));
    } else {
        QVERIFY(manager->Start());
        QTRY_VERIFY(fake->IsBlocked());
        // Waits of 30 "seconds" of 2 ms each, then the thread is left; the call returns.
        QVERIFY(!manager->Stop(30, 30));
        QCOMPARE(manager->GetLastError(), QStringLiteral("Failed to stop system."));
    }
    QVERIFY(log->contains(QStringLiteral("ERROR"), QStringLiteral("Failed to stop system.")));
    QVERIFY(!manager->running);
    QVERIFY(fake->IsBlocked());

    // The thread still uses the manager and the source: no second thread beside it, and the
    // source is kept when its owner lets it go.
    QVERIFY(!manager->Start());
    QCOMPARE(manager->GetLastError(),
        QStringLiteral("Unable to start system: An earlier acquisition thread has not ended."));
    Fake* kept = fake.get();
    SystemManager::Retire(std::move(fake));
    QVERIFY(kept->IsBlocked());

    // When the call returns at last, the thread ends by itself and a new start is possible.
    kept->ReleaseHang();
    QTRY_VERIFY(!kept->IsBlocked());
    bool started = false;
    QTRY_VERIFY2((started = started || manager->Start()), qPrintable(manager->GetLastError()));
    QVERIFY(manager->running);
    QVERIFY(manager->Stop(0, 3600));
}

void tst_SystemManager::stopClosesAgainAnOpenBegunAfterTheClose()
{
    manager->maxRetries = 5;
    fake->ScriptOpens({Fake::Opens(), Fake::OpenBlocksUntilSecondClose()}, Fake::Opens());
    fake->ScriptReads({Fake::ReadFails(QStringLiteral("lost"))});
    QVERIFY(manager->Start());
    QTRY_VERIFY(fake->IsBlocked());

    // A Close does not end an open that begins just after it; Stop's cancel ends this one, which
    // one Close does not end, long before its waits end.
    manager->SetWaits({.second = 2ms});
    QVERIFY(manager->Stop(3600, 3600));
    QVERIFY(!manager->running);
    QVERIFY(!fake->IsBlocked());
}

void tst_SystemManager::startAfterTheThreadGaveUp()
{
    fake->ScriptOpens({Fake::Opens()}, Fake::FailsToOpen(QStringLiteral("refused")));
    fake->ScriptReads({Fake::ReadFails(QStringLiteral("lost"))});
    QVERIFY(manager->Start());
    QTRY_VERIFY(!manager->running);

    // No Stop in between: Start itself collects the finished thread.
    fake->ScriptOpens({Fake::Opens()}, Fake::Opens());
    QVERIFY(manager->Start());
    QVERIFY(manager->running);
    QVERIFY(manager->Stop(0, 3600));
}

void tst_SystemManager::startWhileTheThreadRetries()
{
    // Both threads write the last error: the thread at every failed re-open, Start when it finds
    // the system running. Under ThreadSanitizer this shows that they never race.
    manager->maxRetries = 300;
    fake->ScriptOpens({Fake::Opens()}, Fake::FailsToOpen(QStringLiteral("refused")));
    fake->ScriptReads({Fake::ReadFails(QStringLiteral("lost"))});
    QVERIFY(manager->Start());
    QStringList seen;
    while (manager->running) {
        QVERIFY(!manager->Start());
        const QString text = manager->GetLastError();
        if (!seen.contains(text))
            seen.append(text);
    }
    QVERIFY(seen.contains(QStringLiteral("Unable to start system: System already running.")));
    // The last Start may come just after the thread gave up, and then starts one that fails.
    const QStringList possible {
        QStringLiteral("Unable to start system: System already running."),
        QStringLiteral("Unable to re-open connection with the communication interface. [refused]"),
        QStringLiteral("Failed to start system: Unable to open connection with the communication interface. [refused]"),
    };
    for (const QString& text : seen)
        QVERIFY2(possible.contains(text), qPrintable(text));
    QVERIFY(!manager->Stop(0, 0));
}

void tst_SystemManager::packetsBeforeRegistrationAreNotAnnounced()
{
    fake->ScriptReads({Fake::Delivers(packetBytes("One")), Fake::WaitsForGate(),
        Fake::Delivers(packetBytes("Two") + "\r\n" + packetBytes("Three"))});
    QVERIFY(manager->Start());
    DataPacket current;
    QTRY_VERIFY(DataManager::GetDataPacket(current) && current.headerText == QStringLiteral("One"));
    QTRY_VERIFY(fake->IsBlocked());

    registerReceiver();
    fake->ReleaseGate();
    QTRY_COMPARE(receiver->data, QStringList {"0,0,None"});
    // Once the thread waits in the read after that chunk, every message of it has been posted.
    QTRY_VERIFY(fake->IsBlocked() && fake->ReadCalls() == 4);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(receiver->data, QStringList {"0,0,None"});
    QVERIFY(DataManager::GetDataPacket(current));
    QCOMPARE(current.headerText, QStringLiteral("Three"));
    QVERIFY(receiver->status.isEmpty());
    QVERIFY(manager->Stop(0, 3600));
}

void tst_SystemManager::receiverThatIsGoneIsNotTouched()
{
    registerReceiver();
    fake->ScriptReads({Fake::WaitsForGate(), Fake::Delivers(packetBytes("One"))});
    QVERIFY(manager->Start());
    QTRY_VERIFY(fake->IsBlocked());
    receiver.reset();
    fake->ReleaseGate();
    QTRY_VERIFY(fake->IsBlocked() && fake->ReadCalls() == 3);
    // Delivering the message to the deleted receiver would crash here (and fail under ASan).
    QCoreApplication::sendPostedEvents();
    DataPacket current;
    QVERIFY(DataManager::GetDataPacket(current));
    QVERIFY(manager->Stop(0, 3600));
}

void tst_SystemManager::unregisteredWindowGetsNothing()
{
    registerReceiver();
    MessageRelay::Instance().UnregisterWindow(manager->dataWindow);
    fake->ScriptReads({Fake::Delivers(packetBytes("One"))});
    QVERIFY(manager->Start());
    QTRY_VERIFY(fake->IsBlocked() && fake->ReadCalls() == 2);
    QCoreApplication::sendPostedEvents();
    QVERIFY(receiver->data.isEmpty());
    QVERIFY(manager->Stop(0, 3600));
}

void tst_SystemManager::terminateStopsTheThreadAndDeletesAnOwnedSource()
{
    // Deleting the source twice, or not at all, shows under the address sanitizer.
    manager->SetWaits({.second = 100ms});
    manager->communicator = new Fake;
    manager->ownsCommunicator = true;
    QVERIFY(manager->Start());
    SystemManager::Terminate();
    manager = nullptr;
    const QStringList info = log->messages(QStringLiteral("INFO"));
    QVERIFY(info.contains(QStringLiteral("System stopped.")));
    QCOMPARE(info.back(), QStringLiteral("System Manager terminated."));
    DataPacket packet;
    QVERIFY(!DataManager::GetDataPacket(packet));
}

void tst_SystemManager::testConnection_data()
{
    QTest::addColumn<bool>("sampleWanted");
    QTest::addColumn<Fake::OpenStep>("open");
    QTest::addColumn<bool>("timeoutResult");
    QTest::addColumn<QList<Fake::ReadStep>>("reads");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("sample");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("limitMs"); // the test's overall limit

    const QList<Fake::ReadStep> none;
    const QByteArray p1 = packetBytes("One");
    QTest::newRow("no sample wanted") << false << Fake::Opens() << true << none << true << false << true << "INFO"
                                      << "Connection test successful." << 3600000;
    QTest::newRow("open fails") << true << Fake::FailsToOpen(QStringLiteral("refused")) << true << none << false
                                << false << true << "ERROR"
                                << "Connection test failed. Unable to open connection with the communication "
                                   "interface. [refused]"
                                << 3600000;
    QTest::newRow("time-out refused")
        << true << Fake::Opens() << false << none << false << false << false << "ERROR"
        << "Connection test failed. Unable to set read timeout for the communication interface." << 3600000;
    QTest::newRow("packet in pieces") << true << Fake::Opens() << true
                                      << QList<Fake::ReadStep> {Fake::Delivers(p1.left(30)), Fake::Delivers(p1.mid(30))}
                                      << true << true << true << "INFO"
                                      << "Sample data packet loaded successfully." << 3600000;
    QTest::newRow("read fails")
        << true << Fake::Opens() << true << QList<Fake::ReadStep> {Fake::ReadFails(QStringLiteral("gone"))} << true
        << false << true << "ERROR"
        << "Failed to load sample data packet. Unable to read data from the communication interface. [gone]" << 3600000;
    QTest::newRow("no packet before the limit")
        << true << Fake::Opens() << true << QList<Fake::ReadStep> {Fake::Delivers("noise"), Fake::Delivers("noise")}
        << true << false << true << "ERROR"
        << "Failed to load sample data packet. Operation timed out." << 0;
}

void tst_SystemManager::testConnection()
{
    QFETCH(bool, sampleWanted);
    QFETCH(Fake::OpenStep, open);
    QFETCH(bool, timeoutResult);
    QFETCH(QList<Fake::ReadStep>, reads);
    QFETCH(bool, result);
    QFETCH(bool, sample);
    QFETCH(bool, closed);
    QFETCH(QString, level);
    QFETCH(QString, line);
    QFETCH(int, limitMs);

    manager->communicator = nullptr;
    manager->SetWaits({.testTimeLimit = std::chrono::milliseconds(limitMs)});
    fake->ScriptOpens({open}, Fake::Opens());
    fake->SetTimeoutResult(timeoutResult);
    fake->ScriptReads(reads);

    bool sampleFlag = sampleWanted;
    DataPacket samplePacket;
    QCOMPARE(manager->TestConnection(sampleFlag, fake.get(), &samplePacket), result);
    QCOMPARE(sampleFlag, sample);
    QCOMPARE(!fake->IsOpen(), closed);
    QVERIFY2(log->contains(level, line), qPrintable(line));
    if (sampleWanted && open.succeeds)
        QCOMPARE(fake->LastReadFailTimeout(), 60);
    if (sample) {
        DataPacket expected;
        QVERIFY(DataPacket::Parse(QString::fromLatin1(packetBytes("One")), expected));
        QCOMPARE(samplePacket, expected);
    }
    fake->Close();
}

void tst_SystemManager::testConnectionOnADemoFile()
{
    FileCommunicator demo(QStringLiteral(ZAVORA_FIXTURES "/demo/two-packets.txt"), 0ms);
    bool sample = true;
    DataPacket samplePacket;
    QVERIFY(manager->TestConnection(sample, &demo, &samplePacket));
    QVERIFY(sample);
    QVERIFY(!demo.IsOpen());
    QCOMPARE(samplePacket.headerText, QStringLiteral("Morning"));
    const SideRecord* side = samplePacket.FindSide(u"Side1");
    QVERIFY(side);
    const EventRecord* first = side->FindEvent(u"Ev1");
    QVERIFY(first);
    QCOMPARE(first->time, 45); // the file's first packet, not its second
    QVERIFY(log->contains(QStringLiteral("INFO"), QStringLiteral("Sample data packet loaded successfully.")));

    bool noSample = false;
    QVERIFY(!manager->TestConnection(noSample, nullptr, &samplePacket));
    QVERIFY(
        log->contains(QStringLiteral("ERROR"), QStringLiteral("Connection test failed. No communicator specified.")));
}

QTEST_GUILESS_MAIN(tst_SystemManager)
#include "tst_SystemManager.moc"
