/*
 * Drives one TCP client object through connecting, reading, timing out, cancelling and closing,
 * against real sockets on the loopback interface instead of mocks. Helpers supply the other end: a
 * listener, a plain client that fills its queue, a thread-state probe, and readers for the sample
 * packets. Two further witnesses back up the return values: the captured log, emptied before each
 * test row, and the number of open descriptors, compared before and after a communicator's
 * lifetime. For that count to mean anything, a communicator lives in an inner block that ends
 * before the second count. Race tests open an unrelated file right after a Close, to see whether a
 * reused descriptor number gets touched.
 */
#include "TcpSocketCommunicator.h"

#include "ErrorText.h"
#include "LogCapture.h"
#include "Logger.h"
#include "TimerSimulator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Descriptors open in this process right now.
int openDescriptorCount()
{
    // Compare two results rather than trusting one: listing the directory takes a descriptor of
    // its own, which may be counted as well. The difference between two calls is what shows a
    // leaked socket.
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

// A loopback listener on a free port.
class Listener {
public:
    // Port 0 in the zeroed address asks the kernel for a free port. When a step fails, the
    // constructor returns early and `port` stays 0, so a test can detect the failure by checking
    // for a positive port.
    explicit Listener(int backlog = 8)
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The order matters: bind picks the port, listen makes the kernel complete connections
        // before anyone accepts them, and getsockname overwrites `address` with the port that was
        // chosen.
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) < 0 || ::listen(fd, backlog) < 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) < 0)
            return;
        port = ntohs(address.sin_port);
    }
    ~Listener()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // The object owns its descriptor. A copy would close the same number twice, and the second
    // close could hit whatever had reused it.
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // The next client, or -1 when none arrives within `waitMs`.
    int Accept(int waitMs = 5000) const
    {
        pollfd wait {fd, POLLIN, 0};
        // poll gives 0 on expiry and -1 on error; both become -1 here. Waiting first keeps a
        // missing client from blocking accept and hanging the test run.
        if (::poll(&wait, 1, waitMs) != 1)
            return -1;
        // The caller owns the returned descriptor and has to close it, or the descriptor counts
        // will not match.
        return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    }
    // Looks without accepting, so a waiting client stays in the queue for a later Accept. The zero
    // wait makes this a snapshot of the present moment.
    bool HasPendingClient() const
    {
        pollfd wait {fd, POLLIN, 0};
        return ::poll(&wait, 1, 0) == 1;
    }

    int fd = -1;
    int port = 0;
};

// A port on which nothing listens (bound, then released).
int refusedPort()
{
    // The number is copied out before the destructor closes the listener, so by the time the
    // caller has it, a connect there is refused.
    Listener probe;
    const int port = probe.port;
    return port;
}

// A plain client connected to `port`, used to fill a listener's queue.
int connectPlainClient(int port)
{
    // Non-blocking, so that the call returns at once even if the handshake is not finished. The
    // caller keeps the descriptor open for as long as the client should occupy the queue.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    // EINPROGRESS counts as success: the kernel carries on with the handshake in the background.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Loops because send may take just a part of the data: if 1000 of 3000 bytes are accepted, the
// next call starts at offset 1000. MSG_NOSIGNAL turns a vanished peer into a false result instead
// of a SIGPIPE that would end the test process.
bool sendAll(int fd, const QByteArray& data)
{
    qsizetype offset = 0;
    while (offset < data.size()) {
        const ssize_t sent = ::send(fd, data.constData() + offset, size_t(data.size() - offset), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        offset += sent;
    }
    return true;
}

// Waits (bounded) until thread `tid` sleeps in the kernel, so that a Close meets a blocked call.
void waitUntilSleeping(pid_t tid)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    // 200 rounds of 10 ms give up after about two seconds. Nothing reports that case, so callers
    // have to tolerate a thread that was not seen asleep.
    for (int round = 0; round < 200; ++round) {
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray text = stat.readAll();
            stat.close();
            // The state letter follows the thread name, which stands in parentheses and may itself
            // contain spaces or a ')'. Searching from the end copes with that: in "42 (a) b) S 1"
            // the last ')' is followed by a space and then the S, hence `end + 2`. Any
            // interruptible sleep matches, not just the call under test.
            const qsizetype end = text.lastIndexOf(')');
            if (end >= 0 && text.mid(end + 2, 1) == "S")
                return;
        }
        std::this_thread::sleep_for(10ms);
    }
}

pid_t currentThreadId()
{
    // The /proc task directories are named by the kernel's thread id, which std::thread::id does
    // not give portably.
    return pid_t(::syscall(SYS_gettid));
}

