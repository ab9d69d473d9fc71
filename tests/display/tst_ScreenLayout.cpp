/*
 * Checks how a ScreenLayout holds, places, fills and draws its header banner, two drive-thru
 * columns and box grid. The tests create parts with the Create calls, set the show flags, then run
 * Arrange for rectangles, Update for a packet's data or Draw for pixels, and read the public
 * members of the parts to see the outcome. Parts and flags are separate: a part can exist while
 * hidden, and a flag can be on with no part behind it. Packets are composed as record text by
 * helpers here, so an expected string or number can be traced back to a field of a record.
 */
#include "ChartTestSupport.h"
#include "DataManager.h"
#include "DisplayValues.h"
#include "GridTestSupport.h"
#include "PackFixture.h"
#include "ScreenLayout.h"
#include "TestSupport.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

constexpr ColorRef white = 0xFFFFFF;

// A packet of that many sides named A, B, C ..., each with the lane event Window and one car.
DataPacket SidesPacket(int sides, const QString& start = QStringLiteral("10:00:00 AM"))
{
    // Record 1 carries the name, start and end that the header status shows. An empty start leaves
    // its field blank, which updateStatus uses.
    QString records = QStringLiteral("1,Morning,%1,2:00:00 PM\n").arg(start);
    for (int i = 0; i < sides; ++i) {
        const QChar name(u'A' + i);
        // Two numbers matter to the tests: 152 in record 3 is what a TOTAL CARS box shows, and in
        // record 2 the groups 60,1,45 then 120,2,30 and so on end in the shares 45, 30, 15, 7 and
        // 3 that a TARGET % pie shows.
        records
            += QStringLiteral("3,%1,Window,8,3,152,2\n2,%1,Window,75,130,60,1,45,120,2,30,180,3,15,240,4,7,300,5,3\n"
                              "4,%1,Window,75\n")
                   .arg(name);
    }
    return PacketFromRecords(records);
}

// A one-box grid showing the total cars of side A.
BoxGrid::Strips OneCounterBox()
{
    BoxGrid::Strips strips = StripsFromText(QStringLiteral("100x100n"));
    strips[0][0]->SetSide(QStringLiteral("A"));
    strips[0][0]->SetEvent(QStringLiteral("TOTAL CARS"));
    // A ColorRef holds blue in its high byte and red in its low one, so 0xFF0000 is blue.
    strips[0][0]->brush = SolidBrush(0xFF0000);
    return strips;
}

} // namespace

// Each test builds its own layout, so no layout state passes between them. The store behind
// DataManager is process-wide, and the one test that needs it starts and ends it itself.
class tst_ScreenLayout : public QObject {
    Q_OBJECT

private slots:
    void newLayoutFlags();
    void headerBanner();
    // Qt Test pairs this slot with arrange by the _data suffix and runs arrange once for each row
    // added here.
    void arrange_data();
    void arrange();
    void updateStatus_data();
    void updateStatus();
    void updateRouting_data();
    void updateRouting();
    void updateWithoutSides();
    void chartResetUsesDrawnPacket_data();
    void chartResetUsesDrawnPacket();
    void drawOrderAndFlags();
    void clearAndReplace();
    void selectedBoxForwards();
};

// A new layout owns no parts, and its flags start with header and grid shown and both columns
// hidden. Clear leaves other flag values, see clearAndReplace.
void tst_ScreenLayout::newLayoutFlags()
{
    const ScreenLayout layout;
    QVERIFY(!layout.header && !layout.leftColumn && !layout.rightColumn && !layout.grid);
    QVERIFY(layout.showHeader);
    QVERIFY(!layout.showLeftColumn);
    QVERIFY(!layout.showRightColumn);
    QVERIFY(layout.showGrid);
    QVERIFY(layout.sideAOnLeft);
}

