/*
 * Tests BoxGrid from layout to validation with small grids built from text or by hand. SetBoxes
 * takes over the strips and turns their template sizes into percentages less the gaps, LayoutAll
 * turns those into pixels, and drawing, refreshing and clicking work on the result. The grid owns
 * its boxes, while its selection is a plain pointer into them that has to be cleared when the box
 * goes. The refresh tests feed packets of known figures, so that texts, colours and chart values
 * can be worked out from the limits in them.
 */
#include "BoxGrid.h"
#include "Canvas.h"
#include "ChartBox.h"
#include "ColumnBox.h"
#include "DisplayValues.h"
#include "FieldBox.h"
#include "GridTestSupport.h"
#include "PackFixture.h"
#include "TextHelpers.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

constexpr ColorRef white = 0xFFFFFF;
// The red part sits in the lowest byte, so 0x0000FF is red and not blue.
constexpr ColorRef red = 0x0000FF;

// A box that says when it is deleted.
class WatchedBox : public FieldBox {
public:
    // The flag belongs to the test and must outlive the box, whose destructor writes to it. It is
    // only ever set to true, so the test clears it beforehand.
    explicit WatchedBox(bool* deleted)
        : FieldBox(0, 0, 50, 50, false, true, CaptionPosition::Bottom, BoxOrientation::None)
        , deleted(deleted)
    {
    }
    ~WatchedBox() override { *deleted = true; }
    bool* deleted;
};

// The boxes come back already laid out in percent; pixels need a LayoutAll as well.
std::unique_ptr<BoxGrid> GridOf(const QString& text, GridFlow flow)
{
    auto grid = std::make_unique<BoxGrid>();
    grid->SetBoxes(StripsFromText(text), flow);
    return grid;
}

// The cast is unchecked: the slot must be filled, and with a FieldBox.
FieldBox& FieldAt(BoxGrid& grid, int s, int b)
{
    return static_cast<FieldBox&>(*grid.strips[size_t(s)][size_t(b)]);
}

std::unique_ptr<FieldBox> Field(const QString& side, const QString& event, const QString& information)
{
    auto box = std::make_unique<FieldBox>(
        0.0f, 0.0f, 100.0f, 100.0f, true, true, CaptionPosition::Bottom, BoxOrientation::None);
    box->SetSide(side);
    box->SetEvent(event);
    box->SetInformation(information);
    return box;
}

} // namespace

class tst_BoxGrid : public QObject {
    Q_OBJECT

private slots:
    // The expected texts are in minutes and seconds, 75 as "1:15". The setting is global, so
    // cleanup turns it back on.
    void init() { ShowTimeInSeconds = false; }
    void cleanup() { ShowTimeInSeconds = true; }

    void percentLayout_data();
    void percentLayout();
    void percentLayoutRunsOnce();
    void percentLayoutHeldInBounds_data();
    void percentLayoutHeldInBounds();
    void pixelLayoutAndDrawing();
    void deleteBox_data();
    void deleteBox();
    void replaceBox_data();
    void replaceBox();
    void clearDeletesEveryBox();
    void refreshField_data();
    void refreshField();
    void refreshColumnBox();
    void refreshChartBox_data();
    void refreshChartBox();
    void refreshLineZonesFromHugeLimits();
    void refreshWithoutSidesChangesNothing();
    void selectBoxAt_data();
    void selectBoxAt();
    void selectedTexts();
    void validate_data();
    void validate();
};