// The packets of the sample file as the simulator sends them: marker to marker, then CR LF.
QByteArrayList fixturePackets()
{
    // An unreadable file gives an empty list, which the data function catches by checking the
    // number of packets.
    QFile file(QStringLiteral(ZAVORA_FIXTURES "/timer-packets.dat"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stream = file.readAll();
    QByteArrayList packets;
    // The marker literals are split in two because a hex escape swallows every hex digit after it:
    // written in one piece, "\x1f1" would be a single, too large character instead of 0x1F
    // followed by '1'.
    for (qsizetype start = stream.indexOf("\x1f"
                                          "1");
         start >= 0; start = stream.indexOf("\x1f"
                                            "1",
                         start + 2)) {
        const qsizetype end = stream.indexOf("\x1f"
                                             "9",
            start);
        // A start marker without an end marker is an incomplete last packet and is left out.
        if (end < 0)
            break;
        // The `+ 2` keeps both bytes of the end marker: with start 10 and end 40 the length is 32,
        // covering bytes 10 to 41.
        packets.append(stream.mid(start, end + 2 - start) + "\r\n");
    }
    return packets;
}

// Reads until `limit` bytes arrived or a Read fails; `failure` gets the failure text (empty
// when the limit was reached).
QByteArray readConnection(TcpSocketCommunicator& communicator, qsizetype limit, QString& failure)
{
    // The result can be longer than `limit`, since the last read takes whatever has arrived: with
    // a limit of 1500, two full reads return 2046 bytes. Callers that compare exact contents have
    // to trim it. Bytes received before a failure are returned too.
    QByteArray received;
    char buffer[1024];
    int bytesRead = 0;
    failure.clear();
    // Bounded: every successful read brings at least one byte.
    while (received.size() < limit) {
        if (!communicator.Read(buffer, 1023, bytesRead)) {
            failure = communicator.GetLastErrorText();
            break;
        }
        received.append(buffer, bytesRead);
    }
    return received;
}

} // namespace

// Qt Test runs the private slots in declaration order. A slot ending in `_data` supplies the rows
// for the slot of the same name, and init runs again before each row.
class tst_TcpSocketCommunicator : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void logOfOneSession();
    void dataThenPeerClose_data();
    void dataThenPeerClose();
    void silentPeerTimesOut();
    void closeFromAnotherThreadWakesRead();
    void closeRacesReadAtAnyMoment();
    void closeInterruptsPendingConnect();
    void unansweredConnectGivesUp();
    void closeDuringOpenTriesNoFurtherAddress_data();
    void closeDuringOpenTriesNoFurtherAddress();
    void cancelHoldsUntilResume();
    void failures_data();
    void failures();
    void openTwiceKeepsConnection();
    void socketLibraryUserCount();
    void formatErrorText_data();
    void formatErrorText();
    void readsFromTimerSimulator_data();
    void readsFromTimerSimulator();

private:
    QStringList logLines() const;

    // Created once and shared by the whole run, which is why tests about log contents rely on it
    // being emptied between rows.
    std::unique_ptr<LogCapture> log;
};

void tst_TcpSocketCommunicator::initTestCase()
{
    log = std::make_unique<LogCapture>();
    // A failure in initTestCase makes Qt Test skip the test functions, so none of them has to
    // check the capture again.
    QVERIFY(log->isValid());
}

void tst_TcpSocketCommunicator::init()
{
    log->clear();
}

void tst_TcpSocketCommunicator::cleanupTestCase()
{
    log.reset();
}

// "[LEVEL]: message" for each entry of the log.
QStringList tst_TcpSocketCommunicator::logLines() const
{
    QStringList lines;
    for (const LogLine& line : log->entries())
        lines.append(QStringLiteral("[%1]: %2").arg(line.level, line.message));
    return lines;
}

// Pins the exact wording, level and order of the log for one ordinary session. The comparison
// comes after the communicator is destroyed, so it also shows that destroying a closed one logs
// nothing further.
void tst_TcpSocketCommunicator::logOfOneSession()
{
    Listener listener;
    {
        // Opened by name on purpose: the log shows both the name as given and the address it
        // resolved to, so the two lines differ.
        TcpSocketCommunicator communicator(QStringLiteral("localhost"), listener.port);
        QVERIFY(communicator.Open());
        const int peer = listener.Accept();
        QVERIFY(peer >= 0);
        QVERIFY(communicator.SetReadFailTimeout(5));
        // Sent before the Read, so that the read finds data waiting and does not depend on the
        // time-out.
        QVERIFY(sendAll(peer, "data"));
        char buffer[16];
        int bytesRead = 0;
        QVERIFY(communicator.Read(buffer, 15, bytesRead));
        communicator.Close();
        QVERIFY(communicator.GetLastErrorText().isEmpty());
        ::close(peer);
    }
    // The resolver has to give the IPv4 loopback as the first address tried; another address ahead
    // of it would add or change lines.
    const QString target = QStringLiteral("%1:%2").arg(QStringLiteral("127.0.0.1")).arg(listener.port);
    const QStringList expected {
        QStringLiteral("[INFO]: TcpSocketCommunicator being used."),
        QStringLiteral("[DEBUG]: Attempting to open TCP-socket connection..."),
        QStringLiteral("[INFO]: Connecting to address 'localhost:%1'...").arg(listener.port),
        QStringLiteral("[INFO]: Attempting to connect to resolved address '") + target + QStringLiteral("'..."),
        QStringLiteral("[DEBUG]: Socket created successfully."),
        QStringLiteral("[DEBUG]: Connected to socket successfully."),
        QStringLiteral("[INFO]: Connected to server successfully."),
        QStringLiteral("[DEBUG]: Socket option set successfully."),
        QStringLiteral("[DEBUG]: Data received from socket successfully."),
        QStringLiteral("[DEBUG]: Attempting to close TCP-socket connection..."),
        QStringLiteral("[DEBUG]: Socket receive shutdown successful."),
        QStringLiteral("[DEBUG]: Socket closed successfully."),
        QStringLiteral("[INFO]: Disconnection from server successfully."),
    };
    QCOMPARE(logLines(), expected);
}

void tst_TcpSocketCommunicator::dataThenPeerClose_data()
{
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<int>("payloadSize");

    // 3000 bytes need at least three reads of up to 1023 bytes, and 12 bytes at least three of up
    // to 5. The last row covers the smallest useful buffer.
    QTest::newRow("buffer of the acquisition thread, 3000 bytes") << 1023 << 3000;
    QTest::newRow("small buffer, several reads") << 5 << 12;
    QTest::newRow("one byte at a time") << 1 << 3;
}

