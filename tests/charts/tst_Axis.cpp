/*
 * Checks the arithmetic and stored state of Axis through its setters and getters, without drawing
 * anything. For the table-driven tests, Qt Test runs the slot with the _data suffix first, then
 * calls the matching slot once per row, where QFETCH picks up the columns by name. Each test
 * function builds its own Axis, so no state passes between tests or rows and their order does not
 * matter.
 */
#include "Axis.h"

#include <QTest>

#include <climits>

using namespace chart;

// Qt Test finds the tests by their slot names, so a renamed slot needs its _data partner renamed
// with it, and each QFETCH must match its column in name and type.
class tst_Axis : public QObject {
    Q_OBJECT

private slots:
    void labelStep_data();
    void labelStep();
    void minorTicks_data();
    void minorTicks();
    void linearScale_data();
    void linearScale();
    void tinyStepIsBounded();
    void numericLabels_data();
    void numericLabels();
    void zonesKeepOrderAndNormalise();
    void colourDefaults();
    void marginsNeverNegative();
};

// Asks about positions 0 to count - 1 in turn, so the result is ascending. The axis itself is
// never told the count.
static QList<int> shownLabels(const Axis& axis, int count)
{
    QList<int> shown;
    for (int i = 0; i < count; ++i) {
        if (axis.isLabelShown(i))
            shown.append(i);
    }
    return shown;
}

void tst_Axis::labelStep_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QList<int>>("shown");

    // The steps and offsets a chart of n numbered positions asks for: step n / 5, offset n / 5 - 1.
    QTest::newRow("3 labels: step 0 shows all") << 3 << 0 << -1 << QList<int> {0, 1, 2};
    QTest::newRow("5 labels: every one") << 5 << 1 << 0 << QList<int> {0, 1, 2, 3, 4};
    QTest::newRow("10 labels: every second from the second") << 10 << 2 << 1 << QList<int> {1, 3, 5, 7, 9};
    // Integer division: 12 / 5 gives step 2, and 2 - 1 gives offset 1.
    QTest::newRow("12 labels") << 12 << 2 << 1 << QList<int> {1, 3, 5, 7, 9, 11};
    QTest::newRow("25 labels") << 25 << 5 << 4 << QList<int> {4, 9, 14, 19, 24};
    // With a step of zero or less the offset plays no part, so 7 hides nothing here.
    QTest::newRow("negative step shows all") << 4 << -3 << 7 << QList<int> {0, 1, 2, 3};
    // A negative offset is stepped forward into range: -1, then 2, 5, 8.
    QTest::newRow("negative offset keeps the rhythm") << 9 << 3 << -1 << QList<int> {2, 5, 8};
    // Positions 0, 2 and 4 would fit the rhythm of 10, but nothing before a positive offset is
    // shown.
    QTest::newRow("offset past the end shows none") << 6 << 2 << 10 << QList<int> {};
    // The offset is odd, so step 2 lands on 1 and 3. Working out 1 - offset in plain int would
    // already exceed INT_MAX.
    QTest::newRow("extreme offset does not overflow") << 4 << 2 << INT_MIN + 1 << QList<int> {1, 3};
    QTest::newRow("largest offset") << 4 << 1 << INT_MAX << QList<int> {};
}

void tst_Axis::labelStep()
{
    QFETCH(int, count);
    QFETCH(int, step);
    QFETCH(int, offset);
    QFETCH(QList<int>, shown);

    Axis axis;
    axis.setLabelStep(step, 1, offset, DefaultOffset);
    QCOMPARE(shownLabels(axis, count), shown);
    // The getters give back the values as set, even a zero or negative step or offset.
    QCOMPARE(axis.majorStep(), step);
    QCOMPARE(axis.majorOffset(), offset);
}

