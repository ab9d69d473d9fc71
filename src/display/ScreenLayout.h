#pragma once

#include "BoxGrid.h"
#include "DriveThruColumn.h"
#include "GdiCompat.h"
#include "HeaderBanner.h"
#include "TemplateXmlReader.h"

#include <QString>

#include <memory>

class DataPacket;
class QPainter;
class QRegion;

// The whole picture over the display's background: the header banner across the top, a
// drive-thru column at either edge and the grid of template boxes between them. A part is
// arranged, drawn and updated only while its flag is set and it exists; the grid is updated
// whenever it exists.
class ScreenLayout {
public:
    ScreenLayout();
    ~ScreenLayout();
    ScreenLayout(const ScreenLayout&) = delete;
    ScreenLayout& operator=(const ScreenLayout&) = delete;

    // Each replaces the part it makes.
    void CreateHeader();
    // A new grid taking over the strips of boxes with that flow.
    void CreateGrid(BoxGrid::Strips strips, GridFlow flow);
    void CreateLeftColumn(int carCount, bool placeholder);
    void CreateRightColumn(int carCount, bool placeholder);

    // Pixel rectangles of every shown part inside the area.
    void Arrange(const PixRect* area);
    // Paints the banner, the columns, then the grid; with an area, only the parts that may paint
    // in it (the caller clips to it).
    void Draw(QPainter& dc, const QRegion* area = nullptr);
    // The banner's status from the packet; with at least one side, the columns from the first
    // two sides and the grid from all of them.
    void Update(const DataPacket& packet);
    // Deletes every part; the flags become header, left column and grid shown, right column not.
    void Clear();

    // The texts of the grid's selected box; nothing, or an empty text, without a selection.
    void SetSelectedBoxInformation(const QString& text);
    void SetSelectedBoxEvent(const QString& text);
    void SetSelectedBoxSide(const QString& text);
    void SetSelectedBoxChartType(const QString& text);
    QString GetSelectedBoxInformation() const;
    QString GetSelectedBoxEvent() const;
    QString GetSelectedBoxSide() const;
    QString GetSelectedBoxChartType() const;

    std::unique_ptr<HeaderBanner> header;
    std::unique_ptr<DriveThruColumn> leftColumn;
    std::unique_ptr<DriveThruColumn> rightColumn;
    std::unique_ptr<BoxGrid> grid;
    TemplateXmlReader reader;
    bool showHeader = true;
    bool showLeftColumn = false;
    bool showRightColumn = false;
    bool showGrid = true;
    bool sideAOnLeft = true;
    // Width of each drive-thru column in percent of the area's width, as the template loaded last
    // gives it (-1 when neither the template nor the number of drive-thrus gives one); the
    // template writer writes it back as it is.
    int driveThruWidth = 20;
    // The grid's rectangle from the last Arrange.
    PixRect gridArea;
};