void tst_BoxGrid::percentLayout_data()
{
    QTest::addColumn<QString>("strips");
    QTest::addColumn<GridFlow>("flow");
    QTest::addColumn<QList<QRectF>>("expected");

    // Across, there is a gap of 1 at either edge and one between the boxes, which leaves 97, and
    // half of that is 48.5; the second box starts at 1 + 48.5 + 1 = 50.5. Down, there is a gap
    // only between the strips, so each gets half of 99, or 49.5. The lower strip has a single box
    // and so the full 98 across.
    QTest::newRow("rowwise example") << QStringLiteral("50x50n 50x50r | 100x50n") << GridFlow::Rowwise
                                     << QList<QRectF> {{1, 0, 48.5, 49.5}, {50.5, 0, 48.5, 49.5}, {1, 50.5, 98, 49.5}};
    // The same sums with strips as columns: the stacked pair shares 99 in height, and the lone box
    // of the second strip, with no gap above or below, keeps all 100.
    QTest::newRow("colwise example") << QStringLiteral("50x50n 50x50b | 50x100n") << GridFlow::Colwise
                                     << QList<QRectF> {{1, 0, 48.5, 49.5}, {1, 50.5, 48.5, 49.5}, {50.5, 0, 48.5, 100}};
    QTest::newRow("single box rowwise") << QStringLiteral("100x100n") << GridFlow::Rowwise
                                        << QList<QRectF> {{1, 0, 98, 100}};
    QTest::newRow("single box colwise") << QStringLiteral("100x100n") << GridFlow::Colwise
                                        << QList<QRectF> {{1, 0, 98, 100}};
    // The empty strip has no size but still costs a gap of its own. Two gaps leave 98 to share, 49
    // for each filled strip, and the second starts at 49 + 2 = 51.
    QTest::newRow("empty strip rowwise: one gap") << QStringLiteral("100x50n | | 100x50n") << GridFlow::Rowwise
                                                  << QList<QRectF> {{1, 0, 98, 49}, {1, 51, 98, 49}};
    // Four gaps across, two of them around the empty strip, leave 96. Each box gets 48, and the
    // second starts at 1 + 48 + 2 = 51.
    QTest::newRow("empty strip colwise: one gap") << QStringLiteral("50x100n | | 50x100n") << GridFlow::Colwise
                                                  << QList<QRectF> {{1, 0, 48, 100}, {51, 0, 48, 100}};
    // A leading bottom box has nothing above it and a right box after it does not move on, so both
    // end up in the same place.
    QTest::newRow("bottom first, then right at the same x")
        << QStringLiteral("50x50b 50x50r") << GridFlow::Rowwise << QList<QRectF> {{1, 0, 49, 50}, {1, 0, 49, 50}};
    // Within a rowwise strip the gap between stacked boxes is not taken off their heights: 50 + 1
    // + 50 ends at 101.
    QTest::newRow("stacked boxes overflow by a gap")
        << QStringLiteral("50x50n 50x50b") << GridFlow::Rowwise << QList<QRectF> {{1, 0, 49, 50}, {1, 51, 49, 50}};
    // Two gaps between three strips leave 98, so 60 becomes 58.8 and 20 becomes 19.6. Each start
    // is the previous end plus 1: 59.8, then 80.4, then 101, because the template heights add up
    // to more than 100.
    QTest::newRow("short strip followed directly")
        << QStringLiteral("50x60n 50x20b | 100x20n | 100x20n") << GridFlow::Rowwise
        << QList<QRectF> {{1, 0, 49, 58.8}, {1, 59.8, 49, 19.6}, {1, 80.4, 98, 19.6}, {1, 101, 98, 19.6}};
    // The right box stays at the top, beside the first, at 1 + 39.2 + 1 = 41.2. The heights are
    // still cut to half of 99 as if the two were stacked.
    QTest::newRow("colwise right box beside the previous") << QStringLiteral("40x50n 40x50r") << GridFlow::Colwise
                                                           << QList<QRectF> {{1, 0, 39.2, 49.5}, {41.2, 0, 39.2, 49.5}};
    // The figures equal those of the first example, so an empty slot, unlike an empty strip, adds
    // no gap.
    QTest::newRow("empty slots take no place rowwise")
        << QStringLiteral("50x50n - 50x50r | - 100x50n") << GridFlow::Rowwise
        << QList<QRectF> {{1, 0, 48.5, 49.5}, {50.5, 0, 48.5, 49.5}, {1, 50.5, 98, 49.5}};
    QTest::newRow("empty slots take no place colwise")
        << QStringLiteral("50x50n 50x50b - | 50x100n") << GridFlow::Colwise
        << QList<QRectF> {{1, 0, 48.5, 49.5}, {1, 50.5, 48.5, 49.5}, {50.5, 0, 48.5, 100}};
}

// The expected rectangles follow the strips in order and have no entry for an empty slot. The
// index is checked before it is used, and the final comparison catches boxes that are missing.
void tst_BoxGrid::percentLayout()
{
    QFETCH(QString, strips);
    QFETCH(GridFlow, flow);
    QFETCH(QList<QRectF>, expected);

    const auto grid = GridOf(strips, flow);
    QCOMPARE(grid->flow, flow);
    qsizetype i = 0;
    for (const BoxGrid::Strip& strip : grid->strips) {
        for (const std::unique_ptr<Box>& box : strip) {
            if (!box)
                continue;
            QVERIFY2(i < expected.size(), "more boxes than expected");
            const QRectF e = expected[i];
            const QString where = QStringLiteral("box %1: %2, %3, %4 x %5")
                                      .arg(i)
                                      .arg(double(box->x))
                                      .arg(double(box->y))
                                      .arg(double(box->width))
                                      .arg(double(box->height));
            QVERIFY2(Near(box->x, e.x()) && Near(box->y, e.y()) && Near(box->width, e.width())
                    && Near(box->height, e.height()),
                qPrintable(where));
            ++i;
        }
    }
    QCOMPARE(i, expected.size());
}

// A grid that has been laid out ignores further boxes: both the strips and the flow of the first
// call stay. A width of 48.5 also shows that the percentages were not reduced a second time.
void tst_BoxGrid::percentLayoutRunsOnce()
{
    auto grid = GridOf(QStringLiteral("50x50n 50x50r | 100x50n"), GridFlow::Rowwise);
    grid->SetBoxes(StripsFromText(QStringLiteral("100x100n")), GridFlow::Colwise);
    QCOMPARE(grid->strips.size(), size_t(2));
    QCOMPARE(grid->flow, GridFlow::Rowwise);
    QVERIFY(Near(grid->strips[0][0]->width, 48.5));
    // The template sizes stay what was read, for the writer.
    QCOMPARE(grid->strips[0][0]->templateWidth, 50.0f);
}

