/*
 * Renders small pie charts into images and checks both what the chart stores and what it draws.
 * Several cases start from the pie built by makePie, style a few sectors, call render() and then
 * probe the image pixel by pixel. onCircle turns a sector's angle into a pixel to sample, while
 * labelInk finds the box around the dark label text in a range of angles. Both repeat the centre
 * (150, 140) that makePie sets, so the three have to change together.
 */
#include "PieChart.h"

#include "Pixels.h"

#include <QTest>

#include <cmath>
#include <vector>

using namespace chart;

namespace {

// Colour i belongs to value i. Every entry is much lighter than labelInk's limit of 60 (the
// lowest, 0xE3701A, gives (227 + 26) / 2 = 126), so a sector is not mistaken for black text.
const std::vector<Color> gradeColours {0x00FF00, 0x5CACEE, 0xFFFF11, 0xE3701A, 0xFF0000};

// A 300 x 300 pie on half-transparent black, centred at (150, 140) with radius 140, coloured
// and labelled as the grade charts are: labels inside, default style invisible.
std::unique_ptr<PieChart> makePie(const std::vector<double>& values)
{
    auto pie = std::make_unique<PieChart>(300, 300, 0x80000000, Transparent, 0);
    // The circle reaches from row 0 to row 280, which leaves the bottom rows of the image to the
    // background.
    pie->setPieSize(150, 140, 140);
    pie->set3D(-1, -1.0, false);
    pie->setData(values);
    pie->setLabelPos(-15, -1);
    // With a transparent default, a test sees only the labels of sectors it styles itself.
    pie->setLabelStyle("", 8, Transparent);
    pie->setLabelFormat("{percent|0}%");
    pie->setDataColors(gradeColours);
    return pie;
}

QPoint onCircle(double degreesClockwiseFromTop, double distance)
{
    // Sine goes to x and minus cosine to y because the angle starts at the top and image rows grow
    // downwards: 90 degrees at distance 50 gives (200, 140).
    const double a = degreesClockwiseFromTop * M_PI / 180;
    return QPoint(int(std::lround(150 + distance * std::sin(a))), int(std::lround(140 - distance * std::cos(a))));
}

// The rectangle holding the dark label pixels of the pie between two angles, clockwise from the
// top; empty when there are none.
QRect labelInk(const QImage& image, double fromDegrees, double toDegrees)
{
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double dx = x - 150;
            const double dy = y - 140;
            // Leaves out the outer 5 pixels of the circle, so the rim does not count as text.
            if (std::hypot(dx, dy) > 135)
                continue;
            // Swapping the arguments of atan2 measures clockwise from the top: dx = 10, dy = 0
            // gives 90. The left half comes out negative, so dx = -10 gives -90 and is moved to
            // 270.
            double angle = std::atan2(dx, -dy) * 180 / M_PI;
            if (angle < 0)
                angle += 360;
            // The end angle is excluded, so neighbouring ranges such as 0 to 180 and 180 to 360
            // share no pixel.
            if (angle < fromDegrees || angle >= toDegrees)
                continue;
            const QColor c = image.pixelColor(x, y);
            // Full alpha rules out the half-transparent background. United with the still empty
            // rectangle, the first hit yields just its own pixel.
            if (c.alpha() == 255 && c.lightness() < 60)
                ink = ink.united(QRect(x, y, 1, 1));
        }
    }
    return ink;
}

} // namespace

// Qt Test runs the private slots in turn. A slot ending in _data is not a test: it fills the table
// for the slot it is named after, which then runs once for each row.
class tst_PieChart : public QObject {
    Q_OBJECT

private slots:
    void storesItsCalls();
    void labels_data();
    void labels();
    void sectorStyles();
    void sectorColoursAndBackground_data();
    void sectorColoursAndBackground();
    void largestShareLabelIsLarger();
    void invisibleDefaultLabels();
    void degenerate_data();
    void degenerate();
};

void tst_PieChart::storesItsCalls()
{
    auto pie = makePie({60, 25, 10, 5, 0});
    QCOMPARE(pie->width(), 300);
    QCOMPARE(pie->background(), Color(0x80000000));
    QCOMPARE(pie->centre(), QPoint(150, 140));
    QCOMPARE(pie->radius(), 140);
    QCOMPARE(pie->depth(), -1);
    QCOMPARE(pie->labelPosition(), -15);
    QCOMPARE(pie->labelFormat(), QString("{percent|0}%"));
    QCOMPARE(pie->defaultLabelStyle().size, 8.0);
    QCOMPARE(pie->defaultLabelStyle().colour, Transparent);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(pie->dataColor(i), gradeColours[std::size_t(i)]);

    std::vector<double> values {1, 2, 3};
    pie->setData(values);
    values[0] = 50; // the chart keeps its own copy
    QCOMPARE(pie->values(), (std::vector<double> {1, 2, 3}));

    // A negative radius is stored as 0, not as its absolute value.
    pie->setPieSize(10, 10, -30);
    QCOMPARE(pie->radius(), 0);
}

