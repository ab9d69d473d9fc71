/*
 * Tests ChartBox from construction through layout, chart building, painting, XML output and the
 * daily reset, together with the free function StartSecondOfDay. Layout() divides an area into the
 * chart rectangle and the caption strip and makes the chart, so tests that look at a chart, a
 * fitted font or painted pixels call it first; Build calls then add values, and Draw() paints the
 * result. The time of day comes from a FakeClock handed to the box, which lets a test set it by
 * hand. Every test makes its own box, so no state passes from one test to another.
 */
#include "Canvas.h"
#include "ChartTestSupport.h"
#include "PackFixture.h"
#include "TestSupport.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <limits>
#include <memory>

namespace {

// qRgb() sets alpha to 255, so this equals what QImage::pixel() returns for an opaque white pixel.
// The drawing tests start from a canvas of this colour and take a pixel that is still White
// outside the box as one that was not painted.
constexpr QRgb White = qRgb(255, 255, 255);

void DrawBox(Box& box, QImage& image)
{
    // The painter lives only inside this function. Its destructor ends the painting before the
    // caller reads or compares pixels.
    QPainter painter(&image);
    box.Draw(painter);
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data only supplies the
// rows for the slot named before the suffix. A new test must therefore be declared here, and a
// renamed one needs its _data slot renamed with it.
class tst_ChartBox : public QObject {
    Q_OBJECT

private slots:
    void construction();
    void layout_data();
    void layout();
    void captionFont();
    void setCaption();
    void layoutChoosesBuilder_data();
    void layoutChoosesBuilder();
    void oneChartType();
    void drawBeforeData_data();
    void drawBeforeData();
    void drawBarsUnscaledAtTopLeft();
    void drawKeepsImageUntilNextBuild();
    void toXml_data();
    void toXml();
    void resetSeries();
    void maxOf_data();
    void maxOf();
    void startSecondOfDay_data();
    void startSecondOfDay();
    void dailyResetDue_data();
    void dailyResetDue();
};

void tst_ChartBox::construction()
{
    // The box is const, so this also requires that the accessors used below are callable on a
    // const box.
    const ChartBox box(1, 2, 30, 40, QStringLiteral("Bar"), BoxOrientation::Bottom, 12, true, CaptionPosition::Bottom);
    QCOMPARE(box.x, 1.0f);
    QCOMPARE(box.y, 2.0f);
    QCOMPARE(box.templateWidth, 30.0f);
    QCOMPARE(box.templateHeight, 40.0f);
    QCOMPARE(box.kind, BoxKind::Chart);
    QCOMPARE(box.orientation, BoxOrientation::Bottom);
    QCOMPARE(box.labelCount, 12);
    // The type is returned with the capital it was given; layoutChoosesBuilder() shows that upper
    // and lower case make no difference when the chart is chosen.
    QCOMPARE(box.GetChartType(), QStringLiteral("Bar"));
    QVERIFY(box.valueMode);
    QVERIFY(!box.gradeMode);
    QVERIFY(!box.averageMode);
    QCOMPARE(box.yMin, 0);
    QCOMPARE(box.yMax, 10);
    QCOMPARE(box.captionColour, ColorRef(0x00FF00));
    QCOMPARE(box.captionFace, QStringLiteral("Arial"));
    // Neither chart nor font exists until Layout() has supplied a size, so code that handles a
    // fresh box has to expect both to be null.
    QVERIFY(!box.GetChart());
    QVERIFY(!box.captionFont);
}

void tst_ChartBox::layout_data()
{
    QTest::addColumn<PixRect>("area");
    QTest::addColumn<bool>("caption");
    QTest::addColumn<CaptionPosition>("position");
    QTest::addColumn<PixRect>("rect");
    QTest::addColumn<PixRect>("captionRect");

    // The chart keeps the top of the area and gives up height for the strip: of 200 px it keeps
    // 157, the strip starts at 157 + 3 = 160 and is 31 px high.
    QTest::newRow("200 px keeps 157, strip 3 px under it")
        << PixRect {0, 0, 400, 200} << true << CaptionPosition::Bottom << PixRect {0, 0, 400, 157}
        << PixRect {0, 160, 400, 191};
    // Same size as the row before, moved by (10, 100). Every edge moves by the same amount, which
    // shows that the split depends on the area's size and not on its place.
    QTest::newRow("offset area") << PixRect {10, 100, 410, 300} << true << CaptionPosition::Bottom
                                 << PixRect {10, 100, 410, 257} << PixRect {10, 260, 410, 291};
    // At half the height the results are rounded to whole pixels: 79 px for the chart, then the 3
    // px gap, then a strip from 82 to 97, 15 px high.
    QTest::newRow("100 px keeps 79") << PixRect {0, 0, 300, 100} << true << CaptionPosition::Bottom
                                     << PixRect {0, 0, 300, 79} << PixRect {0, 82, 300, 97};
    // Only the strip moves: the chart rectangle is the one of the "offset area" row, while the
    // strip now starts at 71, above the area's own top of 100.
    QTest::newRow("strip above the chart") << PixRect {10, 100, 410, 300} << true << CaptionPosition::Top
                                           << PixRect {10, 100, 410, 257} << PixRect {10, 71, 410, 103};
    // Without a caption the chart takes the whole area and the caption rectangle stays at its
    // default value.
    QTest::newRow("no caption") << PixRect {10, 100, 410, 300} << false << CaptionPosition::Bottom
                                << PixRect {10, 100, 410, 300} << PixRect {};
}

void tst_ChartBox::layout()
{
    QFETCH(PixRect, area);
    QFETCH(bool, caption);
    QFETCH(CaptionPosition, position);
    QFETCH(PixRect, rect);
    QFETCH(PixRect, captionRect);

    ChartBox box(0, 0, 100, 100, QStringLiteral("bar"), BoxOrientation::None, 5, caption, position);
    FakeClock clock;
    box.SetClock(&clock);
    box.Layout(&area);
    QCOMPARE(box.rect, rect);
    QCOMPARE(box.captionRect, captionRect);
    // The outline is a closed path: the four corners clockwise from the top left, then the first
    // corner again, so that drawing it as a line needs no extra closing step.
    const std::array<QPoint, 5> outline {QPoint(rect.left, rect.top), QPoint(rect.right, rect.top),
        QPoint(rect.right, rect.bottom), QPoint(rect.left, rect.bottom), QPoint(rect.left, rect.top)};
    QCOMPARE(box.outline, outline);
    // The chart is made for the box's rectangle.
    QVERIFY(box.GetChart());
    QCOMPARE(box.GetChart()->width(), rect.Width());
    QCOMPARE(box.GetChart()->height(), rect.Height());
}

void tst_ChartBox::captionFont()
{
    ChartBox box(0, 0, 100, 100, QStringLiteral("pie"), BoxOrientation::None, 5, true, CaptionPosition::Bottom);
    const PixRect area {0, 0, 400, 200};
    // The caption is still empty here, yet a font is fitted. The divisor is the text length plus
    // 3, so an empty text divides by 3 and never by zero.
    box.Layout(&area);
    // (400 - 40) / 3 = 120 wide gives 260 high, more than the 31-pixel strip: 31 high, 14 wide.
    QVERIFY(box.captionFont);
    QCOMPARE(box.captionFont->cell, (FontCell {31, 14}));

    // This text has 21 characters, hence the 24 below. The width that goes with a clamped height
    // is taken from that height: 31 * 0.46 = 14.26, cut to 14.
    box.SetCaption(QStringLiteral("Window - TIME/AVERAGE"), 0xFFFFFF);
    // (400 - 40) / 24 = 15 wide, 32 high: clamped again.
    QCOMPARE(box.captionFont->cell, (FontCell {31, 14}));
    // The strip is made taller by hand, without a layout, so that a refit would give a visibly
    // different cell. The next call replaces text of equal length and must leave the font alone.
    box.captionRect.bottom = box.captionRect.top + 100;
    box.SetCaption(QStringLiteral("Window - TIME/AVERAGX"), 0);
    QCOMPARE(box.captionFont->cell, (FontCell {31, 14})); // same length: not refitted
    box.SetCaption(QStringLiteral("Window - TIME"), 0);
    // A new length refits to the strip as it is now: 360 / 16 = 22 wide, trunc(22 / 0.46) = 47 high.
    QCOMPARE(box.captionFont->cell, (FontCell {47, 22}));
}

void tst_ChartBox::setCaption()
{
    ChartBox box(0, 0, 100, 100, QStringLiteral("bar"), BoxOrientation::None, 5, true, CaptionPosition::Bottom);
    // A colour of 0 means "keep the present colour", so the green default survives this call, and
    // the white set further down survives the one after it. Black can therefore not be chosen
    // through this argument.
    box.SetCaption(QStringLiteral("Menu - TIME"), 0);
    QCOMPARE(box.captionText, QStringLiteral("Menu - TIME"));
    QCOMPARE(box.captionColour, ColorRef(0x00FF00));
    box.SetCaption(QStringLiteral("Menu - TIME"), 0xFFFFFF);
    QCOMPARE(box.captionColour, ColorRef(0xFFFFFF));
    box.SetCaption(QStringLiteral("Pay"), 0);
    QCOMPARE(box.captionText, QStringLiteral("Pay"));
    QCOMPARE(box.captionColour, ColorRef(0xFFFFFF));
    // Before the first layout the strip has no size, so there is no font to draw with.
    QVERIFY(!box.captionFont);
}

void tst_ChartBox::layoutChoosesBuilder_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("valueMode");
    QTest::addColumn<bool>("gradeMode");
    QTest::addColumn<bool>("averageMode");
    QTest::addColumn<QString>("chart"); // what the chart built from the stored series shows

    // The flags select the series: valueMode alone is time, valueMode with gradeMode is target %,
    // averageMode alone is average, and all three off is time/average. The mixed spellings of the
    // type check that case is ignored.
    QTest::newRow("bar, time") << "bar" << true << false << false << "bar 1";
    QTest::newRow("bar, target %") << "BAR" << true << true << false << "bar A";
    QTest::newRow("bar, average") << "Bar" << false << false << true << "bar 1";
    // With both series in one bar chart the layer has more than one group, placed side by side.
    // The line version below has no such mark and is recognised by its first data set having the
    // time colour.
    QTest::newRow("bar, time/average") << "bar" << false << false << false << "bar 1 side";
    QTest::newRow("line, time") << "line" << true << false << false << "line 1 time origin";
    // Target % turns a line box into a scatter chart and labels the axis with grades, so its first
    // label is "A" instead of "1".
    QTest::newRow("line, target %") << "Line" << true << true << false << "scatter A origin";
    QTest::newRow("line, average") << "LINE" << false << false << true << "line 1 average origin";
    QTest::newRow("line, time/average") << "line" << false << false << false << "line 1 time";
    QTest::newRow("pie") << "Pie" << true << false << false << "pie";
    QTest::newRow("other type") << "donut" << true << false << false << "none";
}

void tst_ChartBox::layoutChoosesBuilder()
{
    QFETCH(QString, type);
    QFETCH(bool, valueMode);
    QFETCH(bool, gradeMode);
    QFETCH(bool, averageMode);
    QFETCH(QString, chart);

    ChartBox box(0, 0, 100, 100, type, BoxOrientation::None, 5, false, CaptionPosition::Bottom);
    FakeClock clock;
    box.SetClock(&clock);
    box.valueMode = valueMode;
    box.gradeMode = gradeMode;
    box.averageMode = averageMode;
    // The series are stored directly, with no Build call, so whatever chart appears can only come
    // from Layout() picking a builder for the data it finds.
    box.values = {40, 30, 20, 10, 5};
    box.averages = {15};
    box.colours.assign(GradeColors.begin(), GradeColors.end());
    const PixRect area {0, 0, 400, 300};
    box.Layout(&area);

    // The chart is boiled down to a short text so that one column can describe every case. A type
    // that is neither pie, bar nor line matches no branch below and stays "none".
    QString shown = QStringLiteral("none");
    if (dynamic_cast<const chart::PieChart*>(box.GetChart())) {
        shown = QStringLiteral("pie");
    } else if (const chart::XYChart* xy = XY(box)) {
        const chart::Layer& layer = xy->layer(0);
        // Indexed by the numeric value of Layer::Kind, so the order of these names has to follow
        // the order of that enum.
        const char* kinds[] = {"bar", "line", "scatter"};
        shown = QString::fromLatin1(kinds[int(layer.kind())]) + u' ' + xy->xAxis().labels().first();
        if (layer.kind() == chart::Layer::Kind::Line) {
            shown += layer.dataSet(0).color() == chart::Color(TimeChartColor) ? QStringLiteral(" time")
                                                                              : QStringLiteral(" average");
        }
        // The combine method is looked at only when there are several groups; for a single group
        // it would say nothing about the picture.
        if (layer.groupCount() > 1 && layer.combineMethod() == chart::CombineMethod::Side)
            shown += QStringLiteral(" side");
        if (xy->isXAxisAtOrigin())
            shown += QStringLiteral(" origin");
    }
    QCOMPARE(shown, chart);
    // A layout only charts what is stored.
    QCOMPARE(ToList(box.values), QList<double>({40, 30, 20, 10, 5}));
}

void tst_ChartBox::oneChartType()
{
    // The refresh and the template writer see the chart box through a Box pointer.
    std::unique_ptr<Box> box = std::make_unique<ChartBox>(
        0, 0, 100, 100, QStringLiteral("bar"), BoxOrientation::None, 5, false, CaptionPosition::Bottom);
    // The static_cast is valid because the object was made as a ChartBox just above. Both pointers
    // refer to the same box, which lets the test write through one and read through the other.
    auto* chartBox = static_cast<ChartBox*>(box.get());
    FakeClock clock;
    chartBox->SetClock(&clock);
    QCOMPARE(box->GetChartType(), QStringLiteral("bar"));

    // The type is changed through the base class, then read back in three ways: by the accessor,
    // by the kind of layer that Layout() builds, and by the XML. A second copy of the type kept in
    // ChartBox would make one of them still say "bar".
    box->SetChartType(QStringLiteral("line"));
    QCOMPARE(chartBox->GetChartType(), QStringLiteral("line"));
    const PixRect area {0, 0, 400, 300};
    box->Layout(&area);
    const chart::XYChart* xy = XY(*chartBox);
    QVERIFY(xy);
    QCOMPARE(xy->layer(0).kind(), chart::Layer::Kind::Line);
    QVERIFY(box->ToXml().contains(QStringLiteral("chart_type=\"line\"")));
}

void tst_ChartBox::drawBeforeData_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("black"); // the chart rectangle is all black
    // The third row is the contrast: a bar box gets a chart from Layout() even without values,
    // whereas a pie or an unknown type has nothing to show and its rectangle is filled with black.
    QTest::newRow("pie: black") << "pie" << true;
    QTest::newRow("other type: black") << "none" << true;
    QTest::newRow("bar: an empty chart with its axes") << "bar" << false;
}