void tst_BoxGrid::percentLayoutHeldInBounds_data()
{
    QTest::addColumn<QString>("strips");
    QTest::addColumn<GridFlow>("flow");

    QTest::newRow("oversized box") << QStringLiteral("300x300n") << GridFlow::Rowwise;
    QTest::newRow("huge sizes") << QStringLiteral("1e30x1e30n 1e30x1e30r 1e30x1e30b") << GridFlow::Colwise;
    QTest::newRow("negative sizes") << QStringLiteral("-50x-50n 50x50r") << GridFlow::Rowwise;
    // With 150 right-hand boxes the gaps of 1 alone use up more than the 100 there is, so the
    // space left to share would be negative.
    QString crowded;
    for (int i = 0; i < 150; ++i)
        crowded += QStringLiteral("10x10r 10x10b ");
    QTest::newRow("more boxes than fit rowwise") << crowded << GridFlow::Rowwise;
    QTest::newRow("more boxes than fit colwise") << crowded << GridFlow::Colwise;
    // Two heights of 3e38 add up to more than a float can hold, so the sums reach infinity. The
    // bar at the end of the text adds an empty strip.
    QString strips;
    for (int i = 0; i < 150; ++i)
        strips += QStringLiteral("3e38x3e38b 3e38x3e38b |");
    QTest::newRow("more strips than fit, huge sizes") << strips << GridFlow::Rowwise;
}

void tst_BoxGrid::percentLayoutHeldInBounds()
{
    QFETCH(QString, strips);
    QFETCH(GridFlow, flow);

    auto grid = GridOf(strips, flow);
    const PixRect area {0, 0, 7680, 4320};
    grid->LayoutAll(&area);
    for (const auto& strip : grid->strips) {
        for (const auto& box : strip) {
            // A comparison with NaN is false, so these bounds also reject a size that came out of
            // infinite sums. The boxes are used without a null check because no row of the table
            // has an empty slot.
            QVERIFY(box->width >= 0 && box->width <= 100);
            QVERIFY(box->height >= 0 && box->height <= 100);
            // Positions are held far more loosely than sizes: boxes that do not fit may lie
            // outside the area, but their pixel positions stay within the range of an int.
            QVERIFY(std::fabs(box->x) <= 10000 && std::fabs(box->y) <= 10000);
            // No box is larger than the area in pixels.
            QVERIFY(box->rect.Width() >= 0 && box->rect.Width() <= area.Width());
        }
    }
}

void tst_BoxGrid::pixelLayoutAndDrawing()
{
    auto grid = GridOf(QStringLiteral("50x50n - 50x50r | 100x50n"), GridFlow::Rowwise);
    for (const auto& strip : grid->strips)
        for (const auto& box : strip)
            if (box)
                box->brush = SolidBrush(0x0000FF);
    // The area starts away from the origin, so a layout that forgot the offset would miss the
    // expected edges. It is 600 wide and 738 high.
    const PixRect area {200, 46, 800, 784};
    grid->LayoutAll(&area);
    // 1 % of 600 is 5 with the single-precision factor, 48.5 % is 291, 50.5 % of 738 is 372.
    QCOMPARE(grid->strips[0][0]->rect.left, 205);
    QCOMPARE(grid->strips[0][0]->rect.right, 205 + 291);
    QCOMPARE(grid->strips[1][0]->rect.top, 46 + 372);

    QImage image = Canvas(1000, 800, Qt::black);
    QPainter painter(&image);
    grid->DrawAll(painter);
    // The painter has to finish before the pixels are read.
    painter.end();
    // The first box covers x from 205 to 496, so this point is inside it, while the next one lies
    // left of the area, which starts at 200.
    QCOMPARE(QColor(image.pixel(300, 100)), QColor(Qt::red));
    QCOMPARE(QColor(image.pixel(100, 100)), QColor(Qt::black));
    // The 1 % gap between the strips stays unpainted.
    QCOMPARE(QColor(image.pixel(300, 46 + 369)), QColor(Qt::black));
}

void tst_BoxGrid::deleteBox_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("deletes");

    QTest::newRow("the slot") << 0 << 1 << true;
    QTest::newRow("negative row") << -1 << 1 << false;
    QTest::newRow("negative column") << 0 << -1 << false;
    QTest::newRow("row past the end") << 2 << 0 << false;
    QTest::newRow("column past the end") << 0 << 2 << false;
    // Column 1 exists in the first strip but not in the second: the column has to be checked
    // against its own strip and not against the longest.
    QTest::newRow("column of a shorter strip") << 1 << 1 << false;
}

void tst_BoxGrid::deleteBox()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, deletes);

    // Declared before the grid and therefore destroyed after it, so the flag is still there when
    // the grid deletes a box that is left.
    bool deleted = false;
    BoxGrid::Strips strips = StripsFromText(QStringLiteral("50x50n 50x50r | 100x50n"));
    strips[0][1] = std::make_unique<WatchedBox>(&deleted);
    BoxGrid grid;
    grid.SetBoxes(std::move(strips), GridFlow::Rowwise);
    // The box under test is selected, so that deleting it shows whether the grid drops the pointer
    // too; a refused call must leave both alone.
    grid.selected = grid.strips[0][1].get();

    grid.DeleteBox(row, column);
    QCOMPARE(deleted, deletes);
    QCOMPARE(grid.strips[0][1] == nullptr, deletes);
    QCOMPARE(grid.selected == nullptr, deletes);
    // Empty in either case: nothing is selected, or the selected box was never given a side.
    QCOMPARE(grid.GetSelectedSide(), QString());

    // Everything passes over the empty slot.
    const PixRect area {0, 0, 400, 300};
    grid.LayoutAll(&area);
    QImage image(400, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    grid.DrawAll(painter);
    painter.end();
    grid.RefreshFromData({SideRecord {}}, QString());
    // The point lies in the right half of the top strip, where the watched box is. Once that box
    // is deleted nothing moves into its place, so the click misses.
    const QPoint point(350, 10);
    QCOMPARE(grid.SelectBoxAt(&point), !deletes);
    // The result does not matter here; the call only has to get past the empty slot.
    grid.ValidateSelections();
}

