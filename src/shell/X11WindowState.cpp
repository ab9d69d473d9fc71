/*
 * Keeps two pairs of _NET_WM_STATE atoms on a window in step with two flags, over the xcb
 * connection Qt already holds. Apply looks the atoms up afresh on each call, then takes one of two
 * routes by the window's visibility: client messages sent to the root window while it is shown, or
 * a direct rewrite of the property while it is hidden. No state is kept between calls, and without
 * an xcb connection the call returns silently.
 */
#include "X11WindowState.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// _NET_WM_STATE's client-message actions.
constexpr quint32 stateRemove = 0;
constexpr quint32 stateAdd = 1;
// The request comes from an ordinary application.
constexpr quint32 sourceApplication = 1;

// A field stays XCB_ATOM_NONE when its request got no reply; without `state` Apply does nothing.
struct Atoms {
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t skipTaskbar = XCB_ATOM_NONE;
    xcb_atom_t skipPager = XCB_ATOM_NONE;
    xcb_atom_t above = XCB_ATOM_NONE;
    xcb_atom_t staysOnTop = XCB_ATOM_NONE;
};

Atoms InternAtoms(xcb_connection_t* connection)
{
    // Same order as the fields of Atoms, which the return below fills by position.
    const char* names[] = {"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
        "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STAYS_ON_TOP"};
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    // All requests go out before the first reply is awaited, so the five names cost about one
    // round trip instead of five. The 0 lets the server create an atom that does not exist yet.
    for (size_t i = 0; i < std::size(names); ++i)
        cookies[i] = xcb_intern_atom(connection, 0, uint16_t(std::strlen(names[i])), names[i]);
    xcb_atom_t atoms[std::size(names)];
    for (size_t i = 0; i < std::size(names); ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
    }
    return {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4]};
}

// The root of the screen the window is on, taken from its geometry reply; XCB_WINDOW_NONE when the
// request fails.
xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    const xcb_window_t root = reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return root;
}

// One message carries two atoms, the most EWMH allows, so Apply sends one for each flag and the
// atoms of a pair change together.
void AskWindowManager(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_atom_t state, bool add,
    xcb_atom_t first, xcb_atom_t second)
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = state;
    event.data.data32[0] = add ? stateAdd : stateRemove;
    event.data.data32[1] = first;
    event.data.data32[2] = second;
    event.data.data32[3] = sourceApplication;
    // Window managers listen on the root with these two masks, which is how the event reaches them
    // rather than the window's own client.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&event));
}

// Reads the list, edits it and writes it back whole, so that atoms other than the four handled
// here survive.
void WriteUnmapped(xcb_connection_t* connection, xcb_window_t window, const Atoms& atoms, bool offTaskbar, bool above)
{
    std::vector<xcb_atom_t> states;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atoms.state, XCB_ATOM_ATOM, 0, 1024), nullptr);
    // A window without the property answers with type none and format 0, and the list then starts
    // empty.
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The length is in bytes: 12 bytes make 3 atoms.
        states.assign(values, values + xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t)));
    }
    std::free(reply);

    // Adds only what is missing and erases only what is present, so repeated calls leave no
    // duplicates.
    const auto set = [&states](xcb_atom_t atom, bool on) {
        const auto found = std::find(states.begin(), states.end(), atom);
        if (on && found == states.end())
            states.push_back(atom);
        else if (!on && found != states.end())
            states.erase(found);
    };
    set(atoms.skipTaskbar, offTaskbar);
    set(atoms.skipPager, offTaskbar);
    set(atoms.above, above);
    set(atoms.staysOnTop, above);
    // If the list held just the two task-bar atoms and both flags are false, nothing remains and
    // the property itself goes.
    if (states.empty())
        xcb_delete_property(connection, window, atoms.state);
    else
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms.state, XCB_ATOM_ATOM, 32,
            uint32_t(states.size()), states.data());
}

} // namespace

bool X11WindowState::IsAvailable()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 && x11->connection();
}

void X11WindowState::Apply(QWindow& window, bool offTaskbar, bool above)
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const auto id = xcb_window_t(window.winId());
    const Atoms atoms = InternAtoms(connection);
    if (atoms.state == XCB_ATOM_NONE)
        return;

    if (window.isVisible()) {
        // A mapped window's list belongs to the window manager, which is asked for each change.
        const xcb_window_t root = RootOf(connection, id);
        AskWindowManager(connection, root, id, atoms.state, offTaskbar, atoms.skipTaskbar, atoms.skipPager);
        AskWindowManager(connection, root, id, atoms.state, above, atoms.above, atoms.staysOnTop);
    } else {
        // The window manager empties the list when the window is withdrawn (hidden to the tray),
        // so it is written again before every map.
        WriteUnmapped(connection, id, atoms, offTaskbar, above);
    }
    // xcb only queues the requests above; without the flush they could wait until something else
    // is sent.
    xcb_flush(connection);
}
