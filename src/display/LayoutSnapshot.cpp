#include "LayoutSnapshot.h"

#include "BaseChart.h"
#include "BoxGrid.h"
#include "ChartBox.h"
#include "ColumnBox.h"
#include "ColumnBoxCell.h"
#include "DriveThruColumn.h"
#include "FieldBox.h"
#include "HeaderBanner.h"
#include "PieChart.h"
#include "ScreenLayout.h"
#include "XYChart.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cmath>

namespace {

int PenMargin(const Box& box)
{
    return box.pen ? std::max(1, TruncToInt(std::ceil(box.pen->widthF() / 2))) + 1 : 1;
}

bool IsOpaque(const std::optional<QBrush>& brush)
{
    return brush && brush->style() == Qt::SolidPattern && brush->color().alpha() == 255;
}

void WritePen(QDataStream& out, const std::optional<QPen>& pen)
{
    out << bool(pen);
    if (pen)
        out << *pen;
}

void WriteBrush(QDataStream& out, const std::optional<QBrush>& brush)
{
    out << bool(brush);
    if (brush)
        out << *brush;
}

void WriteFont(QDataStream& out, const std::optional<GdiFont>& font)
{
    out << bool(font);
    if (font)
        out << font->font;
}

void WriteFrame(QDataStream& out, const Box& box)
{
    out << box.rect.left << box.rect.top << box.rect.right << box.rect.bottom;
    WritePen(out, box.pen);
    WriteBrush(out, box.brush);
}

void WriteField(QDataStream& out, const FieldBox& field)
{
    WriteFrame(out, field);
    out << field.showValue << field.hasCaption << field.textFormat << field.valueText << field.valueColour
        << field.captionText << field.captionColour;
    out << field.captionRect.left << field.captionRect.top << field.captionRect.right << field.captionRect.bottom;
    WriteFont(out, field.valueFont);
    WriteFont(out, field.captionFont);
    WriteBrush(out, field.captionBrush);
    if (const auto* cell = dynamic_cast<const ColumnBoxCell*>(&field))
        for (const ColumnSpec& spec : cell->columns)
            out << spec.text << spec.colour << spec.drawTextFormat << spec.widthPercent;
}

// The data a built chart draws: the values and colours of each data set of each layer, or the
// pie's shares.
void WriteChartData(QDataStream& out, const chart::BaseChart* built)
{
    out << bool(built);
    if (const auto* xy = dynamic_cast<const chart::XYChart*>(built)) {
        out << xy->layerCount();
        for (int i = 0; i < xy->layerCount(); ++i) {
            const chart::Layer& layer = xy->layer(i);
            out << int(layer.kind()) << layer.dataSetCount();
            for (int j = 0; j < layer.dataSetCount(); ++j) {
                const chart::DataSet& set = layer.dataSet(j);
                out << set.color() << quint32(set.values().size());
                for (double v : set.values())
                    out << v;
                out << quint32(set.pointColors().size());
                for (chart::Color c : set.pointColors())
                    out << c;
            }
        }
    } else if (const auto* pie = dynamic_cast<const chart::PieChart*>(built)) {
        out << quint32(pie->values().size());
        for (double v : pie->values())
            out << v;
    }
}

// Everything a box's drawing depends on besides the display values the settings hold, which only
// change with a reload.
QByteArray LookOf(const Box& box)
{
    QByteArray look;
    QDataStream out(&look, QIODevice::WriteOnly);
    if (const auto* field = dynamic_cast<const FieldBox*>(&box)) {
        WriteField(out, *field);
    } else if (const auto* column = dynamic_cast<const ColumnBox*>(&box)) {
        WriteFrame(out, *column);
        out << column->footerShown;
        for (const auto& row : column->rows)
            WriteField(out, *row);
        if (column->footerShown)
            WriteField(out, column->footer);
    } else if (const auto* chart = dynamic_cast<const ChartBox*>(&box)) {
        // A chart is built anew at every refresh, from the series and the settings below; its
        // axes and zones follow from those. Its data is taken from the chart itself: the daily
        // reset trims the series after the chart has taken them, so the chart on show may hold
        // more than the series, and the next chart, built from the trimmed series, must be drawn.
        WriteFrame(out, *chart);
        WriteChartData(out, chart->GetChart());
        out << chart->chartType << chart->firstLabel << chart->topZone << chart->labelCount << chart->valueMode
            << chart->gradeMode << chart->averageMode << chart->yMin << chart->yMax;
        out << quint32(chart->values.size());
        for (double v : chart->values)
            out << v;
        out << quint32(chart->averages.size());
        for (double v : chart->averages)
            out << v;
        out << quint32(chart->colours.size());
        for (int v : chart->colours)
            out << v;
        out << quint32(chart->zoneLimits.size());
        for (int v : chart->zoneLimits)
            out << v;
        out << chart->showCaption << chart->captionText << chart->captionColour;
        WriteFont(out, chart->captionFont);
        WritePen(out, chart->captionPen);
        WriteBrush(out, chart->captionBrush);
    } else {
        WriteFrame(out, box);
    }
    return look;
}

} // namespace

