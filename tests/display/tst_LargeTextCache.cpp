#include "Canvas.h"
#include "FieldBox.h"
#include "GdiCompat.h"
#include "LargeTextCache.h"
#include "Pixels.h"
#include "TextHelpers.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTest>
#include <QTransform>

namespace {

// Qt's own outline fill comes out a few steps lighter or darker on some edge pixels depending on
// where in the target the outline lies, and the premultiplied blend of the image rounds once more;
// a stale or misplaced text differs by most of the colour's range.
constexpr int edgeRounding = 8;

const QColor canvasColour(20, 20, 40);

QFont PixelFont(const QString& family, int pixelSize, int weight = 400, int stretch = 100)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    font.setStretch(stretch);
    return font;
}

struct TextCall {
    QRect rect;
    int flags = 0;
    QString text;
    QFont font;
    QColor colour;
};

// The canvas with Qt's own drawText of `call` under `clip` (none when empty) and `transform`.
QImage DrawnByQt(
    const TextCall& call, QSize size, const QRegion& clip = QRegion(), const QTransform& transform = QTransform())
{
    QImage image = Canvas(size.width(), size.height(), canvasColour);
    QPainter painter(&image);
    painter.setTransform(transform);
    if (!clip.isEmpty())
        painter.setClipRegion(clip);
    painter.setFont(call.font);
    painter.setPen(call.colour);
    painter.drawText(call.rect, call.flags, call.text);
    return image;
}

// The canvas with `call` drawn through `cache` under `clip` (none when empty) and `transform`.
QImage DrawnByCache(LargeTextCache& cache, const TextCall& call, QSize size, const QRegion& clip = QRegion(),
    const QTransform& transform = QTransform())
{
    QImage image = Canvas(size.width(), size.height(), canvasColour);
    QPainter painter(&image);
    painter.setTransform(transform);
    if (!clip.isEmpty())
        painter.setClipRegion(clip);
    cache.Draw(painter, call.rect, call.flags, call.text, call.font, call.colour);
    return image;
}

// How many pixels differ from the canvas colour: text was drawn where this is not 0.
int PixelsDrawn(const QImage& image)
{
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += image.pixelColor(x, y) == canvasColour ? 0 : 1;
    return drawn;
}

const int centred = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;

} // namespace

Q_DECLARE_METATYPE(TextCall)

class tst_LargeTextCache : public QObject {
    Q_OBJECT

private slots:
    void looksAsQtDrawsIt_data();
    void looksAsQtDrawsIt();
    void changeIsDrawnAnew_data();
    void changeIsDrawnAnew();
    void memoryStaysWithinBound();
    void boxesDrawThroughTheBoundedCache();
    void paintsOnlyInsideTheClip_data();
    void paintsOnlyInsideTheClip();
};

void tst_LargeTextCache::looksAsQtDrawsIt_data()
{
    QTest::addColumn<TextCall>("call");
    QTest::addColumn<bool>("cached");
    QTest::addColumn<QTransform>("transform");
    const QRect box(10, 10, 420, 220);
    QTest::newRow("time, serif 64 px") << TextCall {box, centred, "1:15", PixelFont("DejaVu Serif", 64), Qt::green}
                                       << true << QTransform();
    QTest::newRow("time, sans bold 150 px, narrowed")
        << TextCall {box, centred, "12:05", PixelFont("DejaVu Sans", 150, 700, 60), QColor(0xE3, 0x70, 0x1A)} << true
        << QTransform();
    QTest::newRow("value, right, 96 px") << TextCall {box, Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine, "45%",
        PixelFont("Liberation Sans", 96), QColor(0x5C, 0xAC, 0xEE)}
                                         << true << QTransform();
    QTest::newRow("caption, mnemonic and slant") << TextCall {box, centred | Qt::TextShowMnemonic, "F&ry Wq",
        PixelFont("DejaVu Serif", 80, 400, 100), QColor(255, 255, 17)}
                                                 << true << QTransform();
    QTest::newRow("two lines, word wrap") << TextCall {box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
        "Drive Thru 2", PixelFont("DejaVu Sans", 70), Qt::white}
                                          << true << QTransform();
    QTest::newRow("wider than its box, not clipped") << TextCall {QRect(150, 60, 120, 100), centred | Qt::TextDontClip,
        "88:88", PixelFont("DejaVu Sans", 90), Qt::red}
                                                     << true << QTransform();
    QTest::newRow("wider than its box, clipped")
        << TextCall {QRect(150, 60, 120, 100), centred, "88:88", PixelFont("DejaVu Sans", 90), Qt::red} << true
        << QTransform();
    QTest::newRow("small text, Qt's own glyph cache")
        << TextCall {box, centred, "Morning shift", PixelFont("DejaVu Sans", 40), Qt::white} << false << QTransform();
    const TextCall time {box, centred, "3:07", PixelFont("DejaVu Sans", 100), Qt::white};
    QTest::newRow("painter moved by whole pixels") << time << true << QTransform::fromTranslate(-7, 3);
    QTest::newRow("painter moved between pixels") << time << false << QTransform::fromTranslate(0.5, 0.25);
    QTest::newRow("painter scaled") << time << false << QTransform::fromScale(0.8, 0.8);
    QTest::newRow("painter turned") << time << false << QTransform().rotate(3);
}

