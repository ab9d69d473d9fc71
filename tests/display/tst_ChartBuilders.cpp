/*
 * Drives the chart builders of a ChartBox with short runs of numbers and compares both the series
 * the box stores and the chart object it hands back. A data slot supplies rows of feeds and
 * expected results; the matching test slot builds a fresh box, feeds it through the helpers below
 * and reads the box's fields and its chart. Stored and charted values are checked apart because
 * they can differ, for instance when the newest value is 0. Order matters in the reset tests: the
 * fake clock has to be moved before the feed that should trigger the daily reset.
 */
#include "ChartTestSupport.h"
#include "DisplayValues.h"

#include <QPoint>
#include <QStringList>
#include <QTest>

namespace {

// Feed i of a case: x the time (value, share), y the average; bar charts take colour 0x100 + i.
using Feeds = QList<QPoint>;

// A different colour for each feed shows which feed a stored colour came from. After the times 5,
// 12, 30 a single bar is left, and its colour 0x102 proves that the third feed replaced the
// earlier two.
int FeedColour(int i)
{
    return 0x100 + i;
}

// Feeds in list order, since the builders compare each time with the one before. firstIndex
// continues the colour numbering when a case is fed in two parts: with three feeds already made,
// the next one gets 0x103.
void FeedAll(ChartBox& box, Builder builder, const Feeds& feeds, int firstIndex = 0)
{
    for (int i = 0; i < feeds.size(); ++i)
        Feed(box, builder, feeds[i].x(), feeds[i].y(), FeedColour(firstIndex + i));
}

// A null from XY() becomes an empty list, so a comparison with the expected labels fails in the
// normal way instead of reading through a null pointer.
QStringList XLabels(const ChartBox& box)
{
    const chart::XYChart* xy = XY(box);
    return xy ? xy->xAxis().labels() : QStringList {};
}

// The letters stand in the order in which the five shares are fed, so share i belongs to letter i.
// Grade charts show these in place of the running numbers.
const QStringList gradeLabels {"A", "B", "C", "D", "F"};

} // namespace

// Qt Test runs the private slots in the order declared and pairs x() with x_data() by name, so
// renaming one of a pair means renaming both. The test slot is called once per row, and as each
// call builds its own box, no state passes between rows. pieDailyReset() has no data slot and runs
// once.
class tst_ChartBuilders : public QObject {
    Q_OBJECT

private slots:
    void updateRules_data();
    void updateRules();
    void windowShift_data();
    void windowShift();
    void labelCount_data();
    void labelCount();
    void yRange_data();
    void yRange();
    void zones_data();
    void zones();
    void rebuildKeepsSeries_data();
    void rebuildKeepsSeries();
    void beforeData_data();
    void beforeData();
    void chartCalls_data();
    void chartCalls();
    void gradeLine_data();
    void gradeLine();
    void pie_data();
    void pie();
    void pieDailyReset();
    void dailyReset_data();
    void dailyReset();
    void gradeSharesStayTogetherOverReset_data();
    void gradeSharesStayTogetherOverReset();
};

// The rows pin down when a new time replaces the last value and when it is appended. A higher time
// overwrites the last entry, a lower one starts a new entry, and an average is recorded only when
// a new entry starts. The lists for series and charted need one inner list per feed, because
// updateRules() indexes them by feed number.
void tst_ChartBuilders::updateRules_data()
{
    QTest::addColumn<Builder>("builder");
    QTest::addColumn<Feeds>("feeds");
    QTest::addColumn<QList<QList<double>>>("series"); // values after each feed
    QTest::addColumn<QList<QList<double>>>("charted"); // what the chart holds after each feed
    QTest::addColumn<QList<double>>("averages"); // at the end
    QTest::addColumn<QList<int>>("colours"); // at the end

    // 5, 12, 30 climb and stay one entry. The 0 is a fall and is appended, giving {30, 0}, then 4
    // and 9 overwrite that 0. The two entries left come from feeds 2 and 5, hence the two colours
    // expected in the bar row.
    const Feeds rising {{5, 0}, {12, 0}, {30, 0}, {0, 0}, {4, 0}, {9, 0}};
    const QList<QList<double>> risingSeries {{5}, {12}, {30}, {30, 0}, {30, 4}, {30, 9}};
    // After the fourth feed the series is {30, 0} but the chart still holds {30}: a newest value
    // that is not above 0 is left out until it rises. The 4 that follows brings the second point
    // into the chart.
    const QList<QList<double>> risingCharted {{5}, {12}, {30}, {30}, {30, 4}, {30, 9}};
    QTest::newRow("time bar 5, 12, 30, 0, 4, 9") << Builder::ValueBar << rising << risingSeries << risingCharted
                                                 << QList<double> {} << QList<int> {FeedColour(2), FeedColour(5)};
    QTest::newRow("time line 5, 12, 30, 0, 4, 9")
        << Builder::ValueLine << rising << risingSeries << risingCharted << QList<double> {} << GradeColourList();
    // A fall to a value above 0 also starts a new entry, and 12 is charted at once because it is
    // positive.
    QTest::newRow("time bar 30 then 12") << Builder::ValueBar << Feeds {{30, 0}, {12, 0}}
                                         << QList<QList<double>> {{30}, {30, 12}}
                                         << QList<QList<double>> {{30}, {30, 12}} << QList<double> {}
                                         << QList<int> {FeedColour(0), FeedColour(1)};
    // A single 0 is charted even though it is not positive, since it is the only value there is.
    // The second 0 adds no entry, and the 7 then replaces the 0, so the colour left is that of
    // feed 2.
    QTest::newRow("time bar repeated 0 then a rise")
        << Builder::ValueBar << Feeds {{0, 0}, {0, 0}, {7, 0}} << QList<QList<double>> {{0}, {0}, {7}}
        << QList<QList<double>> {{0}, {0}, {7}} << QList<double> {} << QList<int> {FeedColour(2)};
    // The second -5 equals the first and is appended all the same, unlike a repeated 0. Each time
    // the newest negative value stays out of the chart, so the series ends with three values and
    // three colours but only two bars.
    QTest::newRow("time bar negative values are appended")
        << Builder::ValueBar << Feeds {{10, 0}, {-5, 0}, {-5, 0}} << QList<QList<double>> {{10}, {10, -5}, {10, -5, -5}}
        << QList<QList<double>> {{10}, {10}, {10, -5}} << QList<double> {}
        << QList<int> {FeedColour(0), FeedColour(1), FeedColour(2)};
    // The line builders expect the whole grade colour list or nothing. With 0 as the only time the
    // list stays empty.
    QTest::newRow("time line without a positive time has no grade colours")
        << Builder::ValueLine << Feeds {{0, 0}} << QList<QList<double>> {{0}} << QList<QList<double>> {{0}}
        << QList<double> {} << QList<int> {};

    // The time decides when an average is taken. 10 and 20 belong to one climb, so 7 and 8 are not
    // recorded; the fall to 5 starts a new entry and records the 9 fed along with it. The bar
    // therefore has the colour of feed 2.
    const Feeds averageFeeds {{10, 7}, {20, 8}, {5, 9}};
    QTest::newRow("average bar 10, 20, 5")
        << Builder::AverageBar << averageFeeds << QList<QList<double>> {{}, {}, {9}}
        << QList<QList<double>> {{}, {}, {9}} << QList<double> {} << QList<int> {FeedColour(2)};
    QTest::newRow("average line 10, 20, 5")
        << Builder::AverageLine << averageFeeds << QList<QList<double>> {{}, {}, {9}}
        << QList<QList<double>> {{}, {}, {9}} << QList<double> {} << GradeColourList();

    // Both rules at once: 20 replaces 10, then 5 and 0 are appended with their averages 6 and 7,
    // and 8 replaces the 0 without recording its own average. Three times and two averages remain,
    // because the first time never brings an average with it.
    const Feeds timeAverage {{10, 4}, {20, 5}, {5, 6}, {0, 7}, {8, 8}};
    const QList<QList<double>> timeAverageSeries {{10}, {20}, {20, 5}, {20, 5, 0}, {20, 5, 8}};
    const QList<QList<double>> timeAverageCharted {{10}, {20}, {20, 5}, {20, 5}, {20, 5, 8}};
    QTest::newRow("time/average bar") << Builder::TimeAverageBar << timeAverage << timeAverageSeries
                                      << timeAverageCharted << QList<double> {6, 7}
                                      << QList<int> {FeedColour(1), FeedColour(2), FeedColour(4)};
    QTest::newRow("time/average line") << Builder::TimeAverageLine << timeAverage << timeAverageSeries
                                       << timeAverageCharted << QList<double> {6, 7} << GradeColourList();
    // The colour left is that of feed 0, so the second 0 does not even refresh the colour of the
    // entry, and its average 4 is not recorded.
    QTest::newRow("time/average bar: a 0 after a 0 changes nothing")
        << Builder::TimeAverageBar << Feeds {{0, 3}, {0, 4}} << QList<QList<double>> {{0}, {0}}
        << QList<QList<double>> {{0}, {0}} << QList<double> {} << QList<int> {FeedColour(0)};
}

