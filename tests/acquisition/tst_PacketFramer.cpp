/*
 * Feeds byte chunks to ProcessReceivedData and checks which packets come out, which text stays
 * pending and what flag each call reports. The pending string carries unfinished text from one
 * call to the next, so the chunks of one stream must share it. In normal mode packets go to the
 * DataManager and are checked through its log lines and its current packet; in sample mode they go
 * to the caller's DataPacket. Log capture starts before the DataManager and ends after it, so the
 * manager's lines fall inside the capture.
 */
#include "AcquisitionTestSupport.h"
#include "DataManager.h"
#include "DataPacket.h"
#include "PacketFramer.h"

#include <QTest>

namespace {

const QString parseWarning = QStringLiteral("Failed to parse data packet from stream.");
// The packet text follows the line break directly, so cutting off this prefix leaves the text
// alone. The prefix must match the logged line exactly or storedPackets finds nothing.
const QString storingPrefix = QStringLiteral("Updating Data Manager data packet with stream: \n");

QString text(const QByteArray& bytes)
{
    // Latin-1 maps each byte to one character of the same value, so lengths and marker positions
    // are the same in the bytes and in the text.
    return QString::fromLatin1(bytes);
}

// Frames every chunk in normal mode and returns the stored flag of each call.
QList<bool> frameAll(const QList<QByteArray>& chunks, QString& pending)
{
    QList<bool> flags;
    for (const QByteArray& chunk : chunks) {
        // Starts as true so that a false in the result proves that the call itself cleared the
        // flag.
        bool stored = true;
        ProcessReceivedData(chunk.constData(), chunk.size(), pending, stored, false, nullptr);
        flags.append(stored);
    }
    return flags;
}

// The packet texts the DataManager accepted, in order, read from its log lines.
QStringList storedPackets(const LogCapture& log)
{
    QStringList stored;
    // Holds the text of a packet whose outcome is not known yet. The success line moves it to the
    // result and a parse warning drops it; both leave it null, so a success line without a storing
    // line before it adds nothing.
    QString candidate;
    for (const LogLine& entry : log.entries()) {
        if (entry.message.startsWith(storingPrefix))
            candidate = entry.message.mid(storingPrefix.size());
        else if (entry.message == QStringLiteral("Data packet parsed successfully.") && !candidate.isNull())
            stored.append(std::exchange(candidate, QString()));
        else if (entry.message == parseWarning)
            candidate = QString();
    }
    return stored;
}

} // namespace

class tst_PacketFramer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void chunkings_data();
    void chunkings();
    void pendingTextIsCapped();
    void capKeepsAStartMarkerOfTheSameChunk();
    void sampleModeStopsAtTheFirstPacket();
    void sampleModeClearsTheSampleBeforeEachPacket();
    void sampleModeWithoutSampleStores();

private:
    std::unique_ptr<LogCapture> log;
};

void tst_PacketFramer::init()
{
    log = std::make_unique<LogCapture>();
    QVERIFY(log->isValid());
    QVERIFY(DataManager::Initialize());
}

void tst_PacketFramer::cleanup()
{
    DataManager::Terminate();
    log.reset();
}

