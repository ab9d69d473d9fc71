#pragma once

#include "GdiCompat.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

class QPainter;
class ResourceModule;

// One IMAGE picture of the resources, drawn stretched into a rectangle. Empty until a load
// succeeds; a later load replaces the picture.
struct ResourcePicture {
    QImage picture;
    // The picture's natural size in HIMETRIC units (hundredths of a millimetre) at 96 dots per
    // inch, kept as the picture's own size the way the drawing code measures it.
    QSize himetricSize;

    // Loads the IMAGE of that id from the module. False when the module lacks it (the record is
    // then left as it was) or when the bytes are no picture (the record is then empty).
    bool LoadFromResource(const ResourceModule& module, int id);
    // Loads a picture from encoded bytes, dropping any picture held before; true when decoded.
    bool LoadFromStream(const QByteArray& bytes);
    // Draws the whole picture stretched into the target. An empty target (right == left and
    // bottom == top) first gets right = picture width and bottom = picture height, left and top
    // unchanged, and the caller keeps that change. Draws nothing while empty. Returns true.
    bool Render(PixRect& target, QPainter& dc) const;
    // The picture's size in the device's logical pixels; 0 by 0 while empty.
    QSize GetImageSize(const QPainter& dc) const;
};

// Converts a size in HIMETRIC units to pixels at the given dots per inch, in place, rounding to
// the nearest pixel (2540 at 96 dpi gives 96).
void HimetricToLogical(QSize& size, int dpiX, int dpiY);

// a * b / c rounded to the nearest integer, halves away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);
