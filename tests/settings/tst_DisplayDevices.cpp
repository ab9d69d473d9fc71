/*
 * Checks how screens become a list of display records and how a record or its work area is then
 * looked up. Some tests feed hand-made values to BuildDeviceList and DisplayWorkArea, while others
 * call EnumerateDisplayDevices on the two offscreen screens that main describes in a JSON file.
 * main must write that file and set the platform variable before it creates the QApplication,
 * because the screens are read at that point. The names and sizes in the JSON therefore have to
 * match the numbers expected in the tests.
 */
#include "DisplayDevices.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

// enumerateTwoScreens, rebuildDoesNotAccumulate and findIsCaseExact depend on the screens set up
// by main, and so does the fallback expected by workAreaFallsBackToPrimary.
class tst_DisplayDevices : public QObject {
    Q_OBJECT

private slots:
    void buildFromScreens_data();
    void buildFromScreens();
    void enumerateTwoScreens();
    void rebuildDoesNotAccumulate();
    void findIsCaseExact_data();
    void findIsCaseExact();
    void workAreaFallsBackToPrimary_data();
    void workAreaFallsBackToPrimary();
};

using ScreenList = QList<ScreenInfo>;
using RectList = QList<PixRect>;

// Lets the type travel through the test data columns; the lists of it get their metatype from the
// element's.
Q_DECLARE_METATYPE(PixRect)
Q_DECLARE_METATYPE(ScreenInfo)

void tst_DisplayDevices::buildFromScreens_data()
{
    QTest::addColumn<ScreenList>("screens");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<bool>>("primary");
    QTest::addColumn<RectList>("areas");

    QTest::newRow("none") << ScreenList {} << QStringList {} << QList<bool> {} << RectList {};
    // QRect::right() would give 1279 here; a PixRect's right edge lies one past the last pixel, 0
    // + 1280 = 1280.
    QTest::newRow("one screen, exclusive right and bottom")
        << ScreenList {{QStringLiteral("HDMI-1"), true, QRect(0, 0, 1280, 994), nullptr}}
        << QStringList {QStringLiteral("HDMI-1")} << QList<bool> {true} << RectList {{0, 0, 1280, 994}};
    // The bottom is top plus height, 30 + 994 = 1024, and the second screen's right edge is -1920
    // + 1920 = 0.
    QTest::newRow("order kept, second left of the first")
        << ScreenList {{QStringLiteral("DP-1"), true, QRect(0, 30, 1280, 994), nullptr},
               {QStringLiteral("DP-2"), false, QRect(-1920, 0, 1920, 1080), nullptr}}
        << QStringList {QStringLiteral("DP-1"), QStringLiteral("DP-2")} << QList<bool> {true, false}
        << RectList {{0, 30, 1280, 1024}, {-1920, 0, 0, 1080}};
    // Areas must go by position, since a lookup by name would give both screens called X the same
    // one. The last right edge is 2464 + 320 = 2784.
    QTest::newRow("empty and repeated names keep their own areas")
        << ScreenList {{QString(), true, QRect(0, 0, 800, 600), nullptr},
               {QString(), false, QRect(800, 0, 1024, 768), nullptr},
               {QStringLiteral("X"), false, QRect(1824, 0, 640, 480), nullptr},
               {QStringLiteral("X"), false, QRect(2464, 0, 320, 240), nullptr}}
        << QStringList {QString(), QString(), QStringLiteral("X"), QStringLiteral("X")}
        << QList<bool> {true, false, false, false}
        << RectList {{0, 0, 800, 600}, {800, 0, 1824, 768}, {1824, 0, 2464, 480}, {2464, 0, 2784, 240}};
    // An empty rectangle becomes all zeros; its position of 500,500 is dropped.
    QTest::newRow("screen without a work area")
        << ScreenList {{QStringLiteral("VIRTUAL-1"), false, QRect(500, 500, 0, 0), nullptr}}
        << QStringList {QStringLiteral("VIRTUAL-1")} << QList<bool> {false} << RectList {{0, 0, 0, 0}};
}

void tst_DisplayDevices::buildFromScreens()
{
    QFETCH(ScreenList, screens);
    QFETCH(QStringList, names);
    QFETCH(QList<bool>, primary);
    QFETCH(RectList, areas);

    const QList<devices> list = BuildDeviceList(screens);
    // Compared before the loop, which uses the index of list on the expected values as well.
    QCOMPARE(list.size(), names.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        QCOMPARE(list[i].deviceName, names[i]);
        QCOMPARE(list[i].name, names[i]);
        QCOMPARE(list[i].primary, primary[i]);
        // Holds even for the screen without a work area, so only its zero rectangle tells it
        // apart.
        QVERIFY(list[i].attached);
        QVERIFY(list[i].workArea == areas[i]);
    }
}

