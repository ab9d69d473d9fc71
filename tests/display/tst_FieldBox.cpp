/*
 * Checks a box that shows a value above an optional caption strip: its pixel layout, the font
 * cells fitted to both texts, its colours, its drawing and its XML form. Layout turns percentages
 * into rectangles and fits the fonts; later text changes refit them only when the length changes,
 * and Draw uses the stored results. Many tests therefore set public fields between these steps to
 * tell a kept result from a new one. Drawing tests paint on a black canvas and read single pixels
 * or compare the whole image.
 */
#include "Canvas.h"
#include "FieldBox.h"
#include "PackFixture.h"
#include "TestSupport.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <clocale>
#include <memory>

namespace {

// Every pixel outside `inside` (exclusive right and bottom) still has the canvas colour.
bool UntouchedOutside(const QImage& image, const PixRect& inside)
{
    // An empty inside rectangle excludes no pixel, so the whole image is checked;
    // textIsClippedToRect negates that to prove that something was drawn. The result has meaning
    // only for a canvas filled with black.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool in = x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom;
            if (!in && image.pixel(x, y) != qRgb(0, 0, 0))
                return false;
        }
    }
    return true;
}

} // namespace

// QtTest runs the private slots as tests and finds the rows for a test by its name plus _data, so
// the two names must change together.
class tst_FieldBox : public QObject {
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void valueCell_data();
    void valueCell();
    void captionCell_data();
    void captionCell();
    void layoutFitsBothFonts();
    void refitOnlyWhenLengthChanges_data();
    void refitOnlyWhenLengthChanges();
    void colourZeroKeepsColour();
    void noFontBeforeLayoutOrWithoutSize_data();
    void noFontBeforeLayoutOrWithoutSize();
    void drawsFillAndOutlineInPlace();
    void fillStaysInsideRect();
    void textColourIsColorRef();
    void textIsClippedToRect();
    void captionStripDrawnUnderValue();
    void hiddenValueDrawsNoText();
    void toXml_data();
    void toXml();
};

void tst_FieldBox::layout_data()
{
    QTest::addColumn<PixRect>("area");
    QTest::addColumn<QList<float>>("geometry"); // x, y, width, height
    QTest::addColumn<bool>("caption");
    QTest::addColumn<PixRect>("rect");
    QTest::addColumn<PixRect>("captionRect");
    const QList<float> whole {0, 0, 100, 100};
    // Of 100 px the value area gets 79. A gap of 3 follows, and the strip takes a fifth of the
    // value height, 15.8 cut to 15, so it runs from 82 to 97. At 200 px the same steps give 157,
    // then 160 to 191.
    QTest::newRow("100 px with caption") << PixRect {0, 0, 200, 100} << whole << true << PixRect {0, 0, 200, 79}
                                         << PixRect {0, 82, 200, 97};
    QTest::newRow("50 px with caption") << PixRect {0, 0, 200, 50} << whole << true << PixRect {0, 0, 200, 40}
                                        << PixRect {0, 43, 200, 51};
    QTest::newRow("200 px with caption") << PixRect {0, 0, 200, 200} << whole << true << PixRect {0, 0, 200, 157}
                                         << PixRect {0, 160, 200, 191};
    QTest::newRow("100 px without caption")
        << PixRect {0, 0, 200, 100} << whole << false << PixRect {0, 0, 200, 100} << PixRect {};
    // In single precision 0.04 is slightly too small, so 800 times it stays just under 32 and is
    // cut to 31. Left edge 31 plus width 31 gives 62.
    QTest::newRow("0.04 of 800 is 31") << PixRect {0, 0, 800, 800} << QList<float> {4, 4, 4, 4} << false
                                       << PixRect {31, 31, 62, 62} << PixRect {};
    // The area is 1000 x 800 with its corner at 100, 50. The left edge is 100 + 9 = 109, and the
    // width is cut on its own to 500 and then added, giving 609. Vertically, 50 + 400 = 450 and
    // 450 + 200 = 650.
    QTest::newRow("0.01 of 1000 is 9, size independent of position")
        << PixRect {100, 50, 1100, 850} << QList<float> {1, 50, 50, 25} << false << PixRect {109, 450, 609, 650}
        << PixRect {};
    // The 3 px gap does not shrink with the area, so the strip of an empty area lands at 8 with no
    // size of its own.
    QTest::newRow("zero area") << PixRect {5, 5, 5, 5} << whole << true << PixRect {5, 5, 5, 5} << PixRect {5, 8, 5, 8};
}

