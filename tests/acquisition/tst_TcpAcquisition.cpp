#include "AcquisitionTestSupport.h"
#include "DataManager.h"
#include "DataPacket.h"
#include "ErrorText.h"
#include "FileCommunicator.h"
#include "HangingListener.h"
#include "Logger.h"
#include "MessageRelay.h"
#include "SystemManager.h"
#include "TcpSocketCommunicator.h"
#include "TestFiles.h"
#include "TimerSimulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Stands in for the view: records every status message as "wParam,lParam,kind" (wParam signed)
// and, as the view does, fetches the current packet at every data message and keeps it.
class Receiver : public QObject {
public:
    QStringList status;
    QList<DataPacket> packets;
    QStringList titles;

protected:
    bool event(QEvent* event) override
    {
        const int type = event->type();
        if (type == int(WM_DATA_UPDATED)) {
            DataPacket packet;
            if (!DataManager::GetDataPacket(packet))
                packet.headerText = QStringLiteral("(none)");
            packets.append(packet);
            titles.append(packet.headerText);
            return true;
        }
        if (type == int(WM_CONNECTION_STATUS)) {
            const auto* message = static_cast<const AcquisitionMessage*>(event);
            status.append(MessageText(*message));
            return true;
        }
        return QObject::event(event);
    }
};

const QString packetFile = QStringLiteral(ZAVORA_FIXTURES "/timer-packets.dat");
const QStringList allTitles {"Packet 1", "Packet 2", "Packet 3"};

// The packets of the simulator's file, each from its start marker through its end marker.
QList<QByteArray> filePacketBytes()
{
    QFile file(packetFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    QList<QByteArray> packets;
    qsizetype position = 0;
    for (;;) {
        const qsizetype start = data.indexOf("\x1f"
                                             "1",
            position);
        if (start < 0)
            break;
        const qsizetype end = data.indexOf("\x1f"
                                           "9",
            start + 2);
        if (end < 0)
            break;
        packets.append(data.mid(start, end + 2 - start));
        position = end + 2;
    }
    return packets;
}

// The simulator's packets as the view should get them.
QList<DataPacket> filePackets()
{
    QList<DataPacket> packets;
    for (const QByteArray& bytes : filePacketBytes()) {
        DataPacket packet;
        if (!DataPacket::Parse(QString::fromLatin1(bytes), packet))
            return {};
        packets.append(packet);
    }
    return packets;
}

// Resident and peak resident memory of this process in KiB, from /proc/self/status.
qint64 statusKib(const QByteArray& field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Lets the peak resident figure start again from the present one.
bool resetPeakMemory()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool heapKeepsFreedMemory = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool heapKeepsFreedMemory = true;
#else
constexpr bool heapKeepsFreedMemory = false;
#endif
#else
constexpr bool heapKeepsFreedMemory = false;
#endif

} // namespace

class tst_TcpAcquisition : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void packetsAreStoredInOrder_data();
    void packetsAreStoredInOrder();
    void lostConnectionIsReopened_data();
    void lostConnectionIsReopened();
    void floodWithoutMarkersKeepsMemoryBounded();
    void refusedPortFailsStart();
    void refusedReopensGiveUp_data();
    void refusedReopensGiveUp();
    void acceptAndCloseIsRetriedAtTheInterval();
    void quietTimerIsKept();
    void stopWakesTheThreadAtOnce_data();
    void stopWakesTheThreadAtOnce();
    void startThatGivesUpTriesNoFurtherAddress();
    void startInterruptEndsTheWait();

private:
    // Starts the simulator with the packet file and `options`, points the manager at it.
    void connectSimulator(const QStringList& options);
    QString readFailureLine(const QString& reason) const;

    std::unique_ptr<LogCapture> log;
    std::unique_ptr<Receiver> receiver;
    std::unique_ptr<TimerSimulator> simulator;
    std::unique_ptr<TcpSocketCommunicator> communicator;
    SystemManager* manager = nullptr;
    int port = 0;
};

void tst_TcpAcquisition::init()
{
    log = std::make_unique<LogCapture>();
    QVERIFY(log->isValid());
    receiver = std::make_unique<Receiver>();
    simulator = std::make_unique<TimerSimulator>();
    manager = SystemManager::Instance();
    QVERIFY(manager);
    // The retry pause and Stop's waits count in tenths of a second here.
    manager->SetWaits({.startTimeout = 20s, .second = 100ms});
    manager->retryIntervalSeconds = 1;
    manager->readFailTimeoutSeconds = 30;
    manager->maxRetries = 0;

    const WindowHandle window = MessageRelay::Instance().RegisterWindow(receiver.get());
    manager->dataWindow = window;
    manager->dataMessage = WM_DATA_UPDATED;
    manager->statusWindow = window;
    manager->statusMessage = WM_CONNECTION_STATUS;
}

