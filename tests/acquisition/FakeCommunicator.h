#pragma once

#include "CommunicationInterface.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>

// A data source driven by a script: one result per call of Open and of Read, taken in order.
// When the script of reads runs out, Read blocks until Close, as a silent TCP peer would; a
// Gate step blocks until the test calls ReleaseGate (or Close). A hanging step stands for a call
// the kernel does not return (a read on a hung mount): neither Close nor Cancel ends it, only
// ReleaseHang. After Cancel every Open fails at once until Resume.
class FakeCommunicator : public CommunicationInterface {
public:
    struct OpenStep {
        bool succeeds = true;
        QString error;
        bool blockUntilClose = false; // then fails with `error`
        int closesToWake = 1; // Closes, after the Open began, that end the block
        bool hangs = false; // then blocks until ReleaseHang, and fails
    };
    struct ReadStep {
        enum Kind { Data, Fail, TimeOut, Gate, Hang } kind = Data;
        QByteArray bytes;
        QString error;
    };

    static OpenStep Opens() { return {}; }
    static OpenStep FailsToOpen(const QString& error) { return {false, error, false}; }
    static OpenStep OpenBlocksUntilClose() { return {false, QStringLiteral("open interrupted"), true}; }
    // An open that a first Close does not end, as one begun just after that Close.
    static OpenStep OpenBlocksUntilSecondClose() { return {false, QStringLiteral("open interrupted"), true, 2}; }
    static ReadStep Delivers(const QByteArray& bytes) { return {ReadStep::Data, bytes, {}}; }
    static ReadStep ReadFails(const QString& error) { return {ReadStep::Fail, {}, error}; }
    // Fails as a read time-out does on a connection the peer holds open without sending.
    static ReadStep ReadTimesOut() { return {ReadStep::TimeOut, {}, QStringLiteral("timed out")}; }
    static ReadStep WaitsForGate() { return {ReadStep::Gate, {}, {}}; }
    static OpenStep OpenHangs() { return {false, QStringLiteral("open released"), false, 1, true}; }
    static ReadStep ReadHangs() { return {ReadStep::Hang, {}, QStringLiteral("read released")}; }

    // After the scripted opens: every further Open gives `afterScript`.
    void ScriptOpens(const QList<OpenStep>& steps, const OpenStep& afterScript);
    void ScriptReads(const QList<ReadStep>& steps);
    void ReleaseGate();
    void ReleaseHang();

    // How many calls of each began; whether a call waits in a blocking step now.
    int OpenCalls();
    int ReadCalls();
    bool IsBlocked();
    int LastReadFailTimeout();
    void SetTimeoutResult(bool result);

    bool Open() override;
    bool SetReadFailTimeout(int seconds) override;
    bool Read(char* buffer, int maxBytes, int& bytesRead) override;
    bool ReadTimedOut() override;
    bool IsOpen() override;
    void Close() override;
    void Cancel() override;
    void Resume() override;
    QString GetLastErrorText() override;

private:
    std::mutex lock;
    std::condition_variable changed;
    std::deque<OpenStep> opens;
    OpenStep openAfterScript;
    std::deque<ReadStep> reads;
    bool open = false;
    bool gateReleased = false;
    bool hangReleased = false;
    bool cancelled = false;
    int closeCount = 0;
    int openCalls = 0;
    int readCalls = 0;
    int blocked = 0;
    int lastTimeout = -1;
    bool timeoutResult = true;
    bool lastReadTimedOut = false;
    QString lastError;
};