void tst_ScreenLayout::headerBanner()
{
    // Must exist before the banner, whose title text comes from the language pack loaded at that
    // moment.
    PackFixture packs;
    HeaderBanner banner;
    QCOMPARE(banner.title->GetText(), QStringLiteral("Zavora"));
    // Read as blue, green, red this is QColor(26, 30, 77), the same colour drawOrderAndFlags finds
    // in the column background.
    QCOMPARE(banner.title->valueColour, ColorRef(0x4D1E1A));
    QCOMPARE(banner.title->valueFace, QStringLiteral("Impact"));
    QCOMPARE(banner.title->fontAspect, 0.4f);
    QCOMPARE(banner.title->fontWeight, 400);
    QCOMPARE(banner.title->textFormat, 0x24u);
    QCOMPARE(banner.status->textFormat, 0x26u);
    QCOMPARE(banner.status->valueColour, ColorRef(0x873920));
    QVERIFY(!banner.background->showValue);
    QVERIFY(!banner.title->hasCaption && !banner.status->hasCaption && !banner.background->hasCaption);
    QVERIFY(!banner.logo->picture.isNull());

    const PixRect area {0, 0, 1000, 800};
    banner.Arrange(&area);
    // The banner takes the full width but a fixed strip of the height: 31 of the 800 pixels here.
    QCOMPARE(banner.background->rect, (PixRect {0, 0, 1000, 31}));
    QCOMPARE(banner.logoRect, (PixRect {9, 0, 200, 31}));
    // 0.35f lies slightly below 0.35, so truncation could give 349 or 350 depending on how the
    // product is rounded. Taking the expected width from the same helper avoids tying the test to
    // one of them.
    QCOMPARE(banner.status->rect.right - banner.status->rect.left, TruncScaled(1000, 0.35f));

    // The title follows the language loaded when the banner is made.
    QVERIFY(packs.UseFrench());
    const HeaderBanner french;
    QCOMPARE(french.title->GetText(), QStringLiteral("Zavora FR"));

    // Destroy lets go of the four parts at once, so nothing may be read through them afterwards.
    banner.Destroy();
    QVERIFY(!banner.logo && !banner.background && !banner.title && !banner.status);
}

void tst_ScreenLayout::arrange_data()
{
    QTest::addColumn<bool>("header");
    QTest::addColumn<int>("columns"); // 0 none, 1 left, 2 right, 3 both
    QTest::addColumn<int>("width");
    QTest::addColumn<PixRect>("left");
    QTest::addColumn<PixRect>("right");
    QTest::addColumn<PixRect>("grid");

    // A default rectangle, which is what a part still has when Arrange skips it.
    const PixRect none;
    // 20 % of 1000 gives columns 200 wide. They start at 31, right under the banner, while the
    // grid is also inset above and below, from 46 to 784.
    QTest::newRow("banner and both columns")
        << true << 3 << 20 << PixRect {0, 31, 200, 800} << PixRect {800, 31, 1000, 800} << PixRect {200, 46, 800, 784};
    // Without the banner the grid loses its inset too and runs the full height from 0 to 800.
    QTest::newRow("no banner") << false << 3 << 20 << PixRect {0, 0, 200, 800} << PixRect {800, 0, 1000, 800}
                               << PixRect {200, 0, 800, 800};
    QTest::newRow("no columns") << true << 0 << 20 << none << none << PixRect {0, 46, 1000, 784};
    QTest::newRow("left column only") << true << 1 << 20 << PixRect {0, 31, 200, 800} << none
                                      << PixRect {200, 46, 1000, 784};
    // 15 % of 1000 is 150, so the right column starts at 850 and the grid reaches back to the left
    // edge.
    QTest::newRow("right column only at 15")
        << true << 2 << 15 << none << PixRect {850, 31, 1000, 800} << PixRect {0, 46, 850, 784};
    // -1 stands for a width that was not set and is laid out as 15 %.
    QTest::newRow("unset width lays out at 15")
        << true << 3 << -1 << PixRect {0, 31, 150, 800} << PixRect {850, 31, 1000, 800} << PixRect {150, 46, 850, 784};
    // 1000 is cut to 50 %, so the two columns meet at 500 and the grid is left with no width, not
    // a negative one.
    QTest::newRow("wide width lays out at 50") << true << 3 << 1000 << PixRect {0, 31, 500, 800}
                                               << PixRect {500, 31, 1000, 800} << PixRect {500, 46, 500, 784};
}

