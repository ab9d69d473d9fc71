#include "MessageRelay.h"

#include <QCoreApplication>

#include <atomic>

namespace {

// The relay's own event, queued from any thread and unpacked on the relay's thread.
const QEvent::Type relayedType = QEvent::Type(QEvent::registerEventType());

class RelayedMessage : public QEvent {
public:
    RelayedMessage(WindowHandle window, quint32 message, quint32 wParam, qint32 lParam, ConnectionStatusKind kind)
        : QEvent(relayedType)
        , window(window)
        , message(message)
        , wParam(wParam)
        , lParam(lParam)
        , kind(kind)
    {
    }

    WindowHandle window;
    quint32 message;
    quint32 wParam;
    qint32 lParam;
    ConnectionStatusKind kind;
};

std::atomic<MessageRelay*> relay {nullptr};

// Qt's queue of posted events has its own lock, but a Qt built without ThreadSanitizer hides it.
// A release by the poster and an acquire by the relay make the hand-over of each message visible
// without holding a lock across the post.
std::atomic<quint64> handOvers {0};

} // namespace

AcquisitionMessage::AcquisitionMessage(quint32 message, quint32 wParam, qint32 lParam, ConnectionStatusKind kind)
    : QEvent(QEvent::Type(message))
    , message(message)
    , wParam(wParam)
    , lParam(lParam)
    , kind(kind)
{
}

MessageRelay::MessageRelay() = default;

MessageRelay& MessageRelay::Instance()
{
    // Never deleted: the acquisition thread may post until the process ends.
    static MessageRelay* const instance = [] {
        // Keeps other code's registered event types off the two message numbers.
        QEvent::registerEventType(int(WM_DATA_UPDATED));
        QEvent::registerEventType(int(WM_CONNECTION_STATUS));
        auto* created = new MessageRelay;
        relay.store(created, std::memory_order_release);
        return created;
    }();
    return *instance;
}

WindowHandle MessageRelay::RegisterWindow(QObject* receiver)
{
    const WindowHandle handle = nextHandle++;
    receivers[handle] = receiver;
    return handle;
}

void MessageRelay::UnregisterWindow(WindowHandle window)
{
    receivers.erase(window);
}

bool MessageRelay::PostMessage(
    WindowHandle window, quint32 message, quint32 wParam, qint32 lParam, ConnectionStatusKind kind)
{
    MessageRelay* target = relay.load(std::memory_order_acquire);
    if (!target || window == 0 || message == 0)
        return false;
    auto* relayed = new RelayedMessage(window, message, wParam, lParam, kind);
    handOvers.fetch_add(1, std::memory_order_release);
    QCoreApplication::postEvent(target, relayed);
    return true;
}

bool MessageRelay::event(QEvent* event)
{
    if (event->type() != relayedType)
        return QObject::event(event);
    handOvers.load(std::memory_order_acquire);
    const auto* relayed = static_cast<const RelayedMessage*>(event);
    const auto found = receivers.find(relayed->window);
    if (found == receivers.end())
        return true;
    QObject* receiver = found->second.data();
    if (!receiver) {
        receivers.erase(found);
        return true;
    }
    AcquisitionMessage message(relayed->message, relayed->wParam, relayed->lParam, relayed->kind);
    QCoreApplication::sendEvent(receiver, &message);
    return true;
}