void tst_TcpAcquisition::cleanup()
{
    // The thread is stopped before the source it reads goes.
    SystemManager::Terminate();
    manager = nullptr;
    communicator.reset();
    DataManager::Terminate();
    simulator.reset();
    receiver.reset();
    log.reset();
}

void tst_TcpAcquisition::startThatGivesUpTriesNoFurtherAddress()
{
    // A name with four addresses whose connects all hang; each attempt gives up after 300 ms, Start
    // after 450 ms, while the thread is half-way through its second address.
    HangingListener listener;
    QVERIFY(listener.IsReady());
    communicator = std::make_unique<TcpSocketCommunicator>(QStringLiteral("timer.example"), 4000);
    communicator->SetResolvedAddressesForTests(std::vector<sockaddr_in>(4, listener.Address()));
    communicator->SetConnectTimeoutForTests(300);
    manager->communicator = communicator.get();
    manager->SetWaits({.startTimeout = 450ms, .second = 100ms});

    QVERIFY(!manager->Start());
    QVERIFY(!manager->running);
    // Start returns only once the thread has ended: no address is tried after it gave up.
    const QList<LogLine> entries = log->entries();
    qsizetype gaveUp = -1;
    QStringList afterGivingUp;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].message == QStringLiteral("Failed to start system: "))
            gaveUp = i;
        else if (gaveUp >= 0 && entries[i].message.startsWith(QStringLiteral("Attempting to connect to resolved")))
            afterGivingUp.append(entries[i].message);
    }
    QVERIFY(gaveUp >= 0);
    QCOMPARE(afterGivingUp, QStringList());
    QVERIFY(log->contains(QStringLiteral("INFO"), QStringLiteral("System stopped.")));
}

void tst_TcpAcquisition::startInterruptEndsTheWait()
{
    // The start-up's wait on a connect that hangs for 30 s ends as soon as the interrupt descriptor
    // (the pending signals to end) is readable: here from the first connect attempt on.
    HangingListener listener;
    QVERIFY(listener.IsReady());
    int interrupt[2];
    QCOMPARE(::pipe2(interrupt, O_CLOEXEC), 0);
    communicator = std::make_unique<TcpSocketCommunicator>(QStringLiteral("127.0.0.1"), listener.Port());
    communicator->SetConnectTimeoutForTests(30000);
    const int interruptWriter = interrupt[1];
    communicator->SetBeforeConnectForTests([interruptWriter](int) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(interruptWriter, &byte, 1);
    });
    manager->communicator = communicator.get();
    manager->SetWaits({.startTimeout = 60s, .second = 1s});
    SystemManager::SetStartInterrupt(interrupt[0]);
    QElapsedTimer elapsed;
    elapsed.start();
    const bool started = manager->Start();
    const qint64 took = elapsed.elapsed();
    SystemManager::SetStartInterrupt(-1);
    ::close(interrupt[0]);
    ::close(interrupt[1]);
    qInfo("Start gave up after %lld ms", took);
    QVERIFY(!started);
    QVERIFY2(took < 5000, qPrintable(QString::number(took)));
    QVERIFY(!manager->running);
    QCOMPARE(manager->GetLastError(), QStringLiteral("Failed to start system: "));
    QVERIFY(log->contains(QStringLiteral("INFO"), QStringLiteral("System stopped.")));
}

void tst_TcpAcquisition::connectSimulator(const QStringList& options)
{
    port = simulator->Start(QStringList {packetFile, "--duration", "60"} + options);
    QVERIFY(port > 0);
    communicator = std::make_unique<TcpSocketCommunicator>(QStringLiteral("127.0.0.1"), port);
    communicator->SetConnectTimeoutForTests(5000);
    manager->communicator = communicator.get();
}

QString tst_TcpAcquisition::readFailureLine(const QString& reason) const
{
    return QStringLiteral("Unable to read data from the communication interface. [Data could not be read. ") + reason
        + u']';
}

