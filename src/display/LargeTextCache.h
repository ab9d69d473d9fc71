#pragma once

#include <QCache>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <QtGlobal>

class QFont;
class QPainter;

// Keeps text that Qt would fill as outlines on every paint as small ready-made images.
//
// Qt's paint engine holds glyphs below 64 pixels in a cache of bitmaps and fills every larger
// glyph from its outline, each time it is drawn: the drive-thru times and the big values cost more
// than the rest of the window together. Here such a text is drawn once with Qt's own drawText into
// an image just large enough for its pixels, and later draws of the same text, font, colour,
// flags and box size copy that image through the painter, clip and all. The look is Qt's within
// the rounding of one premultiplied blend.
//
// Use it from the GUI thread only, like the painters that draw with it.
class LargeTextCache {
public:
    // Text from this pixel size up is filled as outlines by Qt (its glyph cache ends below it).
    static constexpr int outlineFromPixelSize = 64;
    // Enough for the large texts of a full-screen display (two lanes of cars, the values and
    // captions) with room for the new ones of a few packets, small beside the window's own
    // backing store.
    static constexpr qsizetype defaultMaxBytes = 512 * 1024;

    // A cache whose images together take at most `maxBytes`; the least recently drawn go first.
    explicit LargeTextCache(qsizetype maxBytes = defaultMaxBytes);

    // Draws as dc.drawText(rect, flags, text) with `font` and a pen of `colour` would (and leaves
    // both set on the painter). Text below the outline size, and painters that scale, turn, sit
    // between pixels, fill the text's background or do not blend over, are left to drawText.
    void Draw(QPainter& dc, const QRect& rect, int flags, const QString& text, const QFont& font, const QColor& colour);

    // Bytes held now: the images and their keys.
    qsizetype Bytes() const { return entries.totalCost(); }
    qsizetype MaxBytes() const { return entries.maxCost(); }
    // How many texts are held.
    qsizetype Count() const { return entries.size(); }

private:
    struct Key {
        QString text;
        QString font; // QFont::key(): family, size, weight, stretch and style
        QRgb colour = 0;
        int flags = 0;
        QSize size;
        bool antialiased = true;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& key, size_t seed = 0)
        {
            return qHashMulti(
                seed, key.text, key.font, key.colour, key.flags, key.size.width(), key.size.height(), key.antialiased);
        }
    };
    // The text's pixels, premultiplied, and where they go relative to the box's top left.
    struct Entry {
        QImage image;
        QPoint offset;
    };

    static bool Cacheable(const QPainter& dc, const QFont& font);
    static Entry Render(
        const QRect& box, int flags, const QString& text, const QFont& font, const QColor& colour, bool antialiased);

    QCache<Key, Entry> entries;
};

// The cache the boxes draw their texts through.
LargeTextCache& BoxTextCache();

// Draws the text of a box (a value, a caption, a column of a car's line) through the display's
// one LargeTextCache; see LargeTextCache::Draw.
void DrawBoxText(
    QPainter& dc, const QRect& rect, int flags, const QString& text, const QFont& font, const QColor& colour);