void tst_TcpSocketCommunicator::dataThenPeerClose()
{
    QFETCH(int, maxBytes);
    QFETCH(int, payloadSize);

    QByteArray payload(payloadSize, Qt::Uninitialized);
    // The repeating alphabet makes lost or swapped bytes visible: index 25 is 'Z' and index 26 is
    // 'A' again.
    for (int i = 0; i < payloadSize; ++i)
        payload[i] = char('A' + i % 26);

    Listener listener;
    QVERIFY(listener.port > 0);
    // Taken with the listener already open, so that the communicator's and the peer's sockets
    // alone can change the count.
    const int descriptorsBefore = openDescriptorCount();
    {
        TcpSocketCommunicator communicator(QStringLiteral("127.0.0.1"), listener.port);
        QVERIFY2(communicator.Open(), qPrintable(communicator.GetLastErrorText()));
        QVERIFY(communicator.IsOpen());
        QVERIFY(communicator.GetLastErrorText().isEmpty());
        const int peer = listener.Accept();
        QVERIFY(peer >= 0);
        // The peer leaves before the first Read. TCP still delivers the queued bytes ahead of the
        // end of the stream, so the whole payload has to arrive before the failure.
        QVERIFY(sendAll(peer, payload));
        ::close(peer);

        // The sentinel bytes behind maxBytes show that nothing is written past the count.
        constexpr char sentinel = char(0xAA);
        QByteArray buffer(maxBytes + 16, sentinel);
        QByteArray received;
        bool ok = true;
        int bytesRead = -1;
        // Bounds the loop should the end never be reported. With 3 bytes read singly, rounds 0 to
        // 2 succeed and round 3 fails; the limit of 4 leaves one round to spare.
        for (int round = 0; ok && round <= payloadSize + 1; ++round) {
            // Refilled before each read, as bytes left from the previous one would spoil the
            // comparison below.
            buffer.fill(sentinel);
            ok = communicator.Read(buffer.data(), maxBytes, bytesRead);
            if (!ok)
                break;
            QVERIFY(bytesRead >= 1);
            QVERIFY(bytesRead <= maxBytes);
            // Compares from `bytesRead` on, not from `maxBytes`, so the unused part of the
            // permitted range has to stay untouched as well.
            QCOMPARE(buffer.mid(bytesRead), QByteArray(buffer.size() - bytesRead, sentinel));
            received.append(buffer.left(bytesRead));
        }
        QVERIFY(!ok);
        QCOMPARE(received, payload);
        // The failed call resets the count, so a caller cannot mistake the count of the previous
        // read for new data.
        QCOMPARE(bytesRead, 0);
        QCOMPARE(communicator.GetLastErrorText(), QStringLiteral("Data could not be read. Socket connection closed."));
        // The peer ended the connection: no time-out.
        QVERIFY(!communicator.ReadTimedOut());
        QVERIFY(!communicator.IsOpen());

        communicator.Close();
        // The failed Read already gave up the socket, so this Close has nothing left to close and
        // reports that. The trailing space belongs to the message.
        QCOMPARE(communicator.GetLastErrorText(), QStringLiteral("Failed to close connection. "));
        const QStringList lines = logLines();
        QVERIFY(lines.contains(QStringLiteral("[WARNING]: Data could not be read. Socket connection closed.")));
        QCOMPARE(lines.last(), QStringLiteral("[WARNING]: Failed to close connection. "));
    }
    QCOMPARE(openDescriptorCount(), descriptorsBefore);
}

void tst_TcpSocketCommunicator::silentPeerTimesOut()
{
    Listener listener;
    TcpSocketCommunicator communicator(QStringLiteral("127.0.0.1"), listener.port);
    QVERIFY(communicator.Open());
    const int peer = listener.Accept();
    QVERIFY(peer >= 0);
    // The unit is seconds, as the limits on the measured wait show. The peer stays open until Read
    // has returned, so its leaving cannot be what ends the read.
    QVERIFY(communicator.SetReadFailTimeout(1));

    char buffer[1024] = {};
    int bytesRead = -1;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!communicator.Read(buffer, 1023, bytesRead));
    const qint64 waited = clock.elapsed();
    ::close(peer);

    // The time-out, not some other failure, ended the read.
    QVERIFY2(waited >= 900, qPrintable(QString::number(waited)));
    QVERIFY2(waited < 10000, qPrintable(QString::number(waited)));
    QCOMPARE(bytesRead, 0);
    // A receive that runs into its socket time-out fails with EAGAIN, and that code has to reach
    // the error text unchanged.
    QCOMPARE(communicator.GetLastErrorText(),
        QStringLiteral("Data could not be read. Error occurred while receiving data from socket: ")
            + FormatErrorText(EAGAIN));
    QVERIFY(communicator.ReadTimedOut());
    QVERIFY(!communicator.IsOpen());
}