void tst_ChartBox::drawBeforeData()
{
    QFETCH(QString, type);
    QFETCH(bool, black);

    ChartBox box(0, 0, 100, 100, type, BoxOrientation::None, 5, true, CaptionPosition::Bottom);
    FakeClock clock;
    box.SetClock(&clock);
    box.captionBrush = SolidBrush(0xFF0000); // blue as a ColorRef
    const PixRect area {20, 10, 420, 210};
    box.Layout(&area);
    box.SetCaption(QStringLiteral("Menu"), 0xFFFFFF);

    // The canvas is larger than the area on all sides, leaving a margin in which painting outside
    // the box would show.
    QImage image = Canvas(440, 240, White);
    DrawBox(box, image);
    // The strip: blue at its left end, away from the centred text, and white text inside.
    QCOMPARE(image.pixel(box.captionRect.left + 1, box.captionRect.top + 1), qRgb(0, 0, 255));
    QCOMPARE(image.pixel(box.captionRect.right - 2, box.captionRect.bottom - 2), qRgb(0, 0, 255));
    // The two corner checks have shown that the strip is filled with blue, so a white pixel found
    // inside it comes from the text and not from the canvas.
    bool text = false;
    for (int x = box.captionRect.left; x < box.captionRect.right && !text; ++x) {
        for (int y = box.captionRect.top; y < box.captionRect.bottom && !text; ++y)
            text = image.pixel(x, y) == qRgb(255, 255, 255);
    }
    QVERIFY(text);
    // The gap between the chart and the strip is not painted.
    QCOMPARE(image.pixel(box.rect.left + 5, box.rect.bottom + 1), White);

    // Both flags are needed. A rectangle that is not all black could still lack its axes, and in
    // the black cases no white of the canvas may show through.
    bool allBlack = true;
    bool anyWhite = false;
    for (int y = box.rect.top; y < box.rect.bottom; ++y) {
        for (int x = box.rect.left; x < box.rect.right; ++x) {
            allBlack = allBlack && image.pixel(x, y) == qRgb(0, 0, 0);
            anyWhite = anyWhite || image.pixel(x, y) == qRgb(255, 255, 255);
        }
    }
    QCOMPARE(allBlack, black);
    // An empty chart still has its white axes and grid.
    QCOMPARE(anyWhite, !black);
    // The right edge is exclusive, as in the loops above, so the column at rect.right already lies
    // outside; on the left the first outside column is rect.left - 1.
    QCOMPARE(image.pixel(box.rect.left - 1, box.rect.top + 5), White);
    QCOMPARE(image.pixel(box.rect.right, box.rect.top + 5), White);
}

