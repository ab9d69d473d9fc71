/*
 * Binds to port 0, so that the kernel picks a free port, and reads the real one back with
 * getsockname before the filler connects to it. `ready` is set only after every step succeeded;
 * after an early return the destructor still closes whatever was opened.
 */
#include "HangingListener.h"

#include <initializer_list>

#include <sys/socket.h>
#include <unistd.h>

HangingListener::HangingListener()
{
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in bound {};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof bound;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&bound), length) < 0 || ::listen(fd, 0) < 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) < 0)
        return;
    // Answered at once: it takes the queue's only place and is never accepted.
    filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (filler < 0 || ::connect(filler, reinterpret_cast<sockaddr*>(&bound), length) < 0)
        return;
    address = bound;
    ready = true;
}

HangingListener::~HangingListener()
{
    for (const int open : {filler, fd}) {
        if (open >= 0)
            ::close(open);
    }
}
