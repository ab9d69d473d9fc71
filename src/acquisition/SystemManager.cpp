#include "SystemManager.h"

#include "CommunicationInterface.h"
#include "DataManager.h"
#include "DataPacket.h"
#include "Logger.h"
#include "PacketFramer.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <new>
#include <system_error>
#include <vector>

#include <poll.h>
#include <pthread.h>

namespace {

constexpr int receiveBufferSize = 1024;
constexpr int maxReadBytes = receiveBufferSize - 1;
constexpr quint32 dataResumedParam = 0xFFFFFFFF;

std::mutex& systemManagerLock()
{
    static std::mutex& lock = *new std::mutex;
    return lock;
}

SystemManager* instance = nullptr;

std::atomic<int> startInterruptFd {-1};

// What threads that were left past the waits may still use: their sources and managers stay
// allocated, and reachable from here, for the life of the process.
struct KeptForLeftThreads {
    std::mutex lock;
    std::vector<const CommunicationInterface*> sourcesInUse;
    std::vector<std::unique_ptr<CommunicationInterface>> sources;
    std::vector<SystemManager*> managers;
};

KeptForLeftThreads& keptForLeftThreads()
{
    static KeptForLeftThreads& kept = *new KeptForLeftThreads;
    return kept;
}

// How long Start's wait sleeps between two looks at the start interrupt.
constexpr std::chrono::milliseconds interruptSlice {20};

// "message" alone when the source gave no reason, else "message [reason]".
QString withReason(const QString& message, const QString& reason)
{
    if (reason.isEmpty())
        return message;
    return message + QStringLiteral(" [") + reason + u']';
}

} // namespace

SystemManager::SystemManager()
{
    Logger::Info(QStringLiteral("System Manager initialized."));
}

SystemManager::~SystemManager()
{
    if (running)
        Stop(1, 5);
    JoinThread();
    if (ownsCommunicator)
        Retire(std::unique_ptr<CommunicationInterface>(communicator));
    Logger::Info(QStringLiteral("System Manager terminated."));
}

SystemManager* SystemManager::Instance()
{
    std::lock_guard guard(systemManagerLock());
    if (!instance)
        instance = new (std::nothrow) SystemManager;
    return instance;
}

void SystemManager::Terminate()
{
    std::lock_guard guard(systemManagerLock());
    if (instance && instance->running)
        instance->Stop(1, 5);
    if (instance && instance->LeftThreadRuns()) {
        // That thread still reads this manager's fields when it wakes, so the manager stays.
        if (instance->ownsCommunicator)
            Retire(std::unique_ptr<CommunicationInterface>(instance->communicator));
        instance->ownsCommunicator = false;
        Logger::Info(QStringLiteral("System Manager terminated."));
        KeptForLeftThreads& kept = keptForLeftThreads();
        std::lock_guard keptGuard(kept.lock);
        kept.managers.push_back(instance);
    } else {
        delete instance;
    }
    instance = nullptr;
}

void SystemManager::SetStartInterrupt(int fd)
{
    startInterruptFd = fd;
}

void SystemManager::Retire(std::unique_ptr<CommunicationInterface> source)
{
    // Declared before the lock, so that it is deleted after the lock is released.
    std::unique_ptr<CommunicationInterface> deleted;
    if (!source)
        return;
    KeptForLeftThreads& kept = keptForLeftThreads();
    std::lock_guard guard(kept.lock);
    if (std::find(kept.sourcesInUse.begin(), kept.sourcesInUse.end(), source.get()) != kept.sourcesInUse.end())
        kept.sources.push_back(std::move(source));
    else
        deleted = std::move(source);
}

QString SystemManager::GetLastError() const
{
    std::lock_guard guard(errorLock);
    return lastError;
}

void SystemManager::SetLastError(const QString& text)
{
    std::lock_guard guard(errorLock);
    lastError = text;
}

std::chrono::milliseconds SystemManager::Seconds(int seconds) const
{
    return waits.second * seconds;
}

void SystemManager::RequestStop()
{
    {
        std::lock_guard guard(stateLock);
        stopRequested = true;
    }
    stateChanged.notify_all();
}

bool SystemManager::WaitForThreadEnd(std::chrono::milliseconds timeout)
{
    std::unique_lock guard(stateLock);
    return stateChanged.wait_for(guard, timeout, [this] { return threadEnded; });
}

void SystemManager::JoinThread()
{
    if (thread.joinable())
        thread.join();
}

void SystemManager::LeaveThread()
{
    {
        std::lock_guard guard(stateLock);
        if (!threadEnded && thread.joinable()) {
            threadLeft = true;
            KeptForLeftThreads& kept = keptForLeftThreads();
            std::lock_guard keptGuard(kept.lock);
            kept.sourcesInUse.push_back(communicator);
            thread.detach();
            return;
        }
    }
    JoinThread();
}

