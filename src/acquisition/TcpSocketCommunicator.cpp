#include "TcpSocketCommunicator.h"

#include "ErrorText.h"
#include "Logger.h"

#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Constructed and deleted on the user-interface thread only, so the count needs no lock.
int winsockUsers = 0;

// The host as single-byte text; nothing when a character has no single byte (or would end the
// C string early), since a cut name could reach a different host.
std::optional<QByteArray> hostBytes(const QString& host)
{
    for (const QChar c : host) {
        if (c.unicode() == 0 || c.unicode() > 0xFF)
            return std::nullopt;
    }
    return host.toLatin1();
}

std::optional<QByteArray> portBytes(int port)
{
    if (port < 1 || port > 65535)
        return std::nullopt;
    return QByteArray::number(port);
}

// One resolved address, copied out of the resolver's list.
struct Endpoint {
    sockaddr_storage address {};
    socklen_t length = 0;
    int family = 0;
    int type = 0;
    int protocol = 0;
};

QString addressText(const Endpoint& entry)
{
    char host[NI_MAXHOST];
    char service[NI_MAXSERV];
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&entry.address), entry.length, host, sizeof host, service,
            sizeof service, NI_NUMERICHOST | NI_NUMERICSERV)
        != 0)
        return {};
    return QString::fromLatin1(host) + u':' + QString::fromLatin1(service);
}

} // namespace

