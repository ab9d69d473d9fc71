/*
 * Checks a column that shows a drive-through lane as car boxes stacked between a title and an
 * arrow: box geometry from a car count, pixel layout inside an area, texts and grade colours from
 * a parsed side, and the pixels drawn. Data-driven tests take their rows from a partner ending in
 * _data and build a fresh column for each row. LaneSide supplies the side records. Layout runs
 * before Draw wherever pixels are compared, because the drawn positions are the rectangles that
 * Layout sets.
 */
#include "Canvas.h"
#include "DisplayValues.h"
#include "DriveThruColumn.h"
#include "GridTestSupport.h"
#include "TestSupport.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

constexpr ColorRef white = 0xFFFFFF;

// Side A with the lane event Window graded at 60/120/180/240 and these car times.
SideRecord LaneSide(const QString& times, bool withLaneEvent = true)
{
    // The limits in the record starting with 2 decide the grade colours; without it the same times
    // arrive ungraded. The times go in as one comma-separated run, so "60,0,241" becomes three
    // fields of the last record.
    QString records = QStringLiteral("1,Lane\n3,A,Window,8,3,152,2\n");
    if (withLaneEvent)
        records += QStringLiteral("2,A,Window,75,130,60,1,45,120,2,30,180,3,15,240,4,7,300,5,3\n");
    records += QStringLiteral("4,A,Window,%1\n").arg(times);
    const DataPacket packet = PacketFromRecords(records);
    return packet.sides.at(QStringLiteral("A"));
}

} // namespace

class tst_DriveThruColumn : public QObject {
    Q_OBJECT

private slots:
    // The flag is global and decides how times become text: with false, 60 shows as 1:00 and 1 as
    // :01. QtTest calls init and cleanup around each data row, so a row starts from a known value.
    void init() { ShowTimeInSeconds = false; }
    void cleanup() { ShowTimeInSeconds = true; }

    void carGeometry_data();
    void carGeometry();
    void layout_data();
    void layout();
    void update_data();
    void update();
    void updateWithoutLaneEvent();
    void drawing();
    void releaseBoxes();
};

void tst_DriveThruColumn::carGeometry_data()
{
    QTest::addColumn<int>("carCount");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<double>("height");

    QTest::newRow("none") << 0 << 0 << 0.0;
    QTest::newRow("one") << 1 << 1 << 85.0;
    // The stack runs from 5 to 90 with gaps of 2, so n boxes share 85 - 2(n - 1). For eight boxes
    // that is 85 - 14 = 71, and 71 / 8 = 8.875.
    QTest::newRow("eight") << 8 << 8 << 8.875;
    QTest::newRow("negative is none") << -1 << 0 << 0.0;
    // With 43 boxes the gaps take 84 and leave 1 to share. With 44 the gaps alone would take 86,
    // more than the 85 there is, so larger counts stay at 43.
    QTest::newRow("most that fit") << 43 << 43 << 1.0 / 43;
    QTest::newRow("a thousand is capped") << 1000 << 43 << 1.0 / 43;
    QTest::newRow("huge is capped") << 2147483647 << 43 << 1.0 / 43;
}

void tst_DriveThruColumn::carGeometry()
{
    QFETCH(int, carCount);
    QFETCH(int, boxes);
    QFETCH(double, height);

    const DriveThruColumn column(ColumnEdge::Left, carCount, false);
    QCOMPARE(int(column.cars.size()), boxes);
    QVERIFY(column.background && column.title && column.arrow);
    QCOMPARE(column.title->height, 3.0f);
    // The running sum repeats the stacking: eight boxes start at 5, 15.875, 26.75 and so on.
    // Single-precision sums drift a little, hence Near instead of an exact comparison.
    float expectedY = 5;
    for (const auto& car : column.cars) {
        QVERIFY(Near(car->y, expectedY));
        QVERIFY(Near(car->height, height));
        QCOMPARE(car->x, 10.0f);
        QCOMPARE(car->width, 80.0f);
        QVERIFY(car->pen && car->pen->color() == QColor(Qt::white) && car->pen->width() == 1);
        expectedY += float(height) + 2;
    }
    // back() on an empty vector is undefined, so the end of the stack is checked only when there
    // are boxes. For eight the last one ends at 81.125 + 8.875 = 90.
    if (boxes > 0) {
        const auto& last = column.cars.back();
        QVERIFY(Near(last->y + last->height, 90.0));
    }
}