void tst_DisplayDevices::enumerateTwoScreens()
{
    QList<devices> list;
    EnumerateDisplayDevices(list);
    const QList<QScreen*> screens = QGuiApplication::screens();
    QCOMPARE(screens.size(), 2);
    QCOMPARE(list.size(), 2);
    QVERIFY(list[0].primary);
    QVERIFY(!list[1].primary);
    QVERIFY(list[0].workArea == (PixRect {0, 0, 1280, 1024}));
    // The second screen starts at 1280 and is 1920 wide, so its right edge is 3200.
    QVERIFY(list[1].workArea == (PixRect {1280, 0, 3200, 1080}));
    for (qsizetype i = 0; i < list.size(); ++i) {
        QCOMPARE(list[i].deviceName, screens[i]->name());
        // The list keeps the order of QGuiApplication::screens(), each record pointing at the
        // screen of the same index.
        QCOMPARE(list[i].monitor.data(), screens[i]);
        QVERIFY(list[i].attached);
    }
}

void tst_DisplayDevices::rebuildDoesNotAccumulate()
{
    // Starts with three stale records; two at the end shows that each call replaces the content
    // instead of adding to it.
    QList<devices> list {devices {}, devices {}, devices {}};
    EnumerateDisplayDevices(list);
    EnumerateDisplayDevices(list);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].deviceName, QStringLiteral("FIRST"));
}

void tst_DisplayDevices::findIsCaseExact_data()
{
    QTest::addColumn<QString>("deviceName");
    // The expected position in the list, or -1 when no name matches exactly.
    QTest::addColumn<int>("index");
    QTest::newRow("first") << QStringLiteral("FIRST") << 0;
    QTest::newRow("second") << QStringLiteral("Second") << 1;
    QTest::newRow("other case") << QStringLiteral("first") << -1;
    QTest::newRow("prefix only") << QStringLiteral("FIR") << -1;
    QTest::newRow("empty") << QString() << -1;
}

void tst_DisplayDevices::findIsCaseExact()
{
    QFETCH(QString, deviceName);
    QFETCH(int, index);
    QList<devices> list;
    EnumerateDisplayDevices(list);
    QCOMPARE(FindDisplayDevice(list, deviceName), index);
}

void tst_DisplayDevices::workAreaFallsBackToPrimary_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("attached");
    QTest::addColumn<PixRect>("area");
    QTest::addColumn<PixRect>("expected");

    // The area of FIRST as main sets it up, which is the fallback in the rows below.
    const PixRect primary {0, 0, 1280, 1024};
    const PixRect second {1280, 0, 3200, 1080};
    // Numbers count from 1, so display 2 is the record at index 1; 0 and 3 both lie outside the
    // list of two.
    QTest::newRow("display 2") << 2 << true << second << second;
    QTest::newRow("not attached") << 2 << false << second << primary;
    QTest::newRow("empty work area") << 2 << true << PixRect {} << primary;
    QTest::newRow("number 0") << 0 << true << second << primary;
    QTest::newRow("number beyond the list") << 3 << true << second << primary;
}

void tst_DisplayDevices::workAreaFallsBackToPrimary()
{
    QFETCH(int, number);
    QFETCH(bool, attached);
    QFETCH(PixRect, area);
    QFETCH(PixRect, expected);

    devices first;
    first.attached = true;
    // Unlike both expected areas, so a fallback to the list's first record instead of the real
    // primary screen would fail the test.
    first.workArea = {10, 10, 20, 20};
    devices other;
    other.attached = attached;
    other.workArea = area;
    const PixRect result = DisplayWorkArea({first, other}, number);
    QVERIFY2(result == expected,
        qPrintable(
            QStringLiteral("%1,%2,%3,%4").arg(result.left).arg(result.top).arg(result.right).arg(result.bottom)));
}

// Two offscreen screens side by side, the first of them primary.
int main(int argc, char** argv)
{
    // Lives until main returns, so the configuration file exists for as long as the application
    // does.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [
        {"name": "FIRST", "x": 0, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "Second", "x": 1280, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    // Brings the text to disk before the platform plugin reads it.
    file.close();
    // The QApplication constructor picks the platform, so setting this later would have no effect.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    tst_DisplayDevices test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DisplayDevices.moc"
