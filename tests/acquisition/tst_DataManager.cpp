/*
 * Tests DataManager's static interface: what it returns and logs without a manager, through its
 * life, and while one thread replaces the packet as another copies it. Each test starts with a
 * fresh log capture and ends with Terminate, since the manager outlives a single test function.
 * Expected packets come from parsing the same bytes directly, so one comparison covers the whole
 * packet.
 */
#include "AcquisitionTestSupport.h"
#include "DataManager.h"
#include "DataPacket.h"
#include "Logger.h"

#include <QTest>

#include <atomic>
#include <thread>

namespace {

const QString putError = QStringLiteral("Unable to put data packet. Data Manager not initialized.");
const QString getError = QStringLiteral("Unable to get data packet. Data Manager not initialized.");

// QVERIFY returns without a value, so it cannot be used in here; a rejected fixture shows up as a
// warning instead.
DataPacket parsedPacket(const QByteArray& bytes)
{
    DataPacket packet;
    if (!DataPacket::Parse(QString::fromLatin1(bytes), packet))
        qWarning("fixture packet rejected");
    return packet;
}

} // namespace

class tst_DataManager : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void withoutManagerBothFail();
    void lifecycle();
    void copiesStayWholeWhileThePacketIsSwapped();

private:
    std::unique_ptr<LogCapture> log;
};

void tst_DataManager::init()
{
    log = std::make_unique<LogCapture>();
    QVERIFY(log->isValid());
}

void tst_DataManager::cleanup()
{
    // Runs after a failed test too, so no manager is left for the next one, and comes before the
    // capture ends because Terminate logs.
    DataManager::Terminate();
    log.reset();
}

void tst_DataManager::withoutManagerBothFail()
{
    DataPacket packet;
    QVERIFY(!DataManager::GetDataPacket(packet));
    QVERIFY(!DataManager::PutDataPacket(QString::fromLatin1(packetBytes("One"))));
    // Compares the exact list: one error for each call, in the order of the calls.
    QCOMPARE(log->messages(QStringLiteral("ERROR")), (QStringList {getError, putError}));
}

void tst_DataManager::lifecycle()
{
    const QByteArray one = packetBytes("One");
    DataPacket copy;

    QVERIFY(DataManager::Initialize());
    QVERIFY(log->contains(QStringLiteral("DEBUG"), QStringLiteral("Data Manager initialized.")));
    // A manager without a packet fails as well but logs no error, which tells it apart from a
    // missing manager.
    QVERIFY(!DataManager::GetDataPacket(copy));
    QVERIFY(log->messages(QStringLiteral("ERROR")).isEmpty());

    QVERIFY(DataManager::PutDataPacket(QString::fromLatin1(one)));
    QVERIFY(DataManager::GetDataPacket(copy));
    QCOMPARE(copy, parsedPacket(one));

    // A packet that does not parse leaves the current one.
    QVERIFY(!DataManager::PutDataPacket(QString::fromLatin1(rejectedPacketBytes())));
    QCOMPARE(log->messages(QStringLiteral("WARNING")),
        QStringList {QStringLiteral("Failed to parse data packet from stream.")});
    DataPacket afterRejection;
    QVERIFY(DataManager::GetDataPacket(afterRejection));
    QCOMPARE(afterRejection, parsedPacket(one));

    // A second Initialize keeps the manager and its packet.
    QVERIFY(DataManager::Initialize());
    DataPacket afterSecondInitialize;
    QVERIFY(DataManager::GetDataPacket(afterSecondInitialize));
    QCOMPARE(afterSecondInitialize, parsedPacket(one));

    // The copy is the caller's own.
    copy.sides.clear();
    DataPacket again;
    QVERIFY(DataManager::GetDataPacket(again));
    QCOMPARE(again, parsedPacket(one));

    DataManager::Terminate();
    QVERIFY(log->contains(QStringLiteral("DEBUG"), QStringLiteral("Data Manager terminated.")));
    QVERIFY(!DataManager::GetDataPacket(copy));
    // The capture spans the whole test, so this also shows that no earlier call logged an error.
    QCOMPARE(log->messages(QStringLiteral("ERROR")), QStringList {getError});
}

void tst_DataManager::copiesStayWholeWhileThePacketIsSwapped()
{
    // Packets of different shapes, so that a copy taken during a swap would mix them.
    QList<QByteArray> records {"1,Big,6:00 AM,11:00 PM"};
    for (int side = 0; side < 8; ++side) {
        const QByteArray name = "Lane" + QByteArray::number(side);
        records.append("3," + name + ",Ev2,8,3,152,2");
        records.append("2," + name + ",Ev1,45,52,60,1,71,90,2,18,120,3,7,180,4,3,600,5,1");
    }
    records.append("9");
    const QByteArray big = packetOf(records);
    const QByteArray small = packetBytes("Small");
    const DataPacket bigPacket = parsedPacket(big);
    const DataPacket smallPacket = parsedPacket(small);

    Logger::SetLevel(0); // keep the log file out of the timing of the race
    QVERIFY(DataManager::Initialize());
    QVERIFY(DataManager::PutDataPacket(QString::fromLatin1(small)));
    std::atomic<bool> enoughCopies {false};
    std::atomic<bool> producing {true};
    // Puts the small packet on even turns and the big one on odd turns until the consumer has
    // enough.
    std::thread producer([&] {
        for (int i = 0; !enoughCopies; ++i)
            DataManager::PutDataPacket(QString::fromLatin1(i % 2 ? big : small));
        // Terminate while the consumer is still copying.
        DataManager::Terminate();
        // Cleared last: the consumer loops on it, so its copying overlaps Terminate.
        producing = false;
    });

    QList<QString> tornHeaders;
    int copies = 0;
    bool sawBig = false;
    bool sawSmall = false;
    while (producing) {
        DataPacket copy;
        // Fails once the manager is gone; the loop then goes round until `producing` is false.
        if (!DataManager::GetDataPacket(copy))
            continue;
        sawBig = sawBig || copy == bigPacket;
        sawSmall = sawSmall || copy == smallPacket;
        // A copy equal to neither holds parts of both, such as the header Big over a single side
        // instead of eight.
        if (copy != bigPacket && copy != smallPacket)
            tornHeaders.append(copy.headerText);
        // Both packets must have been seen, or the copies would show nothing about swapping.
        if (++copies >= 2000 && sawBig && sawSmall)
            enoughCopies = true;
    }
    // Joined before the checks, because a failing QCOMPARE returns from the function and
    // destroying a joinable std::thread ends the program.
    producer.join();
    QCOMPARE(tornHeaders, QList<QString>());
    DataPacket afterTerminate;
    QVERIFY(!DataManager::GetDataPacket(afterTerminate));
}

QTEST_GUILESS_MAIN(tst_DataManager)
#include "tst_DataManager.moc"