void tst_TcpSocketCommunicator::closeFromAnotherThreadWakesRead()
{
    Listener listener;
    const int descriptorsBefore = openDescriptorCount();
    // Declared outside the block so that it outlives the communicator: a second close in the
    // destructor would be noticed too.
    int stranger = -1;
    {
        TcpSocketCommunicator communicator(QStringLiteral("127.0.0.1"), listener.port);
        QVERIFY(communicator.Open());
        const int peer = listener.Accept();
        QVERIFY(peer >= 0);

        std::atomic<pid_t> readerId {0};
        int bytesRead = -1;
        // The future's destructor waits for the thread. `release` is declared later and therefore
        // destroyed first, so on an early return the peer closes, and ends the read, before that
        // wait begins.
        auto reader = std::async(std::launch::async, [&] {
            readerId = currentThreadId();
            char buffer[1024] = {};
            return communicator.Read(buffer, 1023, bytesRead);
        });
        // Should Close fail to wake the reader, the peer's leaving still does, so that a
        // failure is reported rather than hanging here.
        auto release = qScopeGuard([peer] { ::close(peer); });
        // The id has to be known before its state can be looked up; 0 means the thread has not
        // started yet.
        QTRY_VERIFY(readerId.load() != 0);
        waitUntilSleeping(readerId.load());

        communicator.Close();
        // Takes the lowest free number: the socket's, if it was already given back. A second
        // close of that number would hit this file, and a reader still using it would read it.
        stranger = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        QVERIFY(stranger >= 0);

        // No time-out was set for this connection, so a Read finishing within a second was ended
        // by the Close.
        QVERIFY(reader.wait_for(1s) == std::future_status::ready);
        // get also synchronises with the reader, which makes it valid to look at `bytesRead` from
        // this thread afterwards.
        QVERIFY(!reader.get());
        QCOMPARE(bytesRead, 0);
        // The Close ended the read, not a time-out.
        QVERIFY(!communicator.ReadTimedOut());
        QVERIFY(!communicator.IsOpen());
        QVERIFY(logLines().contains(QStringLiteral("[INFO]: Disconnection from server successfully.")));
    }
    // F_GETFD fails on a closed descriptor, so success means that neither the reader nor the
    // destructor closed the reused number.
    QVERIFY(::fcntl(stranger, F_GETFD) != -1);
    ::close(stranger);
    QCOMPARE(openDescriptorCount(), descriptorsBefore);
}

void tst_TcpSocketCommunicator::closeRacesReadAtAnyMoment()
{
    // Close meets the reader at every stage of Read: before it looked at the socket, between
    // taking the descriptor and receiving, and inside the receive. In none of them may the
    // reader touch a descriptor number that was given back and reused.
    Listener listener;
    // Changed just for the 300 rounds. The guard puts level 4 back even when a check returns
    // early, as later tests compare log lines.
    Logger::SetLevel(0);
    auto restoreLevel = qScopeGuard([] { Logger::SetLevel(4); });
    const int descriptorsBefore = openDescriptorCount();
    {
        TcpSocketCommunicator communicator(QStringLiteral("127.0.0.1"), listener.port);
        // Which text appears depends on where the Close lands. A receive ended by the shutdown
        // reports a closed connection; a Read that finds no socket to work with reports an invalid
        // handle. Either is correct, and a third text is a failure.
        const QStringList expected {
            QStringLiteral("Data could not be read. Socket connection closed."),
            QStringLiteral(
                "Data could not be read. Error occurred while receiving data from socket: Invalid socket handle."),
        };
        for (int round = 0; round < 300; ++round) {
            // The same object is reopened in each round, so nothing left over from the previous
            // Close may block the next Open or end its read.
            QVERIFY(communicator.Open());
            const int peer = listener.Accept();
            QVERIFY(peer >= 0);
            bool ok = true;
            QString text;
            // `ok` and `text` are plain variables: the reader writes them and this thread looks at
            // them after join, which orders the accesses.
            std::thread reader([&] {
                char buffer[64];
                int bytesRead = 0;
                ok = communicator.Read(buffer, 63, bytesRead);
                text = communicator.GetLastErrorText();
            });
            // Rounds 1, 4, 7 and so on give up the processor before closing, which shifts the
            // Close towards a later stage of Read. The other rounds close right after the thread
            // is created.
            if (round % 3 == 1)
                std::this_thread::yield();
            communicator.Close();
            const int stranger = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            reader.join();
            // Recorded here and checked after the clean-up. The checks stand behind join because a
            // QVERIFY that returned with the thread still joinable would terminate the process.
            const bool strangerIntact = ::fcntl(stranger, F_GETFD) != -1;
            ::close(stranger);
            ::close(peer);
            QVERIFY(!ok);
            QVERIFY2(expected.contains(text), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(text)));
            QVERIFY(strangerIntact);
        }
    }
    QCOMPARE(openDescriptorCount(), descriptorsBefore);
}

