#pragma once

#include "ChartKind.h"
#include "GdiCompat.h"

#include <QBrush>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>

#include <array>
#include <optional>

class QDataStream;
class QPainter;

// The three kinds of template box.
enum class BoxKind { Field = 0, Column = 1, Chart = 2 };

// How a box follows the box before it in its strip (the grid's flow layout): None starts a new
// place in the flow's own direction, Right sits beside the previous box, Bottom under it. The
// template holds it as "none", "right" or "bottom".
enum class BoxOrientation { None = 0, Right = 2, Bottom = 4 };

// A rectangle of the display placed in percent of an area its owner hands it. Owners hold boxes
// through Box pointers and delete them through those.
class Box {
public:
    Box() = default;
    virtual ~Box() = default;
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    // Computes rect, outline and what the kind derives from them for an area in pixels.
    virtual void Layout(const PixRect* area) = 0;
    virtual void Draw(QPainter& dc) = 0;
    // The box's element of a template file, each line preceded by "\n".
    virtual QString ToXml() = 0;

    // Writes everything the box's drawing depends on besides the display values the settings
    // hold (which change only with a reload): equal looks draw equal pixels. Each kind writes its
    // own drawn fields after its base's, so a field drawn is a field written beside its member.
    virtual void WriteLook(QDataStream& out) const;
    // The pixels the box's drawing covers, before the outline pen's width (see PaintBounds).
    virtual QRect PaintArea() const;
    // The part of the box that its drawing fills with opaque colour whatever its data.
    virtual QRegion OpaquePart() const;

    // Replaces the outline pen by a solid pen of that colour and width in pixels.
    void SetPen(ColorRef colour, int penWidth);

    void SetInformation(const QString& text) { information = text; }
    void SetEvent(const QString& text) { event = text; }
    void SetSide(const QString& text) { side = text; }
    void SetChartType(const QString& text) { chartType = text; }
    QString GetInformation() const { return information; }
    QString GetEvent() const { return event; }
    QString GetSide() const { return side; }
    QString GetChartType() const { return chartType; }
    // The kind the chart type text names, in any case unless cs says otherwise.
    ChartKind GetChartKind(Qt::CaseSensitivity cs = Qt::CaseInsensitive) const { return ChartKindOf(chartType, cs); }

    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    float templateWidth = 0;
    float templateHeight = 0;
    BoxKind kind = BoxKind::Field;
    std::optional<QPen> pen;
    std::optional<QBrush> brush;
    PixRect rect;
    std::array<QPoint, 5> outline {};
    QString information;
    QString event;
    QString side;
    QString chartType; // the template's chart_type text, as read
    BoxOrientation orientation = BoxOrientation::None;

protected:
    // A box of that kind placed and sized in percent; the size is also the size written back
    // to the template.
    Box(float x_, float y_, float width_, float height_, BoxKind kind_, BoxOrientation orientation_)
        : x(x_)
        , y(y_)
        , width(width_)
        , height(height_)
        , templateWidth(width_)
        , templateHeight(height_)
        , kind(kind_)
        , orientation(orientation_)
    {
    }

    // The percent placement in an area: left and top from x and y, right and bottom from the
    // pixel width and height, so the size does not depend on the position.
    PixRect PercentRect(const PixRect& area) const;
    // Sets outline to the corners of rect, closed at the top-left.
    void OutlineRect();
    // Fills rect with the brush and strokes the outline with the pen, where each exists.
    void DrawFrame(QPainter& dc) const;
    // The start tag's attribute values shared by every kind.
    QString XmlSizeAndOrientation() const;

    // An optional pen, brush or font in a look: whether it exists, then its value.
    static void WriteLookOf(QDataStream& out, const std::optional<QPen>& pen);
    static void WriteLookOf(QDataStream& out, const std::optional<QBrush>& brush);
    static void WriteLookOf(QDataStream& out, const std::optional<GdiFont>& font);
};

// The pixels a box may paint: its PaintArea, widened by its outline pen, which is drawn on the
// right and bottom edges too.
QRect PaintBounds(const Box& box);

// A solid brush of a ColorRef colour.
QBrush SolidBrush(ColorRef colour);
// The template's text of an orientation: "none", "right", and "bottom" for any other value.
QString OrientationText(BoxOrientation orientation);
