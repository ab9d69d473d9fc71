/*
 * Places a value text and an optional caption strip inside an area, fits their fonts and paints
 * them. Layout sets the rectangles first, because the fonts are fitted to them; SetText fits the
 * value font again when the text's length changes. SetValueFont only stores its settings, so they
 * show once one of those fits has run.
 */
#include "FieldBox.h"

#include "LargeTextCache.h"
#include "TextHelpers.h"

#include <QDataStream>
#include <QPainter>

FontCell FitValueCell(const QString& text, int w, int h, float aspect)
{
    // One or two characters share the whole width, but a '%' at the end or a box taller than wide
    // leaves room for one more. With 120 x 100 pixels and aspect 0.5, "45" starts at 120 / 2 = 60
    // wide and is clamped to 100 high, 50 wide; "5%" gets 120 / 3 = 40 wide and 80 high.
    const auto n = int(text.size());
    int charWidth = 0;
    if (n == 0)
        charWidth = w / 3;
    else if (n <= 2)
        charWidth = (text.endsWith(u'%') || w < h) ? w / (n + 1) : w / n;
    else if (n <= 5)
        charWidth = w / (n + 1);
    else
        charWidth = w / (n + 3);
    return ClampCell(charWidth, aspect, h);
}

FieldBox::FieldBox(float x_, float y_, float width_, float height_, bool hasCaption_, bool showValue_,
    CaptionPosition captionPosition_, BoxOrientation orientation_)
    : CaptionedBox(x_, y_, width_, height_, BoxKind::Field, orientation_, captionPosition_)
    , hasCaption(hasCaption_)
    , showValue(showValue_)
{
}

void FieldBox::SetText(const QString& text, ColorRef colour)
{
    // Fonts are made only when the length changes, never for every packet.
    if (text.size() != valueText.size()) {
        // The fit below reads valueText, so the new text has to be in place first.
        valueText = text;
        CreateValueFont(rect.Width(), rect.Height());
    }
    valueText = text;
    if (colour != 0)
        valueColour = colour;
}

void FieldBox::SetValueFont(const QString& face, float aspect, int weight)
{
    valueFace = face;
    fontAspect = aspect;
    fontWeight = weight;
}

void FieldBox::CreateValueFont(int w, int h)
{
    valueFont = MakeGdiFont(valueFace, FitValueCell(valueText, w, h, fontAspect), fontWeight);
}

void FieldBox::LayoutGeometry(const PixRect& area)
{
    const PixRect placed = PercentRect(area);
    const int valueBottom = AreaBottom(placed, hasCaption);
    rect = PixRect {placed.left, placed.top, placed.right, valueBottom};
    OutlineRect();
    if (hasCaption) {
        // Unlike the value area's factors above, 0.2 is a double here: the caption strip's height
        // and with it where the caption text lands follow that rule.
        const int captionHeight = TruncToInt(0.2 * rect.Height());
        // A value area 100 pixels high that ends at 100 gets its caption from 103 to 123.
        captionRect = PixRect {rect.left, valueBottom + 3, rect.right, valueBottom + captionHeight + 3};
    }
}

void FieldBox::Layout(const PixRect* area)
{
    if (!area)
        return;
    LayoutGeometry(*area);
    CreateValueFont(rect.Width(), rect.Height());
    if (hasCaption)
        CreateCaptionFont(rect.Width(), captionRect.Height());
}

void FieldBox::Draw(QPainter& dc)
{
    DrawFrame(dc);
    // Without a font (an empty or zero-size box) there is nothing to draw the text with.
    if (showValue && valueFont) {
        DrawBoxText(dc, rect.ToQRect(), ToQtTextFlags(textFormat), valueText, valueFont->font, ToQColor(valueColour));
    }
    if (hasCaption)
        DrawCaption(dc, TextFormat::Center | TextFormat::VCenter | TextFormat::SingleLine);
}

void FieldBox::WriteLook(QDataStream& out) const
{
    // Whatever alters the painted value has to be written here, since LayoutSnapshot finds a
    // changed box by comparing these bytes.
    CaptionedBox::WriteLook(out);
    out << showValue << hasCaption << textFormat << valueText << valueColour;
    WriteLookOf(out, valueFont);
    WriteCaptionLook(out);
}

QRect FieldBox::PaintArea() const
{
    QRect area = rect.ToQRect();
    if (hasCaption)
        area |= captionRect.ToQRect();
    return area;
}

QString FieldBox::ToXml()
{
    // One arg call fills the four places in a single pass, so a "%1" inside a label stays plain
    // text.
    return QStringLiteral("\n<box%1 box_type=\"fieldBox\">\n<event>%2</event>\n<information>%3</information>\n"
                          "<side>%4</side>\n</box>")
        .arg(XmlSizeAndOrientation(), XmlEscape(KeywordFromLabel(event)), XmlEscape(KeywordFromLabel(information)),
            XmlEscape(side));
}
