/*
 * Checks that a change to a box's look makes LayoutSnapshot report exactly that box's paint
 * bounds, and that anything else reports no region. Each data row pairs a factory for a field,
 * column or chart box with a change to apply and whether it should be seen. The test places the
 * box alone in a grid, arranges it, takes a snapshot, changes the box and compares with a second
 * snapshot. Both snapshots look at the same box, so the first must hold the look by value or the
 * two would agree.
 */
#include "LayoutSnapshot.h"

#include "ChartBox.h"
#include "ColumnBox.h"
#include "FieldBox.h"
#include "ScreenLayout.h"

#include <QObject>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using MakeBox = std::function<std::unique_ptr<Box>()>;
using Change = std::function<void(Box&)>;

std::unique_ptr<Box> NewField()
{
    auto field = std::make_unique<FieldBox>(
        0.0f, 0.0f, 50.0f, 50.0f, true, true, CaptionPosition::Bottom, BoxOrientation::None);
    // The "field pen" row sets the same colour with width 2, so that row differs from this start
    // in width alone.
    field->SetPen(0x000000, 1);
    return field;
}

std::unique_ptr<Box> NewColumn()
{
    return std::make_unique<ColumnBox>(50.0f, 90.0f, 3, BoxOrientation::None);
}

std::unique_ptr<Box> NewChart()
{
    auto chart = std::make_unique<ChartBox>(
        0.0f, 0.0f, 50.0f, 50.0f, QStringLiteral("bar"), BoxOrientation::None, 5, true, CaptionPosition::Bottom);
    // Another colour than the one the "chart caption brush" row sets, so that row swaps one brush
    // for another.
    chart->captionBrush = SolidBrush(0x202020);
    return chart;
}

// Lets a row be written for one box kind while the test passes a plain Box. The cast is to a
// reference, so pairing a change with the wrong factory throws std::bad_cast instead of quietly
// changing nothing. T can't be deduced from a lambda, which is why the rows spell out On<FieldBox>
// and the like.
template <typename T> Change On(std::function<void(T&)> change)
{
    return [change](Box& box) { change(dynamic_cast<T&>(box)); };
}

} // namespace

// QTest passes column values through Qt's meta-type system, which has to know these std::function
// types. The macro must stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(MakeBox)
Q_DECLARE_METATYPE(Change)

// The partial repaint draws only where a snapshot's look changed: a drawn field of any box kind
// that its look leaves out would stay stale on the screen.
class tst_LayoutSnapshot : public QObject {
    Q_OBJECT

private slots:
    void drawnFieldChangeIsSeen_data();
    void drawnFieldChangeIsSeen();
};