void tst_Axis::minorTicks_data()
{
    QTest::addColumn<int>("minorStep");
    QTest::addColumn<int>("minorOffset");
    QTest::addColumn<QList<bool>>("shown");

    QTest::newRow("every position") << 1 << DefaultOffset << QList<bool> {true, true, true, true};
    QTest::newRow("none") << 0 << DefaultOffset << QList<bool> {false, false, false, false};
    // Counting starts at position 0 although the test sets the label offset to 1, so the default
    // is not taken from the labels.
    QTest::newRow("default offset counts from the first")
        << 2 << DefaultOffset << QList<bool> {true, false, true, false};
    QTest::newRow("own offset") << 2 << 1 << QList<bool> {false, true, false, true};
}

void tst_Axis::minorTicks()
{
    QFETCH(int, minorStep);
    QFETCH(int, minorOffset);
    QFETCH(QList<bool>, shown);

    Axis axis;
    // Label step 3 and offset 1 put a label at position 1, yet the "every position" row still
    // expects a minor tick there.
    axis.setLabelStep(3, minorStep, 1, minorOffset);
    QList<bool> actual;
    for (int i = 0; i < shown.size(); ++i)
        actual.append(axis.isMinorTickShown(i));
    QCOMPARE(actual, shown);
}

void tst_Axis::linearScale_data()
{
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("expectedLower");
    QTest::addColumn<double>("expectedUpper");
    QTest::addColumn<std::vector<double>>("ticks");

    // The next tick would be 18, past the end, so ticks stop at 15 and the upper bound stays 17
    // instead of being rounded.
    QTest::newRow("upper not on a tick") << 0.0 << 17.0 << 3.0 << 0.0 << 17.0
                                         << std::vector<double> {0, 3, 6, 9, 12, 15};
    QTest::newRow("upper on a tick") << 0.0 << 10.0 << 2.0 << 0.0 << 10.0 << std::vector<double> {0, 2, 4, 6, 8, 10};
    QTest::newRow("reversed range") << 10.0 << 0.0 << 5.0 << 0.0 << 10.0 << std::vector<double> {0, 5, 10};
    // Equal ends would leave no width to scale by, so the upper end becomes lower + 1.
    QTest::newRow("empty range") << 5.0 << 5.0 << 1.0 << 5.0 << 6.0 << std::vector<double> {5, 6};
    QTest::newRow("no step: the two ends") << 0.0 << 104.0 << 0.0 << 0.0 << 104.0 << std::vector<double> {0, 104};
    QTest::newRow("negative step: the two ends") << 0.0 << 9.0 << -2.0 << 0.0 << 9.0 << std::vector<double> {0, 9};
    QTest::newRow("NaN upper") << 0.0 << qQNaN() << 1.0 << 0.0 << 1.0 << std::vector<double> {0, 1};
}

void tst_Axis::linearScale()
{
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(double, step);
    QFETCH(double, expectedLower);
    QFETCH(double, expectedUpper);
    QFETCH(std::vector<double>, ticks);

    Axis axis;
    axis.setLinearScale(lower, upper, step, 0);
    QCOMPARE(axis.lower(), expectedLower);
    QCOMPARE(axis.upper(), expectedUpper);
    QCOMPARE(axis.majorTickValues(), ticks);
    QCOMPARE(axis.minorTick(), 0.0);
}

void tst_Axis::tinyStepIsBounded()
{
    Axis axis;
    // Taken literally, this asks for 1e21 ticks.
    axis.setLinearScale(0, 1e12, 1e-9, 0);
    const std::vector<double> ticks = axis.majorTickValues();
    QVERIFY(ticks.size() <= std::size_t(Axis::maxTicks) + 1);
    QCOMPARE(ticks.front(), 0.0);
    QVERIFY(ticks.back() <= 1e12);
    // The ticks must still span the range: merely cutting the list off after the first maxTicks
    // steps of 1e-9 would end near zero.
    QVERIFY(ticks.back() > 0.99e12);
}

