/*
 * Tests the packet parser and the records it fills, together with the number and trimming helpers
 * it relies on. Packet texts are written as readable records, turned into real ones by
 * packetText() and parsed by parsed(), after which the tests look at the sides, events, grades and
 * header. The table-driven tests pair a _data function, which lists inputs and expected results,
 * with a function that runs once per row. Rows often come in pairs just below and just at a limit,
 * so a changed field count or comparison shows up as one named row.
 */
#include "DataPacket.h"
#include "NumberParsing.h"

#include <QTest>

#include <limits>

namespace {

// Builds a packet text from records written with "US" for U+001F, joined by CR LF.
QString packetText(const QStringList& records, const QString& separator = QStringLiteral("\r\n"))
{
    // The replacement runs over the whole joined text, so no title, side or event name in a
    // fixture may contain a capital "US".
    QString text = records.join(separator);
    text.replace(QStringLiteral("US"), QStringLiteral("\x1F"));
    return text;
}

// One record of each accepted type. The side record has to come before the side values record, and
// both carry the label Ev2, because values are refused when their label differs from the side's.
const QStringList examplePacket = {
    QStringLiteral("US1,Title,6:00 AM,11:00 PM"),
    QStringLiteral("US3,Side1,Ev2,8,3,152,2"),
    QStringLiteral("US2,Side1,Ev1,45,52,60,1,71,90,2,18,120,3,7,180,4,3,600,5,1"),
    QStringLiteral("US2,Side1,Ev2,118,96,90,1,64,120,2,21,150,3,9,200,4,4,900,5,2"),
    QStringLiteral("US4,Side1,Ev2,118,75,30"),
    QStringLiteral("US9"),
};

GradeEntry grade(int limit, int extra, int percent)
{
    return { limit, extra, percent };
}

// For packets that should parse. A rejected one only warns and comes back with whatever was read
// up to the refusal, so the checks of the calling test still run on it.
DataPacket parsed(const QStringList& records)
{
    DataPacket packet;
    const bool ok = DataPacket::Parse(packetText(records), packet);
    if (!ok)
        qWarning("packet unexpectedly rejected");
    return packet;
}

} // namespace

class tst_DataPacket : public QObject {
    Q_OBJECT

private slots:
    void markersAreTwoCodeUnits();
    void newRecordsHoldDefaults();
    void findSide_data();
    void findSide();
    void getSidesIsOrdinal();
    void eventsInOrderRepeatTheLaterRecord();
    void copiesAreDeep();

    void examplePacketLandsInEveryField();
    void acceptOrReject_data();
    void acceptOrReject();
    void shortEventRecordsCopyGrades_data();
    void shortEventRecordsCopyGrades();
    void sideRecordMergeRule_data();
    void sideRecordMergeRule();
    void headerRecords_data();
    void headerRecords();
    void sideValues_data();
    void sideValues();
    void parseAddsToThePacket();
    void numbers_data();
    void numbers();
    void trimSet_data();
    void trimSet();
};

void tst_DataPacket::markersAreTwoCodeUnits()
{
    // A marker is U+001F plus the type digit, two code units in all. In a C++ literal a
    // hexadecimal escape takes in every hex digit after it, so "\x1F" followed directly by 1 or 9
    // would be read as one larger number.
    QCOMPARE(PacketStartMarker.size(), 2);
    QCOMPARE(PacketStartMarker[0], QChar(0x1F));
    QCOMPARE(PacketStartMarker[1], QChar(u'1'));
    QCOMPARE(PacketEndMarker.size(), 2);
    QCOMPARE(PacketEndMarker[1], QChar(u'9'));
}

