/*
 * Drives a FileCommunicator against real files and special paths, checking the bytes that
 * consecutive reads deliver, the error text left behind, the lines logged and the descriptors
 * held. A new LogCapture is made before each test, and its folder also holds the demo file, so a
 * path can be built only once init has run. Most tests use a pace of 0 ms so that reads do not
 * wait; the one with a long pace needs the wait itself. The tests that look at threads and
 * descriptors read /proc, which ties them to Linux.
 */
#include "AcquisitionTestSupport.h"
#include "ErrorText.h"
#include "FileCommunicator.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Read gets this as its limit, while buffers have one byte more, because a full read of 1023 bytes
// still puts a NUL at index 1023.
constexpr int maxBytes = 1023;
// Read leaves this text when no file is open: before the first Open, after a refused one and after
// a Close, even one that interrupts a running Read.
const QString invalidHandle
    = QStringLiteral("Data could not be read. Error occurred while receiving data from file: Invalid file handle.");

// The state letter of one of this process's threads ('S' while it sleeps in a wait).
char threadState(pid_t tid)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    // '?' never equals 'S', so a caller that polls for a sleeping thread simply tries again.
    if (!stat.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray line = stat.readAll();
    // The thread name stands in parentheses and may itself contain ')' or spaces, so the search
    // runs from the end. In "12 (a) b) S 1" the last ')' is followed by a space and then the
    // state, hence close + 2.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line[close + 2] : '?';
}

} // namespace

class tst_FileCommunicator : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void replay_data();
    void replay();
    void openFailsOnAMissingFile();
    void specialFilesAreRefused_data();
    void specialFilesAreRefused();
    void closeTwiceAndReopenRestarts();
    void cancelHoldsUntilResume();
    void readWhenClosedKeepsItsText();
    void closeFromAnotherThreadWakesTheRead();
    void closeRacingReadsLeavesNoStream();
    void destructorClosesTheFile();

private:
    QString writeDemo(const QByteArray& bytes) const;
    std::unique_ptr<LogCapture> log;
};

void tst_FileCommunicator::init()
{
    log = std::make_unique<LogCapture>();
    QVERIFY(log->isValid());
}

void tst_FileCommunicator::cleanup()
{
    log.reset();
}

QString tst_FileCommunicator::writeDemo(const QByteArray& bytes) const
{
    const QString path = log->folder() + QStringLiteral("/demo.txt");
    QFile file(path);
    // QVERIFY returns without a value and so cannot be used in a function that returns a path; a
    // failed write only warns here. The file is flushed and closed when it leaves scope, before
    // the caller can open the path.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qWarning("cannot write the demo file");
    return path;
}

void tst_FileCommunicator::replay_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("deliveries"); // what consecutive Reads give

    const QByteArray p1 = packetBytes("One");
    const QByteArray p2 = packetBytes("Two");
    // A delivery ends after an end marker or at the end of the file, so the "\r\n" behind p1 opens
    // the second delivery. "\r\nend" has no marker and comes as the rest of the file; the read
    // after it starts again at p1.
    QTest::newRow("two packets and trailing text")
        << p1 + "\r\n" + p2 + "\r\nend" << QList<QByteArray> {p1, "\r\n" + p2, "\r\nend", p1, "\r\n" + p2};
    // Nothing is left after p2, so one read succeeds with zero bytes before the replay starts
    // over.
    QTest::newRow("file ending at an end marker") << p1 + "\r\n" + p2 << QList<QByteArray> {p1, "\r\n" + p2, "", p1};
    QTest::newRow("no end marker") << marked("1,never ends\r\n")
                                   << QList<QByteArray> {marked("1,never ends\r\n"), marked("1,never ends\r\n")};
    QTest::newRow("empty file") << QByteArray() << QList<QByteArray> {"", ""};

    QByteArray long1500 = marked("1,Long\r\n");
    // The 2 leaves room for the closing U+001F and '9', which makes the packet exactly 1500 bytes.
    // It arrives as 1023 and 477 bytes, and the second read stops at the end marker although p1
    // follows.
    long1500 += QByteArray(1500 - long1500.size() - 2, 'x');
    long1500 += marked("9");
    QTest::newRow("1,500-byte packet") << long1500 + p1
                                       << QList<QByteArray> {long1500.left(1023), long1500.mid(1023), p1};

    // The end marker's U+001F is the last byte of a full read: the next read ends after the '9'.
    QByteArray cut = marked("1,Cut\r\n");
    // Padding to 1022 bytes puts U+001F at index 1022 and the '9' at 1023. The reader has to
    // remember the half marker between reads; otherwise p1 would be joined to the "9".
    cut += QByteArray(1022 - cut.size(), 'y');
    cut += marked("9");
    QTest::newRow("end marker cut by a full read") << cut + p1 << QList<QByteArray> {cut.left(1023), "9", p1};
}