void tst_ChartBox::drawBarsUnscaledAtTopLeft()
{
    ChartBox box(0, 0, 100, 100, QStringLiteral("bar"), BoxOrientation::None, 5, true, CaptionPosition::Bottom);
    FakeClock clock;
    box.SetClock(&clock);
    const PixRect area {20, 10, 420, 210};
    box.Layout(&area);
    // The build follows the layout because the chart has to exist with its final size before a
    // value is added.
    box.BuildValueBarChart(30, 0xFF0000, false); // red as 0xRRGGBB

    QImage image = Canvas(440, 240, White);
    DrawBox(box, image);
    const chart::XYChart* xy = XY(box);
    QVERIFY(xy);
    // xPixel() and yPixel() count from the chart's own top left corner, so the box's position is
    // added to get canvas coordinates. The value 15 is half of the bar's 30, which puts the point
    // well inside the bar.
    const int barX = box.rect.left + int(xy->xPixel(0));
    const int barY = box.rect.top + int(xy->yPixel(15));
    QCOMPARE(image.pixel(barX, barY), qRgb(255, 0, 0));
    // The whole rectangle is the chart's own image, pixel for pixel.
    const QImage rendered = xy->render().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(rendered.size(), QSize(box.rect.Width(), box.rect.Height()));
    QCOMPARE(image.copy(box.rect.ToQRect()), rendered);
    QCOMPARE(image.pixel(box.rect.left - 1, barY), White);
}