void tst_DataPacket::newRecordsHoldDefaults()
{
    const DataPacket packet;
    // Starts with one element, to show that GetSides replaces what the caller's vector held
    // instead of adding to it.
    std::vector<SideRecord> sides { SideRecord {} };
    packet.GetSides(sides);
    QVERIFY(sides.empty());
    // The fallback to a single side, tested in findSide, needs a side to exist; an empty packet
    // gives null for both names.
    QVERIFY(!packet.FindSide(u"None"));
    QVERIFY(!packet.FindSide(u""));

    const EventRecord event;
    // -1 stands for "not set" in times, grades and counters, which keeps it apart from a real
    // zero.
    QCOMPARE(event.time, -1);
    QCOMPARE(event.average, -1);
    for (const GradeEntry& g : event.grades)
        QCOMPARE(g, grade(-1, -1, -1));
    const SideRecord side;
    QCOMPARE(side.maximumCars, -1);
    QCOMPARE(side.carsInLane, -1);
    QCOMPARE(side.totalCars, -1);
    QCOMPARE(side.pullouts, -1);
    QVERIFY(!side.present);
}

// With exactly one side, an empty name or "None" in any case finds that side; with two sides the
// same names find nothing, since the choice would be ambiguous.
void tst_DataPacket::findSide_data()
{
    QTest::addColumn<QStringList>("sides");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("found"); // key of the side found; empty for null

    const QStringList one { QStringLiteral("Lane1") };
    const QStringList two { QStringLiteral("Lane1"), QStringLiteral("Lane2") };
    QTest::newRow("one: exact") << one << "Lane1" << "Lane1";
    QTest::newRow("one: empty") << one << "" << "Lane1";
    QTest::newRow("one: None") << one << "None" << "Lane1";
    QTest::newRow("one: NONE") << one << "NONE" << "Lane1";
    // Real side names are compared with case, unlike the word None above.
    QTest::newRow("one: other case") << one << "lane1" << "";
    QTest::newRow("one: other name") << one << "Lane2" << "";
    QTest::newRow("two: exact") << two << "Lane2" << "Lane2";
    QTest::newRow("two: empty") << two << "" << "";
    QTest::newRow("two: None") << two << "None" << "";
    // An exact key is tried before the special meaning of None, so a side that really has this
    // name is found even among several.
    QTest::newRow("two: a side called None")
        << QStringList { QStringLiteral("None"), QStringLiteral("Lane2") } << "None" << "None";
    QTest::newRow("none") << QStringList() << "None" << "";
}

void tst_DataPacket::findSide()
{
    QFETCH(QStringList, sides);
    QFETCH(QString, name);
    QFETCH(QString, found);

    DataPacket packet;
    for (const QString& key : sides)
        packet.sides[key].name = key;
    // as_const picks the const overload; the tests that change a found side use the other one.
    const SideRecord* side = std::as_const(packet).FindSide(name);
    if (found.isEmpty()) {
        QVERIFY(!side);
    } else {
        QVERIFY(side);
        QCOMPARE(side->name, found);
    }
}

// Sides come back ordered by code unit, not by language rules or insertion: capitals sort before
// small letters, and Lane10 before Lane2 because '1' is less than '2'.
void tst_DataPacket::getSidesIsOrdinal()
{
    DataPacket packet;
    for (const char* key : { "b", "B", "a", "Lane2", "Lane10" })
        packet.sides[QString::fromLatin1(key)].name = QString::fromLatin1(key);
    std::vector<SideRecord> sides;
    packet.GetSides(sides);
    QStringList names;
    for (const SideRecord& side : sides)
        names << side.name;
    QCOMPARE(names, (QStringList { "B", "Lane10", "Lane2", "a", "b" }));
}

