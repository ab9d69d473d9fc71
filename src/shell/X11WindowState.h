#pragma once

class QWindow;

// The main window's state as an X11 window manager keeps it (the EWMH _NET_WM_STATE list): off
// the task bar and the pager, and above other windows or not. Qt 6.4's xcb plugin sets neither
// task-bar state, and it rebuilds the native window at its next show whenever the stay-on-top
// flag changes (which loses the states set here), so both are kept here instead. Other platforms
// (Wayland, offscreen) have no such states: nothing happens there.
namespace X11WindowState {

// True on an X11 session (Qt's xcb platform).
bool IsAvailable();

// Gives `window` (its native window must exist) the states: written into its own list while it is
// not mapped, where the window manager reads them when it maps the window and Qt adds its own;
// asked of the window manager while it is mapped. Other states the window holds stay.
void Apply(QWindow& window, bool offTaskbar, bool above);

} // namespace X11WindowState
