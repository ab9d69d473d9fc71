/*
 * Fits a caption font to its strip, divides a box's height between drawing area and caption, and
 * paints the strip with the font that an earlier SetCaption or CreateCaptionFont call made.
 */
#include "CaptionedBox.h"

#include "LargeTextCache.h"

#include <QDataStream>
#include <QPainter>

FontCell FitCaptionCell(const QString& text, int w, int h, float aspect)
{
    // For 7 characters in 200 pixels: (200 - 20) / (7 + 3) = 18. The added 3 keeps the divisor
    // above 0 for an empty text.
    const int charWidth = (w - TruncScaled(w, 0.1f)) / (int(text.size()) + 3);
    return ClampCell(charWidth, aspect, h);
}

void CaptionedBox::SetCaption(const QString& text, ColorRef colour)
{
    // Fonts are made only when the length changes, never for every packet.
    if (text.size() != captionText.size()) {
        // Stored before the fit, because CreateCaptionFont takes the length from captionText.
        captionText = text;
        CreateCaptionFont(captionRect.Width(), captionRect.Height());
    }
    captionText = text;
    if (colour != 0)
        captionColour = colour;
}

void CaptionedBox::CreateCaptionFont(int w, int h)
{
    captionFont = MakeGdiFont(captionFace, FitCaptionCell(captionText, w, h, fontAspect), fontWeight);
}

int CaptionedBox::AreaBottom(const PixRect& placed, bool withCaption)
{
    if (!withCaption)
        return placed.bottom;
    const int h = placed.bottom - placed.top;
    // The two shares are truncated separately: a height of 110 leaves 110 - 22 - 2 = 86.
    return placed.top + h - TruncScaled(h, 0.2f) - TruncScaled(h, 0.02f);
}

void CaptionedBox::DrawCaption(QPainter& dc, unsigned format, const std::optional<QPen>& outlinePen) const
{
    if (captionBrush)
        dc.fillRect(captionRect.ToQRect(), *captionBrush);
    if (outlinePen) {
        dc.setPen(*outlinePen);
        dc.setBrush(captionBrush ? *captionBrush : QBrush(Qt::NoBrush));
        // drawRect paints one pixel past the rectangle's right and bottom.
        dc.drawRect(captionRect.ToQRect().adjusted(0, 0, -1, -1));
    }
    if (captionFont) {
        DrawBoxText(
            dc, captionRect.ToQRect(), ToQtTextFlags(format), captionText, captionFont->font, ToQColor(captionColour));
    }
}

void CaptionedBox::WriteCaptionLook(QDataStream& out) const
{
    out << captionText << captionColour << captionRect.left << captionRect.top << captionRect.right
        << captionRect.bottom;
    WriteLookOf(out, captionFont);
    WriteLookOf(out, captionBrush);
}