// The event order gets an entry for every event record, while the events themselves are kept once
// per name. Menu, Window, Menu gives three entries but two events, and both Menu entries show the
// later record, with time 30 rather than 10.
void tst_DataPacket::eventsInOrderRepeatTheLaterRecord()
{
    const DataPacket packet = parsed({
        QStringLiteral("US1,T"),
        QStringLiteral("US2,S,Menu,10,11,1,2,3,4,5,6"),
        QStringLiteral("US2,S,Window,20,21,1,2,3,4,5,6"),
        QStringLiteral("US2,S,Menu,30,31,1,2,3,4,5,6"),
        QStringLiteral("US9"),
    });
    const SideRecord* side = packet.FindSide(u"S");
    QVERIFY(side);
    QCOMPARE(side->eventOrder.size(), size_t(3));
    QCOMPARE(side->events.size(), size_t(2));
    std::vector<EventRecord> events;
    side->GetEventsInOrder(events);
    QCOMPARE(events.size(), size_t(3));
    QCOMPARE(events[0].name, QStringLiteral("Menu"));
    QCOMPARE(events[1].name, QStringLiteral("Window"));
    QCOMPARE(events[0], events[2]);
    QCOMPARE(events[0].time, 30);
    QCOMPARE(side->FindEvent(u"Window")->time, 20);
    // Event names are compared with case.
    QVERIFY(!side->FindEvent(u"window"));
}

void tst_DataPacket::copiesAreDeep()
{
    DataPacket original = parsed(examplePacket);
    const DataPacket constructed(original);
    DataPacket assigned;
    assigned = original;
    // The original is changed at two depths, in a side's list and in a grade inside an event, so a
    // copy sharing either level would no longer equal a fresh parse.
    original.FindSide(u"Side1")->values.push_back(99);
    original.FindSide(u"Side1")->events.begin()->second.grades[GradeA].limit = 1;
    QCOMPARE(constructed, parsed(examplePacket));
    original.Clear();
    QVERIFY(original.sides.empty());
    QVERIFY(original.headerText.isEmpty());
    QCOMPARE(constructed, parsed(examplePacket));
    QCOMPARE(assigned, parsed(examplePacket));
    // Spelled out as numbers, so that this check does not depend on comparing two packets with
    // each other.
    QCOMPARE(assigned.FindSide(u"Side1")->values, (std::vector<int> { 118, 75, 30 }));
}

// Follows every number of the example to its member. The counters 8, 3, 152, 2 land as maximum, in
// lane, total and pullouts; an event has time and average first, then three numbers for each grade
// from A to F, so 60,1,71 is the whole of grade A for Ev1.
void tst_DataPacket::examplePacketLandsInEveryField()
{
    DataPacket packet;
    QVERIFY(DataPacket::Parse(packetText(examplePacket), packet));
    QCOMPARE(packet.GetHeaderText(), QStringLiteral("Title"));
    QCOMPARE(packet.GetStartTime(), QStringLiteral("6:00 AM"));
    QCOMPARE(packet.GetEndTime(), QStringLiteral("11:00 PM"));
    QCOMPARE(packet.sides.size(), size_t(1));
    const SideRecord& side = packet.sides.at(QStringLiteral("Side1"));
    QCOMPARE(side.GetName(), QStringLiteral("Side1"));
    QCOMPARE(side.GetLabel(), QStringLiteral("Ev2"));
    QCOMPARE(side.maximumCars, 8);
    QCOMPARE(side.carsInLane, 3);
    QCOMPARE(side.totalCars, 152);
    QCOMPARE(side.pullouts, 2);
    QVERIFY(side.present);
    QCOMPARE(side.values, (std::vector<int> { 118, 75, 30 }));
    // Holds the names in the order of the event records, independent of how the events are keyed.
    QCOMPARE(side.eventOrder, (std::vector<QString> { "Ev1", "Ev2" }));
    const EventRecord& ev1 = side.events.at(QStringLiteral("Ev1"));
    QCOMPARE(ev1.GetName(), QStringLiteral("Ev1"));
    QCOMPARE(ev1.time, 45);
    QCOMPARE(ev1.average, 52);
    QCOMPARE(ev1.grades[GradeA], grade(60, 1, 71));
    QCOMPARE(ev1.grades[GradeB], grade(90, 2, 18));
    QCOMPARE(ev1.grades[GradeC], grade(120, 3, 7));
    QCOMPARE(ev1.grades[GradeD], grade(180, 4, 3));
    QCOMPARE(ev1.grades[GradeF], grade(600, 5, 1));
    const EventRecord& ev2 = side.events.at(QStringLiteral("Ev2"));
    QCOMPARE(ev2.time, 118);
    QCOMPARE(ev2.grades[GradeF], grade(900, 5, 2));
}