void tst_TcpAcquisition::packetsAreStoredInOrder_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("whole packets") << QStringList {"--pace", "0.2"};
    // Pieces of 7 bytes cut the markers as well, so the framer joins them across reads.
    QTest::newRow("tiny chunks") << QStringList {"--pace", "0.2", "--chunk-size", "7", "--chunk-pause", "0.001"};
}

void tst_TcpAcquisition::packetsAreStoredInOrder()
{
    QFETCH(QStringList, options);
    connectSimulator(options + QStringList {"--once"});
    QVERIFY(manager->Start());

    QTRY_COMPARE_WITH_TIMEOUT(receiver->titles, allTitles, 10000);
    const QList<DataPacket> expected = filePackets();
    QCOMPARE(expected.size(), 3);
    QCOMPARE(receiver->packets, expected);
    QVERIFY(receiver->status.isEmpty());
    QVERIFY(log->messages(QStringLiteral("WARNING")).isEmpty());

    // The simulator now holds the connection open in silence: only the close wakes the read.
    QVERIFY(manager->Stop(0, 50));
    QVERIFY(!manager->running);
}

void tst_TcpAcquisition::lostConnectionIsReopened_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("readFailTimeout");
    QTest::addColumn<QString>("reason");

    const QString closed = QStringLiteral("Socket connection closed.");
    QTest::newRow("closed between packets") << QStringList {"--close-after", "1"} << 30 << closed;
    // The half packet must not be joined to the next connection's first packet.
    QTest::newRow("closed in the middle of a packet") << QStringList {"--close-mid-packet", "1"} << 30 << closed;
    // Two seconds, so that a loaded machine's pause between two live packets is not a second
    // time-out.
    QTest::newRow("silent peer") << QStringList {"--silent-after",
        "1"} << 2 << QStringLiteral("Error occurred while receiving data from socket: ") + FormatErrorText(EAGAIN);
}

void tst_TcpAcquisition::lostConnectionIsReopened()
{
    QFETCH(QStringList, options);
    QFETCH(int, readFailTimeout);
    QFETCH(QString, reason);

    manager->readFailTimeoutSeconds = readFailTimeout;
    manager->maxRetries = 3;
    connectSimulator(options + QStringList {"--pace", "0.1", "--once"});
    QVERIFY(manager->Start());

    // Every packet arrives whole and once: the one cut off comes again on the next connection.
    QTRY_COMPARE_WITH_TIMEOUT(receiver->titles, allTitles, 15000);
    // The first report of the problem (lParam 0); the re-open succeeds at once, so the return of
    // data is the next message.
    const QStringList statuses {"0,0,ReadFailed", "-1,1,DataResumed"};
    QVERIFY2(receiver->status == statuses, qPrintable(receiver->status.join(QStringLiteral(" | "))));
    QVERIFY(!manager->problemReported);
    QCOMPARE(log->messages(QStringLiteral("WARNING")).filter(QStringLiteral("Unable to read data")),
        QStringList {readFailureLine(reason)});
    QVERIFY(log->contains(
        QStringLiteral("INFO"), QStringLiteral("Connection successfully re-opened with the communication interface.")));
    QVERIFY(manager->running);
    const QList<DataPacket> expected = filePackets();
    QCOMPARE(expected.size(), 3);
    QCOMPARE(receiver->packets, expected);
    QVERIFY(manager->Stop(0, 50));
}

void tst_TcpAcquisition::floodWithoutMarkersKeepsMemoryBounded()
{
    constexpr int floodBytes = 10 * 1000 * 1000;
    // The flood alone is written to the log line by line at the debug level.
    Logger::SetLevel(3);
    connectSimulator({"--flood", QString::number(floodBytes), "--pace", "0.1", "--once"});
    const bool peakReset = resetPeakMemory();
    const qint64 before = statusKib("VmRSS");
    QVERIFY(before > 0);
    QVERIFY(manager->Start());

    QTRY_COMPARE_WITH_TIMEOUT(receiver->titles, allTitles, 30000);
    QCOMPARE(receiver->packets, filePackets());
    QVERIFY(receiver->status.isEmpty());
    QVERIFY(log->messages(QStringLiteral("WARNING")).isEmpty());
    QVERIFY(manager->Stop(0, 50));

    if (heapKeepsFreedMemory)
        QSKIP("The address sanitizer keeps freed blocks, so resident memory grows with every read.");
    // Peak resident memory when it could be reset, else what is resident now.
    const qint64 after = statusKib(peakReset ? "VmHWM" : "VmRSS");
    const qint64 growthKib = after - before;
    qInfo("Resident memory grew by %lld KiB over a flood of %d bytes", growthKib, floodBytes);
    // Keeping the flood would take twice its size as text; half of it leaves room for text up to
    // the pending-text cap and for the allocator's and the sanitizers' own slack.
    QVERIFY2(growthKib * 1024 < floodBytes / 2, qPrintable(QString::number(growthKib)));
}

