/*
 * Centres a window together with its frame in a given area, and corrects the position when the
 * window manager reports the frame's size late. Centre places the window at once with the margins
 * known so far. From then on the native event filter watches the window's frame extents and places
 * it again when the resulting frame size differs from the one last used. Hiding the window ends
 * this until the next Centre. Without an X11 connection, only the first placement takes place.
 */
#include "FrameCentring.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

constexpr char extentsName[] = "_NET_FRAME_EXTENTS";

// Null before the application object exists and on platforms other than X11. Qt owns the
// connection, so it must not be closed here.
xcb_connection_t* X11Connection()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t ExtentsAtom(xcb_connection_t* connection)
{
    // Atoms live as long as the server: one look-up serves every window.
    static xcb_atom_t atom = XCB_ATOM_NONE;
    if (atom == XCB_ATOM_NONE) {
        // Waits for the server's answer. The 0 asks for the atom to be created if it does not
        // exist yet, and a failed request leaves it unset, so that the next call tries again.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(extentsName)), extentsName), nullptr);
        if (reply)
            atom = reply->atom;
        std::free(reply);
    }
    return atom;
}

// The extents the window manager has set on the window (left, right, top, bottom), if any.
std::optional<QMargins> WindowManagerExtents(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_atom_t atom = ExtentsAtom(connection);
    if (atom == XCB_ATOM_NONE)
        return std::nullopt;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::optional<QMargins> extents;
    // The property may be absent or have another form. Four 32-bit values, 16 bytes in all, must
    // be there before they are read.
    if (reply && reply->type == XCB_ATOM_CARDINAL && reply->format == 32
        && xcb_get_property_value_length(reply) == 4 * int(sizeof(uint32_t))) {
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        // QMargins takes left, top, right, bottom, so the middle values change places: 4, 4, 30, 5
        // becomes left 4, top 30, right 4, bottom 5.
        extents = QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
    }
    std::free(reply);
    return extents;
}

} // namespace

// The window is the parent and so deletes this object; it must not be owned elsewhere as well.
FrameCentring::FrameCentring(QWidget& window_)
    : QObject(&window_)
    , window(window_)
{
    window.installEventFilter(this);
    if (X11Connection())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

FrameCentring::~FrameCentring()
{
    // The application may already be gone when the window is destroyed. Removing a filter that was
    // never installed does nothing.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

void FrameCentring::Centre(const PixRect& area_)
{
    area = area_;
    following = true;
    Place(FrameMargins());
}

QMargins FrameCentring::FrameMargins() const
{
    // internalWinId, unlike winId, does not create the native window; it is 0 until there is one,
    // and Qt's own geometry is used instead.
    if (xcb_connection_t* connection = X11Connection(); connection && window.internalWinId()) {
        if (const std::optional<QMargins> extents
            = WindowManagerExtents(connection, xcb_window_t(window.internalWinId())))
            return *extents;
    }
    const QRect client = window.geometry();
    const QRect frame = window.frameGeometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
        frame.bottom() - client.bottom()};
}

void FrameCentring::Place(const QMargins& margins)
{
    // Remembered so that nativeEventFilter can tell a changed frame from a repeated report of the
    // same one.
    placedFrame = window.size().grownBy(margins);
    const QPoint frameCorner = CentredPosition(area, placedFrame);
    // The client area is placed, not the frame: Qt would place a frame by what it believes the
    // frame to be, which is what may be out of date.
    window.setGeometry(QRect(frameCorner + QPoint(margins.left(), margins.top()), window.size()));
}

// Returns false on every path, so Qt still handles the event itself.
bool FrameCentring::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!following || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off before the type is
    // compared.
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    xcb_connection_t* connection = X11Connection();
    if (!connection || change->window != xcb_window_t(window.internalWinId()) || change->state != XCB_PROPERTY_NEW_VALUE
        || change->atom != ExtentsAtom(connection))
        return false;
    if (const std::optional<QMargins> extents = WindowManagerExtents(connection, change->window)) {
        // Without this comparison, a repeated report of the same extents would pull a window the
        // user has moved back to the centre.
        if (window.size().grownBy(*extents) != placedFrame)
            Place(*extents);
    }
    return false;
}

bool FrameCentring::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &window && event->type() == QEvent::Hide)
        following = false;
    return QObject::eventFilter(watched, event);
}

// Halves the two sizes separately: an area 100 wide and a frame of 51 give 50 - 25 = 25, where
// half the difference would give 24. A frame larger than the area starts before its edge.
QPoint FrameCentring::CentredPosition(const PixRect& area, const QSize& frameSize)
{
    // C++ division truncates toward zero, as the placement rule asks.
    const int x = area.left + ((area.right - area.left) / 2 - frameSize.width() / 2);
    const int y = area.top + ((area.bottom - area.top) / 2 - frameSize.height() / 2);
    return {x, y};
}
