#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>

#include <sys/types.h>

// A child program started with posix_spawn, never with fork: ThreadSanitizer refuses to start
// threads in a process that forked while threads ran (QProcess forks), so tests that run
// threads start every child through this. Ended with SIGKILL and reaped with the object.
class ChildProcess {
public:
    struct Options {
        bool input = false; // a pipe to its stdin, for Write(); else it keeps the test's
        bool output = false; // a pipe from its stdout, for ReadLine(); else it keeps the test's
        QString errorPath; // a file that receives its stderr; empty keeps the test's
    };

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `arguments` (the program, looked up in PATH, then its arguments); false if it could not.
    bool Start(const QStringList& arguments, const Options& options);
    bool Start(const QStringList& arguments) { return Start(arguments, Options {}); }
    // Its next line of output without the line end; empty at its end or after `timeout`.
    QByteArray ReadLine(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Writes all of `bytes` to its input; false if it could not.
    bool Write(const QByteArray& bytes);
    // Closes its input, so that it reads the end.
    void CloseInput();
    // Sends it `signalNumber`; false once it has ended.
    bool Signal(int signalNumber);
    // Waits for its end: its exit status, or -1 if it was killed by a signal or outlived `timeout`.
    int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Ends it at once and reaps it.
    void Kill();
    pid_t Pid() const { return pid; }

private:
    pid_t pid = -1;
    int input = -1;
    int output = -1;
    QByteArray pending;
};

// Runs `arguments` to its end through a ChildProcess; its exit status, or -1.
int RunProgram(const QStringList& arguments);
