#pragma once

#include "GdiCompat.h"

#include <QPoint>
#include <QWidget>

#include <optional>

class QGroupBox;
class ScreenLayout;

// Where a wizard page shows the template's preview: it arranges the shared layout in its own
// rectangle before every paint and every hit test, since both template pages draw the same
// layout in canvases of their own.
class PreviewCanvas : public QWidget {
    Q_OBJECT

public:
    // 16:9, large enough to click the boxes of a busy template, small enough for the sheet.
    static constexpr int canvasWidth = 528;
    static constexpr int canvasHeight = 297;

    explicit PreviewCanvas(QWidget* parent = nullptr);

    // The layout drawn (not owned); null draws only the background.
    void SetLayout(ScreenLayout* layout) { shown = layout; }
    ScreenLayout* Layout() const { return shown; }
    // Filled under the layout; none leaves the page's own background.
    void SetBackground(ColorRef colour) { background = colour; }

    // The rectangle the layout is arranged in, in the canvas's coordinates: the canvas but for its
    // last column and row, where the outlines of what ends at the area's right and bottom lie.
    PixRect Area() const;
    // Arranges the layout in Area().
    void ArrangeLayout();

    // The page's "Preview" frame holding this canvas 10 pixels inside it at the left, top and
    // right and 5 at the bottom.
    QGroupBox* Framed(const QString& caption, QWidget* page);

signals:
    // The left button went down at that point of Area()'s coordinates.
    void leftButtonPressed(const QPoint& point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ScreenLayout* shown = nullptr;
    std::optional<ColorRef> background;
};