// Checks the series and the chart after each feed, not just at the end, so a wrong step is caught
// where it happens even if later feeds would hide it.
void tst_ChartBuilders::updateRules()
{
    QFETCH(Builder, builder);
    QFETCH(Feeds, feeds);
    QFETCH(QList<QList<double>>, series);
    QFETCH(QList<QList<double>>, charted);
    QFETCH(QList<double>, averages);
    QFETCH(QList<int>, colours);

    ChartFixture f(builder);
    for (int i = 0; i < feeds.size(); ++i) {
        Feed(f.box, builder, feeds[i].x(), feeds[i].y(), FeedColour(i));
        QCOMPARE(ToList(f.box.values), series[i]);
        QCOMPARE(Charted(f.box), charted[i]);
        // Bars need one colour per stored value at each step. If a replace or an append touched
        // only one of the two lists, later bars would take the colour of a neighbour.
        if (IsBar(builder))
            QCOMPARE(f.box.colours.size(), f.box.values.size());
    }
    QCOMPARE(ToList(f.box.averages), averages);
    QCOMPARE(ToList(f.box.colours), colours);
    if (IsBar(builder)) {
        // The bars take the leading colours, one each.
        const chart::XYChart* xy = XY(f.box);
        QVERIFY(xy);
        // A bar chart without data has no layer at all, as beforeData() shows, so layer(0) may be
        // read only after this test.
        if (xy->layerCount() > 0) {
            // The chart can have fewer bars than there are stored colours, because the newest
            // value may be held back. In the row 10, -5, -5 there are two bars and three colours;
            // the loop compares the leading two.
            const auto& pointColours = xy->layer(0).dataSet(0).pointColors();
            QCOMPARE(qsizetype(pointColours.size()), charted.last().size());
            for (std::size_t i = 0; i < pointColours.size(); ++i)
                QCOMPARE(pointColours[i], chart::Color(colours[qsizetype(i)]));
        }
    }
    // Data set 1 holds the averages. They appear from the second stored time on, so the check is
    // skipped for a series with fewer than two values.
    if (!averages.isEmpty() && f.box.values.size() >= 2)
        QCOMPARE(Charted(f.box, 1), averages);
}

// With a window of three, each entry beyond the third drops the oldest and adds one to firstLabel.
// The rows check that values, averages and colours all lose their front entries together with that
// step.
void tst_ChartBuilders::windowShift_data()
{
    QTest::addColumn<Builder>("builder");
    QTest::addColumn<Feeds>("feeds");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<double>>("averages");
    QTest::addColumn<QList<int>>("colours");
    QTest::addColumn<int>("firstLabel");
    QTest::addColumn<QList<double>>("charted");

    // labelCount is 3 in every row.
    QTest::newRow("time bar 20, 40, 60 then 0")
        << Builder::ValueBar << Feeds {{20, 0}, {0, 0}, {40, 0}, {0, 0}, {60, 0}, {0, 0}} << QList<double> {40, 60, 0}
        << QList<double> {} << QList<int> {FeedColour(2), FeedColour(4), FeedColour(5)} << 1 << QList<double> {40, 60};
    QTest::newRow("time line 20, 40, 60 then 0")
        << Builder::ValueLine << Feeds {{20, 0}, {0, 0}, {40, 0}, {0, 0}, {60, 0}, {0, 0}} << QList<double> {40, 60, 0}
        << QList<double> {} << GradeColourList() << 1 << QList<double> {40, 60};
    // Five falling times make five entries, two more than fit, so the window moves twice and
    // firstLabel ends at 2.
    QTest::newRow("time bar restarting above 0 scrolls too")
        << Builder::ValueBar << Feeds {{60, 0}, {40, 0}, {20, 0}, {10, 0}, {5, 0}} << QList<double> {20, 10, 5}
        << QList<double> {} << QList<int> {FeedColour(2), FeedColour(3), FeedColour(4)} << 2
        << QList<double> {20, 10, 5};
    // The first feed records no average, so five feeds give the four averages 2, 3, 4, 5. One is
    // dropped, and firstLabel is 1 here where the time bar above reaches 2.
    QTest::newRow("average bar scrolls") << Builder::AverageBar << Feeds {{10, 1}, {5, 2}, {4, 3}, {3, 4}, {2, 5}}
                                         << QList<double> {3, 4, 5} << QList<double> {}
                                         << QList<int> {FeedColour(2), FeedColour(3), FeedColour(4)} << 1
                                         << QList<double> {3, 4, 5};
    QTest::newRow("average line scrolls")
        << Builder::AverageLine << Feeds {{10, 1}, {5, 2}, {4, 3}, {3, 4}, {2, 5}} << QList<double> {3, 4, 5}
        << QList<double> {} << GradeColourList() << 1 << QList<double> {3, 4, 5};
    // The times 20, 10, 5, 0 overflow the window by one, and their averages 2, 3, 4 lose the 2 in
    // the same step. There stays one average fewer than there are times.
    QTest::newRow("time/average bar drops the oldest average")
        << Builder::TimeAverageBar << Feeds {{20, 1}, {10, 2}, {5, 3}, {0, 4}} << QList<double> {10, 5, 0}
        << QList<double> {3, 4} << QList<int> {FeedColour(1), FeedColour(2), FeedColour(3)} << 1
        << QList<double> {10, 5};
    QTest::newRow("time/average line restarting above 0")
        << Builder::TimeAverageLine << Feeds {{20, 1}, {10, 2}, {5, 3}, {3, 4}} << QList<double> {10, 5, 3}
        << QList<double> {3, 4} << GradeColourList() << 1 << QList<double> {10, 5, 3};
    // All five shares are kept although labelCount is 3. Scrolling here would drop the first share
    // and set the others under the wrong letters.
    QTest::newRow("grade shares never scroll")
        << Builder::GradeBar << Feeds {{50, 0}, {30, 0}, {10, 0}, {5, 0}, {5, 0}} << QList<double> {50, 30, 10, 5, 5}
        << QList<double> {} << QList<int> {FeedColour(0), FeedColour(1), FeedColour(2), FeedColour(3), FeedColour(4)}
        << 0 << QList<double> {50, 30, 10, 5, 5};
}

