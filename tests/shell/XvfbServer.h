#pragma once

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

// A private X server for tests that need a real desktop. It is started before the application
// object exists (Qt connects to the display as that is made), so it is spawned by hand rather
// than with QProcess. Xvfb picks a free display number itself and reports it, so parallel runs
// never collide; ZAVORA_XVFB_DISPLAYS ("51-58") limits it to the numbers a developer may use.
class XvfbServer {
public:
    // One X screen per entry of `screens` ("WIDTHxHEIGHTxDEPTH"), numbered from 0.
    explicit XvfbServer(std::vector<std::string> screens = {"1280x1024x24"})
        : screens(std::move(screens))
    {
    }
    ~XvfbServer() { Stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // True when a server runs; `Display()` is then its name (":N").
    bool Start()
    {
        for (const int number : Candidates()) {
            if (TryStart(number))
                return true;
        }
        return false;
    }

    void Stop()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        pid = -1;
    }

    QByteArray Display() const { return display; }

private:
    static QList<int> Candidates()
    {
        const QByteArray range = qgetenv("ZAVORA_XVFB_DISPLAYS");
        const QList<QByteArray> ends = range.split('-');
        bool firstOk = false;
        bool lastOk = false;
        const int first = ends.value(0).toInt(&firstOk);
        const int last = ends.size() == 2 ? ends[1].toInt(&lastOk) : first;
        if (range.isEmpty() || !firstOk || (ends.size() == 2 && !lastOk) || last < first)
            return {-1}; // Xvfb's own choice
        QList<int> numbers;
        for (int n = first; n <= last; ++n)
            numbers.append(n);
        return numbers;
    }

    bool TryStart(int number)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        std::vector<std::string> arguments {"Xvfb"};
        if (number >= 0)
            arguments.push_back(":" + std::to_string(number));
        arguments.insert(arguments.end(), {"-displayfd", std::to_string(fds[1])});
        for (size_t i = 0; i < screens.size(); ++i)
            arguments.insert(arguments.end(), {"-screen", std::to_string(i), screens[i]});
        arguments.insert(arguments.end(), {"-nolisten", "tcp", "-noreset"});
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = ::posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0) {
            pid = -1;
            ::close(fds[0]);
            return false;
        }

        // The number arrives once the server accepts connections; a taken number ends it instead.
        std::string reported;
        for (;;) {
            pollfd watched {fds[0], POLLIN, 0};
            if (::poll(&watched, 1, 20000) <= 0)
                break;
            char c = 0;
            if (::read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            reported += c;
        }
        ::close(fds[0]);
        if (reported.empty()) {
            Stop();
            return false;
        }
        display = QByteArray(":") + QByteArray::fromStdString(reported);
        return true;
    }

    std::vector<std::string> screens;
    pid_t pid = -1;
    QByteArray display;
};
