#pragma once

#include "debuglines.h"
#include "devicebytes.h"
#include "fakedevice.h"
#include "linkconnect.h"
#include "socketmanager.h"
#include "stalledlistener.h"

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

using ::StalledListener;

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