void tst_ChartBuilders::windowShift()
{
    QFETCH(Builder, builder);
    QFETCH(Feeds, feeds);
    QFETCH(QList<double>, values);
    QFETCH(QList<double>, averages);
    QFETCH(QList<int>, colours);
    QFETCH(int, firstLabel);
    QFETCH(QList<double>, charted);

    ChartFixture f(builder, 3);
    FeedAll(f.box, builder, feeds);
    QCOMPARE(ToList(f.box.values), values);
    QCOMPARE(ToList(f.box.averages), averages);
    QCOMPARE(ToList(f.box.colours), colours);
    QCOMPARE(f.box.firstLabel, firstLabel);
    QCOMPARE(Charted(f.box), charted);
    // Grade charts carry the five letters whatever the window. In the others the numbers follow
    // the scroll: with firstLabel 1 the three labels read 2, 3, 4.
    if (builder == Builder::GradeBar) {
        QCOMPARE(XLabels(f.box), gradeLabels);
    } else {
        QStringList labels;
        for (int i = 1; i <= 3; ++i)
            labels << QString::number(firstLabel + i);
        QCOMPARE(XLabels(f.box), labels);
    }
}

// The number of labels drawn is held between 1 and 1000. The two steps that are not 0 are a fifth
// of the labels drawn, 2 for 10 and 200 for 1000; a step of 0 goes with short axes on which each
// label is shown.
void tst_ChartBuilders::labelCount_data()
{
    QTest::addColumn<int>("labelCount");
    QTest::addColumn<int>("labels");
    QTest::addColumn<int>("step");
    QTest::addColumn<QList<int>>("shown"); // indexes of the first ten labels that are shown
    QTest::addColumn<QString>("lastLabel");

    QTest::newRow("3: every label") << 3 << 3 << 0 << QList<int> {0, 1, 2} << QStringLiteral("3");
    QTest::newRow("4: every label") << 4 << 4 << 0 << QList<int> {0, 1, 2, 3} << QStringLiteral("4");
    // With a step of 2 the shown indexes are 1, 3, 5, 7 and 9, which are the labels 2, 4, 6, 8 and
    // 10, so the last label on the axis is among those shown.
    QTest::newRow("10: every second from the second")
        << 10 << 10 << 2 << QList<int> {1, 3, 5, 7, 9} << QStringLiteral("10");
    QTest::newRow("0 is drawn as 1") << 0 << 1 << 0 << QList<int> {0} << QStringLiteral("1");
    QTest::newRow("-2 is drawn as 1") << -2 << 1 << 0 << QList<int> {0} << QStringLiteral("1");
    // With a step of 200 none of the first ten labels is shown, hence the empty list.
    QTest::newRow("a huge count is drawn as 1000")
        << 999999999 << 1000 << 200 << QList<int> {} << QStringLiteral("1000");
}

void tst_ChartBuilders::labelCount()
{
    QFETCH(int, labelCount);
    QFETCH(int, labels);
    QFETCH(int, step);
    QFETCH(QList<int>, shown);
    QFETCH(QString, lastLabel);

    ChartFixture f(Builder::ValueBar, labelCount);
    // Three falling times make three entries, so a window of one or two has to scroll. That puts
    // the small and negative counts to the test as well as the large ones.
    for (int v : {30, 20, 10})
        f.box.BuildValueBarChart(v, 0xFF0000, false);
    // The box keeps the count as it was given, even 0 or -2. Only the axis uses the limited
    // number.
    QCOMPARE(f.box.labelCount, labelCount);
    const chart::XYChart* xy = XY(f.box);
    QVERIFY(xy);
    QCOMPARE(xy->xAxis().labels().size(), labels);
    // The rows give the last label of an axis that has not scrolled, so firstLabel is added for
    // the windows that have.
    QCOMPARE(xy->xAxis().labels().last(), QString::number(f.box.firstLabel + lastLabel.toInt()));
    QCOMPARE(xy->xAxis().majorStep(), step);
    QList<int> shownNow;
    // Stops at the number of labels drawn so that a short axis is not read past its end, and at
    // ten so that the row with 1000 labels stays readable.
    for (int i = 0; i < std::min(labels, 10); ++i) {
        if (xy->xAxis().isLabelShown(i))
            shownNow << i;
    }
    QCOMPARE(shownNow, shown);
    // The window is as wide as the labels drawn.
    QVERIFY(int(f.box.values.size()) <= labels);
}

// The top of the y axis leaves 10 above the largest value, is never below 10 in these rows, and
// stops at 100 for grade shares. The tick is a fifth of the top, rounded down: 17 gives 3 and 104
// gives 20.
void tst_ChartBuilders::yRange_data()
{
    QTest::addColumn<Builder>("builder");
    QTest::addColumn<Feeds>("feeds");
    QTest::addColumn<int>("yMax");
    QTest::addColumn<int>("tick");
    QTest::addColumn<QStringList>("labels");

    const QStringList numbers {"1", "2", "3", "4", "5"};
    QTest::newRow("7 and 3") << Builder::ValueBar << Feeds {{7, 0}, {3, 0}} << 17 << 3 << numbers;
    QTest::newRow("small values keep 10") << Builder::ValueLine << Feeds {{5, 0}, {2, 0}} << 10 << 2 << numbers;
    // 94 + 10 is 104, which is still allowed for shares; the next row shows 96 held at 100 instead
    // of 106. The pair marks the two sides of the point where the cap sets in.
    QTest::newRow("shares 94, 4, 1, 1, 0")
        << Builder::GradeBar << Feeds {{94, 0}, {4, 0}, {1, 0}, {1, 0}, {0, 0}} << 104 << 20 << gradeLabels;
    QTest::newRow("shares 96, 2, 1, 1, 0")
        << Builder::GradeBar << Feeds {{96, 0}, {2, 0}, {1, 0}, {1, 0}, {0, 0}} << 100 << 20 << gradeLabels;
    QTest::newRow("line shares 95 capped")
        << Builder::GradeLine << Feeds {{95, 0}, {5, 0}, {0, 0}, {0, 0}, {0, 0}} << 100 << 20 << gradeLabels;
    // The cap belongs to grade shares only. The same 95 as a time gives 105.
    QTest::newRow("time 95 is not capped") << Builder::ValueBar << Feeds {{95, 0}} << 105 << 21 << numbers;
    // 40 + 10 gives 50, far above what the times 5 and 3 need. The average 50 fed first is not
    // recorded and must not count, or the top would be 60.
    QTest::newRow("averages count for time/average")
        << Builder::TimeAverageBar << Feeds {{5, 50}, {3, 40}} << 50 << 10 << numbers;
}

