#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <map>

// Numbers of the two messages the acquisition thread posts to the view.
inline constexpr quint32 WM_DATA_UPDATED = 0x8002;
inline constexpr quint32 WM_CONNECTION_STATUS = 0x8003;

// Stands in for a window handle: a non-zero number the relay hands out per receiver; 0 is none.
using WindowHandle = quintptr;

// What a WM_CONNECTION_STATUS says, beside its wParam and lParam. A wParam of 0 with lParam 1
// means either a failed read after an earlier problem or a successful re-open; the kind tells
// them apart.
enum class ConnectionStatusKind {
    None, // WM_DATA_UPDATED
    ReadFailed,
    ReopenFailed,
    // A re-open after failed attempts delivered its first packet.
    Reopened,
    DataResumed,
    // The thread was stopped while a problem was shown (wParam all bits set, lParam 1, as for
    // DataResumed): nothing will follow up on it, so the popup closes.
    Stopped,
};

// A posted message as its receiver gets it: the event type is the message number.
class AcquisitionMessage : public QEvent {
public:
    AcquisitionMessage(quint32 message, quint32 wParam, qint32 lParam, ConnectionStatusKind kind);

    quint32 message;
    quint32 wParam;
    qint32 lParam;
    ConnectionStatusKind kind;
};

// Carries messages from the acquisition thread to the objects registered on the user-interface
// thread. It lives as long as the process; a receiver that has gone is never touched and its
// messages are dropped.
class MessageRelay : public QObject {
    Q_OBJECT

public:
    // The relay, created on first use. The first call must come from the user-interface thread,
    // whose event loop then delivers the messages.
    static MessageRelay& Instance();

    // User-interface thread: makes `receiver` reachable through the returned handle (never 0).
    WindowHandle RegisterWindow(QObject* receiver);
    // User-interface thread: messages to `window` are dropped from now on.
    void UnregisterWindow(WindowHandle window);

    // Any thread: queues `message` for the receiver of `window` without waiting for it. False
    // when nothing was queued (no window, no message number, or no relay created yet).
    static bool PostMessage(WindowHandle window, quint32 message, quint32 wParam, qint32 lParam,
        ConnectionStatusKind kind = ConnectionStatusKind::None);

protected:
    bool event(QEvent* event) override;

private:
    MessageRelay();

    // Touched only on the relay's own thread, as QPointer requires.
    std::map<WindowHandle, QPointer<QObject>> receivers;
    WindowHandle nextHandle = 1;
};