void tst_TcpSocketCommunicator::closeInterruptsPendingConnect()
{
    // With a backlog of 0 the first client fills the queue and the kernel drops the SYN of the
    // next one, so its connect stays unanswered.
    Listener listener(0);
    const int filler = connectPlainClient(listener.port);
    QVERIFY(filler >= 0);
    // Counted with the filler already connected. It is therefore closed after the second count,
    // not before.
    const int descriptorsBefore = openDescriptorCount();
    {
        TcpSocketCommunicator communicator(QStringLiteral("127.0.0.1"), listener.port);
        std::atomic<pid_t> openerId {0};
        auto opener = std::async(std::launch::async, [&] {
            openerId = currentThreadId();
            return communicator.Open();
        });
        QTRY_VERIFY(openerId.load() != 0);
        waitUntilSleeping(openerId.load());
        // A time-out is the wanted result here: it shows that the connect is still pending, so the
        // Close that follows really interrupts something.
        QVERIFY2(opener.wait_for(200ms) == std::future_status::timeout, "the connect was answered");

        communicator.Close();
        QVERIFY(opener.wait_for(1s) == std::future_status::ready);
        QVERIFY(!opener.get());
        QVERIFY(!communicator.IsOpen());
        // ECANCELED distinguishes an attempt ended by Close from one the peer refused or left
        // unanswered.
        QCOMPARE(communicator.GetLastErrorText(),
            QStringLiteral("Failed to connect to address '127.0.0.1:%1'. Error occurred while connecting to socket: ")
                    .arg(listener.port)
                + FormatErrorText(ECANCELED));

        // An interrupted attempt does not spoil the next one.
        const int accepted = listener.Accept();
        // This is the filler client. Taking it out of the queue makes room, so the connect below
        // can be answered.
        QVERIFY(accepted >= 0);
        ::close(accepted);
        // The macro may evaluate Open more than once. That does no harm, since Open on an open
        // connection succeeds and keeps it, as openTwiceKeepsConnection shows.
        QTRY_VERIFY(communicator.Open());
        QVERIFY(communicator.IsOpen());
    }
    QCOMPARE(openDescriptorCount(), descriptorsBefore);
    ::close(filler);
}

void tst_TcpSocketCommunicator::unansweredConnectGivesUp()
{
    Listener listener(0);
    const int filler = connectPlainClient(listener.port);
    QVERIFY(filler >= 0);
    const int descriptorsBefore = openDescriptorCount();
    {
        TcpSocketCommunicator communicator(QStringLiteral("127.0.0.1"), listener.port);
        // Milliseconds, unlike the read time-out. Shortened so that the test need not sit through
        // the regular limit; the check below accepts 250 to allow for clock granularity.
        communicator.SetConnectTimeoutForTests(300);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!communicator.Open());
        QVERIFY(clock.elapsed() >= 250);
        // Giving up by itself reports ETIMEDOUT, whereas a Close during the connect reports
        // ECANCELED.
        QCOMPARE(communicator.GetLastErrorText(),
            QStringLiteral("Failed to connect to address '127.0.0.1:%1'. Error occurred while connecting to socket: ")
                    .arg(listener.port)
                + FormatErrorText(ETIMEDOUT));
        QVERIFY(!communicator.IsOpen());
    }
    QCOMPARE(openDescriptorCount(), descriptorsBefore);
    ::close(filler);
}

// Cancel differs from Close in lasting: a Close leaves the next Open free to succeed, while after
// Cancel attempts fail until Resume. The test covers a Cancel both without a connection and during
// one.
void tst_TcpSocketCommunicator::cancelHoldsUntilResume()
{
    Listener listener;
    const QString cancelled
        = QStringLiteral("Failed to connect to address '127.0.0.1:%1'. Error occurred while connecting to socket: ")
              .arg(listener.port)
        + FormatErrorText(ECANCELED);
    TcpSocketCommunicator communicator(QStringLiteral("127.0.0.1"), listener.port);

    // An open that begins after the cancel, as one that a Close just before it could not end,
    // fails at once: nothing is resolved or connected.
    communicator.Cancel();
    QVERIFY(!communicator.Open());
    QCOMPARE(communicator.GetLastErrorText(), cancelled);
    // The log shows that no address was tried, and the empty queue below shows that no connect
    // reached the listener.
    QCOMPARE(logLines().filter(QStringLiteral("Attempting to connect to resolved address")).size(), 0);
    QVERIFY(!listener.HasPendingClient());
    // Without a socket there is nothing to close, and no failed close is logged.
    QCOMPARE(logLines().filter(QStringLiteral("Failed to close connection.")).size(), 0);

    communicator.Resume();
    QVERIFY(communicator.Open());
    const int accepted = listener.Accept();
    QVERIFY(accepted >= 0);
    // Cancelling an open connection closes it, and it stays cancelled.
    communicator.Cancel();
    QVERIFY(!communicator.IsOpen());
    QVERIFY(!communicator.Open());
    // The second Open fails with the same text as an attempt cancelled beforehand, although the
    // listener would have answered it.
    QCOMPARE(communicator.GetLastErrorText(), cancelled);
    ::close(accepted);
}

void tst_TcpSocketCommunicator::closeDuringOpenTriesNoFurtherAddress_data()
{
    // The resolver's answer: a listening port (true) or a refusing one (false), in order.
    QTest::addColumn<QList<bool>>("listening");
    QTest::addColumn<int>("closeBefore"); // the address whose connect a Close precedes; -1: none
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("attempts"); // addresses tried
    QTest::addColumn<int>("reached"); // the address whose listener gets the client; -1: none

    // The first address is refused and the search goes on, giving two attempts and a client at
    // index 1.
    QTest::newRow("no Close: the first refuses, the second answers")
        << QList<bool> {false, true} << -1 << true << 2 << 1;
    // Either address would answer, so one attempt and no client show that the Close ended the
    // whole search and not just the first connect.
    QTest::newRow("Close before the first of two connects") << QList<bool> {true, true} << 0 << false << 1 << -1;
    // The refusal at index 0 leads to index 1, where the Close strikes before connecting. The
    // second attempt is thus logged, but its listener gets no client.
    QTest::newRow("Close before the second connects") << QList<bool> {false, true} << 1 << false << 2 << -1;
}