void tst_DataPacket::acceptOrReject_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    // Exactly the 7 fields a side record needs, counting the marker as the first. event10 below
    // has 10, one short of the 11 an event needs, and the accepting row adds the missing one.
    const QString side = QStringLiteral("US3,S,E,8,3,152,2");
    const QString event10 = QStringLiteral("US2,S,E,1,2,3,4,5,6,7");
    QTest::newRow("CR LF") << packetText(examplePacket) << true;
    // CR is what separates records. An LF after it is trimmed away as white space and blank
    // records are skipped, so the next row passes as well.
    QTest::newRow("CR alone") << packetText(examplePacket, QStringLiteral("\r")) << true;
    QTest::newRow("blank lines and runs of CR")
        << packetText(examplePacket, QStringLiteral("\r\n \r\r\t\r\n")) << true;
    // Without a CR the text is never split, so it is refused just like the single record two rows
    // down.
    QTest::newRow("LF alone is one record") << packetText(examplePacket, QStringLiteral("\n")) << false;
    QTest::newRow("header and end only") << packetText({ "US1,T", "US9" }) << true;
    QTest::newRow("one record") << packetText({ "US1,T" }) << false;
    QTest::newRow("empty text") << QString() << false;
    QTest::newRow("only white space") << QStringLiteral(" \r\n\t ") << false;
    // The first record must open with the start marker and the last with the end marker, wherever
    // else these records appear.
    QTest::newRow("no start marker first") << packetText({ "US3,S,E,8,3,152,2", "US1,T", "US9" }) << false;
    QTest::newRow("no end marker last") << packetText({ "US1,T", "US9", "US3,S,E,8,3,152,2" }) << false;
    QTest::newRow("header with one field") << packetText({ "US1", "US9" }) << false;
    QTest::newRow("event with 10 fields") << packetText({ "US1,T", event10, "US9" }) << false;
    QTest::newRow("event with 11 fields") << packetText({ "US1,T", event10 + ",9", "US9" }) << true;
    QTest::newRow("side with 6 fields") << packetText({ "US1,T", "US3,S,E,8,3,152", "US9" }) << false;
    QTest::newRow("side with 7 fields") << packetText({ "US1,T", side, "US9" }) << true;
    QTest::newRow("side values with 2 fields") << packetText({ "US1,T", side, "US4,S", "US9" }) << false;
    QTest::newRow("side values with 3 fields") << packetText({ "US1,T", side, "US4,S,E", "US9" }) << true;
    QTest::newRow("type 5") << packetText({ "US1,T", "US5,x", "US9" }) << false;
    QTest::newRow("record without US") << packetText({ "US1,T", "1,T", "US9" }) << false;
    QTest::newRow("US alone") << packetText({ "US1,T", "US", "US9" }) << false;
    // Only the two code units of the marker decide the type; the rest of the first field is
    // ignored.
    QTest::newRow("characters after the type") << packetText({ "US1xyz,T", "US9abc" }) << true;
    // An end record in the middle does not stop the parse; the side record after it is still read.
    QTest::newRow("end record inside") << packetText({ "US1,T", "US9", side, "US9" }) << true;
    // Values are accepted only when their label equals the one the side already has. A side not
    // described yet has an empty label, so E is refused here, while the empty label in the last
    // row passes.
    QTest::newRow("side values before side")
        << packetText({ "US1,T", "US4,S,E,1,2", side, "US9" }) << false;
    // The labels E and e differ, since this comparison respects case.
    QTest::newRow("side values with another label")
        << packetText({ "US1,T", side, "US4,S,e,1,2", "US9" }) << false;
    QTest::newRow("side values before side, empty label")
        << packetText({ "US1,T", "US4,S,,1,2", "US9" }) << true;
}