void tst_FileCommunicator::replay()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, deliveries);

    FileCommunicator source(writeDemo(file), 0ms);
    QVERIFY(source.SetReadFailTimeout(10));
    QVERIFY(source.Open());
    QVERIFY(source.IsOpen());
    for (const QByteArray& expected : deliveries) {
        char buffer[maxBytes + 1];
        // The filler is not zero, so finding '\0' at buffer[bytesRead] proves that Read wrote the
        // terminator. Likewise, the -1 below shows that the count is set even for an empty
        // delivery.
        std::memset(buffer, 0x55, sizeof buffer);
        int bytesRead = -1;
        QVERIFY(source.Read(buffer, maxBytes, bytesRead));
        QCOMPARE(QByteArray(buffer, bytesRead), expected);
        QCOMPARE(buffer[bytesRead], '\0');
        QCOMPARE(source.GetLastErrorText(), QString());
    }
    source.Close();
}

void tst_FileCommunicator::openFailsOnAMissingFile()
{
    const QString path = log->folder() + QStringLiteral("/missing.txt");
    FileCommunicator source(path, 0ms);
    QVERIFY(!source.Open());
    QVERIFY(!source.IsOpen());
    // A missing file adds no reason after the final space, unlike the special files, whose text
    // goes on with one.
    QCOMPARE(source.GetLastErrorText(), QStringLiteral("Failed to open file '%1:'. ").arg(path));
    // The connecting line is logged even though the open fails.
    QCOMPARE(
        log->messages(QStringLiteral("INFO")), QStringList {QStringLiteral("Connecting to File '%1...").arg(path)});
}

void tst_FileCommunicator::specialFilesAreRefused_data()
{
    // "fifo" and "directory" tell the test to create such an entry in the log folder; another
    // value, such as /dev/zero, is used as the path itself.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // A FIFO without a writer blocked the open for ever, and with it every IsOpen and Close.
    QTest::newRow("FIFO") << "fifo"
                          << "Not a regular file: the path names a FIFO.";
    QTest::newRow("character device") << "/dev/zero"
                                      << "Not a regular file: the path names a character device.";
    QTest::newRow("directory") << "directory"
                               << "Not a regular file: the path names a directory.";
}