void tst_FieldBox::layout()
{
    QFETCH(PixRect, area);
    QFETCH(QList<float>, geometry);
    QFETCH(bool, caption);
    QFETCH(PixRect, rect);
    QFETCH(PixRect, captionRect);
    FieldBox box(geometry[0], geometry[1], geometry[2], geometry[3], caption, true, CaptionPosition::Bottom,
        BoxOrientation::None);
    box.Layout(&area);
    QCOMPARE(box.rect, rect);
    if (caption)
        QCOMPARE(box.captionRect, captionRect);
    // The outline is a closed line, with its first point repeated at the end. It runs through
    // right and bottom themselves, which the fill leaves out.
    const std::array<QPoint, 5> outline {QPoint(rect.left, rect.top), QPoint(rect.right, rect.top),
        QPoint(rect.right, rect.bottom), QPoint(rect.left, rect.bottom), QPoint(rect.left, rect.top)};
    QCOMPARE(box.outline, outline);
}

void tst_FieldBox::valueCell_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<float>("aspect");
    QTest::addColumn<FontCell>("cell");
    // The width is divided by a number that depends on the text, and the cell height is that
    // character width over the aspect. Here 60 / 3 = 20 and 20 / 0.46 = 43, more than the 40
    // available, so the height becomes 40 and the width 40 * 0.46 = 18.
    QTest::newRow("7% in 60 x 40") << QStringLiteral("7%") << 60 << 40 << 0.46f << FontCell {40, 18};
    QTest::newRow("empty text W/3") << QString() << 90 << 300 << 0.46f << FontCell {65, 30};
    // Two digits get half the width when the box is at least as wide as high: 100 / 2 = 50, and 50
    // / 2.0 = 25. One more pixel of height in the next row switches to a third: 33, and 33 / 2.0 =
    // 16.
    QTest::newRow("12 wider than high W/2") << QStringLiteral("12") << 100 << 100 << 2.0f << FontCell {25, 50};
    QTest::newRow("12 narrower than high W/3") << QStringLiteral("12") << 100 << 101 << 2.0f << FontCell {16, 33};
    // The percent sign keeps the divisor at 3 even in a square box, where two digits would get 2.
    QTest::newRow("5% wide still W/3") << QStringLiteral("5%") << 100 << 100 << 2.0f << FontCell {16, 33};
    QTest::newRow("1 wide W/1") << QStringLiteral("1") << 100 << 100 << 2.0f << FontCell {50, 100};
    QTest::newRow("1:05 W/5") << QStringLiteral("1:05") << 100 << 300 << 0.46f << FontCell {43, 20};
    QTest::newRow("10:05 W/6") << QStringLiteral("10:05") << 120 << 300 << 0.46f << FontCell {43, 20};
    // The seven characters of this text divide the width by 10: 180 / 10 = 18, and 18 / 0.46 =
    // 39.1 is cut to 39. Ten characters in the next row divide by 13, so 130 / 13 = 10 gives a
    // height of 21.
    QTest::newRow("six characters W/9") << QStringLiteral("1:00:00") << 180 << 300 << 0.46f << FontCell {39, 18};
    QTest::newRow("ten characters W/13") << QStringLiteral("TOTAL CARS") << 130 << 300 << 0.46f << FontCell {21, 10};
    // 500 / 5 = 100 per character would need a height of 217, so the 79 available decide: 79 *
    // 0.46 = 36.3, cut to 36.
    QTest::newRow("clamped to the height") << QStringLiteral("1:15") << 500 << 79 << 0.46f << FontCell {79, 36};
    QTest::newRow("zero width") << QStringLiteral("1:15") << 0 << 79 << 0.46f << FontCell {0, 0};
}

