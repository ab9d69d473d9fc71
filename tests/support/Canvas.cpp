/*
 * Fills every pixel, because a QImage made from a size starts with uninitialised contents.
 */
#include "Canvas.h"

QImage Canvas(int w, int h, const QColor& colour, QImage::Format format)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}
