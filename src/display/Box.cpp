/*
 * Holds what the box kinds share: percent placement turned into pixels, the frame drawing, the
 * template attributes and the serialized look. A layout is expected to set rect through
 * PercentRect and then call OutlineRect, because DrawFrame fills rect but strokes the stored
 * outline.
 */
#include "Box.h"

#include <QDataStream>
#include <QPainter>

#include <algorithm>
#include <cmath>

QBrush SolidBrush(ColorRef colour)
{
    return QBrush(ToQColor(colour), Qt::SolidPattern);
}

QString OrientationText(BoxOrientation orientation)
{
    switch (orientation) {
    case BoxOrientation::None:
        return QStringLiteral("none");
    case BoxOrientation::Right:
        return QStringLiteral("right");
    default:
        return QStringLiteral("bottom");
    }
}

void Box::SetPen(ColorRef colour, int penWidth)
{
    // A pen measured in device pixels whatever the painter's transformation; wider than one
    // pixel it ends and joins round, as a GDI solid pen does: the outlines' corners depend on it.
    QPen solid(ToQColor(colour), penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    solid.setCosmetic(true);
    pen = solid;
}

PixRect Box::PercentRect(const PixRect& area) const
{
    const int areaWidth = area.right - area.left;
    const int areaHeight = area.bottom - area.top;
    PixRect r;
    // In an area 200 pixels wide starting at 0, x = 25 and width = 50 give left 50 and right 150.
    r.left = area.left + TruncScaled(areaWidth, x / 100.0f);
    r.top = area.top + TruncScaled(areaHeight, y / 100.0f);
    r.right = r.left + TruncScaled(areaWidth, width / 100.0f);
    r.bottom = r.top + TruncScaled(areaHeight, height / 100.0f);
    return r;
}

void Box::OutlineRect()
{
    // The order matters beyond drawing: BoxGrid::SelectBoxAt reads points 0 and 2 as the top-left
    // and bottom-right corners.
    outline = {QPoint(rect.left, rect.top), QPoint(rect.right, rect.top), QPoint(rect.right, rect.bottom),
        QPoint(rect.left, rect.bottom), QPoint(rect.left, rect.top)};
}

void Box::DrawFrame(QPainter& dc) const
{
    // The fill comes first, or it would cover the inner part of the outline.
    if (brush)
        dc.fillRect(rect.ToQRect(), *brush);
    if (pen) {
        dc.setPen(*pen);
        dc.setBrush(Qt::NoBrush);
        dc.drawPolyline(outline.data(), int(outline.size()));
    }
}

// Writes the template sizes, not width and height, which the grid's flow layout scales in place.
QString Box::XmlSizeAndOrientation() const
{
    // Six decimals with a "." whatever the user's locale.
    return QStringLiteral(" width=\"%1\" height=\"%2\" orientation=\"%3\"")
        .arg(QString::number(double(templateWidth), 'f', 6), QString::number(double(templateHeight), 'f', 6),
            OrientationText(orientation));
}

void Box::WriteLook(QDataStream& out) const
{
    out << rect.left << rect.top << rect.right << rect.bottom;
    WriteLookOf(out, pen);
    WriteLookOf(out, brush);
}

QRect Box::PaintArea() const
{
    return rect.ToQRect();
}

QRegion Box::OpaquePart() const
{
    // A patterned or translucent brush lets what lies beneath show through, so such a box reports
    // no opaque part.
    if (brush && brush->style() == Qt::SolidPattern && brush->color().alpha() == 255)
        return rect.ToQRect();
    return {};
}

void Box::WriteLookOf(QDataStream& out, const std::optional<QPen>& pen)
{
    // The flag keeps a missing pen distinct from any pen that exists.
    out << bool(pen);
    if (pen)
        out << *pen;
}

void Box::WriteLookOf(QDataStream& out, const std::optional<QBrush>& brush)
{
    out << bool(brush);
    if (brush)
        out << *brush;
}

void Box::WriteLookOf(QDataStream& out, const std::optional<GdiFont>& font)
{
    out << bool(font);
    if (font)
        out << font->font;
}

QRect PaintBounds(const Box& box)
{
    // A cosmetic pen lies half on each side of the edge, and one more pixel covers rounding: width
    // 2 gives a margin of 2, width 3 gives 3.
    const int margin = box.pen ? std::max(1, TruncToInt(std::ceil(box.pen->widthF() / 2))) + 1 : 1;
    return box.PaintArea().normalized().adjusted(-margin, -margin, margin, margin);
}