// The cached text is Qt's drawText within rounding, the first time (made) and the second (copied).
void tst_LargeTextCache::looksAsQtDrawsIt()
{
    QFETCH(TextCall, call);
    QFETCH(bool, cached);
    QFETCH(QTransform, transform);
    const QSize size(440, 240);
    const QImage expected = DrawnByQt(call, size, QRegion(), transform);
    QVERIFY(PixelsDrawn(expected) > 0);
    LargeTextCache cache;
    for (const char* pass : {"made", "copied"}) {
        const QImage drawn = DrawnByCache(cache, call, size, QRegion(), transform);
        const int difference = pixels::largestChannelDifference(drawn, expected);
        QVERIFY2(difference <= edgeRounding, qPrintable(QStringLiteral("%1: %2").arg(pass).arg(difference)));
    }
    QCOMPARE(cache.Count() > 0, cached);
}

void tst_LargeTextCache::changeIsDrawnAnew_data()
{
    QTest::addColumn<TextCall>("first");
    QTest::addColumn<TextCall>("second");
    const QRect box(0, 0, 300, 160);
    const TextCall first {box, centred, "1:15", PixelFont("DejaVu Sans", 110), Qt::green};
    TextCall second = first;
    second.text = "1:16";
    QTest::newRow("text") << first << second;
    second = first;
    second.colour = Qt::red;
    QTest::newRow("colour") << first << second;
    second = first;
    second.font.setWeight(QFont::Bold);
    QTest::newRow("font weight") << first << second;
    second = first;
    second.font.setPixelSize(100);
    QTest::newRow("font size") << first << second;
    second = first;
    second.flags = Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine;
    QTest::newRow("alignment") << first << second;
    second = first;
    second.rect = QRect(0, 0, 260, 160);
    QTest::newRow("box size") << first << second;
    second = first;
    second.rect = QRect(30, 0, 300, 160);
    QTest::newRow("same text moved") << first << second;
}

// A text drawn after another shows itself, never the pixels kept for the one before.
void tst_LargeTextCache::changeIsDrawnAnew()
{
    QFETCH(TextCall, first);
    QFETCH(TextCall, second);
    const QSize size(340, 170);
    LargeTextCache cache;
    DrawnByCache(cache, first, size);
    const QImage drawn = DrawnByCache(cache, second, size);
    const QImage expected = DrawnByQt(second, size);
    QVERIFY(pixels::largestChannelDifference(DrawnByQt(first, size), expected) > edgeRounding);
    QVERIFY(pixels::largestChannelDifference(drawn, expected) <= edgeRounding);
}