bool SystemManager::LeftThreadRuns()
{
    std::lock_guard guard(stateLock);
    return threadLeft && !threadEnded;
}

bool SystemManager::StartThread(QString& failure)
{
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    bool started = true;
    try {
        thread = std::thread(&SystemManager::ExecutionThread, this);
    } catch (const std::system_error& error) {
        failure = QString::fromLocal8Bit(error.code().message());
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return started;
}

bool SystemManager::WaitForStartReport()
{
    const auto deadline = std::chrono::steady_clock::now() + waits.startTimeout;
    const auto reported = [this] { return startReported; };
    for (;;) {
        const int interrupt = startInterruptFd;
        {
            std::unique_lock guard(stateLock);
            if (interrupt < 0)
                return stateChanged.wait_until(guard, deadline, reported);
            if (stateChanged.wait_until(guard, std::min(deadline, std::chrono::steady_clock::now() + interruptSlice),
                    reported))
                return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        pollfd watched {interrupt, POLLIN, 0};
        if (::poll(&watched, 1, 0) > 0 && (watched.revents & POLLIN))
            return false;
    }
}

void SystemManager::Pause(int seconds)
{
    std::unique_lock guard(stateLock);
    stateChanged.wait_for(guard, Seconds(seconds), [this] { return stopRequested.load(); });
}

void SystemManager::ReportStarted(bool opened)
{
    {
        std::lock_guard guard(stateLock);
        startReported = true;
        firstOpenSucceeded = opened;
    }
    stateChanged.notify_all();
}

void SystemManager::ReportEnded()
{
    // Notified under the lock: once a thread that was left has said it ended, Terminate may
    // delete this manager, so the thread must not touch it after the lock is released.
    std::lock_guard guard(stateLock);
    threadEnded = true;
    stateChanged.notify_all();
}

void SystemManager::PostStatus(quint32 wParam, ConnectionStatusKind kind)
{
    const bool before = problemReported;
    if (!MessageRelay::PostMessage(statusWindow, statusMessage, wParam, before ? 1 : 0, kind))
        return;
    problemReported = kind == ConnectionStatusKind::ReadFailed || kind == ConnectionStatusKind::ReopenFailed;
}

void SystemManager::PostDataUpdated()
{
    MessageRelay::PostMessage(dataWindow, dataMessage, 0, 0);
}

bool SystemManager::Start()
{
    Logger::Debug(QStringLiteral("Attempting to start system..."));
    if (!communicator) {
        SetLastError(QStringLiteral("Unable to start system: No communicator specified."));
        Logger::Error(GetLastError());
        return false;
    }
    if (running) {
        SetLastError(QStringLiteral("Unable to start system: System already running."));
        Logger::Error(GetLastError());
        return false;
    }

    if (LeftThreadRuns()) {
        // It still reads this manager's fields; a second thread would share them with it.
        SetLastError(QStringLiteral("Unable to start system: An earlier acquisition thread has not ended."));
        Logger::Error(GetLastError());
        return false;
    }

    // A thread that gave up by itself has finished; a std::thread must be joined before reuse.
    JoinThread();
    stopRequested = false;
    {
        std::lock_guard guard(stateLock);
        startReported = false;
        firstOpenSucceeded = false;
        threadEnded = false;
        threadLeft = false;
    }
    communicator->Resume();
    if (QString reason; !StartThread(reason)) {
        ReportEnded();
        SetLastError(QStringLiteral("Failed to start system. Error occured while creating thread: %1").arg(reason));
        Logger::Error(GetLastError());
        return false;
    }

    const bool reported = WaitForStartReport();
    bool opened = false;
    {
        std::lock_guard guard(stateLock);
        opened = firstOpenSucceeded;
    }
    // The thread's own report decides, not `running`: a thread may open, lose the source and
    // give up before this line is reached.
    if (opened) {
        Logger::Info(QStringLiteral("System started."));
        return true;
    }

    const QString failure = QStringLiteral("Failed to start system: ") + (reported ? GetLastError() : QString());
    SetLastError(failure);
    Logger::Error(failure);
    // A thread cannot be ended by force safely: ask it to stop and cancel its source, which ends
    // an open under way (no further address is tried) and any open it begins after.
    RequestStop();
    communicator->Cancel();
    const bool ended = WaitForThreadEnd(waits.startTimeout);
    LeaveThread();
    running = false;
    if (!reported) {
        // The thread had to be stopped: its end is logged as Stop logs it.
        if (ended)
            Logger::Info(QStringLiteral("System stopped."));
        else
            Logger::Error(QStringLiteral("Failed to stop system."));
    }
    // A thread that reported only now has written its own text over Start's.
    SetLastError(failure);
    return false;
}

bool SystemManager::Stop(int secondsBeforeClose, int secondsAfterClose)
{
    Logger::Debug(QStringLiteral("Attempting to stop system..."));
    if (!running) {
        // A thread that gave up has left its loop; collect it so that its source can go.
        JoinThread();
        SetLastError(QStringLiteral("Unable to stop system: System not running."));
        Logger::Error(GetLastError());
        return false;
    }

    RequestStop();
    bool ended = true;
    if (thread.joinable()) {
        // Cancelling wakes a thread that waits on the source, so that the exit does not wait for
        // a silent timer, and fails an open it begins after; the waits only bound a thread that
        // does not wake. A thread in its retry pause is woken by the stop request alone.
        if (communicator)
            communicator->Cancel();
        ended = WaitForThreadEnd(Seconds(secondsBeforeClose));
        if (!ended && communicator && communicator->IsOpen())
            communicator->Close();
        if (!ended)
            ended = WaitForThreadEnd(Seconds(secondsAfterClose));
        LeaveThread();
    } else if (communicator && communicator->IsOpen()) {
        communicator->Close();
    }

    if (ended) {
        Logger::Info(QStringLiteral("System stopped."));
        return true;
    }
    // In place of ending the thread by force, which would lose what it holds: it is left to end
    // by itself, so that the program can go on and leave.
    running = false;
    SetLastError(QStringLiteral("Failed to stop system."));
    Logger::Error(GetLastError());
    return false;
}

unsigned SystemManager::ExecutionThread(SystemManager* manager)
{
    SystemManager& self = *manager;
    CommunicationInterface& source = *self.communicator;
    Logger::Debug(QStringLiteral("Started system execution thread."));

    if (!source.Open()) {
        self.SetLastError(withReason(
            QStringLiteral("Unable to open connection with the communication interface."), source.GetLastErrorText()));
        self.running = false;
        self.ReportStarted(false);
        self.ReportEnded();
        return 0;
    }
    source.SetReadFailTimeout(self.readFailTimeoutSeconds);
    Logger::Info(QStringLiteral("Connection opened with the communication interface."));
    DataManager::Initialize();
    self.running = true;
    self.ReportStarted(true);

    char buffer[receiveBufferSize] = {};
    QString pendingText;
    int failedAttempts = 0;
    bool gaveUp = false;
    // A re-open proves itself only by delivering a packet, and the attempts counted before it are
    // kept until then. A peer that accepts and then resets or ends the connection before its first
    // packet fails the attempt, as a peer that refuses the connect does: it is tried once per
    // retry interval and given up after maxRetries instead of being re-opened without pause. A
    // read time-out is no failed attempt: the peer kept the connection and is only quiet (a night,
    // a pause between day parts), and a quiet timer must never be given up.
    bool connectionProven = true;

    // A failed attempt is reported with its count and followed by the pause; past maxRetries the
    // thread gives up. True when it gives up.
    const auto endAfterFailedAttempt = [&self, &failedAttempts, &gaveUp] {
        self.PostStatus(quint32(failedAttempts), ConnectionStatusKind::ReopenFailed);
        self.Pause(self.retryIntervalSeconds);
        if (failedAttempts <= self.maxRetries)
            return false;
        self.stopRequested = true;
        gaveUp = true;
        return true;
    };

    while (!self.stopRequested) {
        if (source.IsOpen()) {
            source.SetReadFailTimeout(self.readFailTimeoutSeconds);
        } else {
            // Stop cancels the source: an open under way, or one begun after, fails at once.
            const bool reopened = source.Open();
            // An open that Stop's cancel ended is no failed attempt.
            if (!reopened && self.stopRequested)
                break;
            if (!reopened) {
                ++failedAttempts;
                const QString text
                    = withReason(QStringLiteral("Unable to re-open connection with the communication interface."),
                        source.GetLastErrorText());
                self.SetLastError(text);
                Logger::Warning(text);
                if (endAfterFailedAttempt())
                    break;
                continue;
            }
            source.SetReadFailTimeout(self.readFailTimeoutSeconds);
            // The re-open is announced with its first packet, not here: a peer that accepts and
            // drops the connection must not be shown as connected.
            connectionProven = false;
            Logger::Info(QStringLiteral("Connection successfully re-opened with the communication interface."));
        }

        // A packet cut off by the loss of the connection is dropped.
        pendingText.clear();
        bool attemptFailed = false;
        while (source.IsOpen()) {
            if (self.stopRequested) {
                Logger::Debug(QStringLiteral("Stop signal intercepted."));
                break;
            }
            std::memset(buffer, 0, sizeof buffer);
            int bytesRead = 0;
            if (!source.Read(buffer, maxReadBytes, bytesRead)) {
                Logger::Warning(withReason(QStringLiteral("Unable to read data from the communication interface."),
                    source.GetLastErrorText()));
                const bool quiet = source.ReadTimedOut();
                if (self.stopRequested) {
                    // Stop's own Close ended the read: nothing is wrong with the connection, and
                    // no popup may open for it.
                } else if (!connectionProven && !quiet) {
                    attemptFailed = true;
                } else {
                    // A connection the peer kept through the whole time-out ends a row of failed
                    // attempts: the timer is there.
                    if (quiet)
                        failedAttempts = 0;
                    self.PostStatus(0, ConnectionStatusKind::ReadFailed);
                }
                break;
            }
            Logger::Debug(QStringLiteral("Read %1 byte(s) from the communication interface.").arg(bytesRead));
            if (bytesRead >= 1 && bytesRead <= maxReadBytes) {
                std::memset(buffer + bytesRead, 0, size_t(receiveBufferSize - bytesRead));
                bool stored = false;
                ProcessReceivedData(buffer, bytesRead, pendingText, stored, false, nullptr);
                if (stored) {
                    // The first packet after a problem ends it: a re-open after failed attempts is
                    // announced as established, any other return of data closes the popup.
                    if (self.problemReported) {
                        source.SetReadFailTimeout(self.readFailTimeoutSeconds);
                        if (failedAttempts != 0)
                            self.PostStatus(0, ConnectionStatusKind::Reopened);
                        else
                            self.PostStatus(dataResumedParam, ConnectionStatusKind::DataResumed);
                    }
                    failedAttempts = 0;
                    connectionProven = true;
                    self.PostDataUpdated();
                }
            }
        }
        source.Close();
        Logger::Info(QStringLiteral("Connection with the communication interface closed."));

        if (attemptFailed) {
            ++failedAttempts;
            if (endAfterFailedAttempt())
                break;
        }
    }

    if (!gaveUp) {
        Logger::Debug(QStringLiteral("System stop signal received. Exiting main thread loop."));
        // Nothing follows up on a problem this thread showed: the popup must not stay behind.
        if (self.problemReported)
            self.PostStatus(dataResumedParam, ConnectionStatusKind::Stopped);
    }
    self.running = false;
    DataManager::Terminate();
    self.ReportEnded();
    return 0;
}

bool SystemManager::TestConnection(bool& sample, CommunicationInterface* source, DataPacket* samplePacket)
{
    // Copied first: a test whose read does not return may outlive this manager.
    const Waits limits = waits;
    Logger::Info(QStringLiteral("Connection test started."));
    if (!source) {
        Logger::Error(QStringLiteral("Connection test failed. No communicator specified."));
        return false;
    }
    if (!source->Open()) {
        sample = false;
        Logger::Error(withReason(
            QStringLiteral("Connection test failed. Unable to open connection with the communication interface."),
            source->GetLastErrorText()));
        return false;
    }
    if (!sample) {
        Logger::Info(QStringLiteral("Connection test successful."));
        source->Close();
        return true;
    }

    sample = false;
    if (!source->SetReadFailTimeout(limits.testReadFailTimeoutSeconds)) {
        Logger::Error(withReason(
            QStringLiteral("Connection test failed. Unable to set read timeout for the communication interface."),
            source->GetLastErrorText()));
        return false;
    }
    Logger::Info(QStringLiteral("Connection test successful."));

    char buffer[receiveBufferSize] = {};
    QString pendingText;
    const auto begin = std::chrono::steady_clock::now();
    while (source->IsOpen()) {
        std::memset(buffer, 0, sizeof buffer);
        int bytesRead = 0;
        if (!source->Read(buffer, maxReadBytes, bytesRead)) {
            Logger::Error(withReason(QStringLiteral("Failed to load sample data packet. Unable to read data from the "
                                                    "communication interface."),
                source->GetLastErrorText()));
            break;
        }
        if (bytesRead > 0 && bytesRead <= maxReadBytes) {
            std::memset(buffer + bytesRead, 0, size_t(receiveBufferSize - bytesRead));
            if (samplePacket)
                samplePacket->Clear();
            bool parsed = false;
            ProcessReceivedData(buffer, bytesRead, pendingText, parsed, true, samplePacket);
            if (parsed) {
                Logger::Info(QStringLiteral("Sample data packet loaded successfully."));
                sample = true;
                break;
            }
        }
        if (std::chrono::steady_clock::now() - begin > limits.testTimeLimit) {
            Logger::Error(QStringLiteral("Failed to load sample data packet. Operation timed out."));
            break;
        }
    }
    source->Close();
    return true;
}