TcpSocketCommunicator::TcpSocketCommunicator(const QString& address, int port)
    : address(address)
    , port(port)
{
    Logger::Info(QStringLiteral("TcpSocketCommunicator being used."));
    StartupWinsock();
    // Without it a pending connect cannot be cut short by Close and runs to its time limit.
    wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

TcpSocketCommunicator::~TcpSocketCommunicator()
{
    {
        std::unique_lock lock(guard);
        if (socket >= 0)
            CloseSocketLocked(lock);
    }
    CleanupWinsock();
    if (wakeFd >= 0)
        ::close(wakeFd);
}

int TcpSocketCommunicator::WinsockUserCount()
{
    return winsockUsers;
}

// Linux sockets need no library start-up; the count is kept so that the first and last users
// stay where a platform that needs one would start and clean it up.
bool TcpSocketCommunicator::StartupWinsock()
{
    ++winsockUsers;
    return true;
}

bool TcpSocketCommunicator::CleanupWinsock()
{
    if (winsockUsers > 0)
        --winsockUsers;
    return true;
}

void TcpSocketCommunicator::SetConnectTimeoutForTests(int milliseconds)
{
    std::lock_guard lock(guard);
    connectTimeoutMs = milliseconds;
}

void TcpSocketCommunicator::SetResolvedAddressesForTests(const std::vector<sockaddr_in>& addresses)
{
    std::lock_guard lock(guard);
    addressesForTests = addresses;
}

void TcpSocketCommunicator::SetBeforeConnectForTests(std::function<void(int index)> hook)
{
    std::lock_guard lock(guard);
    beforeConnectForTests = std::move(hook);
}

void TcpSocketCommunicator::Fail(const QString& text)
{
    lastError = text;
    Logger::Debug(text);
}

bool TcpSocketCommunicator::Open()
{
    Logger::Debug(QStringLiteral("Attempting to open TCP-socket connection..."));
    {
        std::lock_guard lock(guard);
        lastError.clear();
    }
    if (IsOpen()) {
        Logger::Warning(QStringLiteral("Connection already open."));
        return true;
    }

    const QString target = address + u':' + QString::number(port);
    Logger::Info(QStringLiteral("Connecting to address '") + target + QStringLiteral("'..."));

    {
        std::lock_guard lock(guard);
        opening = true;
        openCancelled = cancelled;
    }
    const bool connectedNow = Connect(hostBytes(address), portBytes(port));
    std::lock_guard lock(guard);
    opening = false;
    if (connectedNow) {
        Logger::Info(QStringLiteral("Connected to server successfully."));
        return true;
    }
    lastError = QStringLiteral("Failed to connect to address '") + target + QStringLiteral("'. ") + lastError;
    Logger::Warning(lastError);
    return false;
}

bool TcpSocketCommunicator::Connect(const std::optional<QByteArray>& host, const std::optional<QByteArray>& portText)
{
    {
        std::lock_guard lock(guard);
        connected = false;
    }

    static const QString resolveFailure = QStringLiteral("Error occurred while resolving the specified address: ");
    // A port outside the TCP range or an unusable name fails as the resolver would refuse it,
    // never by connecting somewhere else.
    if (!portText || !host) {
        std::lock_guard lock(guard);
        Fail(resolveFailure + FormatResolverError(!portText ? EAI_SERVICE : EAI_NONAME, 0));
        return false;
    }

    std::vector<Endpoint> endpoints;
    std::function<void(int)> beforeConnect;
    {
        std::lock_guard lock(guard);
        // A cancelled source does not even resolve: a slow name server must not hold up a stop.
        if (openCancelled) {
            Fail(QStringLiteral("Error occurred while connecting to socket: ") + FormatErrorText(ECANCELED));
            return false;
        }
        beforeConnect = beforeConnectForTests;
        for (const sockaddr_in& given : addressesForTests) {
            Endpoint& endpoint = endpoints.emplace_back();
            std::memcpy(&endpoint.address, &given, sizeof given);
            endpoint.length = sizeof given;
            endpoint.family = AF_INET;
            endpoint.type = SOCK_STREAM;
            endpoint.protocol = IPPROTO_TCP;
        }
    }
    if (endpoints.empty()) {
        addrinfo hints {};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        addrinfo* list = nullptr;
        errno = 0;
        const int resolved = getaddrinfo(host->constData(), portText->constData(), &hints, &list);
        if (resolved != 0) {
            const int savedErrno = errno;
            std::lock_guard lock(guard);
            Fail(resolveFailure + FormatResolverError(resolved, savedErrno));
            return false;
        }
        for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
            if (entry->ai_addrlen > sizeof(sockaddr_storage))
                continue;
            Endpoint& endpoint = endpoints.emplace_back();
            std::memcpy(&endpoint.address, entry->ai_addr, entry->ai_addrlen);
            endpoint.length = entry->ai_addrlen;
            endpoint.family = entry->ai_family;
            endpoint.type = entry->ai_socktype;
            endpoint.protocol = entry->ai_protocol;
        }
        freeaddrinfo(list);
    }

    bool success = false;
    for (std::size_t index = 0; index < endpoints.size(); ++index) {
        const Endpoint& endpoint = endpoints[index];
        {
            // A Close during the resolution or an earlier address ends the open here.
            std::lock_guard lock(guard);
            if (openCancelled) {
                Fail(QStringLiteral("Error occurred while connecting to socket: ") + FormatErrorText(ECANCELED));
                break;
            }
        }
        const QString text = addressText(endpoint);
        if (!text.isEmpty())
            Logger::Info(QStringLiteral("Attempting to connect to resolved address '") + text + QStringLiteral("'..."));
        {
            std::lock_guard lock(guard);
            lastError.clear();
        }
        if (!CreateSocket(endpoint.family, endpoint.type, endpoint.protocol))
            continue;
        if (beforeConnect)
            beforeConnect(int(index));
        bool interrupted = false;
        if (ConnectSocket(reinterpret_cast<const sockaddr*>(&endpoint.address), endpoint.length, interrupted)) {
            std::lock_guard lock(guard);
            connected = true;
            success = true;
            break;
        }
        const QString kept = GetLastErrorText();
        CloseSocket();
        {
            std::lock_guard lock(guard);
            lastError = kept;
        }
        // Close asked to give up: the remaining addresses are not tried either.
        if (interrupted)
            break;
    }
    return success;
}

bool TcpSocketCommunicator::CreateSocket(int family, int type, int protocol)
{
    // Non-blocking for the connect only, so that it can be bounded and interrupted.
    const int created = ::socket(family, type | SOCK_CLOEXEC | SOCK_NONBLOCK, protocol);
    const int savedErrno = errno;
    std::lock_guard lock(guard);
    if (created < 0) {
        Fail(QStringLiteral("Error occurred while creating socket: ") + FormatErrorText(savedErrno));
        return false;
    }
    socket = created;
    Logger::Debug(QStringLiteral("Socket created successfully."));
    return true;
}