void tst_ChartBox::drawKeepsImageUntilNextBuild()
{
    ChartBox box(0, 0, 100, 100, QStringLiteral("bar"), BoxOrientation::None, 5, false, CaptionPosition::Bottom);
    FakeClock clock;
    box.SetClock(&clock);
    // With no caption and an area starting at (0, 0), chart and canvas coordinates are the same,
    // so the pixel check at the end needs no offset.
    const PixRect area {0, 0, 400, 200};
    box.Layout(&area);
    box.BuildValueBarChart(30, 0xFF0000, false);
    QImage first = Canvas(400, 200, White);
    DrawBox(box, first);
    QImage again = Canvas(400, 200, White);
    // No build lies between the two paints, so the second must repeat the first exactly.
    DrawBox(box, again);
    QCOMPARE(again, first);

    // A new build is drawn at the next paint.
    box.BuildValueBarChart(0, 0x00FF00, false);
    // The 0 followed by 20 leaves a bar of 20 in the second column. Column 1 is therefore green at
    // height 10, half way up, and the single paint afterwards has to show both builds.
    box.BuildValueBarChart(20, 0x00FF00, false);
    QImage next = Canvas(400, 200, White);
    DrawBox(box, next);
    const chart::XYChart* xy = XY(box);
    QCOMPARE(next.pixel(int(xy->xPixel(1)), int(xy->yPixel(10))), qRgb(0, 255, 0));
}