void tst_LayoutSnapshot::drawnFieldChangeIsSeen_data()
{
    // The column holds factories rather than boxes: test data must be copyable, which a unique_ptr
    // is not, and a fresh box per row keeps one row's change out of the next.
    QTest::addColumn<MakeBox>("make");
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("seen");

    // QTest checks the type of a streamed value against its column, so function names and lambdas
    // are converted to MakeBox and Change before they go into a row.
    const MakeBox field = NewField;
    const MakeBox column = NewColumn;
    const MakeBox chart = NewChart;
    const Change nothing = [](Box&) {};

    QTest::newRow("field unchanged") << field << nothing << false;
    // Calls the setter with the text already held: the look has to be compared by value, as a
    // setter call alone is no reason to repaint.
    QTest::newRow("field same text again")
        << field << On<FieldBox>([](FieldBox& f) { f.SetText(f.GetText(), 0); }) << false;
    QTest::newRow("field value text") << field << On<FieldBox>([](FieldBox& f) { f.valueText = QStringLiteral("x"); })
                                      << true;
    QTest::newRow("field value colour") << field << On<FieldBox>([](FieldBox& f) { f.valueColour = 0x123456; }) << true;
    QTest::newRow("field value font") << field << On<FieldBox>([](FieldBox& f) { f.CreateValueFont(10, 10); }) << true;
    QTest::newRow("field text format") << field << On<FieldBox>([](FieldBox& f) {
        f.textFormat = TextFormat::Left | TextFormat::SingleLine;
    }) << true;
    QTest::newRow("field value hidden") << field << On<FieldBox>([](FieldBox& f) { f.showValue = false; }) << true;
    QTest::newRow("field brush") << field << On<FieldBox>([](FieldBox& f) { f.brush = SolidBrush(0x0000FF); }) << true;
    QTest::newRow("field pen") << field << On<FieldBox>([](FieldBox& f) { f.SetPen(0x000000, 2); }) << true;
    QTest::newRow("field caption text") << field
                                        << On<FieldBox>([](FieldBox& f) { f.captionText = QStringLiteral("y"); })
                                        << true;
    QTest::newRow("field caption colour")
        << field << On<FieldBox>([](FieldBox& f) { f.captionColour = 0x654321; }) << true;
    QTest::newRow("field caption font") << field << On<FieldBox>([](FieldBox& f) { f.CreateCaptionFont(10, 10); })
                                        << true;
    QTest::newRow("field caption brush") << field
                                         << On<FieldBox>([](FieldBox& f) { f.captionBrush = SolidBrush(0x00FF00); })
                                         << true;

    QTest::newRow("column unchanged") << column << nothing << false;
    QTest::newRow("column brush") << column << On<ColumnBox>([](ColumnBox& c) { c.brush = SolidBrush(0x0000FF); })
                                  << true;
    // The row changes for text, colour and font reach into rows 1, 0 and 2, so a look built from
    // the first row only would fail. An index out of range throws from at() and can't pass as a
    // change without effect.
    QTest::newRow("column row text") << column << On<ColumnBox>([](ColumnBox& c) {
        c.rows.at(1)->columns.at(2).text = QStringLiteral("12");
    }) << true;
    QTest::newRow("column row colour") << column << On<ColumnBox>([](ColumnBox& c) {
        c.rows.at(0)->columns.at(0).colour = 0x0000FF;
    }) << true;
    QTest::newRow("column row font") << column << On<ColumnBox>([](ColumnBox& c) { c.rows.at(2)->CreateFont(8, 8); })
                                     << true;
    QTest::newRow("column footer text") << column << On<ColumnBox>([](ColumnBox& c) {
        c.footer.valueText = QStringLiteral("Cars: 3");
    }) << true;
    // Two changes at once: the footer goes and its text is replaced. The box must be repainted
    // although the new text belongs to a footer that is no longer shown.
    QTest::newRow("column footer hidden") << column << On<ColumnBox>([](ColumnBox& c) {
        c.footerShown = false;
        c.footer.valueText = QStringLiteral("Cars: 3");
    }) << true;

    QTest::newRow("chart unchanged") << chart << nothing << false;
    QTest::newRow("chart new value") << chart
                                     << On<ChartBox>([](ChartBox& c) { c.BuildValueBarChart(7, 0xFF0000, false); })
                                     << true;
    QTest::newRow("chart data only") << chart << On<ChartBox>([](ChartBox& c) {
        // The series as before, the chart on show built from more: what the daily reset leaves.
        const std::vector<double> kept = c.values;
        c.BuildValueBarChart(7, 0xFF0000, false);
        // With the old values back, the built chart is ahead of its series. A look taken from the
        // values alone would find nothing to repaint.
        c.values = kept;
        c.colours.clear();
    }) << true;
    QTest::newRow("chart y range") << chart << On<ChartBox>([](ChartBox& c) { c.yMax = 99; }) << true;
    QTest::newRow("chart zone limits") << chart << On<ChartBox>([](ChartBox& c) {
        c.SetZoneLimits({1, 2, 3, 4, 5, 6});
    }) << true;
    QTest::newRow("chart type") << chart << On<ChartBox>([](ChartBox& c) { c.chartType = QStringLiteral("line"); })
                                << true;
    QTest::newRow("chart caption text") << chart
                                        << On<ChartBox>([](ChartBox& c) { c.captionText = QStringLiteral("z"); })
                                        << true;
    QTest::newRow("chart caption colour")
        << chart << On<ChartBox>([](ChartBox& c) { c.captionColour = 0x111111; }) << true;
    QTest::newRow("chart caption font") << chart << On<ChartBox>([](ChartBox& c) { c.CreateCaptionFont(9, 9); })
                                        << true;
    QTest::newRow("chart caption brush") << chart
                                         << On<ChartBox>([](ChartBox& c) { c.captionBrush = SolidBrush(0x00FFFF); })
                                         << true;
    QTest::newRow("chart caption pen") << chart << On<ChartBox>([](ChartBox& c) { c.captionPen = QPen(Qt::white); })
                                       << true;
    QTest::newRow("chart caption format")
        << chart << On<ChartBox>([](ChartBox& c) { c.textFormat = TextFormat::Right | TextFormat::SingleLine; })
        << true;
}

void tst_LayoutSnapshot::drawnFieldChangeIsSeen()
{
    QFETCH(MakeBox, make);
    QFETCH(Change, change);
    QFETCH(bool, seen);

    ScreenLayout layout;
    layout.showHeader = false;
    BoxGrid::Strips strips(1);
    strips[0].push_back(make());
    // The strips own the box and are moved into the grid, so from here on it is reached through
    // the layout.
    layout.CreateGrid(std::move(strips), GridFlow::Rowwise);
    const PixRect area {0, 0, 400, 300};
    layout.Arrange(&area);
    Box& box = *layout.grid->strips.at(0).at(0);

    // Taken after Arrange, so the box already has its place and fonts. No layout pass follows the
    // change, which leaves the change itself as the only difference between the snapshots.
    const LayoutSnapshot before(layout);
    change(box);
    const QRegion changed = LayoutSnapshot::Changed(before, LayoutSnapshot(layout));

    // The region must match exactly: a smaller one would leave stale pixels, a larger one would
    // repaint what did not change. The bounds are read after the change has been made.
    if (seen)
        QCOMPARE(changed, QRegion(PaintBounds(box)));
    else
        QVERIFY2(changed.isEmpty(), "an unchanged box was repainted");
}

QTEST_MAIN(tst_LayoutSnapshot)
#include "tst_LayoutSnapshot.moc"
