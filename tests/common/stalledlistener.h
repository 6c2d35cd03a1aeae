#pragma once

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A listening socket made with the system calls, so that the kernel's
// queue and buffer are as asked (a receive buffer of 0: the default); -1 when
// a step fails. Port 0: a free port.
inline int rawListener(const char *address, quint16 port, int backlog, int receiveBuffer = 0)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    const int one = 1;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (::inet_pton(AF_INET, address, &addr.sin_addr) != 1 ||
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) != 0 ||
        (receiveBuffer > 0 &&
         ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer)) != 0) ||
        ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 ||
        ::listen(fd, backlog) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A listener whose accept queue is full: the kernel drops further connection
// attempts, so a client stays connecting (its retries come after 1, 3, 7 s)
// until release() makes room.
class StalledListener
{
public:
    // Port 0: a free port, see port().
    explicit StalledListener(const char *address = "127.0.0.1", quint16 port = 0)
    {
        // A backlog of 0 holds one finished connection: the filler's.
        mListener = rawListener(address, port, 0);
        sockaddr_in addr{};
        socklen_t len = sizeof(addr);
        if (mListener < 0 ||
            ::getsockname(mListener, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
            return;
        mFiller = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(mFiller, reinterpret_cast<sockaddr *>(&addr), len) == 0)
            mPort = ntohs(addr.sin_port);
    }
    ~StalledListener()
    {
        for (int fd : {mAccepted, mFiller, mListener})
            if (fd >= 0)
                ::close(fd);
    }
    StalledListener(const StalledListener &) = delete;
    StalledListener &operator=(const StalledListener &) = delete;

    bool ready() const { return mPort != 0; }
    quint16 port() const { return mPort; }
    // Takes the filler off the queue so that the next attempt is answered.
    void release() { mAccepted = ::accept(mListener, nullptr, nullptr); }

private:
    int mListener = -1;
    int mFiller = -1;
    int mAccepted = -1;
    quint16 mPort = 0;
};