void tst_ChartBox::toXml_data()
{
    QTest::addColumn<bool>("french");
    QTest::addColumn<QString>("type");
    QTest::addColumn<BoxOrientation>("orientation");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("information");
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("xml");

    // The expected text starts with a newline and has none at its end. Position, label count and
    // caption settings are given to the constructor but do not appear in the output.
    QTest::newRow("bar, right")
        << false << "bar" << BoxOrientation::Right << "Window"
        << "TIME"
        << "1"
        << "\n<box width=\"33.333332\" height=\"48.000000\" orientation=\"right\" box_type=\"chartBox\" "
           "chart_type=\"bar\">\n<event>Window</event>\n<information>TIME</information>\n<side>1</side>\n</box>";
    // With the French texts active, the label MOYENNE has to be written as the keyword AVERAGE, so
    // that the XML does not depend on the language. Event and side are free text and are only
    // escaped.
    QTest::newRow("labels back to keywords, texts escaped")
        << true << "line" << BoxOrientation::Bottom << "Fish & Chips"
        << "MOYENNE"
        << "<A>"
        << "\n<box width=\"33.333332\" height=\"48.000000\" orientation=\"bottom\" box_type=\"chartBox\" "
           "chart_type=\"line\">\n<event>Fish &amp; Chips</event>\n<information>AVERAGE</information>\n"
           "<side>&lt;A&gt;</side>\n</box>";
    QTest::newRow("pie, none") << false << "pie" << BoxOrientation::None << ""
                               << ""
                               << ""
                               << "\n<box width=\"33.333332\" height=\"48.000000\" orientation=\"none\" "
                                  "box_type=\"chartBox\" chart_type=\"pie\">\n<event></event>\n"
                                  "<information></information>\n<side></side>\n</box>";
}

