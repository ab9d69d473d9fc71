#pragma once

#include "CommunicationInterface.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>

// Replays a demo file of timer packets, one packet per call of Read and paced like the timer,
// starting again at the top after the end of the file. Close and IsOpen may come from another
// thread at any time and never wait for the file: the lock is not held while the file is opened
// or read, Close wakes a Read waiting for its pace, and only a regular file is opened, so that a
// read cannot block where Close cannot wake it.
class FileCommunicator : public CommunicationInterface {
public:
    static constexpr std::chrono::milliseconds defaultPace {1000};

    // `pace` is the wait before every record (one second on a real display).
    explicit FileCommunicator(const QString& path, std::chrono::milliseconds pace = defaultPace);
    ~FileCommunicator() override;

    // Opens the file for reading; anything but a regular file (a FIFO, a device, a folder) is
    // refused, since reading it could block for ever.
    bool Open() override;
    // The file never blocks: does nothing and returns true.
    bool SetReadFailTimeout(int seconds) override;
    // Delivers the bytes up to and including the next end marker (at most maxBytes) after the
    // pace; `buffer` must hold maxBytes + 1 bytes and gets a NUL after the bytes.
    bool Read(char* buffer, int maxBytes, int& bytesRead) override;
    bool IsOpen() override;
    void Close() override;
    // Close, and every Open until Resume fails at once.
    void Cancel() override;
    void Resume() override;
    QString GetLastErrorText() override;

private:
    bool ReadRecord(char* buffer, int maxBytes, int& bytesRead, std::unique_lock<std::mutex>& guard);
    void CloseLocked();
    bool FailInvalidHandle();

    std::FILE* file = nullptr;
    const QString filePath;
    bool open = false;
    QString lastError;
    bool cancelled = false;

    const std::chrono::milliseconds pace;
    // Guards every field above and below; never held while the file is opened or read.
    std::mutex lock;
    std::condition_variable closed;
    // Counts the calls of Close, so that a Read taking bytes outside the lock learns of one.
    std::uint64_t closeCount = 0;
    // A Read takes bytes from `file` outside the lock; a Close meanwhile leaves the stream to
    // that Read, which closes it when it is done.
    bool reading = false;
    // The last byte the previous call delivered, so that an end marker cut between two calls
    // still ends the record.
    int previousByte = EOF;
};
