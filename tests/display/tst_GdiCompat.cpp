/*
 * Checks the helpers that carry GDI text and font rules over to Qt: translating draw-text flags,
 * scaling lengths with truncation, limiting a font cell to a height and building a font that fills
 * a cell. The cell is what links them, since ClampCell produces cells of the kind MakeGdiFont
 * takes, including those without a usable height. The expected numbers depend on single-precision
 * factors, so changing the arithmetic to another precision can shift results by a pixel.
 */
#include "GdiCompat.h"
#include "TestSupport.h"

#include <QFontMetricsF>
#include <QTest>

#include <limits>

class tst_GdiCompat : public QObject {
    Q_OBJECT

private slots:
    void textFlags_data();
    void textFlags();
    void truncScaled_data();
    void truncScaled();
    void clampCell_data();
    void clampCell();
    void fontReachesTheCell_data();
    void fontReachesTheCell();
    void noFontWithoutHeight_data();
    void noFontWithoutHeight();
};

void tst_GdiCompat::textFlags_data()
{
    QTest::addColumn<uint>("format");
    QTest::addColumn<int>("flags");
    const int mnemonic = Qt::TextShowMnemonic;
    QTest::newRow("0x25 centred line") << 0x25u
                                       << int(Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine | mnemonic);
    QTest::newRow("0x24 left line") << 0x24u << int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | mnemonic);
    QTest::newRow("0x26 right line") << 0x26u << int(Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine | mnemonic);
    // Without the single-line bit 0x20, vertical centring has no effect and the text goes to the
    // top.
    QTest::newRow("vcenter needs a single line") << 0x05u << int(Qt::AlignHCenter | Qt::AlignTop | mnemonic);
    QTest::newRow("bottom line") << 0x28u << int(Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine | mnemonic);
    // 0x925 is 0x25 plus 0x100 and 0x800. The result gains TextDontClip and is the one row that
    // loses the mnemonic flag.
    QTest::newRow("no prefix, no clip") << 0x925u
                                        << int(Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine
                                               | Qt::TextDontClip);
    QTest::newRow("word break") << 0x10u << int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | mnemonic);
}

void tst_GdiCompat::textFlags()
{
    QFETCH(uint, format);
    QFETCH(int, flags);
    QCOMPARE(ToQtTextFlags(format), flags);
}

void tst_GdiCompat::truncScaled_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<float>("factor");
    QTest::addColumn<int>("result");
    // 0.04f is slightly below 0.04, so the product is just under 32 and is cut to 31. Rounding the
    // product to single precision before the cut would give 32. By contrast 0.2f is slightly above
    // 0.2, so 100 times it keeps 20.
    QTest::newRow("0.04 of 800") << 800 << 0.04f << 31;
    QTest::newRow("0.01 of 1000") << 1000 << 0.01f << 9;
    QTest::newRow("0.2 of 100") << 100 << 0.2f << 20;
    QTest::newRow("0.02 of 100") << 100 << 0.02f << 1;
    QTest::newRow("0.02 of 200") << 200 << 0.02f << 3;
    QTest::newRow("negative truncates toward zero") << -50 << 0.3f << -15;
    // Converting a float outside the int range, or NaN, to int is undefined in C++, so both cases
    // must be caught before the conversion.
    QTest::newRow("saturates") << std::numeric_limits<int>::max() << 1e10f << std::numeric_limits<int>::max();
    QTest::newRow("NaN gives 0") << 10 << std::numeric_limits<float>::quiet_NaN() << 0;
}

void tst_GdiCompat::truncScaled()
{
    QFETCH(int, length);
    QFETCH(float, factor);
    QFETCH(int, result);
    QCOMPARE(TruncScaled(length, factor), result);
}

void tst_GdiCompat::clampCell_data()
{
    QTest::addColumn<int>("charWidth");
    QTest::addColumn<int>("maxHeight");
    QTest::addColumn<FontCell>("cell");
    QTest::newRow("fits") << 10 << 40 << FontCell {21, 10};
    QTest::newRow("clamped to the height") << 20 << 40 << FontCell {40, 18};
    // 0.46f is slightly above 0.46, so the exact quotient is a hair below 50. It has to be rounded
    // to single precision before the cut, or the height would be 49.
    QTest::newRow("exact quotient stays whole") << 23 << 60 << FontCell {50, 23};
    QTest::newRow("zero height") << 20 << 0 << FontCell {0, 0};
    // The smaller height wins even when it is negative, and -7 * 0.46 = -3.22 is cut toward zero
    // to -3.
    QTest::newRow("negative height") << 20 << -7 << FontCell {-7, -3};
}

void tst_GdiCompat::clampCell()
{
    QFETCH(int, charWidth);
    QFETCH(int, maxHeight);
    QFETCH(FontCell, cell);
    QCOMPARE(ClampCell(charWidth, 0.46f, maxHeight), cell);
}

void tst_GdiCompat::fontReachesTheCell_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<FontCell>("cell");
    QTest::newRow("Arial 40 x 18") << QStringLiteral("Arial") << FontCell {40, 18};
    QTest::newRow("Arial 100 x 46") << QStringLiteral("Arial") << FontCell {100, 46};
    // This row and the next ask for widths far from 0.46 of the height, so the width has to be
    // adjusted apart from the height.
    QTest::newRow("Arial narrow 60 x 12") << QStringLiteral("Arial") << FontCell {60, 12};
    QTest::newRow("Arial wide 30 x 30") << QStringLiteral("Arial") << FontCell {30, 30};
}

void tst_GdiCompat::fontReachesTheCell()
{
    QFETCH(QString, face);
    QFETCH(FontCell, cell);
    const std::optional<GdiFont> font = MakeGdiFont(face, cell, 700);
    QVERIFY(font);
    QCOMPARE(font->cell, cell);
    QCOMPARE(font->font.weight(), QFont::Bold);
    const QFontMetricsF metrics(font->font);
    // The cell height is ascent plus descent; the width is the average character width.
    QVERIFY2(qAbs(metrics.ascent() + metrics.descent() - cell.height) <= 1.0,
        qPrintable(QString::number(metrics.ascent() + metrics.descent())));
    // The width may miss by a tenth or by 1 px, whichever is larger: 4.6 px for a width of 46, 1.2
    // px for 12.
    QVERIFY2(qAbs(metrics.averageCharWidth() - cell.width) <= qMax(1.0, cell.width * 0.1),
        qPrintable(QString::number(metrics.averageCharWidth())));
}

void tst_GdiCompat::noFontWithoutHeight_data()
{
    QTest::addColumn<FontCell>("cell");
    QTest::newRow("zero") << FontCell {0, 0};
    // The height alone decides, so a positive width does not yield a font.
    QTest::newRow("zero height, some width") << FontCell {0, 12};
    QTest::newRow("negative") << FontCell {-7, -3};
}

void tst_GdiCompat::noFontWithoutHeight()
{
    QFETCH(FontCell, cell);
    QVERIFY(!MakeGdiFont(QStringLiteral("Arial"), cell, 700));
}

QTEST_MAIN(tst_GdiCompat)
#include "tst_GdiCompat.moc"
