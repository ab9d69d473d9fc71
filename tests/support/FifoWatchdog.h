#pragma once

#include <QString>

#include <chrono>
#include <functional>

// A FIFO made for a test, and a bound on a call that might open it for reading and wait for ever
// for a writer. Past the bound the watchdog opens the FIFO for writing, again and again until the
// call returns, so that such an open returns and the test ends, and the call counts as blocked.
class FifoWatchdog {
public:
    explicit FifoWatchdog(const QString& path, std::chrono::milliseconds bound = std::chrono::seconds(10));
    ~FifoWatchdog();
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    // True once the FIFO exists.
    bool isValid() const;
    // Runs `call` on the calling thread; true when it returned within the bound without help.
    bool ReturnsUnblocked(const std::function<void()>& call);

private:
    QString path;
    std::chrono::milliseconds bound;
    bool made = false;
};
