/*
 * Shows one side's events as a table whose row count is fixed at construction. Geometry is held in
 * percent: the constructor and RelayoutRows set it, and Layout turns it into pixels, box first and
 * then the rows and footer inside it. Update first settles whether the footer shows, because that
 * changes the row heights, then fills the rows from the events in order and blanks those left
 * over. The rows share one character count, so that they are fitted alike. Draw paints from the
 * pixel rectangles of the last Layout.
 */
#include "ColumnBox.h"

#include "DataPacket.h"
#include "DisplayValues.h"
#include "TextHelpers.h"

#include <QDataStream>
#include <QPainter>

#include <algorithm>

namespace {

// A ColorRef holds red in its lowest byte, so this is a dark blue: red 1A, green 1E, blue 4D.
constexpr ColorRef columnBackground = 0x4D1E1A;
constexpr ColorRef white = 0xFFFFFF;

// Name, time, average and percent, in the order Update indexes them. The widths add up to 100
// here; the cell's constructor shrinks them to make room for the gaps.
std::vector<ColumnSpec> StandardColumns()
{
    const unsigned right = TextFormat::Right | TextFormat::VCenter | TextFormat::SingleLine;
    return {
        {TextFormat::VCenter | TextFormat::SingleLine, QString(), white, 40},
        {right, QString(), white, 20},
        {right, QString(), white, 20},
        {right, QString(), white, 20},
    };
}

} // namespace

// Four rows give (100 - 24) * 23 / 100 = 17.48 with the footer and (100 - 20) * 25 / 100 = 20
// without it. With the footer, 16 rows still get 0.23 each, and 17 reach 0.
float ColumnRowHeight(int rowCount, bool footerShown)
{
    // No rows (the wizard makes such boxes only to write them) would divide by zero.
    if (rowCount <= 0)
        return 0;
    const float gaps = float((footerShown ? 6 : 5) * rowCount);
    const float share = (footerShown ? 92.0f : 100.0f) / float(rowCount);
    const float h = (100.0f - gaps) * share / 100.0f;
    // Rows past what fits would get negative heights; they stop at nothing.
    return std::max(h, 0.0f);
}

ColumnBox::ColumnBox(float width_, float height_, int rowCount, BoxOrientation orientation_)
    : Box(0, 0, width_, height_, BoxKind::Column, orientation_)
    , footer(0, 0, 0, 0, true, true, CaptionPosition::Bottom, BoxOrientation::None)
{
    brush = SolidBrush(columnBackground);

    // The count comes unchecked from the settings; from 20 rows on every row is 0 high, so rows
    // beyond this bound would only cost memory (two billion of them would exhaust it).
    constexpr int maxRows = 1000;
    // The lower bound matters as well: a negative count cast to size_t would make reserve throw.
    rowCount = std::clamp(rowCount, 0, maxRows);
    const float h = ColumnRowHeight(rowCount, true);
    rows.reserve(size_t(rowCount));
    for (int i = 0; i < rowCount; ++i) {
        // The top margin and the gap under a row are 4 percent each. Four rows of 17.48 start at
        // 4, 25.48, 46.96 and 68.44.
        auto cell = std::make_unique<ColumnBoxCell>(StandardColumns(), 0.0f, 4 + float(i) * (h + 4), 100.0f, h);
        cell->hasCaption = false;
        cell->showValue = true;
        cell->brush = SolidBrush(columnBackground);
        rows.push_back(std::move(cell));
    }
    footer.x = 2;
    footer.width = 96;
    footer.height = 8;
    // The footer takes the place of the next row: 4 + 4 * 21.48 = 89.92 for four rows, so with its
    // height of 8 it ends at 97.92, inside the box.
    footer.y = 4 + float(rowCount) * (h + 4);
}

float ColumnBox::RowHeight() const
{
    return ColumnRowHeight(int(rows.size()), footerShown);
}

// Changes percentages only; the pixel rectangles stay as they were until the next Layout. It must
// use the same 4 percent steps as the constructor.
void ColumnBox::RelayoutRows()
{
    const float h = RowHeight();
    for (size_t i = 0; i < rows.size(); ++i) {
        ColumnBoxCell& cell = *rows[i];
        cell.x = 0;
        cell.y = 4 + float(i) * (h + 4);
        cell.width = 100;
        cell.height = h;
    }
}