void tst_ChartBox::toXml()
{
    QFETCH(bool, french);
    QFETCH(QString, type);
    QFETCH(BoxOrientation, orientation);
    QFETCH(QString, event);
    QFETCH(QString, information);
    QFETCH(QString, side);
    QFETCH(QString, xml);

    PackFixture packs;
    // A failed QVERIFY returns from the test at once, so the French row is never compared against
    // texts in another language.
    if (french)
        QVERIFY(packs.UseFrench());
    // As the wizard makes them: never laid out, so without chart or font.
    std::unique_ptr<Box> box
        = std::make_unique<ChartBox>(10, 20, 100.0f / 3, 48, type, orientation, 1, true, CaptionPosition::Bottom);
    box->SetEvent(event);
    box->SetInformation(information);
    box->SetSide(side);
    QCOMPARE(box->ToXml(), xml);
}

void tst_ChartBox::resetSeries()
{
    ChartFixture f(Builder::ValueLine, 2);
    for (int v : {200, 100, 0, 50, 0})
        f.box.BuildValueLineChart(v, false);
    // Set by hand to values that differ from an empty or zero state, so that the checks after the
    // reset can tell "cleared" from "kept".
    f.box.averages = {3};
    f.box.previousTime = 7;
    f.box.gradeMode = true;
    // The builds above must have moved both fields off zero, otherwise the comparisons with 0
    // after the reset would prove nothing.
    QVERIFY(f.box.firstLabel > 0);
    QVERIFY(f.box.topZone > 0);
    const auto limits = f.box.zoneLimits;
    const int yMax = f.box.yMax;

    // The reset empties the series and returns the scroll and zone positions to 0. The scale, the
    // zone limits, the previous time and the display modes stay, so the next build goes on with
    // the same settings.
    f.box.ResetSeries();
    QVERIFY(f.box.values.empty());
    QVERIFY(f.box.averages.empty());
    QVERIFY(f.box.colours.empty());
    QCOMPARE(f.box.firstLabel, 0);
    QCOMPARE(f.box.topZone, 0);
    QCOMPARE(f.box.previousTime, 7);
    QCOMPARE(f.box.zoneLimits, limits);
    QCOMPARE(f.box.yMax, yMax);
    QVERIFY(f.box.gradeMode);
    QVERIFY(f.box.valueMode);
}

