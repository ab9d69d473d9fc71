#include "ExitSignals.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int handledCount = int(std::size(handledSignals));

// The pipe's write end as the handler sees it; -1 while no object is installed.
volatile std::sig_atomic_t signalWriteFd = -1;
struct sigaction previousActions[handledCount];

extern "C" void OnExitSignal(int signalNumber)
{
    // Only an async-signal-safe write; errno is kept for the code the signal interrupted. The
    // write end does not block, so a burst of signals cannot hang the thread that caught them.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalWriteFd, &byte, 1);
    errno = savedErrno;
}

} // namespace

ExitSignals::ExitSignals()
{
    // The handler has one pipe: a second object leaves the signals to the first.
    int fds[2];
    if (signalWriteFd >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readFd = fds[0];
    signalWriteFd = fds[1];

    struct sigaction action { };
    action.sa_handler = OnExitSignal;
    sigemptyset(&action.sa_mask);
    // Blocking calls that a signal interrupts (a socket read, a wait) carry on; the pipe wakes the
    // event loop.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < handledCount; ++i)
        ::sigaction(handledSignals[i], &action, &previousActions[i]);

    notifier = std::make_unique<QSocketNotifier>(readFd, QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, [this] {
        if (TakePending())
            emit exitRequested();
    });
}

ExitSignals::~ExitSignals()
{
    if (readFd < 0)
        return;
    notifier.reset();
    for (int i = 0; i < handledCount; ++i)
        ::sigaction(handledSignals[i], &previousActions[i], nullptr);
    const int writeFd = signalWriteFd;
    signalWriteFd = -1;
    ::close(writeFd);
    ::close(readFd);
}

bool ExitSignals::TakePending()
{
    if (readFd < 0)
        return false;
    unsigned char buffer[64];
    bool any = false;
    while (::read(readFd, buffer, sizeof buffer) > 0)
        any = true;
    return any;
}

bool ExitSignals::WaitFor(std::chrono::milliseconds duration)
{
    if (readFd < 0) {
        // A wait that a caller relies on (the one after log-on) must not end early only because
        // nothing could interrupt it.
        std::this_thread::sleep_for(duration);
        return false;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + duration;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        pollfd watched {readFd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, int(std::max<long long>(0, left.count())));
        if (ready > 0 && TakePending())
            return true;
        if (ready == 0 || (ready < 0 && errno != EINTR))
            return false;
    }
}