void tst_ScreenLayout::arrange()
{
    QFETCH(bool, header);
    QFETCH(int, columns);
    QFETCH(int, width);
    QFETCH(PixRect, left);
    QFETCH(PixRect, right);
    QFETCH(PixRect, grid);

    ScreenLayout layout;
    layout.driveThruWidth = width;
    // All four parts are made in every row and the flags alone differ, so a hidden part that got a
    // rectangle would show up below.
    layout.CreateHeader();
    layout.CreateLeftColumn(8, false);
    layout.CreateRightColumn(8, false);
    layout.CreateGrid(OneCounterBox(), GridFlow::Rowwise);
    layout.showHeader = header;
    // The column number is a pair of bits: 3 has both set, 2 only the one for the right column.
    layout.showLeftColumn = columns & 1;
    layout.showRightColumn = columns & 2;

    const PixRect area {0, 0, 1000, 800};
    layout.Arrange(&area);
    QCOMPARE(layout.gridArea, grid);
    if (columns & 1)
        QCOMPARE(layout.leftColumn->background->rect, left);
    else
        QCOMPARE(layout.leftColumn->background->rect, PixRect {});
    if (columns & 2)
        QCOMPARE(layout.rightColumn->background->rect, right);
    else
        QCOMPARE(layout.rightColumn->background->rect, PixRect {});
    if (header) {
        QCOMPARE(layout.header->background->rect, (PixRect {0, 0, 1000, 31}));
        QCOMPARE(layout.header->logoRect, (PixRect {9, 0, 200, 31}));
    } else {
        QCOMPARE(layout.header->background->rect, PixRect {});
    }
    // The grid's single box fills the grid rectangle but for its 1 % margins.
    const PixRect box = layout.grid->strips[0][0]->rect;
    // For the first row this is 200 plus 1 % of 600. The margin applies at the sides only, as the
    // top is expected to equal the grid's. In the 50 % row the grid is 0 wide and so is the
    // margin.
    QCOMPARE(box.left, grid.left + TruncScaled(grid.right - grid.left, 0.01f));
    QCOMPARE(box.top, grid.top);
    // The value written back into a template stays what was read.
    QCOMPARE(layout.driveThruWidth, width);
}

void tst_ScreenLayout::updateStatus_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("status");

    QTest::newRow("with times") << "10:00:00 AM"
                                << "Morning 10:00:00 AM - 2:00:00 PM";
    // With no start the end time is dropped as well, though the packet still holds 2:00:00 PM.
    QTest::newRow("without a start time") << ""
                                          << "Morning";
}

// The status line is put together from record 1 alone. Update must leave the text in the colour
// the banner was built with.
void tst_ScreenLayout::updateStatus()
{
    QFETCH(QString, start);
    QFETCH(QString, status);

    ScreenLayout layout;
    layout.CreateHeader();
    layout.Update(SidesPacket(1, start));
    QCOMPARE(layout.header->status->GetText(), status);
    QCOMPARE(layout.header->status->valueColour, ColorRef(0x873920));
}

// sideAOnLeft picks the column for side A, and side B goes to the other one. With one side the
// other column is not touched, so it keeps the text set before. A third side has no column.
void tst_ScreenLayout::updateRouting_data()
{
    QTest::addColumn<bool>("sideAOnLeft");
    QTest::addColumn<int>("sides");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");

    QTest::newRow("A left, one side") << true << 1 << "DRIVE-THRU A"
                                      << "before";
    QTest::newRow("A left, two sides") << true << 2 << "DRIVE-THRU A"
                                       << "DRIVE-THRU B";
    QTest::newRow("A left, three sides") << true << 3 << "DRIVE-THRU A"
                                         << "DRIVE-THRU B";
    QTest::newRow("A right, one side") << false << 1 << "before"
                                       << "DRIVE-THRU A";
    QTest::newRow("A right, two sides") << false << 2 << "DRIVE-THRU B"
                                        << "DRIVE-THRU A";
}

