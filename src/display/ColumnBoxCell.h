#pragma once

#include "FieldBox.h"

#include <vector>

// One column of a column box row.
struct ColumnSpec {
    unsigned drawTextFormat = 0;
    QString text;
    ColorRef colour = 0xFFFFFF;
    float widthPercent = 0; // of the cell's width
};

// A row of a column box: a field box that draws its columns' texts side by side instead of one
// value, all in one font fitted to the longest row of the box.
class ColumnBoxCell : public FieldBox {
public:
    // Takes over the columns; their widths shrink by (100 - 2 (c + 2)) / 100 for c columns so
    // the gaps between them fit.
    ColumnBoxCell(std::vector<ColumnSpec> columns, float x, float y, float width, float height);

    // Stores the column's text; refits the font when the character count differs from the one
    // the font was fitted on; colour 0 keeps the column's colour. An index outside the columns
    // changes nothing.
    void SetColumn(const QString& text, ColorRef colour, int charCount, int index);
    void CreateFont(int w, int h);

    void Layout(const PixRect* area) override;
    void Draw(QPainter& dc) override;
    void WriteLook(QDataStream& out) const override;

    std::vector<ColumnSpec> columns;
    int maxChars = 0;
};

// The cell font's cell for a longest row of maxChars characters: width
// (W - trunc(0.1 W)) / (maxChars + 12), then the height from the aspect, clamped to H.
FontCell FitColumnCell(int maxChars, int w, int h, float aspect);

// The pixel span [left, right) of each column of a cell drawn into a rectangle: a 2 percent
// margin, then each column's width followed by a 2 percent gap.
std::vector<std::pair<int, int>> ColumnSpans(const std::vector<ColumnSpec>& columns, const PixRect& cellRect);
