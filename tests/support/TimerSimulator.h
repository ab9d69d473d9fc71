#pragma once

#include "ChildProcess.h"

#include <QString>
#include <QStringList>

// The simulated timer (tools/timer-sim) as a child process started without fork, so that a
// test may start it while threads run; ended with the object.
class TimerSimulator {
public:
    // Where the simulator's program is, for tests that hand it to another program.
    static QString Program();
    // Starts it with `arguments` (the packet file first, then its options) and returns the port
    // it printed first, or 0. Its report on stderr goes to `reportPath` when one is given.
    int Start(const QStringList& arguments, const QString& reportPath = QString());
    // Ends it the polite way: it stops listening first, then drops its connection.
    void Terminate();
    // Ends it at once, so that its listener and its connection go together.
    void Kill();

private:
    ChildProcess process;
};