void tst_ScreenLayout::updateRouting()
{
    QFETCH(bool, sideAOnLeft);
    QFETCH(int, sides);
    QFETCH(QString, left);
    QFETCH(QString, right);

    ScreenLayout layout;
    layout.showLeftColumn = true;
    layout.showRightColumn = true;
    layout.sideAOnLeft = sideAOnLeft;
    layout.CreateLeftColumn(2, false);
    layout.CreateRightColumn(2, false);
    // A marker no packet produces, so a column that Update skips can be told from one it filled.
    layout.leftColumn->title->SetText(QStringLiteral("before"), white);
    layout.rightColumn->title->SetText(QStringLiteral("before"), white);
    layout.CreateGrid(OneCounterBox(), GridFlow::Rowwise);
    // The grid is refreshed even while hidden.
    layout.showGrid = false;

    layout.Update(SidesPacket(sides));
    QCOMPARE(layout.leftColumn->title->GetText(), left);
    QCOMPARE(layout.rightColumn->title->GetText(), right);
    // The cast holds because OneCounterBox is expected to yield a field box. 152 comes from side
    // A's record 3.
    QCOMPARE(static_cast<FieldBox&>(*layout.grid->strips[0][0]).GetText(), QStringLiteral("152"));
}

// A packet without sides still refreshes the header and grid, but leaves the column as it was. The
// grid box finds no side A and ends up with empty text rather than a stale number.
void tst_ScreenLayout::updateWithoutSides()
{
    ScreenLayout layout;
    layout.CreateHeader();
    layout.showLeftColumn = true;
    layout.CreateLeftColumn(2, false);
    layout.leftColumn->title->SetText(QStringLiteral("before"), white);
    layout.CreateGrid(OneCounterBox(), GridFlow::Rowwise);
    layout.Update(SidesPacket(0));
    QCOMPARE(layout.header->status->GetText(), QStringLiteral("Morning 10:00:00 AM - 2:00:00 PM"));
    QCOMPARE(layout.leftColumn->title->GetText(), QStringLiteral("before"));
    QCOMPARE(static_cast<FieldBox&>(*layout.grid->strips[0][0]).GetText(), QString());

    // Hidden columns are not updated either.
    layout.showLeftColumn = false;
    // This packet does have a side A, so the hidden flag is the one reason left for the column to
    // keep its text.
    layout.Update(SidesPacket(1));
    QCOMPARE(layout.leftColumn->title->GetText(), QStringLiteral("before"));
}

void tst_ScreenLayout::chartResetUsesDrawnPacket_data()
{
    QTest::addColumn<QString>("drawnStart");
    QTest::addColumn<QString>("storedStart");
    QTest::addColumn<bool>("reset");

    // The clock stands at 6:45: a start of 6:30 has passed, one of 7:00 has not.
    QTest::newRow("drawn passed, stored not yet") << "6:30:00 AM"
                                                  << "7:00:00 AM" << true;
    QTest::newRow("drawn not yet, stored passed") << "7:00:00 AM"
                                                  << "6:30:00 AM" << false;
    // The null start makes the test skip the store, which leaves the drawn packet to decide.
    QTest::newRow("no packet stored") << "6:30:00 AM" << QString() << true;
}