void tst_TcpAcquisition::refusedPortFailsStart()
{
    port = simulator->Start({"--refuse"});
    QVERIFY(port > 0);
    communicator = std::make_unique<TcpSocketCommunicator>(QStringLiteral("127.0.0.1"), port);
    manager->communicator = communicator.get();

    QVERIFY(!manager->Start());
    QCOMPARE(manager->GetLastError(),
        QStringLiteral("Failed to start system: Unable to open connection with the communication interface. [Failed "
                       "to connect to address '127.0.0.1:%1'. Error occurred while connecting to socket: %2]")
            .arg(port)
            .arg(FormatErrorText(ECONNREFUSED)));
    QVERIFY(!manager->running);
    QCoreApplication::sendPostedEvents();
    QVERIFY(receiver->status.isEmpty());
}

void tst_TcpAcquisition::refusedReopensGiveUp_data()
{
    QTest::addColumn<int>("maxRetries");
    QTest::newRow("no retries") << 0;
    QTest::newRow("three retries") << 3;
}

void tst_TcpAcquisition::refusedReopensGiveUp()
{
    QFETCH(int, maxRetries);
    manager->maxRetries = maxRetries;
    // A looping timer never ends the connection by itself, so its end below is what ends it
    // however late a loaded machine gets there.
    connectSimulator({"--pace", "1"});
    QVERIFY(manager->Start());
    QTRY_VERIFY_WITH_TIMEOUT(!receiver->titles.isEmpty(), 10000);

    // With the timer gone its port refuses, as a port of --refuse does. A killed process may
    // still take one connect while it goes, so it is ended in the order that refuses first.
    simulator->Terminate();
    QTRY_VERIFY_WITH_TIMEOUT(!manager->running, 15000);

    QStringList expected {"0,0,ReadFailed"};
    for (int attempt = 1; attempt <= maxRetries + 1; ++attempt)
        expected.append(QStringLiteral("%1,1,ReopenFailed").arg(attempt));
    QCoreApplication::sendPostedEvents();
    QVERIFY2(receiver->status == expected, qPrintable(receiver->status.join(QStringLiteral(" | "))));

    const QString refused
        = QStringLiteral("Unable to re-open connection with the communication interface. [Failed to connect to "
                         "address '127.0.0.1:%1'. Error occurred while connecting to socket: %2]")
              .arg(port)
              .arg(FormatErrorText(ECONNREFUSED));
    QCOMPARE(log->messages(QStringLiteral("WARNING")).filter(QStringLiteral("Unable to re-open")),
        QStringList(qsizetype(maxRetries + 1), refused));
    QCOMPARE(manager->GetLastError(), refused);
    QVERIFY(!manager->Stop(0, 50));
    QCOMPARE(manager->GetLastError(), QStringLiteral("Unable to stop system: System not running."));
    DataPacket packet;
    QVERIFY(!DataManager::GetDataPacket(packet));
}

void tst_TcpAcquisition::acceptAndCloseIsRetriedAtTheInterval()
{
    // A pause of 5 "seconds" of 100 ms (see init) after every failed attempt, and three retries.
    manager->retryIntervalSeconds = 5;
    manager->maxRetries = 3;
    const QString report = log->folder() + QStringLiteral("/timer-sim.err");
    port = simulator->Start({"--accept-close", "--duration", "60"}, report);
    QVERIFY(port > 0);
    communicator = std::make_unique<TcpSocketCommunicator>(QStringLiteral("127.0.0.1"), port);
    manager->communicator = communicator.get();
    QVERIFY(manager->Start());

    // Every connection that brings no packet is a failed attempt: the thread gives up after the
    // fourth re-open instead of re-opening without pause for ever. It reports them as a refusing
    // peer's: no connection that never brought a packet is announced as established.
    QTRY_VERIFY_WITH_TIMEOUT(!manager->running, 20000);
    QCoreApplication::sendPostedEvents();
    const QStringList expected {
        "0,0,ReadFailed", "1,1,ReopenFailed", "2,1,ReopenFailed", "3,1,ReopenFailed", "4,1,ReopenFailed"};
    QVERIFY2(receiver->status == expected, qPrintable(receiver->status.join(QStringLiteral(" | "))));

    const auto connections = [&report] { return ReadBytes(report).count("closed at once"); };
    QTRY_COMPARE(connections(), 5);
    QCOMPARE(log->messages(QStringLiteral("WARNING")).filter(QStringLiteral("Unable to read data")).size(), 5);
    QCOMPARE(
        log->messages(QStringLiteral("INFO")).filter(QStringLiteral("Connected to server successfully.")).size(), 5);
    QVERIFY(!manager->Stop(0, 50));
}