void tst_TcpSocketCommunicator::closeDuringOpenTriesNoFurtherAddress()
{
    QFETCH(QList<bool>, listening);
    QFETCH(int, closeBefore);
    QFETCH(bool, opens);
    QFETCH(int, attempts);
    QFETCH(int, reached);

    std::vector<std::unique_ptr<Listener>> listeners;
    std::vector<sockaddr_in> addresses;
    for (const bool listens : listening) {
        int port = 0;
        if (listens) {
            listeners.push_back(std::make_unique<Listener>());
            port = listeners.back()->port;
        } else {
            // The empty entry keeps both vectors in step, so that index i means the same address
            // in each of them.
            listeners.push_back(nullptr);
            port = refusedPort();
        }
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(quint16(port));
        addresses.push_back(address);
    }
    const int descriptorsBefore = openDescriptorCount();
    {
        TcpSocketCommunicator communicator(QStringLiteral("timer.example"), 4000);
        // Replaces the resolver's answer. The host name and port 4000 then appear in the messages,
        // while the connects go to the loopback ports collected above.
        communicator.SetResolvedAddressesForTests(addresses);
        // The Close comes from the opening thread itself at the exact moment between creating
        // the socket and connecting it, where another thread's Close may land.
        communicator.SetBeforeConnectForTests([&](int index) {
            // With `closeBefore` at -1 no index matches and the hook does nothing.
            if (index == closeBefore)
                communicator.Close();
        });
        QCOMPARE(communicator.Open(), opens);
        QCOMPARE(communicator.IsOpen(), opens);
        if (!opens) {
            QCOMPARE(communicator.GetLastErrorText(),
                QStringLiteral("Failed to connect to address 'timer.example:4000'. Error occurred while connecting to "
                               "socket: ")
                    + FormatErrorText(ECANCELED));
        }
        QCOMPARE(logLines().filter(QStringLiteral("Attempting to connect to resolved address")).size(), attempts);
        for (std::size_t i = 0; i < listeners.size(); ++i) {
            if (!listeners[i])
                continue;
            // The expected client gets up to five seconds; for the others a look without waiting
            // is enough, because Open has already returned.
            const int client = listeners[i]->Accept(int(i) == reached ? 5000 : 0);
            QCOMPARE(client >= 0, int(i) == reached);
            if (client >= 0)
                ::close(client);
        }
        communicator.Close();

        // A Close during one Open does not spoil the next.
        if (!opens && reached < 0 && listening.back()) {
            // The hook has to go first, or it would close the connection attempt again at the same
            // index.
            communicator.SetBeforeConnectForTests({});
            QVERIFY(communicator.Open());
            communicator.Close();
        }
    }
    QCOMPARE(openDescriptorCount(), descriptorsBefore);
}

void tst_TcpSocketCommunicator::failures_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("expected");
    // The resolver's own text varies with the system: only the part before it is fixed.
    QTest::addColumn<bool>("prefixOnly");

    // Each row names one operation on a fresh communicator and the text it should leave behind.
    // The rows with a wrong port expect the resolver's error, which means the number is rejected
    // before a connect is tried.
    const QString loopback = QStringLiteral("127.0.0.1");
    const QString badPort = QStringLiteral("Error occurred while resolving the specified address: ")
        + FormatResolverError(EAI_SERVICE, 0);
    auto failedConnect = [](const QString& address, int port) {
        return QStringLiteral("Failed to connect to address '") + address + u':' + QString::number(port)
            + QStringLiteral("'. ");
    };

    QTest::newRow("read before open")
        << loopback << 5000 << "read"
        << "Data could not be read. Error occurred while receiving data from socket: Invalid socket handle." << false;
    QTest::newRow("time-out before open")
        << loopback << 5000 << "timeout"
        << "Failed to set read fail timeout. Error occurred while setting socket option: Invalid socket handle."
        << false;
    QTest::newRow("close before open") << loopback << 5000 << "close"
                                       << "Failed to close connection. " << false;
    // Names under `.invalid` are reserved and do not resolve. The expected text ends where the
    // resolver's own wording begins.
    QTest::newRow("unresolvable host") << "host.invalid" << 5000 << "open"
                                       << failedConnect("host.invalid", 5000)
            + "Error occurred while resolving the specified address: "
                                       << true;
    // Fetched once, so that the address opened and the port in the expected text agree.
    const int refused = refusedPort();
    QTest::newRow("refused port") << loopback << refused << "open"
                                  << failedConnect(loopback, refused)
            + "Error occurred while connecting to socket: " + FormatErrorText(ECONNREFUSED)
                                  << false;
    // Cut at the first such character the name would read "127.0.0.1" and be refused instead.
    const QString wideHost = loopback + QChar(0x0100);
    QTest::newRow("host beyond single-byte text") << wideHost << refused << "open"
                                                  << failedConnect(wideHost, refused)
            + "Error occurred while resolving the specified address: " + FormatResolverError(EAI_NONAME, 0)
                                                  << false;
    QTest::newRow("port 0") << loopback << 0 << "open" << failedConnect(loopback, 0) + badPort << false;
    QTest::newRow("port 70000") << loopback << 70000 << "open" << failedConnect(loopback, 70000) + badPort << false;
    QTest::newRow("port -1") << loopback << -1 << "open" << failedConnect(loopback, -1) + badPort << false;
    // The largest 32-bit int has ten digits, so it also tests the conversion of the port to text.
    QTest::newRow("port beyond nine digits")
        << loopback << 2147483647 << "open" << failedConnect(loopback, 2147483647) + badPort << false;
}