void tst_DataPacket::acceptOrReject()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    DataPacket packet;
    QCOMPARE(DataPacket::Parse(text, packet), accepted);
}

// A grade is read only when all three of its fields are there; otherwise it copies the grade
// before it. A starts at field 5, B at 8, C at 11, D at 14 and F at 17, so C needs 14 fields, D
// needs 17 and F needs 20. With 16 fields D lacks its third number, so D and F both repeat C.
void tst_DataPacket::shortEventRecordsCopyGrades_data()
{
    QTest::addColumn<int>("fieldCount");
    QTest::addColumn<QList<int>>("limits"); // limit of grades A..F; the limit of grade g is its first field

    // Field i holds the number i, so a grade read from the record has its field index as limit.
    QTest::newRow("11") << 11 << QList<int> { 5, 8, 8, 8, 8 };
    QTest::newRow("12") << 12 << QList<int> { 5, 8, 8, 8, 8 };
    QTest::newRow("13") << 13 << QList<int> { 5, 8, 8, 8, 8 };
    QTest::newRow("14") << 14 << QList<int> { 5, 8, 11, 11, 11 };
    QTest::newRow("16") << 16 << QList<int> { 5, 8, 11, 11, 11 };
    QTest::newRow("17") << 17 << QList<int> { 5, 8, 11, 14, 14 };
    QTest::newRow("20") << 20 << QList<int> { 5, 8, 11, 14, 17 };
    // Fields after the last grade are ignored.
    QTest::newRow("23") << 23 << QList<int> { 5, 8, 11, 14, 17 };
}

void tst_DataPacket::shortEventRecordsCopyGrades()
{
    QFETCH(int, fieldCount);
    QFETCH(QList<int>, limits);
    QStringList fields { QStringLiteral("US2"), QStringLiteral("S"), QStringLiteral("E") };
    // Starts at 3 because the marker, side and event names take fields 0 to 2, which makes time 3
    // and average 4 in every row.
    for (int i = 3; i < fieldCount; ++i)
        fields << QString::number(i);
    const DataPacket packet = parsed({ "US1,T", fields.join(u','), "US9" });
    const EventRecord* event = packet.FindSide(u"S")->FindEvent(u"E");
    QVERIFY(event);
    QCOMPARE(event->time, 3);
    QCOMPARE(event->average, 4);
    for (int g = 0; g < GradeCount; ++g) {
        const int first = limits[g];
        // The three numbers of a grade are neighbours, so a copied grade must match in all of
        // them: with 13 fields, grade F is 8, 9, 10 like B.
        QCOMPARE(event->grades[g], grade(first, first + 1, first + 2));
    }
}

// Two records for one side are not added up. The second replaces the counters and the label
// together, and only when its maximum is strictly larger: 6 and 8 lose against 8, 9 wins.
void tst_DataPacket::sideRecordMergeRule_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<QList<int>>("counters");
    QTest::addColumn<QString>("label");

    QTest::newRow("smaller maximum keeps the first")
        << "US3,Side1,Other,6,9,9,9" << QList<int> { 8, 3, 152, 2 } << "Ev2";
    QTest::newRow("equal maximum keeps the first")
        << "US3,Side1,Other,8,9,9,9" << QList<int> { 8, 3, 152, 2 } << "Ev2";
    QTest::newRow("larger maximum replaces")
        << "US3,Side1,Other,9,4,160,5" << QList<int> { 9, 4, 160, 5 } << "Other";
}

void tst_DataPacket::sideRecordMergeRule()
{
    QFETCH(QString, second);
    QFETCH(QList<int>, counters);
    QFETCH(QString, label);
    const DataPacket packet = parsed({ "US1,T", "US3,Side1,Ev2,8,3,152,2", second, "US9" });
    const SideRecord* side = packet.FindSide(u"Side1");
    QCOMPARE((QList<int> { side->maximumCars, side->carsInLane, side->totalCars, side->pullouts }), counters);
    QCOMPARE(side->label, label);
    QVERIFY(side->present);

    // A side record whose maximum is -1 or less only marks the side present.
    const DataPacket onlyPresent = parsed({ "US1,T", "US3,Side2,L,-1,3,4,5", "US9" });
    const SideRecord* present = onlyPresent.FindSide(u"Side2");
    QVERIFY(present->present);
    QCOMPARE(present->maximumCars, -1);
    QCOMPARE(present->carsInLane, -1);
    QVERIFY(present->name.isEmpty());
    QVERIFY(present->label.isEmpty());
}