void tst_ChartBuilders::yRange()
{
    QFETCH(Builder, builder);
    QFETCH(Feeds, feeds);
    QFETCH(int, yMax);
    QFETCH(int, tick);
    QFETCH(QStringList, labels);

    ChartFixture f(builder, 5);
    FeedAll(f.box, builder, feeds);
    QCOMPARE(f.box.yMax, yMax);
    const chart::XYChart* xy = XY(f.box);
    QVERIFY(xy);
    QCOMPARE(xy->yAxis().lower(), 0.0);
    QCOMPARE(xy->yAxis().upper(), double(yMax));
    QCOMPARE(xy->yAxis().majorTick(), double(tick));
    QCOMPARE(xy->yAxis().minorTick(), 0.0);
    QCOMPARE(xy->xAxis().labels(), labels);
}

// Zones are the coloured bands behind a line chart, drawn from the bottom up to the one that holds
// the top of the y axis. topZone is the index of the highest one drawn, so there is always one
// more zone than its value says.
void tst_ChartBuilders::zones_data()
{
    QTest::addColumn<Builder>("builder");
    QTest::addColumn<int>("labelCount");
    QTest::addColumn<Feeds>("feeds");
    QTest::addColumn<int>("yMax");
    QTest::addColumn<int>("topZone");
    QTest::addColumn<int>("lastLimit");
    QTest::addColumn<QList<int>>("zoneTops"); // upper limit of each zone drawn, bottom up

    // 60 + 10 puts the top at 70, inside the band from 60 to 90, so two zones are drawn and
    // topZone is 1.
    QTest::newRow("y 70: zones A and B") << Builder::ValueLine << 10 << Feeds {{60, 0}} << 70 << 1 << 360
                                         << QList<int> {60, 90};
    // 346 + 10 is 356, and the last limit moves to 10 above that, 366. The next row stops one
    // lower, at 355, and keeps 360, so the two rows together fix the exact threshold.
    QTest::newRow("y 356 raises the last limit to 366")
        << Builder::ValueLine << 10 << Feeds {{346, 0}} << 356 << 4 << 366 << QList<int> {60, 90, 120, 180, 366};
    QTest::newRow("y 355 keeps 360") << Builder::ValueLine << 10 << Feeds {{345, 0}} << 355 << 4 << 360
                                     << QList<int> {60, 90, 120, 180, 360};
    QTest::newRow("y 10: zone A only") << Builder::TimeAverageLine << 10 << Feeds {{3, 1}} << 10 << 0 << 360
                                       << QList<int> {60};
    // The window of one entry lets the 200 scroll out, and the axis comes down to 20. The zones
    // reached by the 200 stay drawn, so topZone remains 4.
    QTest::newRow("top zone does not fall with the y range")
        << Builder::ValueLine << 1 << Feeds {{200, 0}, {10, 0}, {5, 0}} << 20 << 4 << 360
        << QList<int> {60, 90, 120, 180, 360};
    // Only the average fed with the fall to 5 is recorded. It alone sets the top, 100 + 10 = 110,
    // in the band from 90 to 120.
    QTest::newRow("average line") << Builder::AverageLine << 10 << Feeds {{10, 100}, {5, 100}} << 110 << 2 << 360
                                  << QList<int> {60, 90, 120};
}

void tst_ChartBuilders::zones()
{
    QFETCH(Builder, builder);
    QFETCH(int, labelCount);
    QFETCH(Feeds, feeds);
    QFETCH(int, yMax);
    QFETCH(int, topZone);
    QFETCH(int, lastLimit);
    QFETCH(QList<int>, zoneTops);

    ChartFixture f(builder, labelCount);
    FeedAll(f.box, builder, feeds);
    QCOMPARE(f.box.yMax, yMax);
    QCOMPARE(f.box.topZone, topZone);
    QCOMPARE(f.box.zoneLimits.back(), lastLimit);
    const chart::XYChart* xy = XY(f.box);
    QVERIFY(xy);
    const auto& zones = xy->yAxis().zones();
    QCOMPARE(qsizetype(zones.size()), zoneTops.size());
    for (std::size_t k = 0; k < zones.size(); ++k) {
        // Zone k starts at limit k and takes grade colour k, so the limits and the colours must
        // stay in the same order.
        QCOMPARE(zones[k].from, double(f.box.zoneLimits[k]));
        QCOMPARE(zones[k].to, double(zoneTops[qsizetype(k)]));
        QCOMPARE(zones[k].colour, chart::Color(GradeColors[k]));
    }
    // The top zone otherwise only keeps or grows, so emptying the series has to bring it back to 0
    // as well.
    f.box.ResetSeries();
    QCOMPARE(f.box.topZone, 0);
}

void tst_ChartBuilders::rebuildKeepsSeries_data()
{
    QTest::addColumn<Builder>("builder");
    QTest::newRow("time bar") << Builder::ValueBar;
    QTest::newRow("average bar") << Builder::AverageBar;
    QTest::newRow("time/average bar") << Builder::TimeAverageBar;
    QTest::newRow("time line") << Builder::ValueLine;
    QTest::newRow("average line") << Builder::AverageLine;
    QTest::newRow("time/average line") << Builder::TimeAverageLine;
}

