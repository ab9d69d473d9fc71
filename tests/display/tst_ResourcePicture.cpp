/*
 * Loads GIF pictures from a resource module or from raw bytes, asks for their size on a device and
 * draws them into a target rectangle. After a failed load the picture is null, its size is 0 by 0
 * and Render leaves the canvas alone. Render takes the target by reference and fills in an empty
 * one, so the tests check the rectangle as well as the pixels. Where pixels are read back, the
 * painter lives in its own scope and has finished before that.
 */
#include "Canvas.h"
#include "PackFixture.h"
#include "ResourceModule.h"
#include "ResourcePicture.h"
#include "TestSupport.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// A canvas of one colour at `dpi` dots per inch.
QImage CanvasAtDpi(int w, int h, QColor colour, int dpi = 96)
{
    QImage image = Canvas(w, h, colour, QImage::Format_ARGB32);
    // QImage keeps its resolution in dots per metre and an inch is 0.0254 m, so 96 dpi becomes 96
    // / 0.0254 = 3779.5, stored as 3780. Fixing it here keeps the expected sizes independent of
    // the screen the test runs on.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    return image;
}

} // namespace

class tst_ResourcePicture : public QObject {
    Q_OBJECT

private slots:
    void englishPictures_data();
    void englishPictures();
    void sizeFollowsDeviceResolution();
    void renderTargets_data();
    void renderTargets();
    void stretchedIntoTarget();
    void arrowIsTransparentAroundIt();
    void packWithoutPictureLeavesItEmpty();
    void garbageLoadEmptiesTheRecord();
    void himetricToLogical_data();
    void himetricToLogical();
};

void tst_ResourcePicture::englishPictures_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QSize>("size");
    QTest::newRow("130 background") << 130 << QSize(1076, 731);
    QTest::newRow("132 logo") << 132 << QSize(746, 107);
    QTest::newRow("135 arrow") << 135 << QSize(110, 70);
}

void tst_ResourcePicture::englishPictures()
{
    QFETCH(int, id);
    QFETCH(QSize, size);
    ResourcePicture picture;
    QVERIFY(picture.LoadFromResource(ResourceModule::English(), id));
    QCOMPARE(picture.picture.size(), size);
    // The module hands out the undecoded file bytes; decoding happens in ResourcePicture.
    QVERIFY(ResourceModule::English().Picture(id).startsWith("GIF89a"));
    QImage canvas = CanvasAtDpi(10, 10, Qt::black);
    QPainter dc(&canvas);
    // At 96 dpi one picture pixel is one device pixel, so both sizes agree.
    QCOMPARE(picture.GetImageSize(dc), size);
}

void tst_ResourcePicture::sizeFollowsDeviceResolution()
{
    ResourcePicture picture;
    QVERIFY(picture.LoadFromResource(ResourceModule::English(), 135));
    QImage canvas = CanvasAtDpi(10, 10, Qt::black, 192);
    QPainter dc(&canvas);
    // Twice the resolution doubles the size: 110 * 192 / 96 = 220 and 70 * 192 / 96 = 140.
    QCOMPARE(picture.GetImageSize(dc), QSize(220, 140));
}

void tst_ResourcePicture::renderTargets_data()
{
    QTest::addColumn<PixRect>("target");
    QTest::addColumn<PixRect>("after");
    QTest::addColumn<bool>("draws");
    QTest::newRow("empty at the origin") << PixRect {0, 0, 0, 0} << PixRect {0, 0, 110, 70} << true;
    // The picture's size is stored as right and bottom without adding the corner, so the area
    // drawn is 100 by 60 for a picture of 110 by 70.
    QTest::newRow("empty at 10,10 gets size as right and bottom")
        << PixRect {10, 10, 10, 10} << PixRect {10, 10, 110, 70} << true;
    // A target counts as empty only if it has neither width nor height. With just one of them zero
    // it is kept as given and nothing is drawn.
    QTest::newRow("zero width is not empty") << PixRect {5, 5, 5, 40} << PixRect {5, 5, 5, 40} << false;
    QTest::newRow("zero height is not empty") << PixRect {5, 5, 40, 5} << PixRect {5, 5, 40, 5} << false;
    QTest::newRow("given target kept") << PixRect {20, 30, 60, 50} << PixRect {20, 30, 60, 50} << true;
}

void tst_ResourcePicture::renderTargets()
{
    QFETCH(PixRect, target);
    QFETCH(PixRect, after);
    QFETCH(bool, draws);
    ResourcePicture arrow;
    QVERIFY(arrow.LoadFromResource(ResourceModule::English(), 135));
    const QImage blank = CanvasAtDpi(200, 200, Qt::red);
    // The copy shares its pixels with blank until the painter writes to it, so blank stays
    // untouched for the comparison.
    QImage canvas = blank;
    {
        QPainter dc(&canvas);
        // Render reports success even for the rows in which nothing is drawn.
        QVERIFY(arrow.Render(target, dc));
    }
    QCOMPARE(target, after);
    QCOMPARE(canvas != blank, draws);
}