void tst_DriveThruColumn::layout_data()
{
    QTest::addColumn<ColumnEdge>("side");
    QTest::addColumn<int>("width");
    QTest::addColumn<PixRect>("area");
    QTest::addColumn<PixRect>("column");
    QTest::addColumn<PixRect>("arrow");

    const PixRect area {0, 31, 1000, 800}; // 769 high: arrow 46 high, 15 above the foot
    // 20 percent of 1000 is a 200 px column. The arrow takes its middle half, from 800 + 50 to 850
    // + 100, and stands at 800 - 15 = 785 with its top at 785 - 46 = 739.
    QTest::newRow("right edge at 20") << ColumnEdge::Right << 20 << area << PixRect {800, 31, 1000, 800}
                                      << PixRect {850, 739, 950, 785};
    QTest::newRow("left edge at 20") << ColumnEdge::Left << 20 << area << PixRect {0, 31, 200, 800}
                                     << PixRect {50, 739, 150, 785};
    // A quarter of 150 is 37.5, cut to 37. The arrow's width of 75 is added to that left edge,
    // which gives 112 and not 113.
    QTest::newRow("left edge at 15") << ColumnEdge::Left << 15 << area << PixRect {0, 31, 150, 800}
                                     << PixRect {37, 739, 112, 785};
    QTest::newRow("unset width lays out at 15")
        << ColumnEdge::Right << -1 << area << PixRect {850, 31, 1000, 800} << PixRect {887, 739, 962, 785};
    QTest::newRow("wide width lays out at 50")
        << ColumnEdge::Right << 1000 << area << PixRect {500, 31, 1000, 800} << PixRect {625, 739, 875, 785};
    // 500 high: the single-precision factors give 29 and 9, not 30 and 10.
    QTest::newRow("offset area") << ColumnEdge::Left << 20 << PixRect {100, 0, 600, 500} << PixRect {100, 0, 200, 500}
                                 << PixRect {125, 462, 175, 491};
}

void tst_DriveThruColumn::layout()
{
    QFETCH(ColumnEdge, side);
    QFETCH(int, width);
    QFETCH(PixRect, area);
    QFETCH(PixRect, column);
    QFETCH(PixRect, arrow);

    DriveThruColumn c(side, 8, false);
    c.Layout(&area, width);
    QCOMPARE(c.background->rect, column);
    QCOMPARE(c.arrowRect, arrow);
    QCOMPARE(c.title->rect.left, column.left);
    QCOMPARE(c.title->rect.top, column.top);
}

void tst_DriveThruColumn::update_data()
{
    QTest::addColumn<QStringList>("updates");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<ColorRef>>("pens");

    const ColorRef a = GradeColorRefs[GradeA];
    const ColorRef f = GradeColorRefs[GradeF];
    const ColorRef d = GradeColorRefs[GradeD];
    // The limits are inclusive: 60 still gets A and, in the next row, 240 still gets D, while 241
    // is past the last limit and gets F. A time of 0 is an empty position with no text and a white
    // pen.
    QTest::newRow("three times on six boxes")
        << QStringList {"60,0,241"} << QStringList {"1:00", "", "4:01", "", "", ""}
        << QList<ColorRef> {a, white, f, white, white, white};
    // The second update carries one time, so texts and grade colours left by the first one in the
    // later boxes must go.
    QTest::newRow("a later update clears the rest")
        << QStringList {"60,0,241,100,100,100", "240"} << QStringList {"4:00", "", "", "", "", ""}
        << QList<ColorRef> {d, white, white, white, white, white};
    QTest::newRow("times beyond the boxes are ignored")
        << QStringList {"1,2,3,4,5,6,7,8"} << QStringList {":01", ":02", ":03", ":04", ":05", ":06"}
        << QList<ColorRef> {a, a, a, a, a, a};
    QTest::newRow("negative time is a free position") << QStringList {"-5"} << QStringList {"", "", "", "", "", ""}
                                                      << QList<ColorRef> {white, white, white, white, white, white};
}