// Feeding five falling times into a window of three leaves the box in a state far from its initial
// one: the labels have scrolled, entries have been dropped, a high value has come and gone, and
// the newest 0 is stored but not charted. A rebuild that recomputed or shifted any of this would
// show up in the comparisons.
void tst_ChartBuilders::rebuildKeepsSeries()
{
    QFETCH(Builder, builder);
    ChartFixture f(builder, 3);
    FeedAll(f.box, builder, Feeds {{200, 20}, {150, 30}, {100, 40}, {50, 50}, {0, 60}});
    // These are copies, not references, so they still hold the old state after the rebuild.
    const auto values = f.box.values;
    const auto averages = f.box.averages;
    const auto colours = f.box.colours;
    const auto limits = f.box.zoneLimits;
    const int yMax = f.box.yMax;
    const int topZone = f.box.topZone;
    const int firstLabel = f.box.firstLabel;
    const QList<double> charted = Charted(f.box);
    const QStringList labels = XLabels(f.box);
    const chart::BaseChart* before = f.box.GetChart();

    // -1 in the first figure: no update, only a new chart of the same series.
    Feed(f.box, builder, -1, -1, -1);
    // Only the address is compared. The earlier chart is not read again, because the box has put
    // another in its place.
    QVERIFY(f.box.GetChart() != before);
    QCOMPARE(f.box.values, values);
    QCOMPARE(f.box.averages, averages);
    QCOMPARE(f.box.colours, colours);
    QCOMPARE(f.box.zoneLimits, limits);
    QCOMPARE(f.box.yMax, yMax);
    QCOMPARE(f.box.topZone, topZone);
    QCOMPARE(f.box.firstLabel, firstLabel);
    QCOMPARE(Charted(f.box), charted);
    QCOMPARE(XLabels(f.box), labels);
}

// Before any feed a bar chart has no layer, while a line chart already has one without data sets.
void tst_ChartBuilders::beforeData_data()
{
    QTest::addColumn<Builder>("builder");
    QTest::addColumn<int>("layers");
    QTest::newRow("bar") << Builder::ValueBar << 0;
    QTest::newRow("time line: empty line layer") << Builder::ValueLine << 1;
    QTest::newRow("time/average line: empty line layer") << Builder::TimeAverageLine << 1;
}

// The chart checked here comes from the fixture's set-up alone, with no feed. It has to be
// complete with axes, the default range of 0 to 10 and a tick of 2, so that the box can be drawn
// before the first number arrives.
void tst_ChartBuilders::beforeData()
{
    QFETCH(Builder, builder);
    QFETCH(int, layers);
    ChartFixture f(builder, 4);
    const chart::XYChart* xy = XY(f.box);
    QVERIFY(xy);
    QCOMPARE(xy->width(), 400);
    QCOMPARE(xy->height(), 300);
    QCOMPARE(xy->yAxis().upper(), 10.0);
    QCOMPARE(xy->yAxis().majorTick(), 2.0);
    QCOMPARE(xy->xAxis().labels(), (QStringList {"1", "2", "3", "4"}));
    QCOMPARE(xy->layerCount(), layers);
    for (int i = 0; i < xy->layerCount(); ++i)
        QCOMPARE(xy->layer(i).dataSetCount(), 0);
    QVERIFY(xy->yAxis().zones().empty());
}

// Each row lists what sets one builder apart in its drawing calls; what they have in common is
// checked in the test itself. Kinds, symbols and colours are stored as plain integers and cast
// back or compared as numbers.
void tst_ChartBuilders::chartCalls_data()
{
    QTest::addColumn<Builder>("builder");
    QTest::addColumn<int>("layerKind");
    QTest::addColumn<bool>("atOrigin");
    QTest::addColumn<int>("margin");
    QTest::addColumn<uint>("firstColour"); // colour of the first data set, or its bars' first colour
    QTest::addColumn<int>("symbol");
    QTest::addColumn<uint>("symbolEdge");
    QTest::addColumn<QString>("name");

    QTest::newRow("time bar") << Builder::ValueBar << int(chart::Layer::Kind::Bar) << false << 0 << uint(FeedColour(0))
                              << int(chart::Symbol::None) << uint(chart::DefaultColor) << QString();
    // Of the two feeds only the second records an average, so the first bar has the colour of feed
    // 1, not feed 0.
    QTest::newRow("average bar") << Builder::AverageBar << int(chart::Layer::Kind::Bar) << false << 0
                                 << uint(FeedColour(1)) << int(chart::Symbol::None) << uint(chart::DefaultColor)
                                 << QString();
    QTest::newRow("time/average bar") << Builder::TimeAverageBar << int(chart::Layer::Kind::Bar) << false << 0
                                      << uint(FeedColour(0)) << int(chart::Symbol::None) << uint(chart::DefaultColor)
                                      << QString();
    QTest::newRow("time line") << Builder::ValueLine << int(chart::Layer::Kind::Line) << true << 10
                               << uint(TimeChartColor) << int(chart::Symbol::Square) << uint(chart::DefaultColor)
                               << QStringLiteral("LineChart");
    QTest::newRow("average line") << Builder::AverageLine << int(chart::Layer::Kind::Line) << true << 10
                                  << uint(AverageChartColor) << int(chart::Symbol::Triangle) << 0x686868u
                                  << QStringLiteral("LineChart");
    // The combined line chart differs from the single ones in two ways: its x axis is not placed
    // at the origin, and its first data set is called "Time" because a second one needs telling
    // apart from it.
    QTest::newRow("time/average line") << Builder::TimeAverageLine << int(chart::Layer::Kind::Line) << false << 10
                                       << uint(TimeChartColor) << int(chart::Symbol::Square)
                                       << uint(chart::DefaultColor) << QStringLiteral("Time");
}

