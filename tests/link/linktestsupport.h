#pragma once

#include "debuglines.h"
#include "devicebytes.h"
#include "fakedevice.h"
#include "linkconnect.h"
#include "socketmanager.h"

#include <QByteArray>
#include <QSignalSpy>
#include <QStringList>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <initializer_list>

namespace LinkTest {

using DeviceBytes::bytes;

using DeviceBytes::answerHead;

// A listener whose accept queue is full: further connection attempts get no
// answer at all and stay in the connecting state.
class StalledListener
{
public:
    StalledListener()
    {
        mListener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(addr);
        if (mListener < 0 || ::bind(mListener, reinterpret_cast<sockaddr *>(&addr), len) != 0 ||
            ::listen(mListener, 0) != 0 ||
            ::getsockname(mListener, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
            return;
        mPort = ntohs(addr.sin_port);
        mFiller = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(mFiller, reinterpret_cast<sockaddr *>(&addr), len) != 0)
            mPort = 0;
    }
    ~StalledListener()
    {
        if (mFiller >= 0)
            ::close(mFiller);
        if (mListener >= 0)
            ::close(mListener);
    }
    quint16 port() const { return mPort; }

private:
    int mListener = -1;
    int mFiller = -1;
    quint16 mPort = 0;
};

// Accepts connections in the kernel only, with a tiny receive buffer, and
// never reads: a sender soon blocks in its waits.
class StuckListener
{
public:
    StuckListener(const char *address, quint16 port)
    {
        mFd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int small = 4096;
        const int one = 1;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        mOk = mFd >= 0 && ::inet_pton(AF_INET, address, &addr.sin_addr) == 1 &&
              ::setsockopt(mFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) == 0 &&
              ::setsockopt(mFd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small)) == 0 &&
              ::bind(mFd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0 &&
              ::listen(mFd, 4) == 0;
    }
    ~StuckListener()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    bool ok() const { return mOk; }

private:
    int mFd = -1;
    bool mOk = false;
};

} // namespace LinkTest