QRect PaintBounds(const Box& box)
{
    QRect bounds = box.rect.ToQRect();
    if (const auto* field = dynamic_cast<const FieldBox*>(&box)) {
        if (field->hasCaption)
            bounds |= field->captionRect.ToQRect();
    } else if (const auto* chart = dynamic_cast<const ChartBox*>(&box)) {
        if (chart->showCaption)
            bounds |= chart->captionRect.ToQRect();
        // The chart's picture has the size it was built with, drawn from the box's top-left.
        if (const chart::BaseChart* built = chart->GetChart())
            bounds |= QRect(chart->rect.left, chart->rect.top, built->width(), built->height());
    } else if (const auto* column = dynamic_cast<const ColumnBox*>(&box)) {
        for (const auto& row : column->rows)
            bounds |= PaintBounds(*row);
        bounds |= PaintBounds(column->footer);
    }
    const int margin = PenMargin(box);
    return bounds.normalized().adjusted(-margin, -margin, margin, margin);
}

QRegion OpaqueArea(const ScreenLayout& layout)
{
    QRegion area;
    const auto add = [&area](const Box* box) {
        if (box && IsOpaque(box->brush))
            area += box->rect.ToQRect();
    };
    if (layout.showHeader && layout.header)
        add(layout.header->background.get());
    for (const auto* column : {layout.showLeftColumn ? layout.leftColumn.get() : nullptr,
             layout.showRightColumn ? layout.rightColumn.get() : nullptr})
        if (column && !column->placeholder)
            add(column->background.get());
    if (layout.showGrid && layout.grid) {
        layout.grid->ForEachBox([&](const Box& box) {
            if (const auto* chart = dynamic_cast<const ChartBox*>(&box)) {
                // Black before there is a chart, then the chart's picture over the whole box when
                // the chart's own background is opaque.
                const chart::BaseChart* built = chart->GetChart();
                if (!built
                    || ((built->background() >> 24) == 0 && built->width() >= box.rect.Width()
                        && built->height() >= box.rect.Height()))
                    area += box.rect.ToQRect();
                return;
            }
            add(&box);
        });
    }
    return area;
}

LayoutSnapshot::LayoutSnapshot(const ScreenLayout& layout)
{
    const auto add = [this](const Box* box) {
        if (!box)
            return;
        const QRect bounds = PaintBounds(*box);
        parts.push_back({box, bounds, LookOf(*box)});
        all |= bounds;
    };
    if (layout.showHeader && layout.header) {
        add(layout.header->background.get());
        add(layout.header->title.get());
        add(layout.header->status.get());
    }
    for (const auto* column : {layout.showLeftColumn ? layout.leftColumn.get() : nullptr,
             layout.showRightColumn ? layout.rightColumn.get() : nullptr}) {
        if (!column)
            continue;
        add(column->background.get());
        add(column->title.get());
        for (const auto& car : column->cars)
            add(car.get());
    }
    if (layout.showGrid && layout.grid)
        layout.grid->ForEachBox([&add](const Box& box) { add(&box); });
}

QRegion LayoutSnapshot::Changed(const LayoutSnapshot& before, const LayoutSnapshot& after)
{
    if (before.parts.size() != after.parts.size())
        return QRegion(before.all | after.all);
    QRegion changed;
    for (size_t i = 0; i < before.parts.size(); ++i) {
        const Part& a = before.parts[i];
        const Part& b = after.parts[i];
        if (a.part != b.part)
            return QRegion(before.all | after.all);
        if (a.bounds != b.bounds || a.look != b.look)
            changed += a.bounds | b.bounds;
    }
    return changed;
}