void tst_BoxGrid::replaceBox_data()
{
    // The same slots are valid for both calls; here the "deletes" column tells whether the
    // replacement is accepted.
    deleteBox_data();
}

// The replacement takes the slot in one step: the old box is gone, the new one is in its place,
// and a selection of the old box does not outlive it.
void tst_BoxGrid::replaceBox()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, deletes);

    bool oldDeleted = false;
    bool newDeleted = false;
    BoxGrid::Strips strips = StripsFromText(QStringLiteral("50x50n 50x50r | 100x50n"));
    strips[0][1] = std::make_unique<WatchedBox>(&oldDeleted);
    BoxGrid grid;
    grid.SetBoxes(std::move(strips), GridFlow::Rowwise);
    grid.selected = grid.strips[0][1].get();
    Box* other = grid.strips[0][0].get();

    auto replacement = std::make_unique<WatchedBox>(&newDeleted);
    replacement->SetSide(QStringLiteral("new"));
    // The plain pointer is taken before the box is moved away. It may be compared only when the
    // replacement was accepted, as otherwise the box no longer exists.
    Box* placed = replacement.get();
    QCOMPARE(grid.ReplaceBox(row, column, std::move(replacement)), deletes);
    QCOMPARE(oldDeleted, deletes);
    // A refused replacement destroys the box it was handed.
    QCOMPARE(newDeleted, !deletes);
    QCOMPARE(grid.selected == nullptr, deletes);
    if (deletes)
        QCOMPARE(grid.strips[size_t(row)][size_t(column)].get(), placed);
    QCOMPARE(grid.strips[0][0].get(), other);
    // No slot may be left empty, whether the replacement was taken or refused.
    for (const BoxGrid::Strip& strip : grid.strips)
        for (const std::unique_ptr<Box>& box : strip)
            QVERIFY(box);

    // A null box leaves the slot filled; a selection elsewhere stays.
    grid.selected = other;
    QVERIFY(!grid.ReplaceBox(0, 1, nullptr));
    QVERIFY(grid.strips[0][1]);
    // This slot is not the selected one, so exchanging its box must not clear the selection.
    QVERIFY(grid.ReplaceBox(1, 0,
        std::make_unique<FieldBox>(
            0.0f, 0.0f, 10.0f, 10.0f, false, true, CaptionPosition::Bottom, BoxOrientation::None)));
    QCOMPARE(grid.selected, other);
}

void tst_BoxGrid::clearDeletesEveryBox()
{
    bool first = false;
    bool second = false;
    {
        // The strips own their boxes and cannot be copied, so they are filled one by one. The null
        // between them makes Clear pass an empty slot as well.
        BoxGrid::Strips strips;
        strips.resize(2);
        strips[0].push_back(std::make_unique<WatchedBox>(&first));
        strips[0].push_back(nullptr);
        strips[1].push_back(std::make_unique<WatchedBox>(&second));
        BoxGrid grid;
        grid.SetBoxes(std::move(strips), GridFlow::Colwise);
        grid.selected = grid.strips[1][0].get();
        grid.Clear();
        // Checked while the grid still exists, so it is Clear that deleted the boxes and not the
        // destructor.
        QVERIFY(first && second);
        QVERIFY(grid.strips.empty());
        QVERIFY(!grid.selected);
    }
    first = second = false;
    {
        // The second block never calls Clear: destroying the grid has to be enough to delete its
        // boxes.
        BoxGrid::Strips strips(1);
        strips[0].push_back(std::make_unique<WatchedBox>(&first));
        BoxGrid grid;
        grid.SetBoxes(std::move(strips), GridFlow::Rowwise);
    }
    QVERIFY(first);
}

