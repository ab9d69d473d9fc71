#pragma once

#include "CommunicationInterface.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include <netinet/in.h>

struct sockaddr;

// A TCP client that reads the timer's packet stream from `address`:`port` (IPv4 only). It never
// sends anything. Open, Read and SetReadFailTimeout run on one thread; IsOpen and Close may be
// called from another thread at any time, and Close then wakes a blocked Read or connect.
class TcpSocketCommunicator : public CommunicationInterface {
public:
    // An unanswered connect gives up after this long.
    static constexpr int defaultConnectTimeoutMs = 20000;

    TcpSocketCommunicator(const QString& address, int port);
    ~TcpSocketCommunicator() override;

    TcpSocketCommunicator(const TcpSocketCommunicator&) = delete;
    TcpSocketCommunicator& operator=(const TcpSocketCommunicator&) = delete;

    // Connects to the first resolved address that answers; true also when open already. A Close
    // from another thread during it ends it: no further address is tried.
    bool Open() override;
    // Receive time-out of the open socket in seconds (0: none); false without a socket.
    bool SetReadFailTimeout(int seconds) override;
    // One receive of at most maxBytes bytes; the buffer is not terminated. On any failure
    // (peer closed, time-out, error, no socket) bytesRead is 0 and the connection is closed.
    bool Read(char* buffer, int maxBytes, int& bytesRead) override;
    // The last Read ended by the receive time-out, the connection still up until then.
    bool ReadTimedOut() override;
    bool IsOpen() override;
    void Close() override;
    // Close, and every Open until Resume fails at once without resolving or connecting.
    void Cancel() override;
    void Resume() override;
    QString GetLastErrorText() override;

    // The limit for one connect attempt; tests shorten it.
    void SetConnectTimeoutForTests(int milliseconds);
    // Tests stand in for the resolver with these addresses, in this order (none: resolve), and
    // act between creating the socket for the address at `index` and connecting it.
    void SetResolvedAddressesForTests(const std::vector<sockaddr_in>& addresses);
    void SetBeforeConnectForTests(std::function<void(int index)> hook);

    // Number of live communicators for which the socket library is started.
    static int WinsockUserCount();

private:
    static bool StartupWinsock();
    static bool CleanupWinsock();

    // No host or port text: the name or port cannot be handed to the resolver.
    bool Connect(const std::optional<QByteArray>& host, const std::optional<QByteArray>& portText);
    bool CreateSocket(int family, int type, int protocol);
    // `interrupted` tells that Close ended the wait.
    bool ConnectSocket(const sockaddr* socketAddress, unsigned socketAddressLength, bool& interrupted);
    // `failure` receives the failure text, which a Close on another thread may overwrite in
    // `lastError` meanwhile.
    bool Receive(char* buffer, int maxBytes, int& bytesRead, QString& failure);
    bool SetReceiveTimeout(int seconds);
    bool CloseSocket();

    // These expect `guard` to be held.
    void Fail(const QString& text);
    bool ShutdownReceive();
    bool CloseSocketLocked(std::unique_lock<std::mutex>& lock);

    int socket = -1;
    QString address;
    int port;
    bool connected = false;
    QString lastError;
    bool readTimedOut = false;

    // `socket`, `connected`, `lastError` and the fields below are shared with the thread that
    // closes, so every access holds `guard`; it is never held across recv, poll or connect.
    std::mutex guard;
    // Signalled when `busy` falls to 0.
    std::condition_variable idle;
    // Threads using `socket` outside the lock (a receive, a connect); its descriptor is not
    // closed while any is.
    int busy = 0;
    // Readable when Close wants a pending connect to give up.
    int wakeFd = -1;
    // Set while Open runs; a Close meanwhile sets `openCancelled`, which ends the Open.
    bool opening = false;
    bool openCancelled = false;
    // Set by Cancel until Resume: an Open begun meanwhile is cancelled from its start.
    bool cancelled = false;
    int connectTimeoutMs = defaultConnectTimeoutMs;
    std::vector<sockaddr_in> addressesForTests;
    std::function<void(int)> beforeConnectForTests;
};