void tst_PieChart::labels_data()
{
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("texts");

    const QString percent0 = "{percent|0}%";
    QTest::newRow("grade shares") << std::vector<double> {60, 25, 10, 5, 0} << percent0
                                  << QStringList {"60%", "25%", "10%", "5%", ""};
    QTest::newRow("shares of a total that is not 100")
        << std::vector<double> {3, 1} << percent0 << QStringList {"75%", "25%"};
    // Each share is rounded on its own, so the texts may add up to 99; nothing is shifted to reach
    // 100.
    QTest::newRow("thirds round to whole percent")
        << std::vector<double> {1, 1, 1} << percent0 << QStringList {"33%", "33%", "33%"};
    QTest::newRow("two thirds round up") << std::vector<double> {2, 1} << percent0 << QStringList {"67%", "33%"};
    QTest::newRow("one decimal") << std::vector<double> {1, 2} << "{percent|1}%" << QStringList {"33.3%", "66.7%"};
    // Counting the -1 would make the total 99 and turn 50 into 50.5, shown as 51%.
    QTest::newRow("negative share is left out of the total")
        << std::vector<double> {-1, 50, 50} << percent0 << QStringList {"", "50%", "50%"};
    QTest::newRow("all zero") << std::vector<double> {0, 0, 0, 0, 0} << percent0 << QStringList {"", "", "", "", ""};
    QTest::newRow("missing value") << std::vector<double> {NoValue, 10} << percent0 << QStringList {"", "100%"};
    // A field the chart does not know stays in the text as written.
    QTest::newRow("text around the field")
        << std::vector<double> {1, 3} << "A {percent|0} % {x}" << QStringList {"A 25 % {x}", "A 75 % {x}"};
    QTest::newRow("value field") << std::vector<double> {1.5, 3} << "{value|1}" << QStringList {"1.5", "3.0"};
}

// Reads the texts through labelText() without render(), so the expected strings do not depend on
// fonts or label styles.
void tst_PieChart::labels()
{
    QFETCH(std::vector<double>, values);
    QFETCH(QString, format);
    QFETCH(QStringList, texts);

    PieChart pie(300, 300);
    pie.setData(values);
    pie.setLabelFormat(format);
    QStringList actual;
    for (int i = 0; i < int(values.size()); ++i)
        actual.append(pie.labelText(i));
    QCOMPARE(actual, texts);
}

void tst_PieChart::sectorStyles()
{
    auto pie = makePie({60, 25, 10, 5, 0});
    // Taken before sector(40) and written through afterwards: if adding sectors moved the existing
    // ones, the new style would miss sector 0.
    Sector& first = pie->sector(0);
    pie->sector(40); // creating later sectors keeps earlier references valid
    first.setLabelStyle("", 10, 0x000000);
    pie->sector(1).setLabelStyle("", 8, 0x000000);
    // An index outside the range still returns a sector that can be written to, but its white
    // style must not show up in sector 4 or in the default read back below.
    pie->sector(-3).setLabelStyle("", 30, 0xFFFFFF);
    pie->sector(PieChart::maxSectors).setLabelStyle("", 30, 0xFFFFFF);

    QCOMPARE(pie->labelStyleOf(0).size, 10.0);
    QCOMPARE(pie->labelStyleOf(0).colour, Color(0x000000));
    QCOMPARE(pie->labelStyleOf(1).size, 8.0);
    QCOMPARE(pie->labelStyleOf(4).colour, Transparent); // no style of its own: the default
    QCOMPARE(pie->labelStyleOf(-3).colour, Transparent);
}

void tst_PieChart::sectorColoursAndBackground_data()
{
    QTest::addColumn<std::vector<double>>("values");

    QTest::newRow("grade shares") << std::vector<double> {60, 25, 10, 5, 0};
    QTest::newRow("even shares") << std::vector<double> {20, 20, 20, 20, 20};
    // The single share fills all 360 degrees, so its sample lies straight below the centre at
    // (150, 190).
    QTest::newRow("one share") << std::vector<double> {0, 0, 7, 0, 0};
}

void tst_PieChart::sectorColoursAndBackground()
{
    QFETCH(std::vector<double>, values);

    auto pie = makePie(values);
    const QImage image = pie->render();
    QCOMPARE(image.size(), QSize(300, 300));
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);

    double total = 0;
    for (double v : values)
        total += v;
    // Sectors run clockwise from the top; each is sampled in the middle of its angle, away from
    // the labels near the rim.
    double start = 0;
    // The grade shares give arcs of 0 to 216, 216 to 306, 306 to 342 and 342 to 360 degrees,
    // sampled at 108, 261, 324 and 351. A share of 0 has no arc and must not move start.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] <= 0)
            continue;
        const double span = values[i] / total * 360;
        const QPoint p = onCircle(start + span / 2, 50);
        QCOMPARE(pixels::at(image, p.x(), p.y()), pixels::chartColour(gradeColours[i]));
        start += span;
    }
    // Outside the pie: the half-transparent black background.
    QVERIFY2(pixels::near(image, 5, 295, QColor(0, 0, 0, 127)), qPrintable(pixels::at(image, 5, 295)));
}