void tst_FieldBox::valueCell()
{
    QFETCH(QString, text);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(float, aspect);
    QFETCH(FontCell, cell);
    QCOMPARE(FitValueCell(text, w, h, aspect), cell);

    // The box fits the same cell to its value area.
    FieldBox box(0, 0, 100, 100, false, true, CaptionPosition::Bottom, BoxOrientation::None);
    // The aspect has to be in place before Layout and CreateValueFont, which fit the font with it.
    box.fontAspect = aspect;
    const PixRect area {0, 0, w, h};
    box.Layout(&area);
    box.SetText(text, 0);
    // The font is fitted by an explicit call because SetText refits only on a change of length,
    // and the row with empty text brings none.
    box.CreateValueFont(w, h);
    // A cell without height leaves the optional font empty, as in the zero-width row, so the cell
    // is read only after this check.
    QCOMPARE(box.valueFont.has_value(), cell.height > 0);
    if (box.valueFont)
        QCOMPARE(box.valueFont->cell, cell);
}

void tst_FieldBox::captionCell_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<FontCell>("cell");
    // At 11 px per character the height is 11 / 0.46 = 23.9, cut to 23, which fits the strip of
    // 30. In the next row the strip's 15 px decide, and 15 * 0.46 = 6.9 is cut to 6.
    QTest::newRow("Window - TIME") << QStringLiteral("Window - TIME") << 200 << 30 << FontCell {23, 11};
    QTest::newRow("clamped to the strip") << QStringLiteral("Window - TIME") << 400 << 15 << FontCell {15, 6};
    QTest::newRow("empty caption") << QString() << 100 << 100 << FontCell {65, 30};
}

void tst_FieldBox::captionCell()
{
    QFETCH(QString, text);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(FontCell, cell);
    QCOMPARE(FitCaptionCell(text, w, h, 0.46f), cell);
}

void tst_FieldBox::layoutFitsBothFonts()
{
    FieldBox box(0, 0, 100, 100, true, true, CaptionPosition::Bottom, BoxOrientation::None);
    // Before Layout there is no size to fit to, so Layout itself must create both fonts from the
    // texts already stored. The area height of 100 leaves 79 for the value and 15 for the caption.
    box.SetText(QStringLiteral("1:15"), 0);
    box.SetCaption(QStringLiteral("Window - TIME"), 0);
    const PixRect area {0, 0, 400, 100};
    box.Layout(&area);
    QVERIFY(box.valueFont);
    QVERIFY(box.captionFont);
    QCOMPARE(box.valueFont->cell, FitValueCell(QStringLiteral("1:15"), 400, 79, 0.46f));
    QCOMPARE(box.captionFont->cell, FitCaptionCell(QStringLiteral("Window - TIME"), 400, 15, 0.46f));
}

void tst_FieldBox::refitOnlyWhenLengthChanges_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("refits");
    // The character count decides, not the text: 2:13 and 1:05 both have four characters and keep
    // the font, while 10:05 has one more than 9:59 and needs a new one.
    QTest::newRow("1:05 after 2:13") << QStringLiteral("2:13") << QStringLiteral("1:05") << false;
    QTest::newRow("10:05 after 9:59") << QStringLiteral("9:59") << QStringLiteral("10:05") << true;
    QTest::newRow("same text") << QStringLiteral("45%") << QStringLiteral("45%") << false;
    QTest::newRow("shorter") << QStringLiteral("100%") << QStringLiteral("9%") << true;
}

