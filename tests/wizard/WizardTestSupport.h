#pragma once

#include "WizardUi.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Stands in for the user at the wizard's boxes, file dialog and program start: records each call
// as "<kind>|<caption or title>|<text>" and answers the file dialog with `fileToChoose`.
class FakeWizardUi : public WizardUi {
public:
    QStringList calls;
    QString fileToChoose;
    QString dialogFolder;
    QString dialogFilter;
    QString dialogSuffix;

    void Warning(QWidget*, const QString& caption, const QString& text) override
    {
        calls.append(QStringLiteral("warning|%1|%2").arg(caption, text));
    }
    void Critical(QWidget*, const QString& caption, const QString& text) override
    {
        calls.append(QStringLiteral("critical|%1|%2").arg(caption, text));
    }
    void ProgramMessage(const QString& text, int type, bool centre, const QList<devices>&) override
    {
        calls.append(QStringLiteral("program %1 %2|%3").arg(type).arg(centre ? "centred" : "not centred", text));
    }
    QString OpenFileName(QWidget*, const QString& title, const QString& folder, const QString& filter,
        const QString& defaultSuffix) override
    {
        calls.append(QStringLiteral("file|") + title);
        dialogFolder = folder;
        dialogFilter = filter;
        dialogSuffix = defaultSuffix;
        return fileToChoose;
    }
    bool StartProgram(const QString& path) override
    {
        calls.append(QStringLiteral("start|") + path);
        return true;
    }
};

// Puts a fake in place for the life of the object.
class WizardUiScope {
public:
    explicit WizardUiScope(WizardUi& ui) { SetWizardUi(&ui); }
    ~WizardUiScope() { SetWizardUi(nullptr); }
    WizardUiScope(const WizardUiScope&) = delete;
    WizardUiScope& operator=(const WizardUiScope&) = delete;
};

// Runs a program to its end, started with posix_spawn so that the thread sanitizer lets the
// test start threads afterwards; its exit status, or -1.
inline int RunProgram(const QStringList& arguments)
{
    QList<QByteArray> bytes;
    for (const QString& argument : arguments)
        bytes.append(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : bytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The simulated timer (tools/timer-sim) as a child process, ended with the object.
class TimerSimulator {
public:
    TimerSimulator() = default;
    TimerSimulator(const TimerSimulator&) = delete;
    TimerSimulator& operator=(const TimerSimulator&) = delete;
    ~TimerSimulator()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (output >= 0)
            ::close(output);
    }

    // Starts it with those options and returns the port it printed first, or 0.
    int Start(const QStringList& options)
    {
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
            return 0;
        output = pipeEnds[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        QList<QByteArray> arguments {QByteArrayLiteral(TIMER_SIM)};
        for (const QString& option : options)
            arguments.append(option.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        if (spawned != 0) {
            pid = -1;
            return 0;
        }
        QByteArray line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!line.contains('\n')) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd ready {output, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, int(left.count())) <= 0)
                return 0;
            char chunk[64];
            const ssize_t count = ::read(output, chunk, sizeof chunk);
            if (count <= 0)
                return 0;
            line.append(chunk, count);
        }
        return line.left(line.indexOf('\n')).trimmed().toInt();
    }

private:
    pid_t pid = -1;
    int output = -1;
};

// A demo file's packet: a header, then per side its event records. No side record, so every
// side's maximum number of cars stays -1.
inline QByteArray DemoPacket(const QString& title, const QList<QPair<QString, QStringList>>& sides)
{
    QByteArray text = "\x1f"
                      "1,"
        + title.toLatin1() + ",6:00 AM,11:00 PM\r\n";
    for (const auto& side : sides) {
        for (const QString& event : side.second)
            text += "\x1f"
                    "2,"
                + side.first.toLatin1() + "," + event.toLatin1() + ",45,52,60,1,71,90,2,18,120,3,7,180,4,3,600,5,1\r\n";
    }
    text += "\x1f"
            "9\r\n";
    return text;
}
