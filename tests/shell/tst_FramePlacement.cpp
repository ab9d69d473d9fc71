/*
 * Checks where InitialPlacement puts the frame for a selected display number, a display list and
 * the primary screen's area. Each data row gives those three inputs with the expected rectangle
 * and topmost flag, and one test function compares both.
 */
#include "FramePlacement.h"
#include "DisplayFixture.h"

#include <QTest>

Q_DECLARE_METATYPE(PixRect)

namespace {

const PixRect first {0, 0, 1920, 1040};
// PixRect holds edges, not sizes: this area runs from x 1920 to 3840, so it is 1920 wide.
const PixRect second {1920, 0, 3840, 1080};

} // namespace

class tst_FramePlacement : public QObject {
    Q_OBJECT

private slots:
    void initialPlacement_data();
    void initialPlacement();
};

void tst_FramePlacement::initialPlacement_data()
{
    QTest::addColumn<QList<devices>>("displays");
    QTest::addColumn<int>("selected");
    QTest::addColumn<PixRect>("primaryArea");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("topmost");

    const QList<devices> two {MakeDisplay(first, true), MakeDisplay(second, false)};
    // Display numbers start at 1. The frame takes the area's top left corner and three quarters of
    // its size: 1920 x 1040 gives 1440 x 780.
    QTest::newRow("display 1") << two << 1 << first << QRect(0, 0, 1440, 780) << false;
    QTest::newRow("display 2") << two << 2 << first << QRect(1920, 0, 1440, 810) << true;
    // Three quarters of 1366 is 1024.5, and 1025 is expected, so plain integer truncation would
    // fail here.
    QTest::newRow("odd width") << QList<devices> {MakeDisplay({0, 0, 1366, 768}, true)} << 1
                               << PixRect {0, 0, 1366, 768} << QRect(0, 0, 1025, 576) << false;
    QTest::newRow("negative origin") << QList<devices> {MakeDisplay(first, true),
        MakeDisplay({-1280, 0, 0, 1024}, false)}
                                     << 2 << first << QRect(-1280, 0, 960, 768) << true;
    // A display that is not there takes the primary screen's area; the topmost rule stays the
    // number's.
    QTest::newRow("display beyond the list") << two << 5 << first << QRect(0, 0, 1440, 780) << true;
    // Number 0 matches no display either, but unlike 5 it leaves the frame not topmost.
    QTest::newRow("display 0") << two << 0 << first << QRect(0, 0, 1440, 780) << false;
    QTest::newRow("detached display") << QList<devices> {MakeDisplay(first, true), MakeDisplay(second, false, false)}
                                      << 2 << first << QRect(0, 0, 1440, 780) << true;
    QTest::newRow("empty work area") << QList<devices> {MakeDisplay(first, true),
        MakeDisplay({1920, 0, 1920, 0}, false)}
                                     << 2 << first << QRect(0, 0, 1440, 780) << true;
    // With the primary area empty as well, a fixed 500 x 400 at the origin remains.
    QTest::newRow("no screen at all") << QList<devices> {} << 1 << PixRect {} << QRect(0, 0, 500, 400) << false;
}

void tst_FramePlacement::initialPlacement()
{
    QFETCH(QList<devices>, displays);
    QFETCH(int, selected);
    QFETCH(PixRect, primaryArea);
    QFETCH(QRect, geometry);
    QFETCH(bool, topmost);

    const FramePlacement placement = InitialPlacement(selected, displays, primaryArea);
    QCOMPARE(placement.geometry, geometry);
    QCOMPARE(placement.topmost, topmost);
}

QTEST_GUILESS_MAIN(tst_FramePlacement)
#include "tst_FramePlacement.moc"
