#pragma once

#include <QObject>

#include <chrono>
#include <memory>

class QSocketNotifier;

// Brings SIGTERM, SIGINT and SIGHUP (a log-out, a service stop, Ctrl+C) into the event loop, so
// that the program leaves through its exit sequence instead of ending where it stands. The
// handler only writes the signal's number into a pipe; the user-interface thread reads it. One
// object at a time; the previous handling of the three signals comes back when it is destroyed.
// User-interface thread only.
class ExitSignals : public QObject {
    Q_OBJECT

public:
    ExitSignals();
    ~ExitSignals() override;
    ExitSignals(const ExitSignals&) = delete;
    ExitSignals& operator=(const ExitSignals&) = delete;

    // False when the pipe could not be made or another object holds the signals: they then keep
    // their previous handling.
    bool IsInstalled() const { return readFd >= 0; }

    // Readable while one of the signals is pending, for a wait that cannot run the event loop;
    // -1 when not installed. Only to be watched: TakePending or the event loop takes the signal.
    int PendingFd() const { return readFd; }

    // True when one of the signals came since the last call; never blocks. Does not emit.
    bool TakePending();
    // Waits up to `duration` for one of the signals; true as soon as one came (it is taken). When
    // the signals are not installed, none can come: it sleeps the whole `duration` and is false.
    bool WaitFor(std::chrono::milliseconds duration);

signals:
    // One of the signals came while the event loop ran.
    void exitRequested();

private:
    int readFd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
};