void tst_FieldBox::refitOnlyWhenLengthChanges()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, refits);
    FieldBox box(0, 0, 100, 100, true, true, CaptionPosition::Bottom, BoxOrientation::None);
    const PixRect area {0, 0, 300, 300};
    box.Layout(&area);
    box.SetText(first, 0);
    box.SetCaption(first, 0);
    // Both cells are copied now, because the second pair of texts may replace the fonts.
    const FontCell firstValue = box.valueFont->cell;
    const FontCell firstCaption = box.captionFont->cell;
    // A wider box from here on shows which texts were fitted anew.
    box.rect.right += 300;
    // The rectangles are written directly because another Layout would fit both fonts anew and
    // hide the difference. Both are now 300 + 300 = 600 wide, the width used for the refitted
    // cells below.
    box.captionRect.right += 300;
    box.SetText(second, 0);
    box.SetCaption(second, 0);
    QCOMPARE(box.GetText(), second);
    QCOMPARE(box.captionText, second);
    if (refits) {
        QCOMPARE(box.valueFont->cell, FitValueCell(second, 600, box.rect.Height(), 0.46f));
        QCOMPARE(box.captionFont->cell, FitCaptionCell(second, 600, box.captionRect.Height(), 0.46f));
    } else {
        QCOMPARE(box.valueFont->cell, firstValue);
        QCOMPARE(box.captionFont->cell, firstCaption);
    }
}

void tst_FieldBox::colourZeroKeepsColour()
{
    FieldBox box(0, 0, 100, 100, true, true, CaptionPosition::Bottom, BoxOrientation::None);
    QCOMPARE(box.valueColour, ColorRef(0xFFFFFF));
    QCOMPARE(box.captionColour, ColorRef(0x00FF00));
    box.SetText(QStringLiteral("1"), 0x0000FF);
    box.SetCaption(QStringLiteral("a"), 0xEEAC5C);
    // As a colour value 0 would be black, but these two calls take it as "keep the current
    // colour". The text still changes, and black cannot be chosen this way.
    box.SetText(QStringLiteral("2"), 0);
    box.SetCaption(QStringLiteral("b"), 0);
    QCOMPARE(box.valueColour, ColorRef(0x0000FF));
    QCOMPARE(box.captionColour, ColorRef(0xEEAC5C));
    QCOMPARE(box.GetText(), QStringLiteral("2"));
}

void tst_FieldBox::noFontBeforeLayoutOrWithoutSize_data()
{
    QTest::addColumn<bool>("layOut");
    QTest::addColumn<PixRect>("area");
    // Layout is skipped in this row, so its area is not used.
    QTest::newRow("before the first layout") << false << PixRect {};
    QTest::newRow("zero-size area") << true << PixRect {10, 10, 10, 10};
    QTest::newRow("zero-height area") << true << PixRect {0, 0, 200, 0};
    QTest::newRow("inverted area") << true << PixRect {100, 100, 0, 0};
}

void tst_FieldBox::noFontBeforeLayoutOrWithoutSize()
{
    QFETCH(bool, layOut);
    QFETCH(PixRect, area);
    FieldBox box(0, 0, 100, 100, true, true, CaptionPosition::Bottom, BoxOrientation::None);
    // Without this brush no fill of the value area can mark the canvas, which leaves the check
    // below to what the texts would draw.
    box.brush.reset();
    if (layOut)
        box.Layout(&area);
    // Both texts change length after the layout, which would normally fit new fonts; without a
    // positive size none may appear.
    box.SetText(QStringLiteral("12:34"), 0);
    box.SetCaption(QStringLiteral("Window - TIME"), 0);
    QVERIFY(!box.valueFont);
    QVERIFY(!box.captionFont);
    const QImage blank = Canvas(120, 120, Qt::black);
    // The two images share their pixels until the painter opens on canvas, which then gets its own
    // copy, so blank stays a clean reference.
    QImage canvas = blank;
    {
        QPainter dc(&canvas);
        box.Draw(dc);
    }
    QCOMPARE(canvas, blank);
}