void tst_TcpAcquisition::quietTimerIsKept()
{
    // A pause of 2 "seconds" of 100 ms after a failed attempt, three retries, and a read time-out
    // of one real second: a thread that took each quiet re-open for a failed attempt would give
    // up after 1 + 4 x 1.2 seconds.
    constexpr int quietSeconds = 8;
    manager->readFailTimeoutSeconds = 1;
    manager->retryIntervalSeconds = 2;
    manager->maxRetries = 3;
    connectSimulator({"--pace", "0.1", "--silent-after", "1", "--silent-for", QString::number(quietSeconds)});
    QVERIFY(manager->Start());
    QTRY_COMPARE_WITH_TIMEOUT(receiver->titles, QStringList {"Packet 1"}, 10000);

    // The timer keeps every connection open and sends nothing: each read times out, each re-open
    // is accepted and times out in turn, and none of that counts against the timer.
    QTRY_VERIFY_WITH_TIMEOUT(receiver->titles.size() >= 2, (quietSeconds + 10) * 1000);
    QCOMPARE(receiver->titles.at(1), QStringLiteral("Packet 2"));
    QVERIFY(manager->running);
    QVERIFY(communicator->IsOpen());
    QCoreApplication::sendPostedEvents();
    QVERIFY2(receiver->status.size() >= 3, qPrintable(receiver->status.join(QStringLiteral(" | "))));
    QCOMPARE(receiver->status.first(), QStringLiteral("0,0,ReadFailed"));
    QCOMPARE(receiver->status.last(), QStringLiteral("-1,1,DataResumed"));
    for (const QString& status : receiver->status.mid(1, receiver->status.size() - 2))
        QCOMPARE(status, QStringLiteral("0,1,ReadFailed"));
    QVERIFY(log->messages(QStringLiteral("WARNING")).filter(QStringLiteral("Unable to re-open")).isEmpty());
    QVERIFY(manager->Stop(0, 50));
}

void tst_TcpAcquisition::stopWakesTheThreadAtOnce_data()
{
    QTest::addColumn<bool>("demoFile");
    // Connected, never sending: the thread waits in a read with a 30-second time-out.
    QTest::newRow("silent timer") << false;
    // The demo file's pace of an hour between records.
    QTest::newRow("demo file") << true;
}

void tst_TcpAcquisition::stopWakesTheThreadAtOnce()
{
    QFETCH(bool, demoFile);
    std::unique_ptr<FileCommunicator> demo;
    if (demoFile) {
        demo = std::make_unique<FileCommunicator>(QStringLiteral(ZAVORA_FIXTURES "/demo/two-packets.txt"), 1h);
        manager->communicator = demo.get();
    } else {
        connectSimulator({"--silent-after", "0"});
    }
    QVERIFY(manager->Start());

    // The shell's waits of 30 and 30 seconds, each second an hour long: a Stop that waited before
    // closing the source would not return before the end of the test.
    manager->SetWaits({.startTimeout = 20s, .second = 1h});
    std::atomic<int> stopped {-1};
    std::thread stopper([&] { stopped = manager->Stop(30, 30) ? 1 : 0; });
    const bool returned = QTest::qWaitFor([&] { return stopped != -1; }, 10000);
    if (!returned) {
        // Let a Stop stuck in its first wait go: a closed connection or file ends the thread.
        if (demo)
            demo->Close();
        simulator->Kill();
    }
    stopper.join();
    QVERIFY2(returned, "Stop waited before it closed the source");
    QCOMPARE(stopped.load(), 1);
    QVERIFY(!manager->running);
    QVERIFY(log->contains(QStringLiteral("INFO"), QStringLiteral("System stopped.")));
    QVERIFY(!manager->communicator->IsOpen());
    SystemManager::Terminate();
    manager = nullptr;
}

QTEST_GUILESS_MAIN(tst_TcpAcquisition)
#include "tst_TcpAcquisition.moc"
