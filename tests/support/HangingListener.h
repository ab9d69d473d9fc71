#pragma once

#include <netinet/in.h>

// A loopback listener whose connects hang, as a timer address that answers no SYN: with a
// backlog of 0 one client of its own fills the queue, and the kernel drops the SYN of every later
// client, whose connect then waits unanswered.
class HangingListener {
public:
    HangingListener();
    ~HangingListener();
    HangingListener(const HangingListener&) = delete;
    HangingListener& operator=(const HangingListener&) = delete;

    // False when the listener or its filling client could not be made.
    bool IsReady() const { return ready; }
    // Its loopback address and port.
    sockaddr_in Address() const { return address; }
    int Port() const { return ntohs(address.sin_port); }

private:
    int fd = -1;
    int filler = -1;
    bool ready = false;
    sockaddr_in address {};
};
