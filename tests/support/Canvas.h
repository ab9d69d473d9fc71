#pragma once

#include <QColor>
#include <QImage>

// An image of `w` x `h` pixels filled with `colour`, to draw on and compare against.
QImage Canvas(int w, int h, const QColor& colour, QImage::Format format = QImage::Format_RGB32);
