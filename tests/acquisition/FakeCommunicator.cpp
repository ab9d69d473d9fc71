/*
 * Plays back scripted results for Open and Read, so that code reading from a source can be tested
 * without a real one. The test fills the queues and releases blocked calls, while the code under
 * test takes steps from them. One mutex guards the shared state and one condition variable wakes
 * the waiting calls. A wait gives up the mutex, so the counters can be read and Close can run
 * while a call is blocked.
 */
#include "FakeCommunicator.h"

#include <cstring>

void FakeCommunicator::ScriptOpens(const QList<OpenStep>& steps, const OpenStep& afterScript)
{
    std::lock_guard guard(lock);
    opens.assign(steps.begin(), steps.end());
    openAfterScript = afterScript;
}

void FakeCommunicator::ScriptReads(const QList<ReadStep>& steps)
{
    std::lock_guard guard(lock);
    reads.assign(steps.begin(), steps.end());
}

void FakeCommunicator::ReleaseGate()
{
    {
        std::lock_guard guard(lock);
        // Remembered until a scripted gate uses it up, so a release that comes before the Read is
        // not lost.
        gateReleased = true;
    }
    changed.notify_all();
}

void FakeCommunicator::ReleaseHang()
{
    {
        std::lock_guard guard(lock);
        // Stays set, so later hanging steps return at once.
        hangReleased = true;
    }
    changed.notify_all();
}

int FakeCommunicator::OpenCalls()
{
    std::lock_guard guard(lock);
    return openCalls;
}

int FakeCommunicator::ReadCalls()
{
    std::lock_guard guard(lock);
    return readCalls;
}

bool FakeCommunicator::IsBlocked()
{
    std::lock_guard guard(lock);
    return blocked > 0;
}

int FakeCommunicator::LastReadFailTimeout()
{
    std::lock_guard guard(lock);
    return lastTimeout;
}

void FakeCommunicator::SetTimeoutResult(bool result)
{
    std::lock_guard guard(lock);
    timeoutResult = result;
}

bool FakeCommunicator::Open()
{
    std::unique_lock guard(lock);
    ++openCalls;
    lastError.clear();
    // Returns before the script is touched, so no step is used up; the cancelled case below does
    // the same.
    if (open)
        return true;
    if (cancelled) {
        lastError = QStringLiteral("cancelled");
        return false;
    }
    OpenStep step = openAfterScript;
    if (!opens.empty()) {
        step = opens.front();
        opens.pop_front();
    }
    if (step.blockUntilClose) {
        // Counted from here, so earlier Closes do not end the block: with closeCount at 3 and
        // closesToWake at 2 the wait ends at 5, or sooner on Cancel.
        const int closesBefore = closeCount;
        ++blocked;
        changed.wait(guard, [&] { return closeCount - closesBefore >= step.closesToWake || cancelled; });
        --blocked;
    }
    if (step.hangs) {
        ++blocked;
        changed.wait(guard, [&] { return hangReleased; });
        --blocked;
    }
    open = step.succeeds;
    if (!open)
        lastError = step.error;
    return open;
}

bool FakeCommunicator::SetReadFailTimeout(int seconds)
{
    std::lock_guard guard(lock);
    lastTimeout = seconds;
    return timeoutResult;
}

bool FakeCommunicator::Read(char* buffer, int maxBytes, int& bytesRead)
{
    std::unique_lock guard(lock);
    ++readCalls;
    lastError.clear();
    lastReadTimedOut = false;
    bytesRead = 0;
    buffer[0] = '\0';
    if (!open) {
        lastError = QStringLiteral("not open");
        return false;
    }
    // With the script used up this stays an unscripted gate, which ReleaseGate cannot end.
    ReadStep step {ReadStep::Gate, {}, {}};
    const bool scripted = !reads.empty();
    if (scripted) {
        step = reads.front();
        reads.pop_front();
    }
    if (step.kind == ReadStep::Gate) {
        ++blocked;
        changed.wait(guard, [&] { return !open || (scripted && gateReleased); });
        --blocked;
        // One release lets one gate through; it is used up even when Close ended the wait.
        if (scripted)
            gateReleased = false;
        if (!open) {
            lastError = QStringLiteral("closed while reading");
            return false;
        }
        return true;
    }
    if (step.kind == ReadStep::Hang) {
        ++blocked;
        changed.wait(guard, [&] { return hangReleased; });
        --blocked;
        lastError = step.error;
        return false;
    }
    if (step.kind == ReadStep::Fail || step.kind == ReadStep::TimeOut) {
        lastError = step.error;
        lastReadTimedOut = step.kind == ReadStep::TimeOut;
        return false;
    }
    // Bytes beyond maxBytes are dropped, not kept for the next Read.
    const int count = int(std::min<qsizetype>(step.bytes.size(), maxBytes));
    std::memcpy(buffer, step.bytes.constData(), size_t(count));
    // count can equal maxBytes, so the buffer needs room for one byte more.
    buffer[count] = '\0';
    bytesRead = count;
    return true;
}

bool FakeCommunicator::ReadTimedOut()
{
    std::lock_guard guard(lock);
    return lastReadTimedOut;
}

bool FakeCommunicator::IsOpen()
{
    std::lock_guard guard(lock);
    return open;
}

void FakeCommunicator::Close()
{
    {
        std::lock_guard guard(lock);
        open = false;
        ++closeCount;
    }
    changed.notify_all();
}

void FakeCommunicator::Cancel()
{
    {
        std::lock_guard guard(lock);
        // Set before Close wakes the waiters, and in a scope of its own because Close locks the
        // same non-recursive mutex.
        cancelled = true;
    }
    Close();
}

void FakeCommunicator::Resume()
{
    std::lock_guard guard(lock);
    cancelled = false;
}

QString FakeCommunicator::GetLastErrorText()
{
    std::lock_guard guard(lock);
    return lastError;
}