void tst_DriveThruColumn::update()
{
    QFETCH(QStringList, updates);
    QFETCH(QStringList, texts);
    QFETCH(QList<ColorRef>, pens);

    DriveThruColumn column(ColumnEdge::Right, 6, false);
    const PixRect area {0, 0, 1000, 800};
    column.Layout(&area, 20);
    // The updates go to the same column one after another, so anything left over from an earlier
    // one would show.
    for (const QString& times : updates)
        column.Update(LaneSide(times));
    QCOMPARE(column.title->GetText(), QStringLiteral("DRIVE-THRU A"));
    QCOMPARE(column.title->valueColour, white);
    for (size_t i = 0; i < column.cars.size(); ++i) {
        const FieldBox& car = *column.cars[i];
        QCOMPARE(car.GetText(), texts[qsizetype(i)]);
        QCOMPARE(car.pen->color(), ToQColor(pens[qsizetype(i)]));
        // The text colour of an empty box is left open, as there is nothing to draw in it. The pen
        // is compared for each box because the outline stays visible.
        if (!texts[qsizetype(i)].isEmpty())
            QCOMPARE(car.valueColour, pens[qsizetype(i)]);
    }
}

void tst_DriveThruColumn::updateWithoutLaneEvent()
{
    DriveThruColumn column(ColumnEdge::Left, 2, false);
    // With the limits present, 400 would be graded F. Without them it is still shown, as 6 * 60 +
    // 40, but text and outline stay white.
    column.Update(LaneSide(QStringLiteral("400"), false));
    QCOMPARE(column.cars[0]->GetText(), QStringLiteral("6:40"));
    QCOMPARE(column.cars[0]->valueColour, white);
    QCOMPARE(column.cars[0]->pen->color(), QColor(Qt::white));
}

void tst_DriveThruColumn::drawing()
{
    const PixRect area {0, 0, 1000, 800};
    QImage image = Canvas(1000, 800, Qt::gray);
    DriveThruColumn live(ColumnEdge::Left, 4, false);
    // The column covers x from 0 to 200 and its cars begin at 10 percent, x = 20, so x = 5 shows
    // bare lane colour and x = 250 lies outside the column.
    live.Layout(&area, 20);
    {
        // The block ends the painter before pixels are read and before another opens on the same
        // image, since a paint device takes one painter at a time.
        QPainter painter(&image);
        live.Draw(painter);
    }
    // The lane colour is stored red-low: RGB 26, 30, 77.
    QCOMPARE(QColor(image.pixel(5, 400)), QColor(26, 30, 77));
    // A car box is black inside its white outline.
    const PixRect car = live.cars[1]->rect;
    QCOMPARE(QColor(image.pixel(car.left + 10, car.top + 10)), QColor(Qt::black));
    QCOMPARE(QColor(image.pixel(car.left + 10, car.top)), QColor(Qt::white));
    QCOMPARE(QColor(image.pixel(250, 400)), QColor(Qt::gray));

    image.fill(Qt::gray);
    DriveThruColumn placeholder(ColumnEdge::Right, 4, true);
    placeholder.Layout(&area, 20);
    {
        QPainter painter(&image);
        placeholder.Draw(painter);
    }
    // Only the outline: the inside, car positions and arrow included, keeps the background.
    QCOMPARE(QColor(image.pixel(800, 400)), QColor(Qt::black));
    QCOMPARE(QColor(image.pixel(900, 400)), QColor(Qt::gray));
    const PixRect slot = placeholder.cars[0]->rect;
    QCOMPARE(QColor(image.pixel(slot.left, slot.top + 5)), QColor(Qt::gray));
    QCOMPARE(QColor(image.pixel(900, placeholder.arrowRect.top + 20)), QColor(Qt::gray));
    // The title begins at the top of the column and is 3 percent high, so y = 5 lies inside it;
    // gray there shows that a placeholder draws no title.
    QCOMPARE(QColor(image.pixel(900, 5)), QColor(Qt::gray));
}

void tst_DriveThruColumn::releaseBoxes()
{
    DriveThruColumn column(ColumnEdge::Left, 3, false);
    // The pointers are emptied but the vector keeps its length, so code that walks cars has to
    // test each pointer before using it.
    column.ReleaseBoxes();
    QVERIFY(!column.background);
    QCOMPARE(column.cars.size(), size_t(3));
    QVERIFY(!column.cars[0] && !column.cars[2]);
    QVERIFY(column.title && column.arrow);
    // What is left still lays out, updates and draws.
    const PixRect area {0, 0, 400, 300};
    column.Layout(&area, 20);
    column.Update(LaneSide(QStringLiteral("30,40")));
    QImage image(400, 300, QImage::Format_RGB32);
    // No pixel is compared afterwards; getting through all three calls with null boxes is the
    // check. The painter is declared after the image and so is destroyed before it.
    QPainter painter(&image);
    column.Draw(painter);
}

QTEST_MAIN(tst_DriveThruColumn)
#include "tst_DriveThruColumn.moc"