void tst_PieChart::largestShareLabelIsLarger()
{
    // Two equal halves, so both labels read "50%": the right half's label is styled one size up.
    auto pie = makePie({50, 50});
    pie->sector(0).setLabelStyle("", 10, 0x000000);
    pie->sector(1).setLabelStyle("", 8, 0x000000);
    const QImage image = pie->render();

    // The halves meet at the top and the bottom, so a split at 180 degrees gives each range one
    // whole label.
    const QRect large = labelInk(image, 0, 180);
    const QRect small = labelInk(image, 180, 360);
    QVERIFY(!large.isEmpty());
    QVERIFY(!small.isEmpty());
    QVERIFY2(large.height() > small.height() && large.width() > small.width(),
        qPrintable(
            QString("%1x%2 vs %3x%4").arg(large.width()).arg(large.height()).arg(small.width()).arg(small.height())));
    // Inside the pie, near the rim: within 15 pixels plus one label height of it.
    QVERIFY(large.right() < 150 + 140 - 15 + 1);
    // In numbers, the right label lies between columns 235 and 276 and the left one, mirrored,
    // between 24 and 65.
    QVERIFY(large.left() > 150 + 140 - 15 - 40);
    QVERIFY(small.left() > 150 - 140 + 15 - 1);
    QVERIFY(small.right() < 150 - 140 + 15 + 40);

    // The grade chart's case: the largest of five shares gets the larger label.
    auto grades = makePie({60, 25, 10, 5, 0});
    grades->sector(0).setLabelStyle("", 10, 0x000000);
    for (int i = 1; i < 4; ++i)
        grades->sector(i).setLabelStyle("", 8, 0x000000);
    const QImage gradeImage = grades->render();
    // 216 and 306 degrees are 60 and 85 percent of the circle, the ends of the first and second
    // sector.
    const QRect a = labelInk(gradeImage, 0, 216);
    const QRect b = labelInk(gradeImage, 216, 306);
    QVERIFY(!a.isEmpty());
    QVERIFY(!b.isEmpty());
    // Only heights are compared: the texts 60% and 25% differ, so their widths would not show the
    // font size alone.
    QVERIFY(a.height() > b.height());
}

void tst_PieChart::invisibleDefaultLabels()
{
    auto pie = makePie({60, 25, 10, 5, 0});
    pie->sector(4).setLabelStyle("", 10, 0x000000); // a sector of 0 shows no label even with a style
    const QImage image = pie->render();
    // Sectors 0 to 3 have label text but fall back to the transparent style, so a search of the
    // full circle finds no ink.
    QVERIFY(labelInk(image, 0, 360).isEmpty());
}

void tst_PieChart::degenerate_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<int>("radius");

    QTest::newRow("no data") << 300 << 300 << std::vector<double> {} << 140;
    QTest::newRow("all zero") << 300 << 300 << std::vector<double> {0, 0, 0, 0, 0} << 140;
    QTest::newRow("all negative") << 300 << 300 << std::vector<double> {-1, -1, -1, -1, -1} << 140;
    // The radius works out as 10 / 2 - 10 = -5.
    QTest::newRow("radius below zero") << 10 << 10 << std::vector<double> {1, 2} << 10 / 2 - 10;
    QTest::newRow("zero size") << 0 << 0 << std::vector<double> {1, 2} << 5;
    QTest::newRow("negative size") << -300 << 20 << std::vector<double> {1, 2} << 5;
    // 1e308 + 1e308 exceeds the largest double, so a plain sum of these values is infinite.
    QTest::newRow("huge values") << 100 << 100 << std::vector<double> {1e308, 1e308, 1} << 40;
    QTest::newRow("radius far beyond the chart") << 50 << 50 << std::vector<double> {1, 1} << 1000000;
}

void tst_PieChart::degenerate()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(std::vector<double>, values);
    QFETCH(int, radius);

    PieChart pie(width, height, 0x80000000, Transparent, 0);
    pie.setPieSize(width / 2, height / 2 - 10, radius);
    pie.setData(values);
    pie.setLabelStyle("", 8, 0x000000);
    pie.setLabelFormat("{percent|0}%");
    const QImage image = pie.render();
    // A null image has no pixels, so the test has to stop here before it samples one.
    if (width <= 0 || height <= 0) {
        QVERIFY(image.isNull());
        return;
    }
    QCOMPARE(image.size(), QSize(width, height));
    // Stays true for an empty list. The pixel probed below lies 10 rows under the pie's centre,
    // well inside a radius of 140, so it shows the background only if no sector was drawn.
    bool nothingButBackground = true;
    for (double v : values)
        nothingButBackground = nothingButBackground && !(v > 0);
    if (nothingButBackground || radius <= 0)
        QVERIFY(pixels::near(image, width / 2, height / 2, QColor(0, 0, 0, 127)));
}

// Supplies main(), so this file cannot share an executable with another test that uses the macro.
// The .moc include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_PieChart)
#include "tst_PieChart.moc"
