/*
 * Draws one table row as several texts side by side in a common font. The constructor scales the
 * column widths, Layout sets the pixel rectangle and fits the font to it, and Draw splits that
 * rectangle with ColumnSpans. The font depends on both the rectangle and maxChars, so Layout and
 * SetColumn each refit it when their part changes.
 */
#include "ColumnBoxCell.h"

#include "LargeTextCache.h"

#include <QDataStream>
#include <QPainter>

FontCell FitColumnCell(int maxChars, int w, int h, float aspect)
{
    // The 12 extra characters leave slack for gaps and uneven column lengths. A width of 400 and
    // 28 characters give (400 - 40) / 40 = 9 pixels per character.
    const int divisor = maxChars + 12;
    const int charWidth = divisor > 0 ? (w - TruncScaled(w, 0.1f)) / divisor : 0;
    return ClampCell(charWidth, aspect, h);
}

std::vector<std::pair<int, int>> ColumnSpans(const std::vector<ColumnSpec>& columns, const PixRect& cellRect)
{
    std::vector<std::pair<int, int>> spans;
    spans.reserve(columns.size());
    const int cellWidth = cellRect.Width();
    float position = 2; // percent, summed in single precision
    // In a cell 1000 wide, standard columns of 35.2 and 17.6 percent span 20 to 372 and 392 to
    // 568.
    for (const ColumnSpec& column : columns) {
        // Width times percent first, then the division: 2 percent of 1000 is 20, where the single
        // precision quotient 0.02 would give 19.
        const int left = cellRect.left + TruncToInt(double(cellWidth) * double(position) / 100.0);
        const int right = left + TruncToInt(double(cellWidth) * double(column.widthPercent) / 100.0);
        spans.emplace_back(left, right);
        position = position + column.widthPercent + 2;
    }
    return spans;
}

ColumnBoxCell::ColumnBoxCell(std::vector<ColumnSpec> columns_, float x_, float y_, float width_, float height_)
    : FieldBox(x_, y_, width_, height_, true, true, CaptionPosition::Bottom, BoxOrientation::None)
    , columns(std::move(columns_))
{
    const auto count = int(columns.size());
    if (count >= 1) {
        // Four columns give a scale of 0.88, so widths of 40 and 20 become 35.2 and 17.6. With the
        // margin and three gaps the last column ends at 96 percent.
        const float scale = float(100 - 2 * (count + 2)) / 100.0f;
        for (ColumnSpec& column : columns)
            column.widthPercent *= scale;
    }
}

void ColumnBoxCell::SetColumn(const QString& text, ColorRef colour, int charCount, int index)
{
    if (index < 0 || index >= int(columns.size()))
        return;
    columns[size_t(index)].text = text;
    // Refitting is skipped while the count stays the same. It uses the rectangle of the last
    // Layout, which fits the font again when the size changes.
    if (charCount != maxChars) {
        maxChars = charCount;
        CreateFont(rect.Width(), rect.Height());
    }
    if (colour != 0)
        columns[size_t(index)].colour = colour;
}

void ColumnBoxCell::CreateFont(int w, int h)
{
    valueFont = MakeGdiFont(valueFace, FitColumnCell(maxChars, w, h, fontAspect), fontWeight);
}

void ColumnBoxCell::Layout(const PixRect* area)
{
    if (!area)
        return;
    LayoutGeometry(*area);
    CreateFont(rect.Width(), rect.Height());
    if (hasCaption)
        CreateCaptionFont(rect.Width(), captionRect.Height());
}

void ColumnBoxCell::Draw(QPainter& dc)
{
    DrawFrame(dc);
    if (!showValue || !valueFont)
        return;
    const std::vector<std::pair<int, int>> spans = ColumnSpans(columns, rect);
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnSpec& column = columns[i];
        const PixRect area {spans[i].first, rect.top, spans[i].second, rect.bottom};
        DrawBoxText(dc, area.ToQRect(), ToQtTextFlags(column.drawTextFormat), column.text, valueFont->font,
            ToQColor(column.colour));
    }
}

void ColumnBoxCell::WriteLook(QDataStream& out) const
{
    FieldBox::WriteLook(out);
    for (const ColumnSpec& spec : columns)
        out << spec.text << spec.colour << spec.drawTextFormat << spec.widthPercent;
}