void tst_DataPacket::headerRecords_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("headerText");
    QTest::addColumn<QString>("startTime");
    QTest::addColumn<QString>("endTime");

    QTest::newRow("2 fields") << "US1,Title" << "Title" << "" << "";
    // The times are taken as a pair: with only three fields the start time is dropped too.
    QTest::newRow("3 fields") << "US1,Title,6:00 AM" << "Title" << "" << "";
    QTest::newRow("4 fields") << "US1,Title,6:00 AM,11:00 PM" << "Title" << "6:00 AM" << "11:00 PM";
    QTest::newRow("5 fields") << "US1,Title,6:00 AM,11:00 PM,x" << "Title" << "6:00 AM" << "11:00 PM";
    // Fields are split at every comma, with no quoting. The second half of the title therefore
    // lands in the start time, the real start in the end time, and 11:00 PM is a fifth field that
    // is ignored.
    QTest::newRow("comma in the title") << "US1,Store, Main St,6:00 AM,11:00 PM" << "Store" << "Main St"
                                        << "6:00 AM";
    // Trimming covers the tab and the no-break space as well as plain blanks.
    QTest::newRow("trimmed fields") << "US1, \tTitle\u00A0 ,6:00 AM ,11:00 PM" << "Title" << "6:00 AM"
                                    << "11:00 PM";
}

void tst_DataPacket::headerRecords()
{
    QFETCH(QString, header);
    QFETCH(QString, headerText);
    QFETCH(QString, startTime);
    QFETCH(QString, endTime);
    const DataPacket packet = parsed({ header, "US9" });
    QCOMPARE(packet.headerText, headerText);
    QCOMPARE(packet.startTime, startTime);
    QCOMPARE(packet.endTime, endTime);

    // A later header record sets the texts again.
    const DataPacket twice = parsed({ header, "US1,Again", "US9" });
    QCOMPARE(twice.headerText, QStringLiteral("Again"));
}

void tst_DataPacket::sideValues_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QList<int>>("values");

    // No numbers after the label is still a valid record, and it empties the list.
    QTest::newRow("three fields") << "US4,S,E" << QList<int> {};
    QTest::newRow("cars") << "US4,S,E,118,75,30" << QList<int> { 118, 75, 30 };
    // The comma opens one more field, which is empty and reads as 0.
    QTest::newRow("trailing comma adds a zero") << "US4,S,E,5," << QList<int> { 5, 0 };
    // Each field goes through the lenient number reading: 12s gives 12, an empty field 0, and the
    // sign is kept.
    QTest::newRow("odd numbers") << "US4,S,E,12s,,-3" << QList<int> { 12, 0, -3 };
}

void tst_DataPacket::sideValues()
{
    QFETCH(QString, record);
    QFETCH(QList<int>, values);
    // A second side values record replaces the list of the first.
    const DataPacket packet = parsed({ "US1,T", "US3,S,E,8,3,152,2", "US4,S,E,1,2,3,4,5,6,7", record, "US9" });
    const std::vector<int>& got = packet.FindSide(u"S")->values;
    QCOMPARE(QList<int>(got.begin(), got.end()), values);
}