void tst_ChartBuilders::chartCalls()
{
    QFETCH(Builder, builder);
    QFETCH(int, layerKind);
    QFETCH(bool, atOrigin);
    QFETCH(int, margin);
    QFETCH(uint, firstColour);
    QFETCH(int, symbol);
    QFETCH(uint, symbolEdge);
    QFETCH(QString, name);

    ChartFixture f(builder);
    // The fall from 30 to 10 is what makes the second feed record its average of 40. With two
    // rising times the average charts would have nothing to draw.
    FeedAll(f.box, builder, Feeds {{30, 20}, {10, 40}});
    const chart::XYChart* xy = XY(f.box);
    QVERIFY(xy);
    // The pieces every XY chart shares.
    QCOMPARE(xy->background(), chart::Color(0x000000));
    QCOMPARE(xy->edge(), chart::Transparent);
    QCOMPARE(xy->raised(), 0);
    // The chart is 400 by 300, so this rectangle leaves 30 on the left, 20 above, 20 on the right
    // and 30 below.
    QCOMPARE(xy->plotArea().rect(), QRect(30, 20, 350, 250));
    QCOMPARE(xy->plotArea().background(), chart::Transparent);
    QCOMPARE(xy->plotArea().hGridColor(), chart::Color(0xFFFFFF));
    QCOMPARE(xy->plotArea().vGridColor(), chart::Transparent);
    QCOMPARE(xy->plotArea().minorHGridColor(), chart::Transparent);
    QCOMPARE(xy->xAxis().axisColor(), chart::Color(0xFFFFFF));
    QCOMPARE(xy->xAxis().labelColor(), chart::Color(0xFFFFFF));
    QCOMPARE(xy->yAxis().axisColor(), chart::Color(0xFFFFFF));
    QCOMPARE(xy->yAxis().labelColor(), chart::Color(0xFFFFFF));
    QCOMPARE(xy->isXAxisAtOrigin(), atOrigin);
    QCOMPARE(xy->xAxis().marginStart(), margin);
    QCOMPARE(xy->xAxis().marginEnd(), margin);

    QCOMPARE(xy->layerCount(), 1);
    const chart::Layer& layer = xy->layer(0);
    QCOMPARE(int(layer.kind()), layerKind);
    const chart::DataSet& set = layer.dataSet(0);
    // Bar colours are set per point and line colours per data set, so the two kinds are read
    // through different members.
    if (layer.kind() == chart::Layer::Kind::Bar) {
        QCOMPARE(set.pointColors().front(), chart::Color(firstColour));
        QCOMPARE(layer.borderColor(), chart::DefaultColor);
        QCOMPARE(layer.raisedEffect(), 1);
        QCOMPARE(layer.depth(), -1);
        QCOMPARE(layer.zGap(), 0);
    } else {
        QCOMPARE(set.color(), chart::Color(firstColour));
        QCOMPARE(layer.lineWidth(), 2);
        QCOMPARE(int(set.symbol()), symbol);
        QCOMPARE(set.symbolSize(), 8);
        QCOMPARE(set.symbolFill(), chart::Color(firstColour));
        QCOMPARE(set.symbolEdge(), chart::Color(symbolEdge));
        QCOMPARE(set.symbolEdgeWidth(), 1);
    }
    QCOMPARE(set.name(), name);

    if (builder == Builder::TimeAverageBar || builder == Builder::TimeAverageLine) {
        // The averages as a second data set, beside the times.
        QCOMPARE(layer.dataSetCount(), 2);
        const chart::DataSet& average = layer.dataSet(1);
        QCOMPARE(ToList(average.values()), QList<double> {40});
        QCOMPARE(average.color(), chart::Color(AverageChartColor));
        QCOMPARE(average.name(), QStringLiteral("Average"));
        if (builder == Builder::TimeAverageBar) {
            QCOMPARE(layer.groupOf(1), 1);
            QCOMPARE(layer.combineMethod(), chart::CombineMethod::Side);
            // The cast relies on the layer kind, which was compared with the row's kind above and
            // is Bar for this builder.
            const auto& bars = static_cast<const chart::BarLayer&>(layer);
            QCOMPARE(bars.barGap(), 0.4);
            QCOMPARE(bars.subBarGap(), chart::TouchBar);
        } else {
            QCOMPARE(average.symbol(), chart::Symbol::Triangle);
            QCOMPARE(average.symbolEdge(), chart::Color(0x686868));
        }
    } else {
        QCOMPARE(layer.dataSetCount(), 1);
    }
}

// The six layers are one per point, for its own grade colour, and the line that joins them. With
// all shares 0 not even the layers are created.
void tst_ChartBuilders::gradeLine_data()
{
    QTest::addColumn<QList<int>>("shares");
    QTest::addColumn<int>("layers");
    QTest::newRow("shares 50, 30, 10, 5, 5: five points and a line") << QList<int> {50, 30, 10, 5, 5} << 6;
    QTest::newRow("all shares 0: only the axes") << QList<int> {0, 0, 0, 0, 0} << 0;
}

void tst_ChartBuilders::gradeLine()
{
    QFETCH(QList<int>, shares);
    QFETCH(int, layers);

    ChartFixture f(Builder::GradeLine);
    // A set of shares starts from an empty series, as position alone ties a share to its letter.
    f.box.ResetSeries();
    for (int i = 0; i < shares.size(); ++i) {
        f.box.BuildValueLineChart(shares[i], true);
        // Nothing but the axes until the five shares are in.
        if (i < 4)
            QCOMPARE(XY(f.box)->layerCount(), 0);
    }
    QVERIFY(f.box.gradeMode);
    const chart::XYChart* xy = XY(f.box);
    QVERIFY(xy);
    QCOMPARE(xy->xAxis().labels(), gradeLabels);
    QCOMPARE(xy->layerCount(), layers);
    // The grade colours follow the same rule as the layers: they are stored only if there is
    // something to draw.
    QCOMPARE(f.box.colours.empty(), layers == 0);
    if (layers == 0)
        return;
    for (int k = 0; k < 5; ++k) {
        const chart::Layer& point = xy->layer(k);
        QCOMPARE(point.kind(), chart::Layer::Kind::Scatter);
        const chart::DataSet& set = point.dataSet(0);
        QCOMPARE(set.name(), QStringLiteral("Point Type %1").arg(k));
        QCOMPARE(int(set.values().size()), 5);
        // Each point layer spans all five positions with a real value at its own index k only. For
        // k = 2 the values are none, none, 10, none, none, which places the point above the letter
        // C.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(chart::isNoValue(set.values()[std::size_t(i)]), i != k);
        QCOMPARE(set.values()[std::size_t(k)], double(shares[k]));
        QCOMPARE(set.symbol(), chart::Symbol::Circle);
        QCOMPARE(set.symbolSize(), 8);
        QCOMPARE(set.symbolFill(), chart::Color(GradeColors[std::size_t(k)]));
    }
    // The line comes after the five point layers, at index 5, and holds all the shares in one data
    // set.
    const chart::Layer& line = xy->layer(5);
    QCOMPARE(line.kind(), chart::Layer::Kind::Line);
    QCOMPARE(line.lineWidth(), 2);
    QCOMPARE(ToList(line.dataSet(0).values()), QList<double>(shares.begin(), shares.end()));
    QCOMPARE(line.dataSet(0).color(), chart::Color(0x686868));
    QCOMPARE(line.dataSet(0).name(), QStringLiteral("LineChart"));
    QVERIFY(xy->yAxis().zones().empty());
}

// The label of a sector has size 10 for the largest share, 8 for other shares above 0 and none for
// a share of 0.
void tst_ChartBuilders::pie_data()
{
    QTest::addColumn<QList<int>>("shares");
    QTest::addColumn<QList<double>>("data");
    QTest::addColumn<QList<int>>("labelSizes"); // 0: the sector has no label of its own
    QTest::addColumn<QStringList>("labels");

    QTest::newRow("60, 25, 10, 5, 0") << QList<int> {60, 25, 10, 5, 0} << QList<double> {60, 25, 10, 5, 0}
                                      << QList<int> {10, 8, 8, 8, 0} << QStringList {"60%", "25%", "10%", "5%", ""};
    // Both shares of 40 count as largest and get size 10; the choice does not stop at the first
    // one found.
    QTest::newRow("a tie for the largest")
        << QList<int> {40, 10, 40, 0, 10} << QList<double> {40, 10, 40, 0, 10} << QList<int> {10, 8, 10, 0, 8}
        << QStringList {"40%", "10%", "40%", "", "10%"};
    // The percentages come from the sum, not from the shares themselves: 1 of 4 is 25% and 2 of 4
    // is 50%.
    QTest::newRow("shares of a whole other than 100")
        << QList<int> {1, 1, 0, 0, 2} << QList<double> {1, 1, 0, 0, 2} << QList<int> {8, 8, 0, 0, 10}
        << QStringList {"25%", "25%", "", "", "50%"};
    QTest::newRow("all 0: no data") << QList<int> {0, 0, 0, 0, 0} << QList<double> {} << QList<int> {0, 0, 0, 0, 0}
                                    << QStringList {"", "", "", "", ""};
}

