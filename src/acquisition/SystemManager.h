#pragma once

#include "MessageRelay.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class CommunicationInterface;
class DataPacket;

// The process-wide owner of the acquisition thread: it opens the data source, reads and frames
// it, stores the packets in the DataManager, re-opens the source after failed reads and tells the
// view what happened through the MessageRelay. Start, Stop and TestConnection run on the
// user-interface thread.
class SystemManager {
public:
    // The waits the acquisition fixes; tests shorten them.
    struct Waits {
        // How long Start waits for the first open, and then for a thread it gave up on to end.
        std::chrono::milliseconds startTimeout {60000};
        // One second of Stop's two waits and of the pause after a failed re-open.
        std::chrono::milliseconds second {1000};
        // The connection test's read time-out (seconds, handed to the source) and overall limit.
        int testReadFailTimeoutSeconds = 60;
        std::chrono::milliseconds testTimeLimit {60000};
    };

    // Creates the manager on first use; null when that failed.
    static SystemManager* Instance();
    // Deletes the manager, stopping a running thread first.
    static void Terminate();

    // Starts the thread and waits for its first open; true when it runs with the source open. The
    // wait ends early, as a failure, when the start interrupt becomes readable. A thread that Start
    // gives up on is stopped at once: its source is cancelled, so that no further address is tried.
    bool Start();
    // Asks the thread to end and cancels the source at once, which wakes it wherever it waits on
    // the source (a read, a connect, the demo file's pace) and fails any open it begins after;
    // its pause wakes on the request itself. The two waits only bound a thread that does not wake
    // (a read the kernel does not return): up to `secondsBeforeClose`, then the source is closed
    // again, then up to `secondsAfterClose`. Past them the thread is left to end on its own (see
    // Retire). True when the thread ended within those waits.
    bool Stop(int secondsBeforeClose, int secondsAfterClose);
    // The acquisition thread's procedure; returns 0.
    static unsigned ExecutionThread(SystemManager* manager);
    // Opens `source` and, when `sample` is set, waits for one packet parsed into `samplePacket`;
    // `sample` tells on return whether one was. True when the source could be opened (and its
    // time-out set). Uses none of the manager's fields, so it may run beside the thread; it reads
    // the test's waits first and touches the manager no more.
    bool TestConnection(bool& sample, CommunicationInterface* source, DataPacket* samplePacket);

    // A descriptor whose readability ends Start's wait for the first open (the program's signals
    // to end), for every manager; -1 for none. Start only watches it, never reads it.
    static void SetStartInterrupt(int fd);
    // Deletes a data source that is no longer in use, or keeps it allocated for the life of the
    // process while a thread that did not end within Stop's or Start's waits may still read it.
    // Owners of a source handed to a manager let it go through this.
    static void Retire(std::unique_ptr<CommunicationInterface> source);

    // A copy of the text of the last failure of Start, Stop or the thread's opens.
    QString GetLastError() const;
    void SetWaits(const Waits& newWaits) { waits = newWaits; }

    int maxRetries = 0;
    int retryIntervalSeconds = 10;
    int readFailTimeoutSeconds = 10;
    CommunicationInterface* communicator = nullptr;
    bool ownsCommunicator = false;

    // Set by the view from the user-interface thread while the thread runs.
    std::atomic<WindowHandle> dataWindow {0};
    std::atomic<quint32> dataMessage {0};
    std::atomic<WindowHandle> statusWindow {0};
    std::atomic<quint32> statusMessage {0};

    std::atomic<bool> running {false};
    std::atomic<bool> stopRequested {false};
    std::atomic<bool> problemReported {false};

    ~SystemManager();

private:
    SystemManager();

    void SetLastError(const QString& text);
    void RequestStop();
    // Starts the thread with every signal blocked in it, so that the signals to end always reach
    // a thread that can take them, never one stuck in a read; false when it could not be made.
    bool StartThread(QString& failure);
    // Waits up to the start time-out for the thread's report of its first open, ending early when
    // the start interrupt is readable; true when the thread reported.
    bool WaitForStartReport();
    // Waits until the thread has left its procedure; false when `timeout` ran out first.
    bool WaitForThreadEnd(std::chrono::milliseconds timeout);
    void JoinThread();
    // Past the waits: a thread that has still not ended is detached and left to end by itself. It
    // keeps its source (see Retire) and this manager, which Terminate then keeps too.
    void LeaveThread();
    // True while a thread that was left has not ended.
    bool LeftThreadRuns();
    // The pause after a failed re-open; a stop request ends it at once.
    void Pause(int seconds);
    void ReportStarted(bool opened);
    void ReportEnded();
    void PostStatus(quint32 wParam, ConnectionStatusKind kind);
    void PostDataUpdated();
    std::chrono::milliseconds Seconds(int seconds) const;

    std::thread thread;
    Waits waits;

    mutable std::mutex errorLock;
    QString lastError;

    // Guards the four flags below; the thread reports through them and Stop's waits wake on them.
    std::mutex stateLock;
    std::condition_variable stateChanged;
    bool startReported = false;
    bool firstOpenSucceeded = false;
    bool threadEnded = true;
    // The thread did not end within the waits and was detached.
    bool threadLeft = false;
};