void tst_TcpSocketCommunicator::failures()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QString, operation);
    QFETCH(QString, expected);
    QFETCH(bool, prefixOnly);

    const int descriptorsBefore = openDescriptorCount();
    {
        TcpSocketCommunicator communicator(address, port);
        bool ok = true;
        if (operation == u"open") {
            ok = communicator.Open();
        } else if (operation == u"read") {
            char buffer[16] = {};
            int bytesRead = -1;
            ok = communicator.Read(buffer, 15, bytesRead);
            // Starting from -1 shows that the failing Read itself sets the count to 0.
            QCOMPARE(bytesRead, 0);
        } else if (operation == u"timeout") {
            ok = communicator.SetReadFailTimeout(10);
        } else {
            // Close returns nothing, so the result is set by hand to pass the shared check below.
            // The error text carries the real verdict for this row.
            communicator.Close();
            ok = false;
        }
        QVERIFY(!ok);
        QVERIFY(!communicator.IsOpen());
        const QString text = communicator.GetLastErrorText();
        if (prefixOnly) {
            QVERIFY2(text.startsWith(expected), qPrintable(text));
            // Something has to follow the fixed part, or the resolver's reason would be missing
            // from the message.
            QVERIFY2(text.size() > expected.size(), qPrintable(text));
        } else {
            QCOMPARE(text, expected);
        }
        // The log holds one byte per character.
        QString logged = text;
        for (QChar& c : logged) {
            if (c.unicode() > 0xFF)
                c = u'?';
        }
        // Compared while the communicator still exists, so the destructor cannot add a later line.
        QCOMPARE(logLines().last(), QStringLiteral("[WARNING]: ") + logged);
    }
    // A failed attempt keeps no socket.
    QCOMPARE(openDescriptorCount(), descriptorsBefore);
}

void tst_TcpSocketCommunicator::openTwiceKeepsConnection()
{
    Listener listener;
    const int descriptorsBefore = openDescriptorCount();
    {
        TcpSocketCommunicator communicator(QStringLiteral("127.0.0.1"), listener.port);
        QVERIFY(communicator.Open());
        const int peer = listener.Accept();
        QVERIFY(peer >= 0);

        // A second Open counts as success: it logs a warning but leaves the error text empty. The
        // queue staying empty below shows that no second connect was made behind it.
        QVERIFY(communicator.Open());
        QVERIFY(communicator.GetLastErrorText().isEmpty());
        QCOMPARE(logLines().last(), QStringLiteral("[WARNING]: Connection already open."));
        QVERIFY(!listener.HasPendingClient());

        // Still the first connection.
        QVERIFY(sendAll(peer, "ping"));
        char buffer[16] = {};
        int bytesRead = 0;
        QVERIFY(communicator.Read(buffer, 15, bytesRead));
        QCOMPARE(QByteArray(buffer, bytesRead), QByteArray("ping"));
        ::close(peer);
        // Deleted while open: its socket goes with it.
    }
    // `peer` is closed inside the block, so a difference here would come from the communicator's
    // own socket.
    QCOMPARE(openDescriptorCount(), descriptorsBefore);
}

void tst_TcpSocketCommunicator::socketLibraryUserCount()
{
    // Other users may exist already, so the test checks changes from this value rather than
    // absolute numbers.
    const int before = TcpSocketCommunicator::WinsockUserCount();
    auto first = std::make_unique<TcpSocketCommunicator>(QStringLiteral("127.0.0.1"), 1);
    auto second = std::make_unique<TcpSocketCommunicator>(QStringLiteral("127.0.0.1"), 2);
    // Neither object has been opened: the count follows the lifetime of the objects, not their
    // connections.
    QCOMPARE(TcpSocketCommunicator::WinsockUserCount(), before + 2);
    first.reset();
    QCOMPARE(TcpSocketCommunicator::WinsockUserCount(), before + 1);
    second.reset();
    QCOMPARE(TcpSocketCommunicator::WinsockUserCount(), before);
}

void tst_TcpSocketCommunicator::formatErrorText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");
    // An empty expectation stands for "the system's own one-line text".
    QTest::newRow("no error") << 0 << QString();
    QTest::newRow("connection refused") << int(ECONNREFUSED) << QString();
    QTest::newRow("time-out of a receive") << int(EAGAIN) << QString();
    // The number in parentheses is the low 16 bits of the code: 0x12340001 & 0xFFFF is 1, and for
    // -1 it is 0xFFFF, or 65535. The hexadecimal part shows all 32 bits.
    QTest::newRow("high bits set") << 0x12340001 << QStringLiteral("Unknown error 0x12340001 (1)");
    QTest::newRow("minus one") << -1 << QStringLiteral("Unknown error 0xffffffff (65535)");
}

void tst_TcpSocketCommunicator::formatErrorText()
{
    QFETCH(int, code);
    QFETCH(QString, expected);

    const QString text = FormatErrorText(code);
    // Code 0 has an empty expectation as well, so it is handled first; otherwise it would fall
    // into the branch that demands some system text.
    if (code == 0) {
        QVERIFY(text.isEmpty());
    } else if (expected.isEmpty()) {
        QVERIFY(!text.isEmpty());
        // System texts can end in a line break, which would split a log entry in two.
        QVERIFY(!text.contains(u'\r'));
        QVERIFY(!text.contains(u'\n'));
        QVERIFY2(!text.startsWith(QStringLiteral("Unknown error")), qPrintable(text));
    } else {
        QCOMPARE(text, expected);
    }
}

