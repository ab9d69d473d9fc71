#pragma once

#include "CaptionedBox.h"

#include <optional>

// A box showing one line of text, its value, in a font fitted to the box and the text's length,
// optionally with a caption strip under the value.
class FieldBox : public CaptionedBox {
public:
    FieldBox(float x, float y, float width, float height, bool hasCaption, bool showValue,
        CaptionPosition captionPosition, BoxOrientation orientation);

    // Stores the value; refits the value font to rect when the length changed. Colour 0 keeps
    // the current colour.
    void SetText(const QString& text, ColorRef colour);
    // Face, aspect and weight of the value font from the next fit on.
    void SetValueFont(const QString& face, float aspect, int weight);
    QString GetText() const { return valueText; }

    // Fits the value font to a rectangle of that many pixels.
    void CreateValueFont(int w, int h);

    void Layout(const PixRect* area) override;
    void Draw(QPainter& dc) override;
    QString ToXml() override;
    void WriteLook(QDataStream& out) const override;
    QRect PaintArea() const override;

    bool hasCaption = false;
    bool showValue = false;
    unsigned textFormat = TextFormat::Center | TextFormat::VCenter | TextFormat::SingleLine;
    std::optional<GdiFont> valueFont;
    QString valueFace = QStringLiteral("Arial");
    QString valueText;
    ColorRef valueColour = 0xFFFFFF;

protected:
    // rect, outline and captionRect for an area, without fitting fonts.
    void LayoutGeometry(const PixRect& area);
};

// The value font's cell for a text of n characters in W x H pixels: the character width from
// the length (W/3 for none, W/(n+1) or W/n for one or two, W/(n+1) up to five, W/(n+3) beyond),
// then the height from the aspect, clamped to H.
FontCell FitValueCell(const QString& text, int w, int h, float aspect);