void ColumnBox::Layout(const PixRect* area)
{
    if (!area)
        return;
    // Kept for Update, which has no area of its own when the footer toggles.
    lastArea = *area;
    // The box's own rectangle has to be ready before the rows and footer, which are placed in
    // percent of it.
    rect = PercentRect(*area);
    OutlineRect();
    for (const auto& cell : rows)
        cell->Layout(&rect);
    footer.Layout(&rect);
}

void ColumnBox::Draw(QPainter& dc)
{
    DrawFrame(dc);
    for (const auto& cell : rows)
        cell->Draw(dc);
    if (footerShown)
        footer.Draw(dc);
}

void ColumnBox::Update(const SideRecord& sideRecord)
{
    if (sideRecord.present != footerShown) {
        footerShown = sideRecord.present;
        RelayoutRows();
        // The area is the one last handed to Layout: rebuilding it from rect would lose pixels
        // to truncation at every toggle.
        Layout(&lastArea);
    }

    std::vector<EventRecord> events;
    sideRecord.GetEventsInOrder(events);
    // Events beyond the last row are not shown.
    const size_t filled = std::min(rows.size(), events.size());

    struct RowTexts {
        QString time;
        QString average;
        QString percent;
    };
    // The texts are formatted in a pass of their own because the longest row must be known before
    // the first SetColumn; otherwise the fonts would be refitted as the maximum grew.
    std::vector<RowTexts> texts(filled);
    int charCount = 0;
    for (size_t i = 0; i < filled; ++i) {
        const EventRecord& ev = events[i];
        texts[i] = {FormatTime(ev.time), FormatTime(ev.average), FormatPercent(ev.grades[GradeA].percent)};
        const auto length
            = int(ev.name.size() + texts[i].time.size() + texts[i].average.size() + texts[i].percent.size());
        charCount = std::max(charCount, length);
    }

    for (size_t i = 0; i < filled; ++i) {
        const EventRecord& ev = events[i];
        ColumnBoxCell& cell = *rows[i];
        cell.SetColumn(ev.name, white, charCount, 0);
        // A time of 0 leaves the field blank, though its formatted text still counts towards the
        // row length.
        cell.SetColumn(ev.time == 0 ? QString() : texts[i].time, GradeColorRefs[GradeOf(ev.time, ev)], charCount, 1);
        cell.SetColumn(texts[i].average, GradeColorRefs[GradeOf(ev.average, ev)], charCount, 2);
        cell.SetColumn(texts[i].percent, white, charCount, 3);
    }
    // Rows without an event this time are blanked, so no stale time looks live.
    for (size_t i = filled; i < rows.size(); ++i) {
        // Colour 0 keeps the column's colour, and passing the same count keeps a blanked row's
        // font in step with the filled ones.
        for (int c = 0; c < int(rows[i]->columns.size()); ++c)
            rows[i]->SetColumn(QString(), 0, charCount, c);
    }

    if (footerShown) {
        const QString gap = QStringLiteral("      ");
        footer.SetText(LoadText(157) + QStringLiteral("  %1").arg(sideRecord.carsInLane) + gap + LoadText(155)
                + QStringLiteral("  %1").arg(sideRecord.totalCars) + gap + LoadText(156)
                + QStringLiteral("  %1").arg(sideRecord.pullouts),
            0);
    } else {
        footer.SetText(QString(), 0);
    }
}

QString ColumnBox::ToXml()
{
    // One arg call with three texts fills the places in a single pass, so a "%1" inside the
    // information or side text is not replaced.
    return QStringLiteral("\n<box%1 box_type=\"columnBox\">\n<event>ALL</event>\n<information>%2</information>\n"
                          "<side>%3</side>\n</box>")
        .arg(XmlSizeAndOrientation(), XmlEscape(KeywordFromLabel(information)), XmlEscape(side));
}

void ColumnBox::WriteLook(QDataStream& out) const
{
    Box::WriteLook(out);
    // Written ahead of the rows, so the stream tells whether the footer's look follows them.
    out << footerShown;
    for (const auto& row : rows)
        row->WriteLook(out);
    if (footerShown)
        footer.WriteLook(out);
}

QRect ColumnBox::PaintArea() const
{
    QRect area = rect.ToQRect();
    for (const auto& row : rows)
        area |= PaintBounds(*row);
    // Counted even while the footer is hidden, so the area still covers what it drew before it was
    // hidden.
    area |= PaintBounds(footer);
    return area;
}