// A pie's daily reset zeroes its shares. The store holds a newer packet than the one being drawn;
// the reset follows the drawn one.
void tst_ScreenLayout::chartResetUsesDrawnPacket()
{
    QFETCH(QString, drawnStart);
    QFETCH(QString, storedStart);
    QFETCH(bool, reset);

    FakeClock clock;
    // The clock counts seconds from midnight: 6:45 is 24300, between 6:30 at 23400 and 7:00 at
    // 25200.
    clock.now = 6 * 3600 + 45 * 60;
    auto pie = std::make_unique<ChartBox>(
        0.0f, 0.0f, 100.0f, 100.0f, QStringLiteral("pie"), BoxOrientation::None, 5, false, CaptionPosition::Bottom);
    pie->SetClock(&clock);
    pie->SetSide(QStringLiteral("A"));
    pie->SetEvent(QStringLiteral("Window"));
    pie->SetInformation(QStringLiteral("TARGET %"));
    // The reference stays good after the move below, since moving a unique_ptr hands over the
    // pointer and leaves the box where it is. The layout's grid then keeps the box alive.
    const ChartBox& box = *pie;
    BoxGrid::Strips strips(1);
    strips[0].push_back(std::move(pie));
    ScreenLayout layout;
    layout.CreateGrid(std::move(strips), GridFlow::Rowwise);

    QVERIFY(DataManager::Initialize());
    if (!storedStart.isEmpty()) {
        // The stored shares 10, 20, 30, 30, 10 differ from the drawn ones, so values taken from
        // the store by mistake would fail the final comparison.
        const QString wire = PacketText(QStringLiteral("1,Later,%1,2:00:00 PM\n").arg(storedStart)
            + QStringLiteral("2,A,Window,75,130,60,1,10,120,2,20,180,3,30,240,4,30,300,5,10"));
        QVERIFY(DataManager::PutDataPacket(wire));
    }
    layout.Update(SidesPacket(1, drawnStart));
    // Ends the store only after Update, so the newer packet is there to be picked up wrongly while
    // the pie is being filled.
    DataManager::Terminate();

    const QList<double> shares(box.values.begin(), box.values.end());
    // A reset leaves five zeros, one for each label. Otherwise the values are the last numbers of
    // the five groups in the drawn packet's record 2.
    QCOMPARE(shares, reset ? QList<double>(5, 0.0) : (QList<double> {45, 30, 15, 7, 3}));
}

void tst_ScreenLayout::drawOrderAndFlags()
{
    const PixRect area {0, 0, 1000, 800};
    QImage image(1000, 800, QImage::Format_RGB32);

    ScreenLayout layout;
    layout.CreateHeader();
    layout.showLeftColumn = true;
    // A column for no cars, so the pixels sampled below show its plain background.
    layout.CreateLeftColumn(0, false);
    // A grid box wide enough to reach over the left column.
    BoxGrid::Strips strips = StripsFromText(QStringLiteral("100x100n"));
    strips[0][0]->x = 0;
    strips[0][0]->brush = SolidBrush(0xFF0000);
    layout.CreateGrid(std::move(strips), GridFlow::Rowwise);
    // Position and width are percentages of the grid, so the box starts half a grid width to the
    // left of it, over the column. They are set before Arrange, which turns them into pixels.
    layout.grid->strips[0][0]->x = -50;
    layout.grid->strips[0][0]->width = 200;
    layout.Arrange(&area);

    image.fill(Qt::gray);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        layout.Draw(painter);
    }
    QCOMPARE(QColor(image.pixel(500, 10)), QColor(Qt::white)); // banner
    // y 40 falls between the banner's end at 31 and the grid's top at 46, and y 790 further down
    // falls between the grid's end at 784 and the column's at 800. In these gaps the column stays
    // visible.
    QCOMPARE(QColor(image.pixel(100, 40)), QColor(26, 30, 77)); // column, above the grid
    QCOMPARE(QColor(image.pixel(100, 400)), QColor(Qt::blue)); // grid drawn over the column
    QCOMPARE(QColor(image.pixel(100, 790)), QColor(26, 30, 77)); // column, below the grid

    // The flags change after Arrange, so the parts still have their rectangles and Draw itself has
    // to skip them.
    layout.showHeader = false;
    layout.showLeftColumn = false;
    layout.showGrid = false;
    image.fill(Qt::gray);
    {
        QPainter painter(&image);
        layout.Draw(painter);
    }
    for (const QPoint p : {QPoint(500, 10), QPoint(100, 40), QPoint(100, 400)})
        QCOMPARE(QColor(image.pixel(p)), QColor(Qt::gray));
}