// Many different texts, as a lane's times over a day: the images held stay within the bound, the
// newest are kept and every one still looks right, also one larger than the whole bound.
void tst_LargeTextCache::memoryStaysWithinBound()
{
    constexpr qsizetype bound = 200 * 1024;
    LargeTextCache cache(bound);
    const QSize size(300, 300);
    const QFont font = PixelFont("DejaVu Sans", 120);
    for (int seconds = 0; seconds < 300; ++seconds) {
        const TextCall call {QRect(0, 0, 300, 150), centred, FormatTime(seconds), font, Qt::green};
        QImage image = Canvas(size.width(), size.height(), canvasColour);
        QPainter painter(&image);
        cache.Draw(painter, call.rect, call.flags, call.text, call.font, call.colour);
        painter.end();
        QVERIFY2(cache.Bytes() <= bound, qPrintable(QString::number(cache.Bytes())));
        if (seconds % 50 == 0)
            QVERIFY(pixels::largestChannelDifference(image, DrawnByQt(call, size)) <= edgeRounding);
    }
    QVERIFY(cache.Count() > 1);
    QVERIFY(cache.Bytes() > bound / 2);

    const TextCall huge {QRect(0, 0, 300, 300), centred, "8", PixelFont("DejaVu Sans", 290, 900), Qt::white};
    LargeTextCache tiny(1024);
    QVERIFY(pixels::largestChannelDifference(DrawnByCache(tiny, huge, size), DrawnByQt(huge, size)) <= edgeRounding);
    QCOMPARE(tiny.Count(), 0);
}

// The boxes draw their large texts through one cache, which stays within its bound over a
// day's worth of different values.
void tst_LargeTextCache::boxesDrawThroughTheBoundedCache()
{
    FieldBox box(0, 0, 100, 100, true, true, CaptionPosition::Bottom, BoxOrientation::None);
    box.SetValueFont(QStringLiteral("DejaVu Sans"), 0.46f, 700);
    const PixRect area {0, 0, 640, 400};
    box.Layout(&area);
    QImage image = Canvas(area.Width(), area.Height(), canvasColour);
    for (int seconds = 0; seconds < 400; ++seconds) {
        box.SetText(FormatTime(seconds), RgbToColorref(0x00FF00));
        QPainter painter(&image);
        box.Draw(painter);
        painter.end();
        QVERIFY(BoxTextCache().Bytes() <= LargeTextCache::defaultMaxBytes);
    }
    QVERIFY(box.valueFont && box.valueFont->font.pixelSize() >= LargeTextCache::outlineFromPixelSize);
    QVERIFY(BoxTextCache().Count() > 0);
}

void tst_LargeTextCache::paintsOnlyInsideTheClip_data()
{
    QTest::addColumn<QRegion>("clip");
    // Through the middle of the digits, as a repaint of one box beside another cuts them.
    QTest::newRow("one rectangle") << QRegion(60, 40, 90, 70);
    QTest::newRow("rectangles apart") << (QRegion(30, 20, 40, 120) | QRegion(120, 50, 100, 30));
    QTest::newRow("beside the text") << QRegion(0, 0, 8, 8);
}

// Under a clip the cached text paints the pixels Qt paints there and not one outside.
void tst_LargeTextCache::paintsOnlyInsideTheClip()
{
    QFETCH(QRegion, clip);
    const QSize size(300, 170);
    const TextCall call {QRect(0, 0, 300, 170), centred, "10:48", PixelFont("DejaVu Serif", 120), Qt::yellow};
    LargeTextCache cache;
    for (const char* pass : {"made", "copied"}) {
        const QImage drawn = DrawnByCache(cache, call, size, clip);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (!clip.contains(QPoint(x, y)) && drawn.pixelColor(x, y) != canvasColour)
                    QFAIL(qPrintable(QStringLiteral("%1: (%2, %3) painted outside the clip").arg(pass).arg(x).arg(y)));
        QVERIFY2(pixels::largestChannelDifference(drawn, DrawnByQt(call, size, clip)) <= edgeRounding, pass);
    }
    // The whole text under the clip comes from the image kept, not from a fallback to Qt.
    QCOMPARE(cache.Count(), 1);
}

QTEST_MAIN(tst_LargeTextCache)
#include "tst_LargeTextCache.moc"