void tst_ChartBuilders::pie()
{
    QFETCH(QList<int>, shares);
    QFETCH(QList<double>, data);
    QFETCH(QList<int>, labelSizes);
    QFETCH(QStringList, labels);

    // The box is given pointers to both fakes. They are declared before it and so are destroyed
    // after it.
    FakeClock clock;
    FakeStartTime start;
    ChartBox box(0, 0, 100, 100, QStringLiteral("pie"), BoxOrientation::None, 10, false, CaptionPosition::Bottom);
    box.SetClock(&clock);
    box.SetStartTimeSource(&start);
    const PixRect area {0, 0, 400, 300};
    box.Layout(&area);
    // A layout before any share has been given makes no pie, unlike the XY charts, which show
    // their axes from the start.
    QVERIFY(!box.GetChart());

    box.BuildPieChart(shares[0], shares[1], shares[2], shares[3], shares[4]);
    // The first pass looks at the pie made by the build call, the second at the one made by the
    // layout that ends the first pass.
    for (int pass = 0; pass < 2; ++pass) {
        const auto* pie = dynamic_cast<const chart::PieChart*>(box.GetChart());
        QVERIFY(pie);
        QCOMPARE(pie->background(), chart::Color(0x80000000));
        QCOMPARE(pie->edge(), chart::Transparent);
        // A radius of 140 around y = 140 reaches from 0 to 280 in an area 300 high, which leaves
        // 20 free at the bottom.
        QCOMPARE(pie->centre(), QPoint(200, 140));
        QCOMPARE(pie->radius(), 140);
        QCOMPARE(pie->labelPosition(), -15);
        QCOMPARE(pie->labelFormat(), QStringLiteral("{percent|0}%"));
        // Labels are transparent by default, and only sectors with a share above 0 get a black
        // style of their own. A sector of 0 therefore shows no text.
        QCOMPARE(pie->defaultLabelStyle().colour, chart::Transparent);
        QCOMPARE(pie->defaultLabelStyle().size, 8.0);
        // A layout charts the stored shares even when they are all 0; none of them is drawn.
        QCOMPARE(ToList(pie->values()), pass == 0 ? data : ToList(box.values));
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(pie->dataColor(i), chart::Color(GradeColors[std::size_t(i)]));
            const auto& sector = const_cast<chart::PieChart*>(pie)->sector(i);
            QCOMPARE(sector.hasLabelStyle(), labelSizes[i] != 0);
            if (labelSizes[i] != 0) {
                QCOMPARE(sector.labelStyle().size, double(labelSizes[i]));
                QCOMPARE(sector.labelStyle().colour, chart::Color(0x000000));
            }
            QCOMPARE(pie->labelText(i), labels[i]);
        }
        // A layout rebuilds the same pie from the stored shares.
        box.Layout(&area);
    }
}

// Unlike the bar and line charts, the pie is cleared before it is built, so the call that triggers
// the reset loses its own shares and the next one is the first to show again.
void tst_ChartBuilders::pieDailyReset()
{
    FakeClock clock;
    FakeStartTime start;
    start.text = QStringLiteral("6:30:00 AM");
    ChartBox box(0, 0, 100, 100, QStringLiteral("pie"), BoxOrientation::None, 10, false, CaptionPosition::Bottom);
    box.SetClock(&clock);
    box.SetStartTimeSource(&start);
    const PixRect area {0, 0, 400, 300};
    // The clock counts seconds of the day, so this is 6:00, half an hour before the start time.
    // The calls made here come before the reset is due, so the shares are stored as given.
    clock.now = 6 * 3600;
    box.Layout(&area);
    box.BuildPieChart(60, 25, 10, 5, 0);
    QCOMPARE(ToList(box.values), QList<double>({60, 25, 10, 5, 0}));

    // The pie's shares are cleared before they are charted: this packet's pie is empty.
    clock.now = 6 * 3600 + 30 * 60;
    box.BuildPieChart(50, 30, 10, 5, 5);
    QCOMPARE(ToList(box.values), QList<double>({0, 0, 0, 0, 0}));
    const auto* pie = dynamic_cast<const chart::PieChart*>(box.GetChart());
    QVERIFY(pie);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(pie->share(i), 0.0);
        QCOMPARE(pie->labelText(i), QString());
    }
    // The same time of day once more: the reset has already been done, so these shares stay.
    box.BuildPieChart(50, 30, 10, 5, 5);
    QCOMPARE(ToList(box.values), QList<double>({50, 30, 10, 5, 5}));
}

// In the bar and line charts the reset comes after the build. Each row therefore gives two
// results: what the chart made at the start time shows, and what is left in the box for the next
// feed. Time series keep their newest value, while averages and grade shares are emptied.
void tst_ChartBuilders::dailyReset_data()
{
    QTest::addColumn<Builder>("builder");
    QTest::addColumn<Feeds>("before"); // fed before the start time
    QTest::addColumn<Feeds>("atStart"); // fed at the start time
    QTest::addColumn<QList<double>>("charted"); // the chart built at the start time
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<int>>("colours");
    QTest::addColumn<QList<double>>("averages");
    QTest::addColumn<int>("firstLabel");
    QTest::addColumn<int>("previousTime");

    // labelCount 2 throughout, so that the window has scrolled before the reset.
    const QStringList first {"1", "2"};
    const Feeds shares {{50, 0}, {30, 0}, {10, 0}, {5, 0}, {5, 0}};

    // The window holds {20, 10} before the start time, and the 5 moves it to {10, 5}, which is
    // charted. Of these only the 5 is kept, with the colour of feed 3. The axis already reads 1
    // and 2, although the window had scrolled.
    QTest::newRow("time bar: newest kept")
        << Builder::ValueBar << Feeds {{30, 0}, {20, 0}, {10, 0}} << Feeds {{5, 0}} << QList<double> {10, 5} << first
        << QList<double> {5} << QList<int> {FeedColour(3)} << QList<double> {} << 0 << -1;
    // The grade rows feed nothing beforehand, so all five shares arrive at the start time. Here
    // previousTime ends at 0, while the grade line row expects -1.
    QTest::newRow("time bar, grade shares: emptied")
        << Builder::GradeBar << Feeds {} << shares << QList<double> {50, 30, 10, 5, 5} << gradeLabels
        << QList<double> {} << QList<int> {} << QList<double> {} << 0 << 0;
    QTest::newRow("average bar: emptied")
        << Builder::AverageBar << Feeds {{10, 1}, {5, 2}, {4, 3}, {3, 4}} << Feeds {{2, 5}} << QList<double> {4, 5}
        << first << QList<double> {} << QList<int> {} << QList<double> {} << 0 << -1;
    // The 0 is the newest time, so it is the one kept, although the chart made at that moment
    // leaves it out and shows only the 5.
    QTest::newRow("time/average bar: newest kept, averages emptied")
        << Builder::TimeAverageBar << Feeds {{20, 1}, {10, 2}, {5, 3}} << Feeds {{0, 4}} << QList<double> {5} << first
        << QList<double> {0} << QList<int> {FeedColour(3)} << QList<double> {} << 0 << -1;
    QTest::newRow("time line: newest kept")
        << Builder::ValueLine << Feeds {{30, 0}, {20, 0}, {10, 0}} << Feeds {{5, 0}} << QList<double> {10, 5} << first
        << QList<double> {5} << GradeColourList() << QList<double> {} << 0 << -1;
    QTest::newRow("time line, grade shares: emptied")
        << Builder::GradeLine << Feeds {} << shares << QList<double> {50, 30, 10, 5, 5} << gradeLabels
        << QList<double> {} << GradeColourList() << QList<double> {} << 0 << -1;
    QTest::newRow("average line: emptied")
        << Builder::AverageLine << Feeds {{10, 1}, {5, 2}, {4, 3}, {3, 4}} << Feeds {{2, 5}} << QList<double> {4, 5}
        << first << QList<double> {} << GradeColourList() << QList<double> {} << 0 << -1;
    // Same figures as the bar row, but the colours left are the whole grade list, as the line
    // charts do not store one colour per value.
    QTest::newRow("time/average line: newest kept, averages emptied")
        << Builder::TimeAverageLine << Feeds {{20, 1}, {10, 2}, {5, 3}} << Feeds {{0, 4}} << QList<double> {5} << first
        << QList<double> {0} << GradeColourList() << QList<double> {} << 0 << -1;
}

