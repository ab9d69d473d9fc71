/*
 * Runs the simulator as a child process: Start blocks until its first output line gives the port,
 * and Terminate waits for the exit only when SIGTERM was delivered, then kills either way.
 */
#include "TimerSimulator.h"

#include <signal.h>

QString TimerSimulator::Program()
{
    return QStringLiteral(ZAVORA_TIMER_SIM);
}

int TimerSimulator::Start(const QStringList& arguments, const QString& reportPath)
{
    ChildProcess::Options options;
    options.output = true;
    options.errorPath = reportPath;
    if (!process.Start(QStringList {Program()} + arguments, options))
        return 0;
    return process.ReadLine().trimmed().toInt();
}

void TimerSimulator::Terminate()
{
    if (process.Signal(SIGTERM))
        process.Wait();
    process.Kill();
}

void TimerSimulator::Kill()
{
    process.Kill();
}