// Create calls work whatever the flags say, and a second call replaces the part the first one
// made, as the 4 cars, the placeholder and the Colwise flow show.
void tst_ScreenLayout::clearAndReplace()
{
    ScreenLayout layout;
    layout.sideAOnLeft = false;
    layout.showRightColumn = true;
    layout.showGrid = false;
    layout.showHeader = false;
    layout.CreateHeader();
    layout.CreateHeader();
    layout.CreateLeftColumn(3, false);
    layout.CreateLeftColumn(4, true);
    QCOMPARE(layout.leftColumn->cars.size(), size_t(4));
    QVERIFY(layout.leftColumn->placeholder);
    layout.CreateRightColumn(3, false);
    layout.CreateGrid(OneCounterBox(), GridFlow::Rowwise);
    layout.CreateGrid(StripsFromText(QStringLiteral("50x50n 50x50r")), GridFlow::Colwise);
    QCOMPARE(layout.grid->flow, GridFlow::Colwise);
    QCOMPARE(layout.grid->strips[0].size(), size_t(2));

    layout.Clear();
    QVERIFY(!layout.header && !layout.leftColumn && !layout.rightColumn && !layout.grid);
    QVERIFY(layout.showHeader);
    // Clear does not go back to the state of a new layout: the left column's flag ends up on, and
    // sideAOnLeft keeps the value it had.
    QVERIFY(layout.showLeftColumn);
    QVERIFY(!layout.showRightColumn);
    QVERIFY(layout.showGrid);
    QVERIFY(!layout.sideAOnLeft);

    // Every absent part is passed over.
    const PixRect area {0, 0, 1000, 800};
    layout.Arrange(&area);
    // The left column is flagged as shown but does not exist, so it takes no room and the grid
    // area is the whole rectangle.
    QCOMPARE(layout.gridArea, (PixRect {0, 0, 1000, 800}));
    layout.Update(SidesPacket(2));
    QImage image(100, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    layout.Draw(painter);
}

void tst_ScreenLayout::selectedBoxForwards()
{
    ScreenLayout layout;
    // With no grid the call has no effect and the getters below answer with an empty string.
    layout.SetSelectedBoxSide(QStringLiteral("A"));
    QCOMPARE(layout.GetSelectedBoxSide(), QString());
    QCOMPARE(layout.GetSelectedBoxEvent(), QString());
    QCOMPARE(layout.GetSelectedBoxInformation(), QString());
    QCOMPARE(layout.GetSelectedBoxChartType(), QString());

    layout.CreateGrid(OneCounterBox(), GridFlow::Rowwise);
    QCOMPARE(layout.GetSelectedBoxSide(), QString());
    // Selected is a bare pointer to a box the strips own, so it holds only while that box stays in
    // the grid.
    layout.grid->selected = layout.grid->strips[0][0].get();
    layout.SetSelectedBoxSide(QStringLiteral("B"));
    layout.SetSelectedBoxEvent(QStringLiteral("Window"));
    layout.SetSelectedBoxInformation(QStringLiteral("TIME"));
    // The chart type is stored even though the selected box is a field box.
    layout.SetSelectedBoxChartType(QStringLiteral("line"));
    QCOMPARE(layout.GetSelectedBoxSide(), QStringLiteral("B"));
    QCOMPARE(layout.GetSelectedBoxEvent(), QStringLiteral("Window"));
    QCOMPARE(layout.GetSelectedBoxInformation(), QStringLiteral("TIME"));
    QCOMPARE(layout.GetSelectedBoxChartType(), QStringLiteral("line"));
}

// The macro supplies a main that creates the application object and runs the slots. The moc file
// is included because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_ScreenLayout)
#include "tst_ScreenLayout.moc"
