#include "FifoWatchdog.h"

#include <QFile>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FifoWatchdog::FifoWatchdog(const QString& path_, std::chrono::milliseconds bound_)
    : path(path_)
    , bound(bound_)
{
    made = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

FifoWatchdog::~FifoWatchdog()
{
    if (made)
        QFile::remove(path);
}

bool FifoWatchdog::isValid() const
{
    return made;
}

bool FifoWatchdog::ReturnsUnblocked(const std::function<void()>& call)
{
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    bool blocked = false;
    const QByteArray name = QFile::encodeName(path);
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (returned.wait_for(lock, bound, [&] { return done; }))
            return;
        blocked = true;
        // A reader waiting in open lets a writer's open succeed; closing it at once gives that
        // reader an end of file. Repeated, as the reader may not have reached its open yet.
        while (!returned.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; })) {
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    });
    call();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    returned.notify_all();
    watchdog.join();
    return !blocked;
}