void tst_Axis::numericLabels_data()
{
    QTest::addColumn<std::vector<double>>("numbers");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("whole numbers") << std::vector<double> {1, 2, 3} << QStringList {"1", "2", "3"};
    // Six significant digits, the QString::number default, would turn 1000001 into "1e+06".
    QTest::newRow("large position stays plain")
        << std::vector<double> {1000001, 99999999} << QStringList {"1000001", "99999999"};
    QTest::newRow("fractions") << std::vector<double> {2.5, -0.25} << QStringList {"2.5", "-0.25"};
    // The blank keeps its place in the list, so "4" stays at index 1.
    QTest::newRow("missing value is blank") << std::vector<double> {NoValue, 4} << QStringList {"", "4"};
    QTest::newRow("none") << std::vector<double> {} << QStringList {};
}

void tst_Axis::numericLabels()
{
    QFETCH(std::vector<double>, numbers);
    QFETCH(QStringList, texts);

    Axis axis;
    axis.setLabels(numbers);
    numbers.assign(numbers.size(), 7); // the axis keeps its own copy
    QCOMPARE(axis.labels(), texts);
}

void tst_Axis::zonesKeepOrderAndNormalise()
{
    Axis axis;
    axis.addZone(0, 60, 0x00FF00);
    // Reversed ends are swapped, giving 60 to 90.
    axis.addZone(90, 60, 0x5CACEE);
    // A zone with a missing end is dropped, which leaves three zones from four calls.
    axis.addZone(NoValue, 10, 0xFF0000);
    // A zone of zero width is kept. It starts at 60 like the one before it, so its colour tells
    // the two apart.
    axis.addZone(60, 60, 0xFFFF11);

    QCOMPARE(axis.zones().size(), std::size_t(3));
    QCOMPARE(axis.zones()[0].from, 0.0);
    QCOMPARE(axis.zones()[0].to, 60.0);
    QCOMPARE(axis.zones()[0].colour, Color(0x00FF00));
    QCOMPARE(axis.zones()[1].from, 60.0);
    QCOMPARE(axis.zones()[1].to, 90.0);
    QCOMPARE(axis.zones()[1].colour, Color(0x5CACEE));
    QCOMPARE(axis.zones()[2].from, 60.0);
    QCOMPARE(axis.zones()[2].colour, Color(0xFFFF11));
}

void tst_Axis::colourDefaults()
{
    Axis axis;
    QCOMPARE(axis.axisColor(), Color(0x000000));
    QCOMPARE(axis.tickColor(), Color(0x000000));

    // -1 stands for "not given": the title falls back to black, the ticks to the axis colour.
    axis.setColors(0xFFFFFF, 0xFFFFFF, -1, -1);
    QCOMPARE(axis.axisColor(), Color(0xFFFFFF));
    QCOMPARE(axis.labelColor(), Color(0xFFFFFF));
    QCOMPARE(axis.titleColor(), Color(0x000000));
    QCOMPARE(axis.tickColor(), Color(0xFFFFFF)); // ticks follow the line

    // Transparent is a real colour here, not a request for the default, so it must come back
    // unchanged.
    axis.setColors(0x123456, Transparent, 0x010203, 0xABCDEF);
    QCOMPARE(axis.labelColor(), Transparent);
    QCOMPARE(axis.titleColor(), Color(0x010203));
    QCOMPARE(axis.tickColor(), Color(0xABCDEF));
}

void tst_Axis::marginsNeverNegative()
{
    Axis axis;
    axis.setMargin(10, 10);
    QCOMPARE(axis.marginStart(), 10);
    QCOMPARE(axis.marginEnd(), 10);
    // Each end is clamped on its own: -4 becomes 0 while 3 is kept.
    axis.setMargin(-4, 3);
    QCOMPARE(axis.marginStart(), 0);
    QCOMPARE(axis.marginEnd(), 3);
}

QTEST_MAIN(tst_Axis)
#include "tst_Axis.moc"