bool TcpSocketCommunicator::ConnectSocket(
    const sockaddr* socketAddress, unsigned socketAddressLength, bool& interrupted)
{
    static const QString failure = QStringLiteral("Error occurred while connecting to socket: ");
    interrupted = false;
    int fd = -1;
    int timeoutMs = 0;
    {
        std::lock_guard lock(guard);
        // A Close between creating the socket and this call took the socket away.
        if (openCancelled) {
            interrupted = true;
            Fail(failure + FormatErrorText(ECANCELED));
            return false;
        }
        if (socket < 0) {
            Fail(failure + QStringLiteral("Invalid socket handle."));
            return false;
        }
        fd = socket;
        timeoutMs = connectTimeoutMs;
        ++busy;
        // A wake-up left by an earlier Close belongs to an earlier connect.
        std::uint64_t stale = 0;
        if (wakeFd >= 0 && ::read(wakeFd, &stale, sizeof stale) < 0) {
            // Nothing was pending.
        }
    }

    int error = 0;
    if (::connect(fd, socketAddress, socklen_t(socketAddressLength)) < 0) {
        error = errno;
        if (error == EINPROGRESS || error == EINTR) {
            // Linux waits about two minutes for an unanswered connect; give up after our own limit.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            for (;;) {
                const auto left
                    = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                          .count();
                if (left <= 0) {
                    error = ETIMEDOUT;
                    break;
                }
                pollfd waits[2] = {{fd, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
                const int ready = ::poll(waits, 2, int(left));
                if (ready < 0) {
                    if (errno == EINTR)
                        continue;
                    error = errno;
                    break;
                }
                if (ready == 0)
                    continue;
                if (waits[1].revents) {
                    error = ECANCELED;
                    break;
                }
                int soError = 0;
                socklen_t length = sizeof soError;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) < 0)
                    soError = errno;
                error = soError;
                break;
            }
        }
    }
    // Reads block, with the receive time-out as their bound.
    if (error == 0) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)
            error = errno;
    }

    std::lock_guard lock(guard);
    --busy;
    idle.notify_all();
    // Close took the socket away while we waited.
    if (socket != fd) {
        interrupted = true;
        error = ECANCELED;
    } else if (error == ECANCELED) {
        interrupted = true;
    }
    if (error != 0) {
        Fail(failure + FormatErrorText(error));
        return false;
    }
    Logger::Debug(QStringLiteral("Connected to socket successfully."));
    return true;
}

bool TcpSocketCommunicator::SetReadFailTimeout(int seconds)
{
    {
        std::lock_guard lock(guard);
        lastError.clear();
    }
    if (SetReceiveTimeout(seconds))
        return true;
    std::lock_guard lock(guard);
    lastError = QStringLiteral("Failed to set read fail timeout. ") + lastError;
    Logger::Warning(lastError);
    return false;
}

bool TcpSocketCommunicator::SetReceiveTimeout(int seconds)
{
    static const QString failure = QStringLiteral("Error occurred while setting socket option: ");
    std::lock_guard lock(guard);
    if (socket < 0) {
        Fail(failure + QStringLiteral("Invalid socket handle."));
        return false;
    }
    // The time-out is a 32-bit count of milliseconds; 0 means none.
    const std::uint32_t milliseconds = std::uint32_t(std::int64_t(seconds) * 1000);
    timeval value {};
    value.tv_sec = time_t(milliseconds / 1000);
    value.tv_usec = suseconds_t(milliseconds % 1000) * 1000;
    if (::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value) < 0) {
        Fail(failure + FormatErrorText(errno));
        return false;
    }
    Logger::Debug(QStringLiteral("Socket option set successfully."));
    return true;
}

bool TcpSocketCommunicator::Read(char* buffer, int maxBytes, int& bytesRead)
{
    {
        std::lock_guard lock(guard);
        lastError.clear();
        readTimedOut = false;
    }
    bytesRead = 0;
    QString failure;
    if (Receive(buffer, maxBytes, bytesRead, failure))
        return true;

    CloseSocket();
    std::lock_guard lock(guard);
    lastError = QStringLiteral("Data could not be read. ") + failure;
    Logger::Warning(lastError);
    return false;
}