void tst_FieldBox::drawsFillAndOutlineInPlace()
{
    FieldBox box(0, 0, 100, 100, false, false, CaptionPosition::Bottom, BoxOrientation::None);
    box.brush = SolidBrush(0xFF0000); // blue
    box.SetPen(0x0000FF, 1); // red
    const PixRect area {10, 10, 110, 70};
    box.Layout(&area);
    QImage canvas = Canvas(130, 90, Qt::black);
    {
        QPainter dc(&canvas);
        box.Draw(dc);
    }
    QCOMPARE(canvas.pixelColor(60, 40), QColor(0, 0, 255));
    QCOMPARE(canvas.pixelColor(10, 10), QColor(255, 0, 0));
    QCOMPARE(canvas.pixelColor(60, 10), QColor(255, 0, 0));
    QCOMPARE(canvas.pixelColor(10, 40), QColor(255, 0, 0));
    // The outline runs along the right and bottom edges themselves, one pixel past the fill.
    QCOMPARE(canvas.pixelColor(110, 40), QColor(255, 0, 0));
    QCOMPARE(canvas.pixelColor(60, 70), QColor(255, 0, 0));
    QCOMPARE(canvas.pixelColor(109, 40), QColor(0, 0, 255));
    QCOMPARE(canvas.pixelColor(60, 69), QColor(0, 0, 255));
    // The fill ends at 109 and 69 and the outline at 110 and 70, so the exclusive bounds passed
    // here are 111 and 71.
    QVERIFY(UntouchedOutside(canvas, PixRect {10, 10, 111, 71}));
}

void tst_FieldBox::fillStaysInsideRect()
{
    FieldBox box(10, 20, 50, 50, true, true, CaptionPosition::Bottom, BoxOrientation::None);
    // Red sits in the low byte: 0x1A = 26 is red, 0x1E = 30 green and 0x4D = 77 blue, the colour
    // expected at the corners below.
    box.brush = SolidBrush(0x4D1E1A);
    box.captionBrush = SolidBrush(0xFF0000);
    box.SetText(QStringLiteral("1:15"), 0);
    const PixRect area {0, 0, 200, 100};
    box.Layout(&area);
    QImage canvas = Canvas(200, 100, Qt::black);
    {
        QPainter dc(&canvas);
        box.Draw(dc);
    }
    QCOMPARE(canvas.pixelColor(box.rect.left, box.rect.top), QColor(26, 30, 77));
    // Right and bottom are exclusive for the fill, so the last filled pixel is one less in both
    // directions.
    QCOMPARE(canvas.pixelColor(box.rect.right - 1, box.rect.bottom - 1), QColor(26, 30, 77));
    // The permitted region reaches down to the end of the caption strip and includes the gap, so
    // this check says nothing about the gap itself.
    QVERIFY(UntouchedOutside(canvas, PixRect {box.rect.left, box.rect.top, box.rect.right, box.captionRect.bottom}));
}

void tst_FieldBox::textColourIsColorRef()
{
    FieldBox box(0, 0, 100, 100, false, true, CaptionPosition::Bottom, BoxOrientation::None);
    const PixRect area {0, 0, 200, 100};
    box.Layout(&area);
    box.SetText(QStringLiteral("88"), 0xEEAC5C); // red 0x5C, green 0xAC, blue 0xEE
    QImage canvas = Canvas(200, 100, Qt::black);
    {
        QPainter dc(&canvas);
        box.Draw(dc);
    }
    bool exact = false;
    int lit = 0;
    for (int yy = 0; yy < canvas.height(); ++yy) {
        for (int xx = 0; xx < canvas.width(); ++xx) {
            const QColor c = canvas.pixelColor(xx, yy);
            if (c == QColor(0, 0, 0))
                continue;
            ++lit;
            // Glyph edges blend the text colour with black, which scales red 0x5C and blue 0xEE
            // alike, so blue stays at least as large as red on blended pixels too.
            QVERIFY2(c.blue() >= c.red(), "red and blue swapped");
            // Blended edge pixels miss the exact colour, so one fully covered pixel is enough.
            exact = exact || c == QColor(0x5C, 0xAC, 0xEE);
        }
    }
    QVERIFY(lit > 0);
    QVERIFY(exact);
    // Centred: the left and right quarters hold less ink than the middle.
    QCOMPARE(canvas.pixelColor(2, 50), QColor(0, 0, 0));
    QCOMPARE(canvas.pixelColor(197, 50), QColor(0, 0, 0));
}