// A colour follows from the first limit that the time does not exceed. Side A has 60, 120, 180 and
// 240, so 60 is still A, 75 and 120 are B, the average of 130 is C and 241 is F. Each entry in the
// times column is one packet, and all of them go to the same box.
void tst_BoxGrid::refreshField_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("information");
    QTest::addColumn<QList<int>>("times");
    QTest::addColumn<QString>("text");
    QTest::addColumn<ColorRef>("colour");
    QTest::addColumn<QString>("caption");

    const ColorRef a = GradeColorRefs[GradeA];
    const ColorRef b = GradeColorRefs[GradeB];
    const ColorRef c = GradeColorRefs[GradeC];
    const ColorRef f = GradeColorRefs[GradeF];
    const QString window = QStringLiteral("Window");
    const QString sideA = QStringLiteral("A");
    const QString time = QStringLiteral("TIME");
    const QString caption = QStringLiteral("Window - TIME");

    QTest::newRow("time") << sideA << window << time << QList<int> {75} << "1:15" << b << caption;
    // A time of 0 after a real one does not overwrite it, whereas a box that has shown nothing yet
    // takes the 0, as the next row shows.
    QTest::newRow("a following 0 keeps the time")
        << sideA << window << time << QList<int> {75, 0} << "1:15" << b << caption;
    QTest::newRow("a first 0 shows it") << sideA << window << time << QList<int> {0} << ":00" << a << caption;
    QTest::newRow("time at limit A") << sideA << window << time << QList<int> {60} << "1:00" << a << caption;
    QTest::newRow("time at limit B") << sideA << window << time << QList<int> {120} << "2:00" << b << caption;
    QTest::newRow("time above limit D") << sideA << window << time << QList<int> {241} << "4:01" << f << caption;
    QTest::newRow("average") << sideA << window << "AVERAGE" << QList<int> {75} << "2:10" << c << "Window - AVERAGE";
    QTest::newRow("target") << sideA << window << "TARGET %" << QList<int> {75} << "45%" << white
                            << "Window - TARGET %";
    QTest::newRow("time/average shows the time")
        << sideA << window << "TIME/AVERAGE" << QList<int> {75} << "1:15" << b << "Window - TIME/AVERAGE";
    // The 0 brings up the average, 130 seconds or "2:10", in the average's own colour.
    QTest::newRow("time/average shows the average at 0")
        << sideA << window << "TIME/AVERAGE" << QList<int> {75, 0} << "2:10" << c << "Window - TIME/AVERAGE";
    // The caption is set although the value is not: the event was found, but there is nothing to
    // show for this information.
    QTest::newRow("other information keeps the value")
        << sideA << window << "Speed" << QList<int> {75} << "" << white << "Window - Speed";
    QTest::newRow("total cars") << sideA << "TOTAL CARS"
                                << "" << QList<int> {75} << "152" << white << "TOTAL CARS";
    QTest::newRow("pullouts") << sideA << "PULLOUTS"
                              << "" << QList<int> {75} << "2" << white << "PULLOUTS";
    QTest::newRow("cars in lane") << sideA << "CARS IN LANE"
                                  << "" << QList<int> {75} << "3" << white << "CARS IN LANE";
    QTest::newRow("maximum cars") << sideA << "MAXIMUM CARS"
                                  << "" << QList<int> {75} << "8" << white << "MAXIMUM CARS";
    // Side B's records bring no counters, and the -1 that stands for this is shown as it is.
    QTest::newRow("counter not yet received") << "B"
                                              << "TOTAL CARS"
                                              << "" << QList<int> {75} << "-1" << white << "TOTAL CARS";
    // With a known side but an unknown event the caption is the event alone, without the
    // information.
    QTest::newRow("unknown event keeps the value")
        << sideA << "Drive" << time << QList<int> {75} << "" << white << "Drive";
    // Side B's limits are 30, 60, 90 and 100, so the same 75 that earns B on side A is a C here.
    QTest::newRow("second side by its own limits")
        << "B" << window << time << QList<int> {75} << "1:15" << c << caption;
    // When no side matches, not even the caption is set, unlike for an unknown event. The packet
    // does hold a side C with this event, so it is passed over on purpose.
    QTest::newRow("third side is never shown") << "C" << window << time << QList<int> {75} << "" << white << "";
    QTest::newRow("side compared with case") << "a" << window << time << QList<int> {75} << "" << white << "";
    QTest::newRow("event compared with case")
        << sideA << "window" << time << QList<int> {75} << "" << white << "window";
}

void tst_BoxGrid::refreshField()
{
    QFETCH(QString, side);
    QFETCH(QString, event);
    QFETCH(QString, information);
    QFETCH(QList<int>, times);
    QFETCH(QString, text);
    QFETCH(ColorRef, colour);
    QFETCH(QString, caption);

    BoxGrid::Strips strips(1);
    strips[0].push_back(Field(side, event, information));
    BoxGrid grid;
    grid.SetBoxes(std::move(strips), GridFlow::Rowwise);
    const PixRect area {0, 0, 300, 200};
    grid.LayoutAll(&area);
    // Each packet is a refresh of its own on the same grid, so a later one meets what the earlier
    // one left in the box.
    for (const int t : times) {
        std::vector<SideRecord> sides;
        RefreshPacket(t).GetSides(sides);
        grid.RefreshFromData(sides, QString());
    }
    const FieldBox& box = FieldAt(grid, 0, 0);
    QCOMPARE(box.GetText(), text);
    QCOMPARE(box.valueColour, colour);
    QCOMPARE(box.captionText, caption);
    // The caption's colour is set together with its text, so it is checked only where a caption is
    // expected.
    if (!caption.isEmpty())
        QCOMPARE(box.captionColour, white);
}

void tst_BoxGrid::refreshColumnBox()
{
    BoxGrid::Strips strips(1);
    auto column = std::make_unique<ColumnBox>(100.0f, 100.0f, 3, BoxOrientation::None);
    column->SetSide(QStringLiteral("B"));
    // With ALL the rows list the side's events, the name in the first column and the time in the
    // second. By side A's limits 75 would be a B, so the colour also shows which side was used.
    column->SetEvent(QStringLiteral("ALL"));
    strips[0].push_back(std::move(column));
    BoxGrid grid;
    grid.SetBoxes(std::move(strips), GridFlow::Rowwise);
    const PixRect area {0, 0, 600, 400};
    grid.LayoutAll(&area);
    std::vector<SideRecord> sides;
    RefreshPacket(75).GetSides(sides);
    grid.RefreshFromData(sides, QString());
    const auto& box = static_cast<const ColumnBox&>(*grid.strips[0][0]);
    QCOMPARE(box.rows[0]->columns[0].text, QStringLiteral("Window"));
    // Side B's own limits grade 75 as C.
    QCOMPARE(box.rows[0]->columns[1].colour, GradeColorRefs[GradeC]);
}