void tst_PacketFramer::chunkings_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QStringList>("stored");
    // One flag per chunk, true if at least one packet was stored during that call. A bad packet
    // followed by a good one therefore gives true, a bad one alone false.
    QTest::addColumn<QList<bool>>("flags");
    QTest::addColumn<int>("parseWarnings");
    QTest::addColumn<QString>("lastPacketHeader"); // header text of the current packet at the end

    const QByteArray p1 = packetBytes("One");
    const QByteArray p2 = packetBytes("Two", "Side2");
    const QByteArray bad = rejectedPacketBytes();
    const qsizetype end1 = p1.size() - 1; // index of the end marker's digit

    QTest::newRow("text, packet, text, packet in one chunk")
        << QList<QByteArray> {"noise " + p1 + "\r\nbetween\r\n" + p2 + "\r\ntail"} << QStringList {text(p1), text(p2)}
        << QList<bool> {true} << 0 << "Two";
    // The cuts fall at bytes 10 and 35 (10 + 25), so only the third call sees the end marker.
    QTest::newRow("one packet split in three")
        << QList<QByteArray> {p1.left(10), p1.mid(10, 25), p1.mid(35)} << QStringList {text(p1)}
        << QList<bool> {false, false, true} << 0 << "One";
    // The first chunk supplies the U+001F that p1.mid(1) lacks. Framing must drop "noise" yet keep
    // a U+001F at the end of the chunk, since the next byte decides whether it starts a packet.
    QTest::newRow("start marker split after its U+001F")
        << QList<QByteArray> {"noise\x1F", p1.mid(1)} << QStringList {text(p1)} << QList<bool> {false, true} << 0
        << "One";
    // left(end1) stops just after the end marker's U+001F, so the second chunk begins with the
    // digit that completes it.
    QTest::newRow("end marker split after its U+001F")
        << QList<QByteArray> {p1.left(end1), p1.mid(end1) + "\r\n" + p2} << QStringList {text(p1), text(p2)}
        << QList<bool> {false, true} << 0 << "Two";
    QTest::newRow("both markers split") << QList<QByteArray> {"x\x1F", p1.mid(1, end1 - 1), p1.mid(end1) + "\r\n"}
                                        << QStringList {text(p1)} << QList<bool> {false, false, true} << 0 << "One";
    // The '2' shows that the kept U+001F was no start marker; it must be given up without losing
    // the packet behind it.
    QTest::newRow("lone U+001F at a chunk end that starts nothing")
        << QList<QByteArray> {"x\x1F", "2abc" + p1} << QStringList {text(p1)} << QList<bool> {false, true} << 0
        << "One";
    QTest::newRow("back to back") << QList<QByteArray> {p1 + p2} << QStringList {text(p1), text(p2)}
                                  << QList<bool> {true} << 0 << "Two";
    QTest::newRow("end marker ends the chunk")
        << QList<QByteArray> {p1, "\r\n" + p2} << QStringList {text(p1), text(p2)} << QList<bool> {true, true} << 0
        << "Two";
    // The length passed covers the NUL and p2, yet the chunk counts only up to the NUL. The next
    // chunk goes on at byte 20 of p1, so p1 comes out whole and p2 is never stored.
    QTest::newRow("bytes after a NUL are ignored")
        << QList<QByteArray> {p1.left(20) + QByteArray(1, '\0') + p2, p1.mid(20)} << QStringList {text(p1)}
        << QList<bool> {false, true} << 0 << "One";
    QTest::newRow("bad then good packet")
        << QList<QByteArray> {bad + "\r\n" + p2} << QStringList {text(p2)} << QList<bool> {true} << 1 << "Two";
    QTest::newRow("only a bad packet") << QList<QByteArray> {bad} << QStringList {} << QList<bool> {false} << 1 << "";
    QTest::newRow("no marker at all") << QList<QByteArray> {"just some text\r\n"} << QStringList {}
                                      << QList<bool> {false} << 0 << "";
    // left(end1 - 1) removes both bytes of p1's end marker. With a packet still pending, p2's
    // start marker does not begin a new one: the text runs on to p2's end marker and is stored as
    // one packet, whose header comes out as "Two".
    QTest::newRow("start marker inside a pending packet belongs to it")
        << QList<QByteArray> {p1.left(end1 - 1), p2} << QStringList {text(p1.left(end1 - 1) + p2)}
        << QList<bool> {false, true} << 0 << "Two";
}

void tst_PacketFramer::chunkings()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, stored);
    QFETCH(QList<bool>, flags);
    QFETCH(int, parseWarnings);
    QFETCH(QString, lastPacketHeader);

    QString pending;
    QCOMPARE(frameAll(chunks, pending), flags);
    QCOMPARE(storedPackets(*log), stored);
    // The list holds parseWarnings copies of the text, so a row with 0 also demands that no other
    // warning was logged.
    QCOMPARE(log->messages(QStringLiteral("WARNING")), QStringList(qsizetype(parseWarnings), parseWarning));

    DataPacket current;
    // An empty expected header stands for no stored packet; GetDataPacket must then return false
    // and leave the header text empty.
    QCOMPARE(DataManager::GetDataPacket(current), !lastPacketHeader.isEmpty());
    QCOMPARE(current.headerText, lastPacketHeader);
}