void tst_ResourcePicture::stretchedIntoTarget()
{
    ResourcePicture logo;
    QVERIFY(logo.LoadFromResource(ResourceModule::English(), 132));
    QImage canvas = CanvasAtDpi(400, 100, Qt::red);
    // The target is 200 by 40, a ratio of 5, while the logo's 746 by 107 is about 7: the picture
    // fills the target without keeping its proportions.
    PixRect target {100, 20, 300, 60};
    {
        QPainter dc(&canvas);
        logo.Render(target, dc);
    }
    // The logo's white ground covers the target's far corner and nothing beyond it.
    QCOMPARE(canvas.pixelColor(298, 58), QColor(Qt::white));
    // Right and bottom are exclusive: columns 100 to 299 and rows 20 to 59 are painted, so column
    // 300 and row 60 keep the canvas colour.
    QCOMPARE(canvas.pixelColor(300, 58), QColor(Qt::red));
    QCOMPARE(canvas.pixelColor(298, 60), QColor(Qt::red));
    QCOMPARE(canvas.pixelColor(99, 20), QColor(Qt::red));
    QCOMPARE(canvas.pixelColor(100, 19), QColor(Qt::red));
}

void tst_ResourcePicture::arrowIsTransparentAroundIt()
{
    ResourcePicture arrow;
    QVERIFY(arrow.LoadFromResource(ResourceModule::English(), 135));
    QImage canvas = CanvasAtDpi(110, 70, Qt::red);
    PixRect target;
    {
        QPainter dc(&canvas);
        arrow.Render(target, dc);
    }
    // Red is the canvas showing through, near two opposite corners and beside the shaft; an opaque
    // ground would have covered it.
    QCOMPARE(canvas.pixelColor(2, 2), QColor(Qt::red));
    QCOMPARE(canvas.pixelColor(107, 67), QColor(Qt::red));
    QCOMPARE(canvas.pixelColor(10, 60), QColor(Qt::red));
    QCOMPARE(canvas.pixelColor(55, 10), QColor(Qt::white)); // head
    QCOMPARE(canvas.pixelColor(55, 60), QColor(Qt::white)); // shaft
}

void tst_ResourcePicture::packWithoutPictureLeavesItEmpty()
{
    PackFixture packs;
    QVERIFY(packs.UseFrench());
    ResourcePicture logo;
    // Picture 132 exists in English, but a pack that lacks it gets no substitute.
    QVERIFY(!logo.LoadFromResource(CurrentResourceModule(), 132));
    QVERIFY(logo.picture.isNull());
    ResourcePicture background;
    QVERIFY(background.LoadFromResource(CurrentResourceModule(), 130));
    QCOMPARE(background.picture.size(), QSize(4, 3)); // the pack's own, not the English one

    const QImage blank = CanvasAtDpi(50, 50, Qt::black);
    QImage canvas = blank;
    PixRect target {10, 10, 10, 10};
    {
        QPainter dc(&canvas);
        QCOMPARE(logo.GetImageSize(dc), QSize(0, 0));
        QVERIFY(logo.Render(target, dc));
    }
    QCOMPARE(canvas, blank);
    // The empty target takes the size 0 by 0 as its right and bottom, which puts them before its
    // corner at 10,10. The extra parentheses keep the commas inside the braces from splitting the
    // macro's arguments.
    QCOMPARE(target, (PixRect {10, 10, 0, 0}));
}

void tst_ResourcePicture::garbageLoadEmptiesTheRecord()
{
    ResourcePicture picture;
    // A good picture goes in first, so that the null picture after the failed load proves the old
    // one was dropped.
    QVERIFY(picture.LoadFromResource(ResourceModule::English(), 130));
    QFile garbage(QStringLiteral(ZAVORA_FIXTURES "/display/garbage.gif"));
    QVERIFY(garbage.open(QIODevice::ReadOnly));
    QVERIFY(!picture.LoadFromStream(garbage.readAll()));
    QVERIFY(picture.picture.isNull());

    const QImage blank = CanvasAtDpi(50, 50, Qt::black);
    QImage canvas = blank;
    PixRect target {0, 0, 40, 40};
    {
        QPainter dc(&canvas);
        QCOMPARE(picture.GetImageSize(dc), QSize(0, 0));
        picture.Render(target, dc);
    }
    QCOMPARE(canvas, blank);
    QVERIFY(!picture.LoadFromStream(QByteArray()));
}

void tst_ResourcePicture::himetricToLogical_data()
{
    QTest::addColumn<QSize>("himetric");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("pixels");
    QTest::newRow("one inch at 96") << QSize(2540, 2540) << 96 << QSize(96, 96);
    QTest::newRow("half inch at 96") << QSize(1270, 635) << 96 << QSize(48, 24);
    QTest::newRow("one inch at 120") << QSize(2540, 5080) << 120 << QSize(120, 240);
    // An inch is 2540 units, so 13 * 96 / 2540 = 0.49 gives 0, while 14 in the next row makes 0.53
    // and gives 1.
    QTest::newRow("rounds down below half") << QSize(13, 13) << 96 << QSize(0, 0);
    QTest::newRow("rounds up from half") << QSize(14, 14) << 96 << QSize(1, 1);
    QTest::newRow("negative rounds away from zero") << QSize(-14, -2540) << 96 << QSize(-1, -96);
    // 28470 * 96 / 2540 = 1076.03 and 19342 * 96 / 2540 = 731.04, which round to the pixel size
    // expected of picture 130 above.
    QTest::newRow("background width") << QSize(28470, 19342) << 96 << QSize(1076, 731);
}

void tst_ResourcePicture::himetricToLogical()
{
    QFETCH(QSize, himetric);
    QFETCH(int, dpi);
    QFETCH(QSize, pixels);
    // The conversion overwrites its argument, hence the copy of the fetched value.
    QSize size = himetric;
    HimetricToLogical(size, dpi, dpi);
    QCOMPARE(size, pixels);
}

QTEST_MAIN(tst_ResourcePicture)
#include "tst_ResourcePicture.moc"