void tst_BoxGrid::refreshChartBox_data()
{
    QTest::addColumn<QString>("chartType");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("information");
    QTest::addColumn<QList<int>>("times");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<double>>("averages");
    QTest::addColumn<QList<int>>("colours");
    QTest::addColumn<QList<int>>("zones");
    QTest::addColumn<QString>("caption");

    // The shares of side A's five grades in the packet, from A to F.
    const QList<double> shares {45, 30, 15, 7, 3};
    const QList<int> gradeColours(GradeColors.begin(), GradeColors.end());
    // The zones start at 0, go through side A's four limits and end with a top above the last of
    // them.
    const QList<int> zones {0, 60, 120, 180, 240, 420};
    const QString window = QStringLiteral("Window");

    // A pie takes the shares even for an information that no other chart knows, and it fills
    // neither colours nor zones.
    QTest::newRow("pie whatever the information")
        << "pie" << window << "Speed" << QList<int> {75} << shares << QList<double> {} << QList<int> {} << QList<int> {}
        << "Window - Speed";
    QTest::newRow("bar of times") << "bar" << window << "TIME" << QList<int> {75} << QList<double> {75}
                                  << QList<double> {} << QList<int> {GradeColors[GradeB]} << QList<int> {}
                                  << "Window - TIME";
    QTest::newRow("chart type without case")
        << "BAR" << window << "TIME" << QList<int> {75} << QList<double> {75} << QList<double> {}
        << QList<int> {GradeColors[GradeB]} << QList<int> {} << "Window - TIME";
    // Two packets leave a single bar. It holds the average of 130 and not a time, and its colour
    // is the average's grade: over 120 and up to 180 is C.
    QTest::newRow("bar of averages starts a bar when the time drops")
        << "bar" << window << "AVERAGE" << QList<int> {75, 50} << QList<double> {130} << QList<double> {}
        << QList<int> {GradeColors[GradeC]} << QList<int> {} << "Window - AVERAGE";
    // The second packet replaces the five shares instead of adding five more.
    QTest::newRow("bar of shares") << "bar" << window << "TARGET %" << QList<int> {75, 80} << shares << QList<double> {}
                                   << gradeColours << QList<int> {} << "Window - TARGET %";
    // Both times are kept, the 0 included, which grades as A, but the average is recorded only
    // once, with the packet whose time is 0.
    QTest::newRow("bar of time and average")
        << "bar" << window << "TIME/AVERAGE" << QList<int> {75, 0} << QList<double> {75, 0} << QList<double> {130}
        << QList<int> {GradeColors[GradeB], GradeColors[GradeA]} << QList<int> {} << "Window - TIME/AVERAGE";
    // A line has no colour per value: it gets the full list of grade colours together with the
    // zones they fill.
    QTest::newRow("line of times with zones") << "line" << window << "TIME" << QList<int> {75} << QList<double> {75}
                                              << QList<double> {} << gradeColours << zones << "Window - TIME";
    QTest::newRow("line of shares") << "line" << window << "TARGET %" << QList<int> {75, 80} << shares
                                    << QList<double> {} << gradeColours << zones << "Window - TARGET %";
    QTest::newRow("line of time and average")
        << "line" << window << "TIME/AVERAGE" << QList<int> {75, 0} << QList<double> {75, 0} << QList<double> {130}
        << gradeColours << zones << "Window - TIME/AVERAGE";
    // An unknown chart type still gets its caption; only the chart data stay empty.
    QTest::newRow("other chart type builds nothing")
        << "area" << window << "TIME" << QList<int> {75} << QList<double> {} << QList<double> {} << QList<int> {}
        << QList<int> {} << "Window - TIME";
    // Unlike a field box, a chart box whose event is missing does not even get a caption.
    QTest::newRow("event not in the side changes nothing")
        << "bar"
        << "Drive"
        << "TIME" << QList<int> {75} << QList<double> {} << QList<double> {} << QList<int> {} << QList<int> {} << "";
}

void tst_BoxGrid::refreshChartBox()
{
    QFETCH(QString, chartType);
    QFETCH(QString, event);
    QFETCH(QString, information);
    QFETCH(QList<int>, times);
    QFETCH(QList<double>, values);
    QFETCH(QList<double>, averages);
    QFETCH(QList<int>, colours);
    QFETCH(QList<int>, zones);
    QFETCH(QString, caption);

    auto chart = std::make_unique<ChartBox>(
        0.0f, 0.0f, 100.0f, 100.0f, chartType, BoxOrientation::None, 10, true, CaptionPosition::Bottom);
    chart->SetSide(QStringLiteral("A"));
    chart->SetEvent(event);
    chart->SetInformation(information);
    BoxGrid::Strips strips(1);
    strips[0].push_back(std::move(chart));
    BoxGrid grid;
    grid.SetBoxes(std::move(strips), GridFlow::Rowwise);
    const PixRect area {0, 0, 400, 300};
    grid.LayoutAll(&area);
    // The charts build up from packet to packet, so the order of the times matters: 50 after 75 is
    // a drop, 80 after 75 is not.
    for (const int t : times) {
        std::vector<SideRecord> sides;
        RefreshPacket(t).GetSides(sides);
        // No start time: no daily reset falls due away from midnight.
        grid.RefreshFromData(sides, QString());
    }
    const auto& box = static_cast<const ChartBox&>(*grid.strips[0][0]);
    QCOMPARE(QList<double>(box.values.begin(), box.values.end()), values);
    QCOMPARE(QList<double>(box.averages.begin(), box.averages.end()), averages);
    QCOMPARE(QList<int>(box.colours.begin(), box.colours.end()), colours);
    QCOMPARE(QList<int>(box.zoneLimits.begin(), box.zoneLimits.end()), zones);
    // Average mode is switched on only by a refresh that reaches a bar or line chart. The caption
    // tells whether the event was found, and a pie is left out since it does not look at the
    // information.
    QCOMPARE(box.averageMode, information == u"AVERAGE" && !caption.isEmpty() && chartType != u"pie");
    // Value mode is also true in the row where nothing is refreshed, so it is the state a new
    // chart box starts in.
    QCOMPARE(box.valueMode, information != u"TIME/AVERAGE");
    QCOMPARE(box.captionText, caption);
}

