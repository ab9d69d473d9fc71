#pragma once

#include "GdiCompat.h"

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QSize>

class QWidget;

// Keeps a top-level window's frame, title bar and borders included, centred in an area while the
// window is shown. An X11 window manager frames a window only once it is mapped, after the first
// show, and Qt's own idea of the frame may lag behind (for a moment it even takes the window
// manager's new, still 1 x 1 frame for it): so the window is placed once by what is known at the
// show, and again each time the window manager announces the frame's extents (_NET_FRAME_EXTENTS)
// with a size other than the one it was placed for, never at anything else, so the user can still
// move it. Without a window manager, or off X11, the first placement holds.
class FrameCentring : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // Watches `window`, which becomes this object's parent.
    explicit FrameCentring(QWidget& window);
    ~FrameCentring() override;

    // Centres the frame in `area` now, and again as the window manager frames the window, until
    // the window is hidden.
    void Centre(const PixRect& area);

    // Top-left corner that centres a frame of `frameSize` in `area`, with truncating divisions.
    static QPoint CentredPosition(const PixRect& area, const QSize& frameSize);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The frame around the client area: the window manager's extents on X11 once it has set
    // them, otherwise what Qt knows.
    QMargins FrameMargins() const;
    void Place(const QMargins& margins);

    QWidget& window;
    PixRect area;
    QSize placedFrame;
    bool following = false;
};