void tst_ChartBox::maxOf_data()
{
    QTest::addColumn<QList<double>>("list");
    QTest::addColumn<int>("max");
    // The result is cut to a whole number, 40.2 to 40, and never falls below 0, so a list of
    // negative values gives the same answer as an empty one. A maximum too large for int stops at
    // the largest int.
    QTest::newRow("12.7, 40.2, 3") << QList<double> {12.7, 40.2, 3} << 40;
    QTest::newRow("-5, -2") << QList<double> {-5, -2} << 0;
    QTest::newRow("empty") << QList<double> {} << 0;
    QTest::newRow("a tie") << QList<double> {60, 25, 60} << 60;
    QTest::newRow("beyond int") << QList<double> {1e12} << std::numeric_limits<int>::max();
}

void tst_ChartBox::maxOf()
{
    QFETCH(QList<double>, list);
    QFETCH(int, max);
    QCOMPARE(ChartBox::MaxOf(std::vector<double>(list.begin(), list.end())), max);
}

void tst_ChartBox::startSecondOfDay_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("seconds");
    // 6 * 3600 + 30 * 60 = 23400. The hour 12 counts as 0 before the marker is applied, so 12:15
    // AM is 15 * 60 = 900 and 12:15 PM is 12 * 3600 + 900 = 44100.
    QTest::newRow("6:30:00 AM") << "6:30:00 AM" << qint64(23400);
    QTest::newRow("12:15:00 AM") << "12:15:00 AM" << qint64(900);
    QTest::newRow("12:15:00 PM") << "12:15:00 PM" << qint64(44100);
    QTest::newRow("1:05 PM") << "1:05 PM" << qint64(47100);
    // The last two characters are dropped as the marker whatever they are. "14:30:45" becomes
    // "14:30:", and 14 * 3600 + 30 * 60 = 52200; the seconds are lost.
    QTest::newRow("no marker loses two characters") << "14:30:45" << qint64(52200);
    QTest::newRow("lower-case marker is no marker") << "1:00:00 pm" << qint64(3600);
    QTest::newRow("empty pieces skipped") << "::6::30:00 AM" << qint64(23400);
    QTest::newRow("a fourth number is ignored") << "1:2:3:4 PM" << qint64(13 * 3600 + 2 * 60 + 3);
    // A sign belongs to its own number: 7 PM is 19 hours, then minus 5 minutes and plus 10
    // seconds, 68400 - 300 + 10 = 68110.
    QTest::newRow("leading blanks and signs") << " 7: -5:+10 PM" << qint64(19 * 3600 - 300 + 10);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("one character") << "5" << qint64(0);
    QTest::newRow("marker only") << "PM" << qint64(12 * 3600);
    // Each number is limited to the range of int, but the sum is formed in 64 bits. In the next
    // row the 12 hours for PM are added after that limit, and minutes and seconds together give
    // the factor 60 + 1 = 61.
    QTest::newRow("huge hours saturate") << "99999999999:00:00 AM" << qint64(2147483647) * 3600;
    QTest::newRow("huge everything") << "99999999999:99999999999:99999999999 PM"
                                     << (qint64(2147483647) + 12) * 3600 + qint64(2147483647) * 61;
    QTest::newRow("huge negative") << "-99999999999:00:00 AM" << qint64(-2147483647 - 1) * 3600;
}

