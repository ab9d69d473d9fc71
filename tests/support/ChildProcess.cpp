/*
 * Spawns a child and talks to it through optional pipes, whose parent ends Start keeps in `input`
 * and `output` for Write and ReadLine. `pid` is above 0 only from a successful Start until Wait or
 * Kill reaps the child, and Start refuses to run in between. The destructor kills a child that is
 * still there and then closes the pipes.
 */
#include "ChildProcess.h"

#include <QFile>
#include <QList>

#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

ChildProcess::~ChildProcess()
{
    Kill();
    CloseInput();
    if (output >= 0)
        ::close(output);
}

bool ChildProcess::Start(const QStringList& arguments, const Options& options)
{
    if (pid > 0 || arguments.isEmpty())
        return false;
    int inputEnds[2] = {-1, -1};
    int outputEnds[2] = {-1, -1};
    // Close-on-exec keeps the original pipe ends out of the child, while the copies made by dup2
    // below stay open in it. A child that inherited the write end of its own stdin would never
    // read an end of file after CloseInput.
    if (options.input && ::pipe2(inputEnds, O_CLOEXEC) != 0)
        return false;
    if (options.output && ::pipe2(outputEnds, O_CLOEXEC) != 0) {
        if (options.input) {
            ::close(inputEnds[0]);
            ::close(inputEnds[1]);
        }
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.input)
        posix_spawn_file_actions_adddup2(&actions, inputEnds[0], STDIN_FILENO);
    if (options.output)
        posix_spawn_file_actions_adddup2(&actions, outputEnds[1], STDOUT_FILENO);
    const QByteArray errorName = QFile::encodeName(options.errorPath);
    if (!options.errorPath.isEmpty())
        posix_spawn_file_actions_addopen(
            &actions, STDERR_FILENO, errorName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QList<QByteArray> bytes;
    for (const QString& argument : arguments)
        bytes.append(QFile::encodeName(argument));
    // These pointers lead into the arrays of `bytes`, which must therefore be complete before this
    // loop and outlive the spawn. The null at the end marks where the arguments stop.
    std::vector<char*> argv;
    for (QByteArray& argument : bytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (options.input) {
        ::close(inputEnds[0]);
        input = inputEnds[1];
    }
    // With the parent's copy of the write end still open, ReadLine would never see the end of the
    // child's output.
    if (options.output) {
        ::close(outputEnds[1]);
        output = outputEnds[0];
    }
    // A failed spawn leaves `pid` unspecified, so it is reset; pipe ends already stored are closed
    // with the object.
    if (spawned != 0) {
        pid = -1;
        return false;
    }
    return true;
}

// Collects chunks in `pending` until a line feed arrives and keeps the rest for the next call:
// "one\r\ntw" returns "one" and leaves "tw". After a timeout a partial line stays there too. An
// empty line of output gives the same result as a timeout.
QByteArray ChildProcess::ReadLine(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pending.contains('\n') && output >= 0) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready {output, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, int(left.count())) <= 0)
            return {};
        char chunk[256];
        const ssize_t count = ::read(output, chunk, sizeof chunk);
        if (count <= 0)
            return {};
        pending.append(chunk, count);
    }
    const qsizetype end = pending.indexOf('\n');
    if (end < 0)
        return {};
    QByteArray line = pending.left(end);
    pending.remove(0, end + 1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

bool ChildProcess::Write(const QByteArray& bytes)
{
    qsizetype written = 0;
    while (input >= 0 && written < bytes.size()) {
        // A pipe may take only part of the bytes, so the loop goes on from `written`.
        const ssize_t count = ::write(input, bytes.constData() + written, size_t(bytes.size() - written));
        if (count <= 0)
            return false;
        written += count;
    }
    return input >= 0;
}

void ChildProcess::CloseInput()
{
    if (input >= 0)
        ::close(input);
    // Makes a second call harmless: the number may by then belong to another open file.
    input = -1;
}

bool ChildProcess::Signal(int signalNumber)
{
    // Without the check on `pid`, kill(-1) would signal every process the user may reach.
    return pid > 0 && ::kill(pid, signalNumber) == 0;
}

int ChildProcess::Wait(std::chrono::milliseconds timeout)
{
    if (pid <= 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    pid_t ended = 0;
    // A short poll rather than a blocking wait, so that a child that hangs fails the test in time.
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0) {
        // The child keeps running and `pid` stays set, so a later Wait or Kill can still reap it.
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid = -1;
    return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::Kill()
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

int RunProgram(const QStringList& arguments)
{
    ChildProcess child;
    if (!child.Start(arguments))
        return -1;
    // A child that outlives the five minutes is killed when `child` goes out of scope.
    return child.Wait(std::chrono::minutes(5));
}