void tst_FieldBox::textIsClippedToRect()
{
    FieldBox box(0, 0, 100, 100, false, true, CaptionPosition::Bottom, BoxOrientation::None);
    box.textFormat = TextFormat::Left | TextFormat::VCenter | TextFormat::SingleLine;
    const PixRect big {0, 0, 300, 100};
    box.Layout(&big);
    // Four characters in 300 x 100 get 300 / 5 = 60 each, which the height limits to a cell of 100
    // x 46. Such text cannot fit the 60 x 40 rectangle set below.
    box.SetText(QStringLiteral("WWWW"), 0);
    // The font stays the one of the big box while the box shrinks: the text must not spill.
    box.rect = PixRect {20, 20, 80, 60};
    QImage canvas = Canvas(300, 100, Qt::black);
    {
        QPainter dc(&canvas);
        box.Draw(dc);
    }
    // Some text must have been drawn, or the next check would also pass on an untouched canvas.
    QVERIFY(!UntouchedOutside(canvas, PixRect {}));
    QVERIFY(UntouchedOutside(canvas, box.rect));
}

void tst_FieldBox::captionStripDrawnUnderValue()
{
    // The value is switched off here, so the ink found below can come only from the caption.
    FieldBox box(0, 0, 100, 100, true, false, CaptionPosition::Bottom, BoxOrientation::None);
    box.captionBrush = SolidBrush(0xFF0000);
    const PixRect area {0, 0, 200, 100};
    box.Layout(&area);
    box.SetCaption(QStringLiteral("Menu"), 0);
    QImage canvas = Canvas(200, 100, Qt::black);
    {
        QPainter dc(&canvas);
        box.Draw(dc);
    }
    QCOMPARE(box.captionRect, (PixRect {0, 82, 200, 97}));
    QCOMPARE(canvas.pixelColor(1, 83), QColor(0, 0, 255));
    QCOMPARE(canvas.pixelColor(198, 96), QColor(0, 0, 255));
    QCOMPARE(canvas.pixelColor(100, 80), QColor(0, 0, 0)); // the three-pixel gap
    // Row 97 is the exclusive bottom of the strip, so its last filled row is 96.
    QCOMPARE(canvas.pixelColor(100, 97), QColor(0, 0, 0));
    // Colour 0 in SetCaption kept the default green. Glyph edges are blended with the blue strip,
    // so the search looks for one pixel of pure green and stops there.
    bool green = false;
    for (int xx = 0; xx < 200 && !green; ++xx) {
        for (int yy = 82; yy < 97 && !green; ++yy)
            green = canvas.pixelColor(xx, yy) == QColor(0, 255, 0);
    }
    QVERIFY(green);
}

void tst_FieldBox::hiddenValueDrawsNoText()
{
    // The sixth argument switches the value off: the box is laid out and given a text, yet the
    // canvas must stay equal to its blank copy.
    FieldBox box(0, 0, 100, 100, false, false, CaptionPosition::Bottom, BoxOrientation::None);
    const PixRect area {0, 0, 200, 100};
    box.Layout(&area);
    box.SetText(QStringLiteral("88"), 0);
    const QImage blank = Canvas(200, 100, Qt::black);
    QImage canvas = blank;
    {
        QPainter dc(&canvas);
        box.Draw(dc);
    }
    QCOMPARE(canvas, blank);
}