void tst_ChartBox::startSecondOfDay()
{
    QFETCH(QString, text);
    QFETCH(qint64, seconds);
    QCOMPARE(qint64(StartSecondOfDay(text)), seconds);
}

void tst_ChartBox::dailyResetDue_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QList<int>>("calls"); // the time of day of each call
    QTest::addColumn<QList<bool>>("due");

    // 6:30:00 AM is second 23400. The reset is due at that second itself, not one before, and is
    // not reported again one second later.
    QTest::newRow("6:30:00 AM around the start")
        << "6:30:00 AM" << QList<int> {23399, 23400, 23401} << QList<bool> {false, true, false};
    QTest::newRow("first call after the start")
        << "6:30:00 AM" << QList<int> {40000, 40001} << QList<bool> {true, false};
    // The step from 50000 back to 0 is the new day. It makes the reset possible again, but it only
    // falls due once the start time is passed, here at 23500.
    QTest::newRow("once a day, again the next day")
        << "6:30:00 AM" << QList<int> {23400, 50000, 0, 100, 23500} << QList<bool> {true, false, false, false, true};
    QTest::newRow("12:15:00 PM") << "12:15:00 PM" << QList<int> {44099, 44100} << QList<bool> {false, true};
    // Without a usable start time the start is second 0, and only a call at midnight itself is
    // due. A first call at 5 is not, unlike the first call at 40000 in the row with a real start
    // time.
    QTest::newRow("no start time: only at midnight")
        << "" << QList<int> {5, 3600, 0, 1} << QList<bool> {false, false, true, false};
    // The start, 2147483647 * 3600, is far beyond 86399, the last second of a day. A calculation
    // that wrapped around in 32 bits could bring it back within the day.
    QTest::newRow("one character") << "5" << QList<int> {0, 10} << QList<bool> {true, false};
    QTest::newRow("huge start time never falls due")
        << "99999999999:00 AM" << QList<int> {0, 86399} << QList<bool> {false, false};
}

void tst_ChartBox::dailyResetDue()
{
    QFETCH(QString, start);
    QFETCH(QList<int>, calls);
    QFETCH(QList<bool>, due);

    FakeClock clock;
    // One box serves the whole row, because the answer depends on the earlier calls: the box
    // remembers whether the day's reset has already been reported.
    ChartBox box(0, 0, 100, 100, QStringLiteral("bar"), BoxOrientation::None, 5, false, CaptionPosition::Bottom);
    box.SetClock(&clock);
    box.SetStartTime(start);
    QList<bool> results;
    for (int now : calls) {
        clock.now = now;
        results << box.IsDailyResetDue();
        // Checked after every call, due or not, since the box takes over the clock's time even
        // when it answers false.
        QCOMPARE(box.secondOfDay, now);
    }
    QCOMPARE(results, due);
}

// QTEST_MAIN supplies main(). The class with Q_OBJECT is defined in a .cpp file, so the code that
// moc generates for it has to be included below, after the class definition.
QTEST_MAIN(tst_ChartBox)
#include "tst_ChartBox.moc"
