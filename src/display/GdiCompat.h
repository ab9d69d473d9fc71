#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>

// A colour as the drawing code of the boxes stores it: 0x00BBGGRR, red in the low byte.
using ColorRef = std::uint32_t;

// The one way from a ColorRef to a QColor (QColor(uint) would read it as 0xRRGGBB and swap red
// and blue).
inline QColor ToQColor(ColorRef c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// A pixel rectangle whose right and bottom edges lie just outside it, as the boxes' geometry is
// written. Convert to QRect only when drawing, never through QRect::right()/bottom().
struct PixRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    // The same pixels as `rect`; an empty QRect gives the empty rectangle at (0, 0).
    static PixRect FromQRect(const QRect& rect)
    {
        if (rect.isEmpty())
            return {};
        return {rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()};
    }
    bool operator==(const PixRect&) const = default;
};

// Text layout flags of the boxes, bit for bit as the templates and tables give them.
namespace TextFormat {
inline constexpr unsigned Left = 0x0;
inline constexpr unsigned Center = 0x1;
inline constexpr unsigned Right = 0x2;
inline constexpr unsigned VCenter = 0x4;
inline constexpr unsigned Bottom = 0x8;
inline constexpr unsigned WordBreak = 0x10;
inline constexpr unsigned SingleLine = 0x20;
inline constexpr unsigned NoClip = 0x100;
inline constexpr unsigned NoPrefix = 0x800;
} // namespace TextFormat

// The Qt alignment and text flags for a set of the flags above. Vertical centring and bottom
// alignment only take effect on a single line, and without NoPrefix an '&' marks a mnemonic.
int ToQtTextFlags(unsigned textFormat);

// trunc(length * factor) with the factor rounded to single precision and the product taken in
// double precision (0.04 of 800 is 31). Saturates at the int range; NaN gives 0.
int TruncScaled(int length, float factor);
// trunc(value) toward zero, saturating at the int range; NaN gives 0.
int TruncToInt(double value);

// The size of one character cell chosen by the font fitting: its height and average width in
// pixels, both as they go into the font.
struct FontCell {
    int height = 0;
    int width = 0;
    bool operator==(const FontCell&) const = default;
};

// The last step of every font fitting: ch = trunc(cw / aspect); when ch exceeds maxHeight, the
// height is maxHeight and the width trunc(maxHeight * aspect).
FontCell ClampCell(int charWidth, float aspect, int maxHeight);

// A font made from a cell height (ascent plus descent), an average character width and a weight
// on the 100..900 scale. Holds the cell it was made for.
struct GdiFont {
    QFont font;
    FontCell cell;
};

// The font for a cell, or nothing when the cell height is 0 or less (such a font cannot be
// drawn with). A width of 0 or less keeps the face's own proportions.
std::optional<GdiFont> MakeGdiFont(const QString& face, FontCell cell, int weight);
