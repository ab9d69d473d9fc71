/*
 * Divides the display area among the header, the side columns and the grid, and passes painting,
 * packet data and selection edits on to them. Creating a part does not set its show flag, and
 * Arrange must run before Draw so that the parts have rectangles. Clear drops the parts and resets
 * the show flags, but leaves sideAOnLeft, driveThruWidth and gridArea as they were.
 */
#include "ScreenLayout.h"

#include "DataPacket.h"

#include <QPainter>
#include <QRegion>

ScreenLayout::ScreenLayout() = default;

ScreenLayout::~ScreenLayout() = default;

void ScreenLayout::CreateHeader()
{
    header = std::make_unique<HeaderBanner>();
}

void ScreenLayout::CreateGrid(BoxGrid::Strips strips, GridFlow flow)
{
    // The old grid is destroyed before the new one is built. The strips own their boxes through
    // unique_ptr, so they can only be moved in.
    grid.reset();
    grid = std::make_unique<BoxGrid>();
    grid->SetBoxes(std::move(strips), flow);
}

void ScreenLayout::CreateLeftColumn(int carCount, bool placeholder)
{
    leftColumn.reset();
    leftColumn = std::make_unique<DriveThruColumn>(ColumnEdge::Left, carCount, placeholder);
}

void ScreenLayout::CreateRightColumn(int carCount, bool placeholder)
{
    rightColumn.reset();
    rightColumn = std::make_unique<DriveThruColumn>(ColumnEdge::Right, carCount, placeholder);
}

void ScreenLayout::Arrange(const PixRect* area)
{
    if (!area)
        return;
    // The header is laid out from the full area; the columns and the grid work on this copy, whose
    // top moves down below the header.
    PixRect r = *area;
    float top = 0;
    float height = 100;
    if (showHeader && header) {
        header->Arrange(area);
        r.top += TruncScaled(area->bottom - area->top, 0.04f);
        top = 4;
        height = 96;
    }
    // A width of -1 (three or more drive-thrus) or above 50 would invert or overlap the columns.
    const float columnWidth = float(DriveThruLayoutWidth(driveThruWidth));
    // These percentages move only for a column that is shown, so a hidden column's width goes to
    // the grid.
    float left = 0;
    float right = 100;
    if (showLeftColumn && leftColumn) {
        left = columnWidth;
        leftColumn->Layout(&r, driveThruWidth);
    }
    if (showRightColumn && rightColumn) {
        right = 100 - columnWidth;
        rightColumn->Layout(&r, driveThruWidth);
    }
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    // With both columns 20 percent wide and r running from 0 to 1024, the grid runs from 204 to
    // 819, fractions cut off.
    gridArea.left = r.left + TruncToInt(left / 100.0 * w);
    gridArea.right = r.left + TruncToInt(right / 100.0 * w);
    // With the header shown and r running from 40 to 1010, h is 970: the top is 40 + 19 = 59 and
    // the bottom 59 + 931 = 990.
    gridArea.top = r.top + TruncToInt(0.5 * top / 100.0 * h);
    gridArea.bottom = gridArea.top + TruncToInt(height / 100.0 * h);
    if (showGrid && grid)
        grid->LayoutAll(&gridArea);
}

void ScreenLayout::Draw(QPainter& dc, const QRegion* area)
{
    if (showHeader && header) {
        const auto draw = [&dc, area](FieldBox* box) {
            if (box && (!area || area->intersects(PaintBounds(*box))))
                box->Draw(dc);
        };
        // The background goes first, since the logo, title and status are painted over it.
        draw(header->background.get());
        if (header->logo && (!area || area->intersects(header->logoRect.ToQRect())))
            header->logo->Render(header->logoRect, dc);
        draw(header->title.get());
        draw(header->status.get());
    }
    if (showLeftColumn && leftColumn)
        leftColumn->Draw(dc, area);
    if (showRightColumn && rightColumn)
        rightColumn->Draw(dc, area);
    if (showGrid && grid)
        grid->DrawAll(dc, area);
}

void ScreenLayout::Update(const DataPacket& packet)
{
    QString status = packet.headerText;
    // "Today" with times "08:00" and "09:00" gives "Today 08:00 - 09:00"; without a start time the
    // end time is left out too.
    if (!packet.startTime.isEmpty())
        status += u' ' + packet.startTime + QStringLiteral(" - ") + packet.endTime;
    // Set even while the header is hidden, unlike the columns, which are updated only when shown.
    if (header && header->status)
        header->status->SetText(status, 0);

    std::vector<SideRecord> sides;
    packet.GetSides(sides);
    // Without sides the columns and the grid keep their earlier data, though the status has
    // already changed.
    if (sides.empty())
        return;
    // sideAOnLeft decides which column the first side feeds; the other takes the second. With a
    // single side, that other column is not updated.
    if (showLeftColumn && leftColumn) {
        if (sideAOnLeft)
            leftColumn->Update(sides[0]);
        else if (sides.size() >= 2)
            leftColumn->Update(sides[1]);
    }
    if (showRightColumn && rightColumn) {
        if (!sideAOnLeft)
            rightColumn->Update(sides[0]);
        else if (sides.size() >= 2)
            rightColumn->Update(sides[1]);
    }
    if (grid)
        grid->RefreshFromData(sides, packet.startTime);
}

void ScreenLayout::Clear()
{
    if (header)
        header->Destroy();
    header.reset();
    if (grid)
        grid->Clear();
    grid.reset();
    if (leftColumn)
        leftColumn->ReleaseBoxes();
    leftColumn.reset();
    if (rightColumn)
        rightColumn->ReleaseBoxes();
    rightColumn.reset();
    // Not quite the state of a new layout, in which showLeftColumn starts false.
    showHeader = true;
    showLeftColumn = true;
    showRightColumn = false;
    showGrid = true;
}

void ScreenLayout::SetSelectedBoxInformation(const QString& text)
{
    if (grid)
        grid->SetSelectedInformation(text);
}

void ScreenLayout::SetSelectedBoxEvent(const QString& text)
{
    if (grid)
        grid->SetSelectedEvent(text);
}

void ScreenLayout::SetSelectedBoxSide(const QString& text)
{
    if (grid)
        grid->SetSelectedSide(text);
}

void ScreenLayout::SetSelectedBoxChartType(const QString& text)
{
    if (grid)
        grid->SetSelectedChartType(text);
}

QString ScreenLayout::GetSelectedBoxInformation() const
{
    // An empty result can mean that there is no grid, so callers cannot take it as proof of a
    // selected box with empty text.
    return grid ? grid->GetSelectedInformation() : QString();
}

QString ScreenLayout::GetSelectedBoxEvent() const
{
    return grid ? grid->GetSelectedEvent() : QString();
}

QString ScreenLayout::GetSelectedBoxSide() const
{
    return grid ? grid->GetSelectedSide() : QString();
}

QString ScreenLayout::GetSelectedBoxChartType() const
{
    return grid ? grid->GetSelectedChartType() : QString();
}
