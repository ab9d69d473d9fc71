#include "PreviewCanvas.h"

#include "ScreenLayout.h"

#include <QGroupBox>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

PreviewCanvas::PreviewCanvas(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(canvasWidth, canvasHeight);
}

PixRect PreviewCanvas::Area() const
{
    // Outlines run through their rectangle's corners, on the exclusive right and bottom edges too:
    // the area ends one pixel inside the canvas there, so that what meets its border is drawn whole.
    return PixRect {0, 0, width() - 1, height() - 1};
}

void PreviewCanvas::ArrangeLayout()
{
    if (!shown)
        return;
    const PixRect area = Area();
    shown->Arrange(&area);
}

QGroupBox* PreviewCanvas::Framed(const QString& caption, QWidget* page)
{
    auto* frame = new QGroupBox(caption, page);
    auto* framed = new QVBoxLayout(frame);
    framed->setContentsMargins(10, 10, 10, 5);
    framed->addWidget(this, 0, Qt::AlignCenter);
    return frame;
}

void PreviewCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (background)
        painter.fillRect(rect(), ToQColor(*background));
    if (!shown)
        return;
    ArrangeLayout();
    shown->Draw(painter);
}

void PreviewCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit leftButtonPressed(event->position().toPoint());
    QWidget::mousePressEvent(event);
}