void tst_PacketFramer::pendingTextIsCapped()
{
    QString pending;
    bool stored = false;
    const QByteArray start = marked("1,Endless");
    ProcessReceivedData(start.constData(), start.size(), pending, stored, false, nullptr);

    const QByteArray filler(1023, 'x');
    // With a cap of 1048576 this is 1048576 / 1023 + 1 = 1026 chunks. The start text has 10 bytes,
    // so 1025 chunks already bring 10 + 1048575, which is over the cap. The last chunk then
    // belongs to no packet and must vanish without a second warning.
    const qsizetype chunksToOverflow = MaxPendingTextLength / filler.size() + 1;
    for (qsizetype i = 0; i < chunksToOverflow; ++i) {
        ProcessReceivedData(filler.constData(), filler.size(), pending, stored, false, nullptr);
        QVERIFY(pending.size() <= MaxPendingTextLength);
        QVERIFY(!stored);
    }
    QVERIFY(pending.isEmpty());
    QCOMPARE(log->messages(QStringLiteral("WARNING")),
        QStringList {QStringLiteral("Packet text longer than 1048576 bytes without an end marker dropped.")});

    // The endless packet's end marker, should it come now, does not revive it.
    const QByteArray next = "x" + marked("9\r\n") + packetBytes("After");
    ProcessReceivedData(next.constData(), next.size(), pending, stored, false, nullptr);
    QVERIFY(stored);
    QCOMPARE(storedPackets(*log), QStringList {text(packetBytes("After"))});
}

void tst_PacketFramer::capKeepsAStartMarkerOfTheSameChunk()
{
    // Leaves fewer than 10 characters of room, so the 20 'y' bytes alone pass the cap. The old
    // packet is dropped with one warning, but the new packet that starts later in the same chunk
    // must stay pending.
    QString pending = PacketStartMarker.toString() + QString(MaxPendingTextLength - 10, u'x');
    const QByteArray chunk = QByteArray(20, 'y') + marked("1,Fresh,6:00 AM");
    bool stored = true;
    ProcessReceivedData(chunk.constData(), chunk.size(), pending, stored, false, nullptr);
    QVERIFY(!stored);
    QCOMPARE(pending, text(marked("1,Fresh,6:00 AM")));
    QCOMPARE(log->messages(QStringLiteral("WARNING")).size(), 1);
}

void tst_PacketFramer::sampleModeStopsAtTheFirstPacket()
{
    const QByteArray p1 = packetBytes("One");
    const QByteArray chunk = p1 + "\r\n" + packetBytes("Two", "Side2");
    QString pending;
    bool parsed = false;
    DataPacket sample;
    ProcessReceivedData(chunk.constData(), chunk.size(), pending, parsed, true, &sample);

    QVERIFY(parsed);
    // Framing ends at the first packet that parses. Its text stays in the pending string, and the
    // second packet is neither parsed nor kept there.
    QCOMPARE(pending, text(p1));
    DataPacket expected;
    // Parsing the same text directly gives the reference, so the sample must match in whatever the
    // packet comparison covers.
    QVERIFY(DataPacket::Parse(text(p1), expected));
    QCOMPARE(sample, expected);
    // Sample mode leaves the current packet alone.
    DataPacket current;
    QVERIFY(!DataManager::GetDataPacket(current));
    QVERIFY(log->contains(
        QStringLiteral("DEBUG"), QStringLiteral("Loading sample data packet from stream: \n") + text(p1)));
}

void tst_PacketFramer::sampleModeClearsTheSampleBeforeEachPacket()
{
    const QByteArray good = packetBytes("Good", "GoodSide");
    // A rejected packet does not end sample mode; framing goes on to the next one. Whatever the
    // failed parse left in the sample must be gone by then, which the single GoodSide checks.
    const QByteArray chunk = rejectedPacketBytes() + "\r\n" + good;
    QString pending;
    bool parsed = false;
    DataPacket sample;
    ProcessReceivedData(chunk.constData(), chunk.size(), pending, parsed, true, &sample);

    QVERIFY(parsed);
    QVERIFY(!sample.FindSide(u"BadSide"));
    QVERIFY(sample.FindSide(u"GoodSide"));
    QCOMPARE(sample.sides.size(), size_t(1));
    QCOMPARE(log->messages(QStringLiteral("WARNING")), QStringList {parseWarning});
}

void tst_PacketFramer::sampleModeWithoutSampleStores()
{
    const QByteArray p1 = packetBytes("One");
    QString pending;
    bool stored = false;
    // Asking for sample mode is not enough by itself: with a null sample the packet is stored in
    // the DataManager, as in normal mode.
    ProcessReceivedData(p1.constData(), p1.size(), pending, stored, true, nullptr);
    QVERIFY(stored);
    DataPacket current;
    QVERIFY(DataManager::GetDataPacket(current));
    QCOMPARE(current.headerText, QStringLiteral("One"));
}

QTEST_GUILESS_MAIN(tst_PacketFramer)
#include "tst_PacketFramer.moc"