void tst_BoxGrid::refreshLineZonesFromHugeLimits()
{
    // The timer's limits are saturated at the int range; the top zone stays there too.
    const DataPacket packet = PacketFromRecords(
        QStringLiteral("1,Night\n2,A,Window,75,130,2147483647,1,45,120,2,30,180,3,15,240,4,7,2147483647,5,3\n"));
    auto chart = std::make_unique<ChartBox>(
        0.0f, 0.0f, 100.0f, 100.0f, QStringLiteral("line"), BoxOrientation::None, 10, true, CaptionPosition::Bottom);
    chart->SetSide(QStringLiteral("A"));
    chart->SetEvent(QStringLiteral("Window"));
    chart->SetInformation(QStringLiteral("TIME"));
    BoxGrid::Strips strips(1);
    strips[0].push_back(std::move(chart));
    BoxGrid grid;
    grid.SetBoxes(std::move(strips), GridFlow::Rowwise);
    std::vector<SideRecord> sides;
    packet.GetSides(sides);
    grid.RefreshFromData(sides, QString());
    const auto& box = static_cast<const ChartBox&>(*grid.strips[0][0]);
    // The first limit is passed on as it is, although it lies above the next one: the zones are
    // neither sorted nor evened out. Adding anything to a limit of 2147483647 would overflow an
    // int, so the top may not go beyond it.
    QCOMPARE(QList<int>(box.zoneLimits.begin(), box.zoneLimits.end()),
        (QList<int> {0, 2147483647, 120, 180, 240, 2147483647}));
}

void tst_BoxGrid::refreshWithoutSidesChangesNothing()
{
    BoxGrid::Strips strips(1);
    // The box has no side either, so an empty name must not count as a match when the packet
    // brings no sides.
    strips[0].push_back(Field(QString(), QStringLiteral("TOTAL CARS"), QString()));
    BoxGrid grid;
    grid.SetBoxes(std::move(strips), GridFlow::Rowwise);
    grid.RefreshFromData({}, QString());
    QCOMPARE(FieldAt(grid, 0, 0).GetText(), QString());
    QCOMPARE(FieldAt(grid, 0, 0).captionText, QString());
}

void tst_BoxGrid::selectBoxAt_data()
{
    QTest::addColumn<QList<QPoint>>("clicks");
    QTest::addColumn<bool>("hit");
    QTest::addColumn<int>("selected"); // -1 none

    // Box 0 spans x 0..60, y 0..50; box 1 (stacked under it, then shifted) is placed by hand.
    QTest::newRow("inside the first only") << QList<QPoint> {{10, 10}} << true << 0;
    // Box 1 spans x 40 to 100 and y 30 to 80, so (50, 40) lies in both boxes and the one later in
    // the strip wins.
    QTest::newRow("overlap selects the later") << QList<QPoint> {{50, 40}} << true << 1;
    // The corner also lies inside box 0, so selecting box 1 shows that its left and top edges
    // count as part of it.
    QTest::newRow("top-left corner is inside") << QList<QPoint> {{40, 30}} << true << 1;
    // The right and bottom edges belong to no box: 100 and 80 are the first coordinates past box
    // 1.
    QTest::newRow("right edge is outside") << QList<QPoint> {{100, 40}} << false << -1;
    QTest::newRow("bottom edge is outside") << QList<QPoint> {{50, 80}} << false << -1;
    // The call reports the miss, yet the box chosen by the first click stays selected.
    QTest::newRow("a miss keeps the selection") << QList<QPoint> {{10, 10}, {500, 500}} << false << 0;
    QTest::newRow("a new hit moves it") << QList<QPoint> {{10, 10}, {90, 70}} << true << 1;
}

void tst_BoxGrid::selectBoxAt()
{
    QFETCH(QList<QPoint>, clicks);
    QFETCH(bool, hit);
    QFETCH(int, selected);

    BoxGrid::Strips strips(1);
    strips[0].push_back(std::make_unique<FieldBox>(
        0.0f, 0.0f, 60.0f, 50.0f, false, true, CaptionPosition::Bottom, BoxOrientation::None));
    strips[0].push_back(std::make_unique<FieldBox>(
        40.0f, 30.0f, 60.0f, 50.0f, false, true, CaptionPosition::Bottom, BoxOrientation::None));
    BoxGrid grid;
    grid.strips = std::move(strips); // placed by hand, without the flow layout
    // An area of 100 x 100 makes a percentage equal to a pixel, so the clicks can be read straight
    // against the box sizes.
    const PixRect area {0, 0, 100, 100};
    grid.LayoutAll(&area);

    bool result = false;
    // Only the last click's result is kept and compared; the earlier ones just set up the
    // selection.
    for (const QPoint& p : clicks)
        result = grid.SelectBoxAt(&p);
    QCOMPARE(result, hit);
    Box* expected = selected < 0 ? nullptr : grid.strips[0][size_t(selected)].get();
    QCOMPARE(grid.selected, expected);
    for (const auto& box : grid.strips[0]) {
        QVERIFY(box->pen.has_value());
        // A click gives each box a pen, 2 wide for the selected one and 1 for the rest, even when
        // it hits nothing. The old mark is therefore gone once the selection moves.
        QCOMPARE(box->pen->width(), box.get() == expected ? 2 : 1);
        QCOMPARE(box->pen->color(), QColor(Qt::black));
    }
}