void tst_FileCommunicator::specialFilesAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    QString path = kind;
    if (kind == QStringLiteral("fifo")) {
        path = log->folder() + QStringLiteral("/demo.fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QStringLiteral("directory")) {
        path = log->folder() + QStringLiteral("/demo.txt");
        QVERIFY(QDir(log->folder()).mkdir(QStringLiteral("demo.txt")));
    }
    FileCommunicator source(path, 0ms);

    // -1 means still running, 0 refused and 1 opened. Open has its own thread because it could
    // block, and the wait below gives it up to 10 seconds.
    std::atomic<int> opened {-1};
    std::thread opener([&] { opened = source.Open() ? 1 : 0; });
    const bool returned = QTest::qWaitFor([&] { return opened != -1; }, 10000);
    // Opening the write end releases a reader blocked in its open of the FIFO. O_NONBLOCK makes
    // this call fail rather than block if no reader is there.
    if (!returned) {
        // Let an open stuck on the FIFO go, so that the test can end and report.
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    // The join comes before the checks: a failed QVERIFY returns from the function, and destroying
    // a thread that is still joinable ends the process.
    opener.join();
    QVERIFY2(returned, "Open did not return");
    QCOMPARE(opened.load(), 0);
    QVERIFY(!source.IsOpen());
    QCOMPARE(source.GetLastErrorText(), QStringLiteral("Failed to open file '%1:'. ").arg(path) + reason);
    QCOMPARE(
        log->messages(QStringLiteral("INFO")), QStringList {QStringLiteral("Connecting to File '%1...").arg(path)});

    char buffer[maxBytes + 1];
    // Starting at 7 shows that a failed Read resets the count to 0.
    int bytesRead = 7;
    QVERIFY(!source.Read(buffer, maxBytes, bytesRead));
    QCOMPARE(bytesRead, 0);
    QCOMPARE(source.GetLastErrorText(), invalidHandle);
}

void tst_FileCommunicator::closeTwiceAndReopenRestarts()
{
    const QByteArray p1 = packetBytes("One");
    const QByteArray p2 = packetBytes("Two");
    FileCommunicator source(writeDemo(p1 + "\r\n" + p2), 0ms);
    QVERIFY(source.Open());
    // One INFO line for two Open calls shows that the second did not connect again.
    QVERIFY(source.Open()); // already open: at once, nothing more logged
    QCOMPARE(log->messages(QStringLiteral("INFO")).size(), 1);

    char buffer[maxBytes + 1];
    int bytesRead = 0;
    QVERIFY(source.Read(buffer, maxBytes, bytesRead));
    QCOMPARE(QByteArray(buffer, bytesRead), p1);

    source.Close();
    QVERIFY(!source.IsOpen());
    QCOMPARE(source.GetLastErrorText(), QString());
    source.Close();
    QVERIFY(!source.IsOpen());
    QCOMPARE(source.GetLastErrorText(), QString());

    // The earlier Read had moved past p1, so getting p1 again, and not "\r\n" + p2, shows that
    // reopening starts at the beginning of the file.
    QVERIFY(source.Open());
    QVERIFY(source.Read(buffer, maxBytes, bytesRead));
    QCOMPARE(QByteArray(buffer, bytesRead), p1);
}

void tst_FileCommunicator::cancelHoldsUntilResume()
{
    const QString path = writeDemo(packetBytes("One"));
    FileCommunicator source(path, 0ms);
    QVERIFY(source.Open());
    // Cancel closes the file and also blocks later opens: Read fails with no bytes, and Open
    // reports ECANCELED until Resume lifts the block.
    source.Cancel();
    QVERIFY(!source.IsOpen());
    char buffer[1024];
    int bytesRead = -1;
    QVERIFY(!source.Read(buffer, 1023, bytesRead));
    QCOMPARE(bytesRead, 0);
    // Until Resume the file is not opened again.
    QVERIFY(!source.Open());
    QCOMPARE(source.GetLastErrorText(),
        QStringLiteral("Failed to open file '%1:'. ").arg(path) + FormatErrorText(ECANCELED));
    QVERIFY(!source.IsOpen());
    source.Resume();
    QVERIFY(source.Open());
    QVERIFY(source.Read(buffer, 1023, bytesRead));
    QCOMPARE(QByteArray(buffer, bytesRead), packetBytes("One"));
    source.Close();
}

void tst_FileCommunicator::readWhenClosedKeepsItsText()
{
    FileCommunicator source(writeDemo(packetBytes("One")), 0ms);
    char buffer[maxBytes + 1];
    int bytesRead = 7;
    QVERIFY(!source.Read(buffer, maxBytes, bytesRead));
    QCOMPARE(bytesRead, 0);
    QCOMPARE(source.GetLastErrorText(), invalidHandle);
    QVERIFY(!source.IsOpen());
}

void tst_FileCommunicator::closeFromAnotherThreadWakesTheRead()
{
    // An hour's pace: only a Close that wakes the wait lets this test end.
    FileCommunicator source(writeDemo(packetBytes("One")), 1h);
    QVERIFY(source.Open());

    std::atomic<pid_t> readerId {0};
    // Starts as true so that only a Read that returned false can change it.
    std::atomic<bool> result {true};
    std::atomic<bool> done {false};
    std::thread reader([&] {
        // The kernel's thread id names the directory under /proc/self/task; std::thread::id would
        // not serve for that. It is published just before Read so that the main thread can watch
        // for the wait.
        readerId = pid_t(syscall(SYS_gettid));
        char buffer[maxBytes + 1];
        int bytesRead = 0;
        result = source.Read(buffer, maxBytes, bytesRead);
        done = true;
    });
    // Without this check Close could run before Read had begun, and the test would pass without
    // any wait being woken.
    QTRY_VERIFY(readerId != 0 && threadState(readerId) == 'S');
    QVERIFY(!done);
    source.Close();
    reader.join();
    QVERIFY(!result);
    QCOMPARE(source.GetLastErrorText(), invalidHandle);
    QVERIFY(!source.IsOpen());
}

void tst_FileCommunicator::closeRacingReadsLeavesNoStream()
{
    // Reads without a pace spend their time taking bytes, outside the lock: a Close then lands
    // in the middle of one, and the stream must still be closed exactly once.
    QByteArray bytes;
    // The replay starts over at the end of the file, so the reader's loop ends only when Close
    // makes Read fail.
    for (int i = 0; i < 2000; ++i)
        bytes += packetBytes("Packet " + QByteArray::number(i)) + "\r\n";
    const QString path = writeDemo(bytes);
    // Listing the directory needs a descriptor of its own, but that adds the same to each count
    // and cancels out in the comparison. QDir::System includes descriptors for pipes, sockets and
    // devices.
    const auto openDescriptors
        = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size(); };
    const qsizetype before = openDescriptors();

    FileCommunicator source(path, 0ms);
    QVERIFY(source.Open());
    std::atomic<int> reads {0};
    // Needs no atomic: the reader writes it before it ends, and it is read only after the join.
    QString failure;
    std::thread reader([&] {
        char buffer[maxBytes + 1];
        int bytesRead = 0;
        while (source.Read(buffer, maxBytes, bytesRead))
            ++reads;
        failure = source.GetLastErrorText();
    });
    // Makes sure that the reader is well into its loop when Close arrives.
    QTRY_VERIFY(reads > 100);
    source.Close();
    QVERIFY(!source.IsOpen());
    reader.join();
    QCOMPARE(failure, invalidHandle);
    QCOMPARE(openDescriptors(), before);
}

void tst_FileCommunicator::destructorClosesTheFile()
{
    const QString path = writeDemo(packetBytes("One"));
    const auto openDescriptors
        = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size(); };
    const qsizetype before = openDescriptors();
    {
        FileCommunicator source(path, 0ms);
        QVERIFY(source.Open());
        // An open file holds exactly one descriptor. The scope then ends without a Close, so only
        // the destructor can bring the count back to its start.
        QCOMPARE(openDescriptors(), before + 1);
    }
    QCOMPARE(openDescriptors(), before);
}

QTEST_GUILESS_MAIN(tst_FileCommunicator)
#include "tst_FileCommunicator.moc"