void tst_TcpSocketCommunicator::readsFromTimerSimulator_data()
{
    QTest::addColumn<QStringList>("options");
    // Bytes without any marker that come before `first`.
    QTest::addColumn<int>("junkBefore");
    // What the first connection delivers, and how it ends: "open" (still sending), "closed",
    // "cut" (closed after a true beginning of `first`) or "silent" (the read time-out ends it).
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QString>("firstEnd");
    // The beginning of the next connection; empty when none is made.
    QTest::addColumn<QByteArray>("second");

    const QByteArrayList packets = fixturePackets();
    // Leaves before the packets are indexed below, so a sample file that is missing or changed
    // fails here with a clear cause.
    QVERIFY(packets.size() == 3);
    const QByteArray all = packets.join();
    const QStringList fast {"--pace", "0"};

    // After the third packet the first one comes again, which shows that the simulator starts over
    // at the end of the file.
    QTest::newRow("whole packets, looping") << fast << 0 << all + packets[0] << "open" << QByteArray();
    // Three-byte chunks spread a packet over many sends, so the reader has to join the pieces
    // without loss.
    QTest::newRow("tiny chunks") << fast + QStringList {"--chunk-size", "3", "--chunk-pause", "0.001"} << 0 << all
                                 << "open" << QByteArray();
    // Once the packets are sent the connection stays open, so the read time-out ends it rather
    // than a close.
    QTest::newRow("once") << fast + QStringList {"--once"} << 0 << all << "silent" << QByteArray();
    QTest::newRow("closed after one packet")
        << fast + QStringList {"--close-after", "1"} << 0 << packets[0] << "closed" << packets[1];
    // `first` holds both packets although the second is cut: the received bytes need only be a
    // true beginning of it. The cut packet counts as undelivered and is therefore expected again,
    // whole, on the next connection.
    QTest::newRow("closed in the middle of a packet")
        << fast + QStringList {"--close-mid-packet", "1"} << 0 << packets[0] + packets[1] << "cut" << packets[1];
    QTest::newRow("silent after one packet")
        << fast + QStringList {"--silent-after", "1"} << 0 << packets[0] << "silent" << packets[1];
    QTest::newRow("flood without markers")
        << fast + QStringList {"--flood", "100000"} << 100000 << packets[0] << "open" << QByteArray();
}

void tst_TcpSocketCommunicator::readsFromTimerSimulator()
{
    QFETCH(QStringList, options);
    QFETCH(int, junkBefore);
    QFETCH(QByteArray, first);
    QFETCH(QString, firstEnd);
    QFETCH(QByteArray, second);

    TimerSimulator simulator;
    const int port = simulator.Start(
        QStringList {QStringLiteral(ZAVORA_FIXTURES "/timer-packets.dat"), "--duration", "60"} + options);
    QVERIFY(port > 0);

    TcpSocketCommunicator communicator(QStringLiteral("127.0.0.1"), port);
    QVERIFY2(communicator.Open(), qPrintable(communicator.GetLastErrorText()));
    // Short, because the "silent" rows have to wait it out before their read fails.
    QVERIFY(communicator.SetReadFailTimeout(1));

    QString failure;
    // Read one byte past what is expected, to see that nothing more comes.
    const qsizetype limit = junkBefore + first.size() + (firstEnd == u"open" ? 0 : 1);
    const QByteArray received = readConnection(communicator, limit, failure);
    QVERIFY(received.size() >= junkBefore);
    // The filler bytes contain no marker byte, so a packet cannot begin inside them.
    QVERIFY(!received.left(junkBefore).contains('\x1f'));
    const QByteArray rest = received.mid(junkBefore);
    if (firstEnd == u"cut") {
        QVERIFY(!rest.isEmpty());
        // Strictly shorter than both packets together; equal size would mean that nothing had been
        // cut.
        QVERIFY(rest.size() < first.size());
        QVERIFY(first.startsWith(rest));
        // Whatever was sent of the cut packet stops short of its end marker.
        QVERIFY(!rest.endsWith("\x1f"
                               "9\r\n"));
    } else if (firstEnd == u"open") {
        // A read may bring more than was asked for.
        QCOMPARE(rest.left(first.size()), first);
    } else {
        QCOMPARE(rest, first);
    }
    if (firstEnd == u"open")
        QVERIFY(failure.isEmpty());
    else if (firstEnd == u"silent")
        QCOMPARE(failure,
            QStringLiteral("Data could not be read. Error occurred while receiving data from socket: ")
                + FormatErrorText(EAGAIN));
    else
        QCOMPARE(failure, QStringLiteral("Data could not be read. Socket connection closed."));
    // In the rows where the read failed, the connection is gone already and this Close reports an
    // error. The result is ignored, as what matters is a clean start for the next Open.
    communicator.Close();

    if (second.isEmpty())
        return;
    // The next connection starts with the first packet that was not delivered whole.
    QVERIFY2(communicator.Open(), qPrintable(communicator.GetLastErrorText()));
    // Longer than before: a time-out is a failure in this part, so a slow machine gets more room.
    QVERIFY(communicator.SetReadFailTimeout(5));
    const QByteArray next = readConnection(communicator, second.size(), failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Trimmed because the simulator goes on sending and the last read may include part of the
    // following packet.
    QCOMPARE(next.left(second.size()), second);
    communicator.Close();
    // Unlike the Close after a failed read, this one ends a live connection and has to leave no
    // error.
    QVERIFY(communicator.GetLastErrorText().isEmpty());
}

// Supplies main with a QCoreApplication, so no display is needed. The moc file has to be included
// below because the Q_OBJECT class is declared in a source file instead of a header.
QTEST_GUILESS_MAIN(tst_TcpSocketCommunicator)
#include "tst_TcpSocketCommunicator.moc"