void tst_BoxGrid::selectedTexts()
{
    BoxGrid::Strips strips(1);
    strips[0].push_back(Field(QStringLiteral("A"), QStringLiteral("Window"), QStringLiteral("TIME")));
    BoxGrid grid;
    grid.SetBoxes(std::move(strips), GridFlow::Rowwise);

    // With nothing selected the setters do nothing and the getters return empty texts; the box
    // must not be taken merely because it is the only one.
    grid.SetSelectedSide(QStringLiteral("B"));
    grid.SetSelectedEvent(QStringLiteral("Drive"));
    grid.SetSelectedInformation(QStringLiteral("AVERAGE"));
    grid.SetSelectedChartType(QStringLiteral("bar"));
    const Box& box = *grid.strips[0][0];
    QCOMPARE(box.side, QStringLiteral("A"));
    QCOMPARE(box.event, QStringLiteral("Window"));
    QCOMPARE(box.information, QStringLiteral("TIME"));
    QCOMPARE(box.chartType, QString());
    QCOMPARE(grid.GetSelectedSide(), QString());
    QCOMPARE(grid.GetSelectedEvent(), QString());

    // The same calls again, now with a selection: each text must reach the box and come back
    // through its own getter.
    grid.selected = grid.strips[0][0].get();
    grid.SetSelectedSide(QStringLiteral("B"));
    grid.SetSelectedEvent(QStringLiteral("Drive"));
    grid.SetSelectedInformation(QStringLiteral("AVERAGE"));
    grid.SetSelectedChartType(QStringLiteral("bar"));
    QCOMPARE(grid.GetSelectedSide(), QStringLiteral("B"));
    QCOMPARE(grid.GetSelectedEvent(), QStringLiteral("Drive"));
    QCOMPARE(grid.GetSelectedInformation(), QStringLiteral("AVERAGE"));
    QCOMPARE(grid.GetSelectedChartType(), QStringLiteral("bar"));
}

// A box is complete when it has a side and an event and, for a timer event, an information too.
// ALL and the four counters need none.
void tst_BoxGrid::validate_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("information");
    QTest::addColumn<bool>("french");
    QTest::addColumn<bool>("complete");

    QTest::newRow("timer event with information") << "Window"
                                                  << "A"
                                                  << "TIME" << false << true;
    QTest::newRow("timer event without information") << "Window"
                                                     << "A"
                                                     << "" << false << false;
    QTest::newRow("counter without information") << "CARS IN LANE"
                                                 << "A"
                                                 << "" << false << true;
    QTest::newRow("all without information") << "ALL"
                                             << "A"
                                             << "" << false << true;
    QTest::newRow("total cars") << "TOTAL CARS"
                                << "A"
                                << "" << false << true;
    QTest::newRow("pullouts") << "PULLOUTS"
                              << "A"
                              << "" << false << true;
    QTest::newRow("maximum cars") << "MAXIMUM CARS"
                                  << "A"
                                  << "" << false << true;
    QTest::newRow("no side") << "TOTAL CARS"
                             << ""
                             << "" << false << false;
    QTest::newRow("no event") << ""
                              << "A"
                              << "TIME" << false << false;
    // With the French texts in use, the event is recognised by its French label. Otherwise it
    // would pass for a timer event and be incomplete without an information.
    QTest::newRow("French label of all") << "TOUS"
                                         << "A"
                                         << "" << true << true;
    QTest::newRow("French label of a counter") << "VOITURES EN FILE"
                                               << "A"
                                               << "" << true << true;
}

void tst_BoxGrid::validate()
{
    QFETCH(QString, event);
    QFETCH(QString, side);
    QFETCH(QString, information);
    QFETCH(bool, french);
    QFETCH(bool, complete);

    // Its destructor goes back to English, even when a failed check ends the test early, so that
    // one row cannot change the language of the next.
    PackFixture packs;
    if (french)
        QVERIFY(packs.UseFrench());
    BoxGrid::Strips strips(1);
    // The first box is complete in each row, so the result depends on the second alone, and a
    // check that stopped after the first would be noticed.
    strips[0].push_back(Field(QStringLiteral("A"), QStringLiteral("Window"), QStringLiteral("TIME")));
    strips[0].push_back(Field(side, event, information));
    BoxGrid grid;
    grid.SetBoxes(std::move(strips), GridFlow::Rowwise);
    // The value starts out white, so that red afterwards can only come from the validation, which
    // marks the box but keeps its text.
    FieldAt(grid, 0, 1).SetText(QStringLiteral("1:15"), white);

    QCOMPARE(grid.ValidateSelections(), complete);
    QCOMPARE(FieldAt(grid, 0, 1).GetText(), QStringLiteral("1:15"));
    QCOMPARE(FieldAt(grid, 0, 1).valueColour, complete ? white : red);
    // The complete neighbour keeps its colour.
    QCOMPARE(FieldAt(grid, 0, 0).valueColour, white);
}

// Images are painted and boxes laid out here, so the tests run with a full GUI application.
QTEST_MAIN(tst_BoxGrid)
#include "tst_BoxGrid.moc"
