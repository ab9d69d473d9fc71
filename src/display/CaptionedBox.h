#pragma once

#include "Box.h"

#include <optional>

// Where a box puts its caption strip. A chart box draws it above the chart for Top and under it
// otherwise; a field box always draws it under its value (the template reader gives Right to a
// field box placed right, which changes nothing on screen).
enum class CaptionPosition { Right = 2, Top = 3, Bottom = 4 };

// A box that may show a caption strip beside its drawing area: the caption's text, font fit and
// drawing, shared by the field and chart boxes.
class CaptionedBox : public Box {
public:
    // Stores the caption, refitting its font to captionRect when the length changed; colour 0
    // keeps the current colour.
    void SetCaption(const QString& text, ColorRef colour);
    // Fits the caption font to a rectangle of that many pixels.
    void CreateCaptionFont(int w, int h);

    float fontAspect = 0.46f;
    int fontWeight = 700;
    CaptionPosition captionPosition = CaptionPosition::Bottom;
    std::optional<GdiFont> captionFont;
    QString captionFace = QStringLiteral("Arial");
    QString captionText;
    ColorRef captionColour = 0x00FF00;
    std::optional<QBrush> captionBrush;
    PixRect captionRect;

protected:
    CaptionedBox(float x_, float y_, float width_, float height_, BoxKind kind_, BoxOrientation orientation_,
        CaptionPosition captionPosition_)
        : Box(x_, y_, width_, height_, kind_, orientation_)
        , captionPosition(captionPosition_)
    {
    }

    // The bottom of the drawing area placed at `placed`: its own bottom, or with a caption strip
    // the top 78 percent of it.
    static int AreaBottom(const PixRect& placed, bool withCaption);
    // Fills captionRect with the brush, outlines it with the pen, then writes the text in the
    // caption font with that format, each where it exists.
    void DrawCaption(QPainter& dc, unsigned format, const std::optional<QPen>& outlinePen = std::nullopt) const;
    // The caption's part of the box's look.
    void WriteCaptionLook(QDataStream& out) const;
};

// The caption font's cell for a text of n characters in W x H pixels: width
// (W - trunc(0.1 W)) / (n + 3), then the height from the aspect, clamped to H.
FontCell FitCaptionCell(const QString& text, int w, int h, float aspect);