// Parse does not clear the packet it is given: sides from two calls add up to two, while the
// header of the second replaces that of the first. A caller who wants only the new content must
// pass an empty packet.
void tst_DataPacket::parseAddsToThePacket()
{
    DataPacket packet;
    QVERIFY(DataPacket::Parse(packetText({ "US1,A", "US3,S1,E,8,3,152,2", "US9" }), packet));
    QVERIFY(DataPacket::Parse(packetText({ "US1,B", "US3,S2,E,8,3,152,2", "US9" }), packet));
    QCOMPARE(packet.sides.size(), size_t(2));
    QCOMPARE(packet.headerText, QStringLiteral("B"));

    // A refused record leaves what the records before it did, and nothing after it.
    DataPacket partial;
    // US5 is an unknown type. S3 was stored before it and stays, S4 comes after it and is never
    // reached, so a false result can leave a partly filled packet.
    QVERIFY(!DataPacket::Parse(packetText({ "US1,C", "US3,S3,E,8,3,152,2", "US5", "US3,S4,E,8,3,152,2", "US9" }),
        partial));
    QCOMPARE(partial.headerText, QStringLiteral("C"));
    QVERIFY(partial.FindSide(u"S3"));
    QVERIFY(!partial.sides.count(QStringLiteral("S4")));
}

// Reading skips leading blanks, takes an optional sign and then ASCII digits up to the first other
// character. No digits give 0, and values outside the int range stop at its nearest end instead of
// wrapping.
void tst_DataPacket::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    constexpr int max = std::numeric_limits<int>::max();
    constexpr int min = std::numeric_limits<int>::min();
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("digits then letters") << "12s" << 12;
    QTest::newRow("negative") << "-3" << -3;
    QTest::newRow("plus") << "+7" << 7;
    // Stops at the x, so only the leading zero is read.
    QTest::newRow("hex is not read") << "0x10" << 0;
    QTest::newRow("letters only") << "abc" << 0;
    QTest::newRow("sign only") << "-" << 0;
    QTest::newRow("leading blanks") << " \t 42" << 42;
    QTest::newRow("max") << "2147483647" << max;
    QTest::newRow("max + 1") << "2147483648" << max;
    QTest::newRow("min") << "-2147483648" << min;
    QTest::newRow("min - 1") << "-2147483649" << min;
    // Too large even for 64 bits, while the eleven nines of the next row fit in 64 bits but not in
    // 32; the two catch overflow at different widths.
    QTest::newRow("twenty nines") << "99999999999999999999" << max;
    QTest::newRow("eleven nines") << "99999999999" << max;
    // The limit applies to the value, not to the number of digits.
    QTest::newRow("many leading zeros") << "0000000000000000000000042" << 42;
    // A decimal digit in Unicode but not in ASCII, so it ends the number before it starts.
    QTest::newRow("Arabic-Indic digit") << QStringLiteral("\u0661") << 0;
}

void tst_DataPacket::numbers()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(ParseInt32(text), value);

    // The same text as a side counter reaches the packet unchanged.
    const DataPacket packet = parsed({ "US1,T", "US3,S,E,8," + text + ",1,1", "US9" });
    QCOMPARE(packet.FindSide(u"S")->carsInLane, value);
}

void tst_DataPacket::trimSet_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");

    QTest::newRow("tab vt ff") << "\t\v\fx\f\v\t" << "x";
    QTest::newRow("cr lf space") << "\r\n x \n\r" << "x";
    QTest::newRow("no-break space") << QStringLiteral("\u00A0x\u00A0") << "x";
    // QChar::isSpace counts U+0085 as white space, but the packet's own set does not, so
    // QString::trimmed() would give another result here.
    QTest::newRow("U+0085 stays") << QStringLiteral("x\u0085") << QStringLiteral("x\u0085");
    // Only the ends are trimmed; blanks inside a title or name survive.
    QTest::newRow("inner blanks stay") << " a b " << "a b";
    QTest::newRow("only blanks") << " \t " << "";
}

void tst_DataPacket::trimSet()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    // toString() makes a QString of the result, so that both sides of the comparison have the same
    // type.
    QCOMPARE(TrimPacketSpace(text).toString(), trimmed);
}

QTEST_GUILESS_MAIN(tst_DataPacket)
#include "tst_DataPacket.moc"