bool TcpSocketCommunicator::Receive(char* buffer, int maxBytes, int& bytesRead, QString& failure)
{
    static const QString prefix = QStringLiteral("Error occurred while receiving data from socket: ");
    int fd = -1;
    {
        std::lock_guard lock(guard);
        if (socket < 0) {
            failure = prefix + QStringLiteral("Invalid socket handle.");
            Fail(failure);
            return false;
        }
        fd = socket;
        ++busy;
    }

    // Close shuts the receive direction down to wake this call and closes the descriptor only
    // once `busy` is back to 0, so the number cannot be handed to another file while in use.
    const ssize_t received = ::recv(fd, buffer, size_t(maxBytes > 0 ? maxBytes : 0), 0);
    const int savedErrno = errno;

    std::lock_guard lock(guard);
    --busy;
    idle.notify_all();
    if (received > 0) {
        bytesRead = int(received);
        Logger::Debug(QStringLiteral("Data received from socket successfully."));
        return true;
    }
    failure = received == 0 ? QStringLiteral("Socket connection closed.") : prefix + FormatErrorText(savedErrno);
    // SO_RCVTIMEO ends a receive that got nothing with EAGAIN; a reset, the peer's end or a Close
    // (whose shutdown makes the receive return 0) are not time-outs.
    readTimedOut = received < 0 && (savedErrno == EAGAIN || savedErrno == EWOULDBLOCK);
    Fail(failure);
    return false;
}

bool TcpSocketCommunicator::ReadTimedOut()
{
    std::lock_guard lock(guard);
    return readTimedOut;
}

bool TcpSocketCommunicator::IsOpen()
{
    std::lock_guard lock(guard);
    return socket >= 0 && connected;
}

void TcpSocketCommunicator::Close()
{
    Logger::Debug(QStringLiteral("Attempting to close TCP-socket connection..."));
    // One lock from the shutdown to taking the descriptor, so that a reader woken by the
    // shutdown cannot close it first and leave this call without a socket.
    std::unique_lock lock(guard);
    lastError.clear();
    // An Open under way gives up at its next step and tries no further address.
    if (opening)
        openCancelled = true;
    ShutdownReceive();
    if (CloseSocketLocked(lock)) {
        Logger::Info(QStringLiteral("Disconnection from server successfully."));
        return;
    }
    lastError = QStringLiteral("Failed to close connection. ") + lastError;
    Logger::Warning(lastError);
}

void TcpSocketCommunicator::Cancel()
{
    bool holdsSocket = false;
    {
        std::lock_guard lock(guard);
        cancelled = true;
        if (opening)
            openCancelled = true;
        holdsSocket = socket >= 0;
    }
    // Without a socket there is nothing to close (closing would only log a failure); an open
    // that creates one after this finds itself cancelled before it connects.
    if (holdsSocket)
        Close();
}

void TcpSocketCommunicator::Resume()
{
    std::lock_guard lock(guard);
    cancelled = false;
}

bool TcpSocketCommunicator::ShutdownReceive()
{
    if (socket < 0) {
        Logger::Debug(lastError);
        return false;
    }
    if (::shutdown(socket, SHUT_RD) < 0) {
        Fail(QStringLiteral("Error occurred while socket receive shutdown: ") + FormatErrorText(errno));
        return false;
    }
    Logger::Debug(QStringLiteral("Socket receive shutdown successful."));
    return true;
}

bool TcpSocketCommunicator::CloseSocket()
{
    std::unique_lock lock(guard);
    return CloseSocketLocked(lock);
}

bool TcpSocketCommunicator::CloseSocketLocked(std::unique_lock<std::mutex>& lock)
{
    connected = false;
    if (socket < 0) {
        Logger::Debug(lastError);
        return false;
    }
    // Taken out first: whoever comes next finds no socket, so it is closed exactly once.
    const int fd = socket;
    socket = -1;
    if (busy > 0 && wakeFd >= 0) {
        const std::uint64_t one = 1;
        if (::write(wakeFd, &one, sizeof one) < 0) {
            // Already signalled.
        }
    }
    idle.wait(lock, [this] { return busy == 0; });
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    if (::close(fd) < 0) {
        Fail(QStringLiteral("Error occurred while closing socket: ") + FormatErrorText(errno));
        return false;
    }
    Logger::Debug(QStringLiteral("Socket closed successfully."));
    return true;
}

QString TcpSocketCommunicator::GetLastErrorText()
{
    std::lock_guard lock(guard);
    return lastError;
}
