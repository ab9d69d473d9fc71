#include "LargeTextCache.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <memory>

LargeTextCache::LargeTextCache(qsizetype maxBytes)
    : entries(maxBytes)
{
}

bool LargeTextCache::Cacheable(const QPainter& dc, const QFont& font)
{
    // A font sized in points (pixelSize() is -1) is not one of the boxes' and is left to Qt.
    if (font.pixelSize() < outlineFromPixelSize)
        return false;
    // The image holds the pixels for one place on the pixel grid: a move by whole pixels keeps
    // them, a scale (a high-density screen among others), a turn or a move between pixels does not.
    const QTransform& transform = dc.deviceTransform();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::floor(transform.dx())
        || transform.dy() != std::floor(transform.dy()))
        return false;
    return dc.backgroundMode() == Qt::TransparentMode && dc.compositionMode() == QPainter::CompositionMode_SourceOver;
}

LargeTextCache::Entry LargeTextCache::Render(
    const QRect& box, int flags, const QString& text, const QFont& font, const QColor& colour, bool antialiased)
{
    // Glyphs may reach past the text's advance and line height (a tail, an accent, a slant): the
    // image starts with room around them and is then cut to the pixels drawn.
    const QRect local(QPoint(0, 0), box.size());
    const int margin = font.pixelSize() / 2 + 2;
    QRect area = QFontMetrics(font).boundingRect(local, flags, text).adjusted(-margin, -margin, margin, margin);
    if (!(flags & Qt::TextDontClip))
        area &= local;
    if (area.isEmpty())
        return {};

    // White on black in the screen's format, which Qt fills faster than a premultiplied image:
    // each pixel then holds the text's coverage.
    QImage drawn(area.size(), QImage::Format_RGB32);
    drawn.fill(Qt::black);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::TextAntialiasing, antialiased);
    painter.translate(-area.topLeft());
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(local, flags, text);
    painter.end();

    // The rows and columns that hold a drawn pixel.
    const auto coverage = [](QRgb pixel) { return unsigned(qBlue(pixel)); };
    const int width = drawn.width();
    const int height = drawn.height();
    int left = width;
    int right = -1;
    int top = height;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        int first = 0;
        while (first < width && coverage(row[first]) == 0)
            ++first;
        if (first == width)
            continue;
        int last = width - 1;
        while (coverage(row[last]) == 0)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0)
        return {};

    // The colour times the coverage, premultiplied, rounded as Qt's paint engine rounds a fill.
    const QRect ink(QPoint(left, top), QPoint(right, bottom));
    QImage image(ink.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb rgba = colour.rgba();
    const QRgb full = qPremultiply(rgba);
    const auto scaled = [](unsigned value, unsigned by) {
        const unsigned t = value * by + 128;
        return int((t + (t >> 8)) >> 8);
    };
    for (int y = 0; y < ink.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(drawn.constScanLine(top + y)) + left;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < ink.width(); ++x) {
            // Most pixels lie wholly outside or inside the glyphs.
            const unsigned covered = coverage(in[x]);
            if (covered == 0) {
                out[x] = 0;
            } else if (covered == 255) {
                out[x] = full;
            } else {
                const auto a = unsigned(scaled(unsigned(qAlpha(rgba)), covered));
                out[x] = qRgba(scaled(unsigned(qRed(rgba)), a), scaled(unsigned(qGreen(rgba)), a),
                    scaled(unsigned(qBlue(rgba)), a), int(a));
            }
        }
    }
    return {image, area.topLeft() + ink.topLeft()};
}

void LargeTextCache::Draw(
    QPainter& dc, const QRect& rect, int flags, const QString& text, const QFont& font, const QColor& colour)
{
    dc.setFont(font);
    dc.setPen(colour);
    if (!Cacheable(dc, font)) {
        dc.drawText(rect, flags, text);
        return;
    }
    const bool antialiased = dc.testRenderHint(QPainter::TextAntialiasing);
    Key key {text, font.key(), colour.rgba(), flags, rect.size(), antialiased};
    const Entry* entry = entries.object(key);
    std::unique_ptr<Entry> tooLarge;
    if (!entry) {
        auto made = std::make_unique<Entry>(Render(rect, flags, text, font, colour, antialiased));
        // The key's texts count too, so that texts with no pixels to keep cannot pile up unbounded.
        const qsizetype cost = made->image.sizeInBytes() + qsizetype(sizeof(Key) + sizeof(Entry))
            + (key.text.size() + key.font.size()) * qsizetype(sizeof(QChar));
        if (cost > entries.maxCost()) {
            // Drawn this once from the image already made; it is not kept.
            tooLarge = std::move(made);
            entry = tooLarge.get();
        } else {
            entry = made.get();
            entries.insert(std::move(key), made.release(), cost);
        }
    }
    if (!entry->image.isNull())
        dc.drawImage(rect.topLeft() + entry->offset, entry->image);
}

LargeTextCache& BoxTextCache()
{
    static LargeTextCache cache;
    return cache;
}

void DrawBoxText(
    QPainter& dc, const QRect& rect, int flags, const QString& text, const QFont& font, const QColor& colour)
{
    BoxTextCache().Draw(dc, rect, flags, text, font, colour);
}