void tst_FieldBox::toXml_data()
{
    QTest::addColumn<bool>("french");
    QTest::addColumn<BoxOrientation>("orientation");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("information");
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("xml");
    // Sizes are written with six decimals, so 48 becomes 48.000000, and an empty text elsewhere
    // still writes its element.
    QTest::newRow("keywords, none") << false << BoxOrientation::None << QStringLiteral("Window")
                                    << QStringLiteral("TIME") << QStringLiteral("1")
                                    << QStringLiteral("\n<box width=\"33.333332\" height=\"48.000000\" "
                                                      "orientation=\"none\" box_type=\"fieldBox\">\n"
                                                      "<event>Window</event>\n<information>TIME</information>\n"
                                                      "<side>1</side>\n</box>");
    // The box is given French labels, but the XML has to hold keywords that do not depend on the
    // language: TOUS becomes ALL and MOYENNE becomes AVERAGE.
    QTest::newRow("labels back to keywords, right")
        << true << BoxOrientation::Right << QStringLiteral("TOUS") << QStringLiteral("MOYENNE") << QString()
        << QStringLiteral("\n<box width=\"33.333332\" height=\"48.000000\" "
                          "orientation=\"right\" box_type=\"fieldBox\">\n"
                          "<event>ALL</event>\n"
                          "<information>AVERAGE</information>\n"
                          "<side></side>\n</box>");
    // The ampersands of the replacements must not be escaped again: a second pass over &lt; would
    // give &amp;lt; and change the text when read back.
    QTest::newRow("escaped texts, bottom")
        << false << BoxOrientation::Bottom << QStringLiteral("Pay & <Go>") << QString() << QStringLiteral("A\"B'C")
        << QStringLiteral("\n<box width=\"33.333332\" height=\"48.000000\" orientation=\"bottom\" "
                          "box_type=\"fieldBox\">\n<event>Pay &amp; &lt;Go&gt;</event>\n<information></information>\n"
                          "<side>A&quot;B&apos;C</side>\n</box>");
    // A value outside the named orientations falls back to bottom, not to none, so the attribute
    // still holds a usable word.
    QTest::newRow("unknown orientation is bottom")
        << false << BoxOrientation(7) << QString() << QString() << QString()
        << QStringLiteral("\n<box width=\"33.333332\" height=\"48.000000\" orientation=\"bottom\" "
                          "box_type=\"fieldBox\">\n<event></event>\n<information></information>\n"
                          "<side></side>\n</box>");
}

void tst_FieldBox::toXml()
{
    QFETCH(bool, french);
    QFETCH(BoxOrientation, orientation);
    QFETCH(QString, event);
    QFETCH(QString, information);
    QFETCH(QString, side);
    QFETCH(QString, xml);
    PackFixture packs;
    // The French pack has to be in use before the labels are set, since the row's labels belong to
    // it.
    if (french)
        QVERIFY(packs.UseFrench());
    std::unique_ptr<Box> box
        = std::make_unique<FieldBox>(0, 0, 33.333332f, 48, true, true, CaptionPosition::Bottom, orientation);
    // The grid scales the layout size in place; the template keeps the size it was given.
    box->width = 10;
    box->height = 20;
    box->SetEvent(event);
    box->SetInformation(information);
    box->SetSide(side);
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied before switching. If the French locale is not installed, the next call changes
    // nothing and the row runs in the old one.
    const QByteArray oldLocale = setlocale(LC_NUMERIC, nullptr);
    setlocale(LC_NUMERIC, "fr_FR.UTF-8"); // a comma locale, where present, must not leak in
    // Number formatting that follows the C locale would write 48,000000 here and fail the
    // comparison.
    QCOMPARE(box->ToXml(), xml);
    setlocale(LC_NUMERIC, oldLocale.constData());
}

QTEST_MAIN(tst_FieldBox)
#include "tst_FieldBox.moc"
