#include "PreviewCanvas.h"

#include "ScreenLayout.h"

#include <QMouseEvent>
#include <QPainter>

PreviewCanvas::PreviewCanvas(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(canvasWidth, canvasHeight);
}

PixRect PreviewCanvas::Area() const
{
    return PixRect::FromQRect(rect());
}

void PreviewCanvas::ArrangeLayout()
{
    if (!shown)
        return;
    const PixRect area = Area();
    shown->Arrange(&area);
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
