/*
 * Checks how a ColumnBox turns a SideRecord into rows and a footer, from percentage geometry
 * through pixel rectangles and text to painted pixels and XML. Helpers build event records with
 * known grade limits, so the expected text and colour of a value can be worked out by hand. Tests
 * that look at pixels or fonts call Layout before Update, and Draw last, because rectangles come
 * from Layout and row text from Update. The time format flag and the language module are shared by
 * all tests, so they are set or reset around each one.
 */
#include "Canvas.h"
#include "ColumnBox.h"
#include "DisplayValues.h"
#include "PackFixture.h"
#include "TestSupport.h"
#include "TextHelpers.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <limits>

#include <cmath>

namespace {

constexpr ColorRef white = 0xFFFFFF;

// The five limits rise in steps of 60 seconds, so a time of 75 falls in the second grade and 241
// in the fifth. Tests choose times on and just past these limits. percentA goes to grade A alone
// and is the figure a row shows as its percentage; the other grades get a constant 5.
EventRecord MakeEvent(const QString& name, int time, int average, int percentA)
{
    EventRecord ev;
    ev.name = name;
    ev.time = time;
    ev.average = average;
    // Needs at least GradeCount entries, since the loop below indexes it by grade.
    const int limits[] = {60, 120, 180, 240, 300};
    for (int g = 0; g < GradeCount; ++g)
        ev.grades[g] = GradeEntry {limits[g], g, g == GradeA ? percentA : 5};
    return ev;
}

// Fills both the display order and the lookup by name. Two events with the same name would give
// two order entries but one stored record, the later one. The lane counts are constants, which is
// why the footer text is the same in several tests.
SideRecord MakeSide(const std::vector<EventRecord>& events, bool present)
{
    SideRecord side;
    side.name = QStringLiteral("1");
    side.present = present;
    side.carsInLane = 3;
    side.totalCars = 152;
    side.pullouts = 2;
    for (const EventRecord& ev : events) {
        side.eventOrder.push_back(ev.name);
        side.events[ev.name] = ev;
    }
    return side;
}

// Absolute tolerance, suited to percentages between 0 and 100. A NaN on either side compares false
// and so fails the check.
bool Near(float a, float b)
{
    return std::fabs(a - b) < 1e-4f;
}

// Whether a pixel of exactly that colour lies in the span.
bool HasColour(const QImage& image, const PixRect& span, QColor colour)
{
    // Right and bottom are exclusive, so an empty span gives false. The match is exact: blended
    // pixels at the edges of glyphs don't count, and a test needs one fully covered pixel.
    for (int y = span.top; y < span.bottom; ++y) {
        for (int x = span.left; x < span.right; ++x) {
            if (image.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// test of the same name. A new test must be declared here as a slot or it will not run.
class tst_ColumnBox : public QObject {
    Q_OBJECT

private slots:
    // init and cleanup are names Qt Test knows: it calls them around each test function, and again
    // for each data row.
    void init();
    void cleanup();

    void hugeRowCountFromTheSettings();
    void rowGeometry_data();
    void rowGeometry();
    void noRowsIsSafe();
    void tooManyRowsGetNoFont();
    void cellColumnWidths_data();
    void cellColumnWidths();
    void columnSpans_data();
    void columnSpans();
    void setColumnIndexAndColour();
    void updateFillsRows();
    void rowsBeyondEventsAreBlanked();
    void repeatedAndSurplusEvents();
    void refitOnlyWhenLongestRowChanges();
    void footerFollowsPresentFlag();
    void footerTogglesKeepRect();
    void drawsRowsInGradeColours();
    void toXml_data();
    void toXml();
};

void tst_ColumnBox::init()
{
    // The expected texts, such as "1:15" for 75, are in minutes and seconds, so the flag must be
    // off before any Update.
    ShowTimeInSeconds = false;
}

void tst_ColumnBox::cleanup()
{
    ShowTimeInSeconds = true;
    // Drops the language choice so that a French test can't change the labels a later test
    // expects.
    LanguageModule = nullptr;
}

void tst_ColumnBox::hugeRowCountFromTheSettings()
{
    // NumberOfEvents reaches the box unchecked; a box of every possible count must still be made,
    // laid out and drawn (nothing of its rows is visible from 20 rows on).
    ColumnBox box(50, 60, std::numeric_limits<int>::max(), BoxOrientation::None);
    const PixRect area {0, 0, 400, 300};
    box.Layout(&area);
    QImage image = Canvas(400, 300, Qt::black, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    box.Draw(painter);
    painter.end();
    // 50% of 400 is 200 and 60% of 300 is 180, so the row count has no effect on the size of the
    // box itself.
    QCOMPARE(box.rect, (PixRect {0, 0, 200, 180}));
}

void tst_ColumnBox::rowGeometry_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("footer");
    QTest::addColumn<float>("rowHeight");
    QTest::addColumn<float>("footerY");
    // The heights follow a pattern. Without a footer n rows share 100 - 5n: 4 rows get 80 / 4 =
    // 20, and 20 rows get 0. With a footer they share 92 - 5.52n: 4 rows get 69.92 / 4 = 17.48,
    // while 17 rows would go below zero and are held at 0.
    QTest::newRow("0 rows, footer") << 0 << true << 0.0f << 4.0f;
    QTest::newRow("1 row, footer") << 1 << true << 86.48f << 94.48f;
    QTest::newRow("3 rows, footer") << 3 << true << 25.146667f << 91.44f;
    QTest::newRow("4 rows, footer") << 4 << true << 17.48f << 89.92f;
    QTest::newRow("17 rows, footer") << 17 << true << 0.0f << 72.0f;
    QTest::newRow("0 rows, no footer") << 0 << false << 0.0f << 4.0f;
    QTest::newRow("1 row, no footer") << 1 << false << 95.0f << 94.48f;
    QTest::newRow("3 rows, no footer") << 3 << false << 28.333334f << 91.44f;
    QTest::newRow("4 rows, no footer") << 4 << false << 20.0f << 89.92f;
    QTest::newRow("17 rows, no footer") << 17 << false << 0.882353f << 72.0f;
    QTest::newRow("20 rows, no footer") << 20 << false << 0.0f << 84.0f;
}

void tst_ColumnBox::rowGeometry()
{
    QFETCH(int, rows);
    QFETCH(bool, footer);
    QFETCH(float, rowHeight);
    QFETCH(float, footerY);
    // A new box starts with its footer shown, so the rows are first sized with room for it.
    ColumnBox box(50, 60, rows, BoxOrientation::None);
    if (!footer) {
        box.footerShown = false;
        // Changing the flag by hand moves nothing; the rows take their new heights from this call.
        box.RelayoutRows();
    }
    QCOMPARE(int(box.rows.size()), rows);
    for (int i = 0; i < rows; ++i) {
        const ColumnBoxCell& cell = *box.rows[size_t(i)];
        QVERIFY2(Near(cell.height, rowHeight), qPrintable(QString::number(cell.height, 'f', 6)));
        // The first row starts at 4 and a gap of 4 follows each row, so with 4 rows of 17.48 the
        // second starts at 25.48.
        QVERIFY(Near(cell.y, 4 + float(i) * (rowHeight + 4)));
        QCOMPARE(cell.x, 0.0f);
        QCOMPARE(cell.width, 100.0f);
        QVERIFY(!cell.hasCaption);
    }
    // The footer is placed once, for a shown footer, and stays there.
    QVERIFY2(Near(box.footer.y, footerY), qPrintable(QString::number(box.footer.y, 'f', 6)));
    QCOMPARE(box.footer.x, 2.0f);
    QCOMPARE(box.footer.width, 96.0f);
    QCOMPARE(box.footer.height, 8.0f);
}

void tst_ColumnBox::noRowsIsSafe()
{
    // A negative count must act like zero and not reach a container as a huge size.
    for (const int rows : {0, -1}) {
        ColumnBox box(40, 50, rows, BoxOrientation::Right);
        QVERIFY(box.rows.empty());
        // Guards the row height calculation against dividing by a count of zero, which would carry
        // an infinity or NaN into the footer position.
        QVERIFY(std::isfinite(box.footer.y));
        const PixRect area {0, 0, 1000, 800};
        box.Layout(&area);
        // The box is 50% of 800, or 400 pixels high. With no rows the footer sits at the first
        // gap, 4% down.
        QCOMPARE(box.footer.rect.top, 0 + TruncScaled(400, 0.04f));
        // An event arrives although there is no row to hold it, and must be dropped. The second
        // call then has a footer but no events.
        box.Update(MakeSide({MakeEvent(QStringLiteral("Menu"), 5, 6, 7)}, false));
        box.Update(MakeSide({}, true));
        QCOMPARE(box.footer.GetText(), QStringLiteral("CARS IN LANE  3      TOTAL CARS  152      PULLOUTS  2"));
        // The image is declared before the painter so that the painter is destroyed first; a paint
        // device must outlive its painter.
        QImage canvas = Canvas(1000, 800, Qt::black);
        QPainter dc(&canvas);
        box.Draw(dc);
    }
}

void tst_ColumnBox::tooManyRowsGetNoFont()
{
    // With the footer shown, 17 rows are the case where the gaps use up all the height.
    ColumnBox box(100, 100, 17, BoxOrientation::None);
    const PixRect area {0, 0, 1000, 800};
    box.Layout(&area);
    box.Update(MakeSide({MakeEvent(QStringLiteral("Menu"), 5, 6, 7)}, true));
    for (const auto& cell : box.rows) {
        QCOMPARE(cell->rect.Height(), 0);
        // No font can fit a height of zero, so the pointer stays null even after an Update with
        // text. Draw below must cope with that.
        QVERIFY(!cell->valueFont);
    }
    QImage canvas = Canvas(1000, 800, Qt::black);
    QPainter dc(&canvas);
    box.Draw(dc);
}

void tst_ColumnBox::cellColumnWidths_data()
{
    QTest::addColumn<QList<float>>("given");
    QTest::addColumn<QList<float>>("scaled");
    // The widths shrink to leave room for gaps: four columns keep 88%, so 40 becomes 35.2, and two
    // keep 92%, so 50 becomes 46.
    QTest::newRow("four standard columns")
        << QList<float> {40, 20, 20, 20} << QList<float> {35.2f, 17.6f, 17.6f, 17.6f};
    QTest::newRow("two columns") << QList<float> {50, 50} << QList<float> {46, 46};
    QTest::newRow("no columns") << QList<float> {} << QList<float> {};
}

void tst_ColumnBox::cellColumnWidths()
{
    QFETCH(QList<float>, given);
    QFETCH(QList<float>, scaled);
    std::vector<ColumnSpec> columns;
    for (const float w : given)
        columns.push_back(ColumnSpec {0x24, QString(), white, w});
    ColumnBoxCell cell(std::move(columns), 0, 4, 100, 20);
    QCOMPARE(int(cell.columns.size()), int(scaled.size()));
    for (int i = 0; i < scaled.size(); ++i)
        QVERIFY(Near(cell.columns[size_t(i)].widthPercent, scaled[i]));

    // The standard rows of a column box carry the same scaled columns.
    ColumnBox box(50, 50, 1, BoxOrientation::None);
    QCOMPARE(box.rows[0]->columns[0].drawTextFormat, 0x24u);
    QCOMPARE(box.rows[0]->columns[3].drawTextFormat, 0x26u);
    QVERIFY(Near(box.rows[0]->columns[0].widthPercent, 35.2f));
}

void tst_ColumnBox::columnSpans_data()
{
    QTest::addColumn<PixRect>("cellRect");
    QTest::addColumn<QList<int>>("edges"); // left, right of each column
    // At width 1000 the gaps are 20 pixels. The first column runs from 20 to 20 + 352 = 372, the
    // next starts at 392, and the last ends at 960, leaving 40 on the right.
    QTest::newRow("width 1000") << PixRect {0, 0, 1000, 50} << QList<int> {20, 372, 392, 568, 588, 764, 784, 960};
    // The same cell moved right by 50: each edge shifts by 50 and the widths stay.
    QTest::newRow("width 1000 from 50") << PixRect {50, 0, 1050, 50}
                                        << QList<int> {70, 422, 442, 618, 638, 814, 834, 1010};
}

void tst_ColumnBox::columnSpans()
{
    QFETCH(PixRect, cellRect);
    QFETCH(QList<int>, edges);
    ColumnBox box(100, 100, 1, BoxOrientation::None);
    const auto spans = ColumnSpans(box.rows[0]->columns, cellRect);
    // The edges are a flat list with two numbers per column, so the sizes must match before
    // indexing.
    QCOMPARE(int(spans.size()) * 2, int(edges.size()));
    for (size_t i = 0; i < spans.size(); ++i) {
        QCOMPARE(spans[i].first, edges[int(2 * i)]);
        QCOMPARE(spans[i].second, edges[int(2 * i + 1)]);
    }
}

void tst_ColumnBox::setColumnIndexAndColour()
{
    ColumnBox box(100, 100, 1, BoxOrientation::None);
    ColumnBoxCell& cell = *box.rows[0];
    cell.SetColumn(QStringLiteral("1:15"), 0x0000FF, 4, 1);
    // A colour of 0 means keep the present one: the text changes to "1:20" while the colour from
    // the call above stays.
    cell.SetColumn(QStringLiteral("1:20"), 0, 4, 1);
    QCOMPARE(cell.columns[1].text, QStringLiteral("1:20"));
    QCOMPARE(cell.columns[1].colour, ColorRef(0x0000FF));
    // A copy, because cell refers to the live row and comparing it with itself would prove
    // nothing.
    const std::vector<ColumnSpec> before = cell.columns;
    // Indexes 4 and -1 lie just outside the four columns. Such a call must change no text or
    // colour, nor let its length of 9 raise maxChars.
    cell.SetColumn(QStringLiteral("x"), 0x00FF00, 9, 4);
    cell.SetColumn(QStringLiteral("x"), 0x00FF00, 9, -1);
    QCOMPARE(cell.maxChars, 4);
    for (size_t i = 0; i < before.size(); ++i) {
        QCOMPARE(cell.columns[i].text, before[i].text);
        QCOMPARE(cell.columns[i].colour, before[i].colour);
    }
}

void tst_ColumnBox::updateFillsRows()
{
    ColumnBox box(100, 100, 4, BoxOrientation::None);
    const PixRect area {0, 0, 1000, 800};
    box.Layout(&area);
    // The values sit on the grade edges. A limit belongs to its own grade: 60 is still A and 240
    // still D, while 241 is F. A time of 3725 is past the last limit and stays F. A time of 0
    // gives empty text but keeps the colour of grade A.
    box.Update(MakeSide({MakeEvent(QStringLiteral("Menu"), 0, 75, 71), MakeEvent(QStringLiteral("Window"), 60, 241, 8),
                            MakeEvent(QStringLiteral("Pay"), 3725, 240, 100)},
        true));

    struct Expected {
        const char* text;
        ColorRef colour;
    };
    const Expected rows[3][4] = {
        {{"Menu", white}, {"", GradeColorRefs[GradeA]}, {"1:15", GradeColorRefs[GradeB]}, {"71%", white}},
        {{"Window", white}, {"1:00", GradeColorRefs[GradeA]}, {"4:01", GradeColorRefs[GradeF]}, {"8%", white}},
        {{"Pay", white}, {"1:02:05", GradeColorRefs[GradeF]}, {"4:00", GradeColorRefs[GradeD]}, {"100%", white}},
    };
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(box.rows[size_t(r)]->columns[size_t(c)].text, QString::fromLatin1(rows[r][c].text));
            QCOMPARE(box.rows[size_t(r)]->columns[size_t(c)].colour, rows[r][c].colour);
        }
    }
    // The longest row: "Pay" + "1:02:05" + "4:00" + "100%".
    for (const auto& cell : box.rows)
        QCOMPARE(cell->maxChars, 18);
}

void tst_ColumnBox::rowsBeyondEventsAreBlanked()
{
    ColumnBox box(100, 100, 3, BoxOrientation::None);
    const PixRect area {0, 0, 1000, 800};
    box.Layout(&area);
    box.Update(MakeSide({MakeEvent(QStringLiteral("Menu"), 10, 20, 30), MakeEvent(QStringLiteral("Window"), 40, 50, 60),
                            MakeEvent(QStringLiteral("Pay"), 70, 80, 90)},
        true));
    // The box was full, so text left over from the first Update would show in rows 1 and 2. A time
    // below one minute has no leading zero, hence ":11".
    box.Update(MakeSide({MakeEvent(QStringLiteral("Menu"), 11, 21, 31)}, true));
    QCOMPARE(box.rows[0]->columns[1].text, QStringLiteral(":11"));
    for (size_t r = 1; r < 3; ++r) {
        for (const ColumnSpec& column : box.rows[r]->columns)
            QVERIFY(column.text.isEmpty());
    }
}

void tst_ColumnBox::repeatedAndSurplusEvents()
{
    ColumnBox box(100, 100, 3, BoxOrientation::None);
    SideRecord side = MakeSide(
        {MakeEvent(QStringLiteral("Menu"), 10, 20, 30), MakeEvent(QStringLiteral("Window"), 40, 50, 60)}, true);
    // The order now holds four names for two stored events and three rows. A repeated name shows
    // its event again, and the fourth entry has no row.
    side.eventOrder.push_back(QStringLiteral("Menu"));
    side.eventOrder.push_back(QStringLiteral("Window"));
    box.Update(side);
    QCOMPARE(box.rows[0]->columns[0].text, QStringLiteral("Menu"));
    QCOMPARE(box.rows[1]->columns[0].text, QStringLiteral("Window"));
    QCOMPARE(box.rows[2]->columns[0].text, QStringLiteral("Menu"));
    QCOMPARE(box.rows[2]->columns[1].text, QStringLiteral(":10"));
}

void tst_ColumnBox::refitOnlyWhenLongestRowChanges()
{
    ColumnBox box(100, 100, 2, BoxOrientation::None);
    const PixRect area {0, 0, 1000, 800};
    box.Layout(&area);
    box.Update(MakeSide({MakeEvent(QStringLiteral("Menu"), 10, 20, 30)}, true));
    ColumnBoxCell& cell = *box.rows[0];
    QVERIFY(cell.valueFont);
    // Copied by value, so it can still be compared if a later Update replaces the font.
    const FontCell first = cell.valueFont->cell;
    QCOMPARE(first, FitColumnCell(cell.maxChars, cell.rect.Width(), cell.rect.Height(), 0.46f));
    // A wider cell from here on shows when the font was fitted anew.
    cell.rect.right += 500;
    // "Pays" is as long as "Menu", so the row stays at 4 + 3 + 3 + 3 = 13 characters and the old
    // font is kept. The present flag stays true in all three calls, so the footer gives no cause
    // to lay the rows out again.
    box.Update(MakeSide({MakeEvent(QStringLiteral("Pays"), 11, 21, 31)}, true));
    QCOMPARE(cell.valueFont->cell, first);
    box.Update(MakeSide({MakeEvent(QStringLiteral("Menu board"), 11, 21, 31)}, true));
    QCOMPARE(cell.maxChars, 10 + 3 + 3 + 3);
    // The length went from 13 to 19, so the font is fitted again, this time to the widened
    // rectangle.
    QCOMPARE(cell.valueFont->cell, FitColumnCell(19, cell.rect.Width(), cell.rect.Height(), 0.46f));
}

void tst_ColumnBox::footerFollowsPresentFlag()
{
    ColumnBox box(100, 100, 4, BoxOrientation::None);
    const PixRect area {0, 0, 1000, 1000};
    box.Layout(&area);
    const std::vector<EventRecord> events {MakeEvent(QStringLiteral("Menu"), 10, 20, 30)};

    box.Update(MakeSide(events, false));
    QVERIFY(!box.footerShown);
    QCOMPARE(box.footer.GetText(), QString());
    // Without a footer the rows are 20 high, so the second starts at 4 + 20 + 4 = 28, which is
    // pixel 280 of 1000.
    QVERIFY(Near(box.rows[1]->y, 28));
    QCOMPARE(box.rows[1]->rect, (PixRect {0, 280, 1000, 480}));

    box.Update(MakeSide(events, true));
    QVERIFY(box.footerShown);
    QVERIFY(Near(box.rows[1]->height, 17.48f));
    // With the footer back, Update alone has to move the pixel rectangles too; Layout isn't called
    // again.
    QCOMPARE(box.rows[1]->rect.top, TruncScaled(1000, 25.48f / 100));
    QCOMPARE(box.footer.GetText(), QStringLiteral("CARS IN LANE  3      TOTAL CARS  152      PULLOUTS  2"));
    QCOMPARE(box.footer.valueColour, white);

    PackFixture packs;
    QVERIFY(packs.UseFrench());
    // The footer wording is built on each Update with a present side, so a new language shows even
    // though the flag did not change.
    box.Update(MakeSide(events, true));
    QCOMPARE(box.footer.GetText(), QStringLiteral("VOITURES EN FILE  3      TOTAL VOITURES  152      SORTIES DE FILE  2"));
}

void tst_ColumnBox::footerTogglesKeepRect()
{
    // Fractional sizes and an area that doesn't start at zero make rounding matter. If a toggle
    // worked from already rounded pixels, the error could build up over the loop.
    ColumnBox box(33.3f, 47.7f, 4, BoxOrientation::None);
    box.x = 10.7f;
    box.y = 3.3f;
    const PixRect area {13, 31, 1013, 800};
    box.Layout(&area);
    const PixRect rect = box.rect;
    box.Update(MakeSide({}, false));
    const PixRect rowWithout = box.rows[2]->rect;
    box.Update(MakeSide({}, true));
    const PixRect rowWith = box.rows[2]->rect;
    // The two states must differ, or the comparison in the loop could pass without any layout
    // change.
    QVERIFY(rowWith != rowWithout);
    for (int i = 0; i < 50; ++i) {
        const bool present = i % 2 == 0;
        box.Update(MakeSide({}, present));
        QCOMPARE(box.rect, rect);
        QCOMPARE(box.rows[2]->rect, present ? rowWith : rowWithout);
    }
}

void tst_ColumnBox::drawsRowsInGradeColours()
{
    ColumnBox box(100, 100, 4, BoxOrientation::None);
    const PixRect area {0, 0, 800, 400};
    // These replace the constructor's sizes and must be set before Layout. The box then covers
    // about 80 to 720 across and 40 to 360 down, leaving a black margin to check.
    box.width = 80;
    box.height = 80;
    box.x = 10;
    box.y = 10;
    box.Layout(&area);
    box.Update(MakeSide(
        {MakeEvent(QStringLiteral("Menu"), 50, 100, 71), MakeEvent(QStringLiteral("Window"), 250, 170, 8)}, true));
    QImage canvas = Canvas(800, 400, Qt::black);
    {
        // The inner scope ends painting before the pixels are read.
        QPainter dc(&canvas);
        box.Draw(dc);
    }
    const QColor navy(26, 30, 77);
    QCOMPARE(canvas.pixelColor(box.rect.left, box.rect.top), navy);
    // Right and bottom are exclusive, so the last painted pixel is one less on both axes.
    QCOMPARE(canvas.pixelColor(box.rect.right - 1, box.rect.bottom - 1), navy);
    // Nothing is drawn outside the box.
    for (int yy = 0; yy < canvas.height(); ++yy) {
        for (int xx = 0; xx < canvas.width(); ++xx) {
            if (xx < box.rect.left || xx >= box.rect.right || yy < box.rect.top || yy >= box.rect.bottom)
                QCOMPARE(canvas.pixelColor(xx, yy), QColor(Qt::black));
        }
    }
    // Row 0: time in grade A (green), average in grade B; row 1: time in F (red), average in C.
    const auto columnArea = [&](int row, int column) {
        const ColumnBoxCell& cell = *box.rows[size_t(row)];
        const auto span = ColumnSpans(cell.columns, cell.rect)[size_t(column)];
        return PixRect {span.first, cell.rect.top, span.second, cell.rect.bottom};
    };
    QVERIFY(HasColour(canvas, columnArea(0, 1), ToQColor(GradeColorRefs[GradeA])));
    QVERIFY(HasColour(canvas, columnArea(0, 2), ToQColor(GradeColorRefs[GradeB])));
    QVERIFY(HasColour(canvas, columnArea(1, 1), QColor(255, 0, 0)));
    QVERIFY(HasColour(canvas, columnArea(1, 2), ToQColor(GradeColorRefs[GradeC])));
    QVERIFY(HasColour(canvas, columnArea(0, 0), QColor(Qt::white)));
    // The red of row 1 belongs to its time alone and must not spread to the event name in row 0.
    QVERIFY(!HasColour(canvas, columnArea(0, 0), QColor(255, 0, 0)));
    // The footer text is drawn while it is shown.
    QVERIFY(HasColour(canvas, box.footer.rect, QColor(Qt::white)));
}

void tst_ColumnBox::toXml_data()
{
    QTest::addColumn<bool>("french");
    QTest::addColumn<QString>("information");
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("xml");
    QTest::newRow("english") << false << QStringLiteral("TIME") << QStringLiteral("1")
                             << QStringLiteral("\n<box width=\"48.000000\" height=\"33.333332\" orientation=\"right\" "
                                               "box_type=\"columnBox\">\n<event>ALL</event>\n"
                                               "<information>TIME</information>\n<side>1</side>\n</box>");
    QTest::newRow("french label, escaped side")
        << true << QStringLiteral("TEMPS") << QStringLiteral("<A&B>")
        << QStringLiteral("\n<box width=\"48.000000\" height=\"33.333332\" orientation=\"right\" "
                          "box_type=\"columnBox\">\n<event>ALL</event>\n<information>TIME</information>\n"
                          "<side>&lt;A&amp;B&gt;</side>\n</box>");
}

void tst_ColumnBox::toXml()
{
    QFETCH(bool, french);
    QFETCH(QString, information);
    QFETCH(QString, side);
    QFETCH(QString, xml);
    PackFixture packs;
    if (french)
        QVERIFY(packs.UseFrench());
    // Held as the base type, so ToXml and the setters are called as code that knows only Box would
    // call them.
    std::unique_ptr<Box> box = std::make_unique<ColumnBox>(48, 33.333332f, 0, BoxOrientation::Right);
    // The XML must still give the width of 48 passed to the constructor, not this changed one. In
    // the same way the event set next is written as ALL, while information and side are written as
    // set.
    box->width = 12;
    box->SetEvent(QStringLiteral("Window"));
    box->SetInformation(information);
    box->SetSide(side);
    QCOMPARE(box->kind, BoxKind::Column);
    QCOMPARE(box->ToXml(), xml);
}

// Creates the Qt application object that drawing text with fonts requires, then runs the slots.
// The .moc include must follow because the Q_OBJECT class is defined in a source file, not a
// header.
QTEST_MAIN(tst_ColumnBox)
#include "tst_ColumnBox.moc"