void tst_ChartBuilders::dailyReset()
{
    QFETCH(Builder, builder);
    QFETCH(Feeds, before);
    QFETCH(Feeds, atStart);
    QFETCH(QList<double>, charted);
    QFETCH(QStringList, labels);
    QFETCH(QList<double>, values);
    QFETCH(QList<int>, colours);
    QFETCH(QList<double>, averages);
    QFETCH(int, firstLabel);
    QFETCH(int, previousTime);

    ChartFixture f(builder, 2);
    f.start.text = QStringLiteral("6:30:00 AM");
    f.clock.now = 6 * 3600; // the layout's build was the first call: not yet due
    FeedAll(f.box, builder, before);
    // Makes sure the window really has scrolled. Without that, finding firstLabel at 0 after the
    // reset would prove nothing. The grade rows feed nothing here and are let through.
    QVERIFY(f.box.firstLabel > 0 || before.isEmpty());

    f.clock.now = 6 * 3600 + 30 * 60;
    // Puts the grade series into the empty state in which a new set of five shares has to start.
    if (builder == Builder::GradeBar || builder == Builder::GradeLine)
        f.box.ResetSeries();
    FeedAll(f.box, builder, atStart, int(before.size()));
    // The chart just built still shows the series from before the reset...
    if (builder == Builder::GradeLine) {
        QCOMPARE(XY(f.box)->layerCount(), 6);
        QCOMPARE(ToList(XY(f.box)->layer(5).dataSet(0).values()), charted);
    } else
        QCOMPARE(Charted(f.box), charted);
    QCOMPARE(XLabels(f.box), labels);
    // ... and the series are trimmed for the rest of the day.
    QCOMPARE(ToList(f.box.values), values);
    QCOMPARE(ToList(f.box.colours), colours);
    QCOMPARE(ToList(f.box.averages), averages);
    QCOMPARE(f.box.firstLabel, firstLabel);
    QCOMPARE(f.box.previousTime, previousTime);

    // Once a day: the next call at the same time of day resets nothing.
    const auto after = f.box.values;
    // The -1 feeds no new value and only builds again, so any change in the series could come from
    // nothing but a second reset.
    Feed(f.box, builder, -1, -1, -1);
    QCOMPARE(f.box.values, after);
}

void tst_ChartBuilders::gradeSharesStayTogetherOverReset_data()
{
    QTest::addColumn<Builder>("builder");
    QTest::newRow("bar") << Builder::GradeBar;
    QTest::newRow("line") << Builder::GradeLine;
}

// Grade shares arrive one call at a time, so the reset can fall due in the middle of a set. If it
// emptied the series after the first share, B would move to the place of A and the chart would
// lack a share. The test expects the reset to wait until the fifth share is in.
void tst_ChartBuilders::gradeSharesStayTogetherOverReset()
{
    QFETCH(Builder, builder);
    ChartFixture f(builder);
    f.start.text = QStringLiteral("6:30:00 AM");
    f.clock.now = 6 * 3600;
    const QList<int> shares {50, 30, 10, 5, 5};
    // One refresh as the box sees it: empty the series, then give the five shares in letter order.
    auto refresh = [&] {
        f.box.ResetSeries();
        for (int i = 0; i < shares.size(); ++i)
            Feed(f.box, builder, shares[i], 0, FeedColour(i));
    };
    // A full set before the start time, so that the reset below meets a box that already has a
    // chart and a history.
    refresh();
    // The reset falls due at the first share of this refresh; every share keeps its letter.
    f.clock.now = 6 * 3600 + 30 * 60;
    f.box.ResetSeries();
    for (int i = 0; i < shares.size(); ++i) {
        Feed(f.box, builder, shares[i], 0, FeedColour(i));
        // The fifth share is left out of this check because the delayed reset runs with it and
        // empties the series. From then on only the chart still holds the shares, and it is
        // examined after the loop.
        if (i < 4) {
            QCOMPARE(int(f.box.values.size()), i + 1);
            QCOMPARE(f.box.values.back(), double(shares[i]));
        }
    }
    const chart::XYChart* xy = XY(f.box);
    QVERIFY(xy);
    QCOMPARE(xy->layerCount(), builder == Builder::GradeBar ? 1 : 6);
    // The last layer has all five shares in both cases: it is the only layer of the bar chart and
    // the joining line of the line chart.
    const chart::DataSet& set = xy->layer(xy->layerCount() - 1).dataSet(0);
    QCOMPARE(ToList(set.values()), QList<double>({50, 30, 10, 5, 5}));
    if (builder == Builder::GradeBar) {
        QCOMPARE(int(set.pointColors().size()), 5);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(set.pointColors()[std::size_t(i)], chart::Color(FeedColour(i)));
    }
    // The next refresh is whole again.
    f.clock.now += 1;
    refresh();
    QCOMPARE(ToList(f.box.values), QList<double>({50, 30, 10, 5, 5}));
}

// Supplies main(), which creates the application object and runs the slots. As the class with
// Q_OBJECT is declared in a .cpp file, the generated moc code has to be included after it.
QTEST_MAIN(tst_ChartBuilders)
#include "tst_ChartBuilders.moc"
