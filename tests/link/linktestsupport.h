#pragma once

#include "fakedevice.h"
#include "socketmanager.h"

#include <QByteArray>
#include <QMutex>
#include <QSignalSpy>
#include <QStringList>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <initializer_list>

namespace LinkTest {

inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// The head every recognised answer starts with.
inline QByteArray answerHead(int code)
{
    return bytes({0x35, 0xA4, code});
}

// Opens the control connection to a fake device and waits until it is up.
inline bool connectControl(FakeDevice &device, const QString &address, int expectedConnections)
{
    SocketManager *link = SocketManager::getInstance();
    QSignalSpy up(link, &SocketManager::connectHostEnd);
    if (link->connectToHost(address, 8000) != 0)
        return false;
    if (up.isEmpty() && !up.wait(5000))
        return false;
    return up.count() == 1 && device.waitForConnections(expectedConnections, 5000);
}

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

// Collects every debug line, from any thread, while alive; other messages
// still reach the test framework.
class DebugLines
{
public:
    DebugLines()
    {
        QMutexLocker lock(&mutex());
        lines().clear();
        previous() = qInstallMessageHandler(&DebugLines::capture);
    }
    ~DebugLines() { qInstallMessageHandler(previous()); }
    DebugLines(const DebugLines &) = delete;
    DebugLines &operator=(const DebugLines &) = delete;

    QStringList taken() const
    {
        QMutexLocker lock(&mutex());
        return lines();
    }

private:
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }
    static void capture(QtMsgType type, const QMessageLogContext &context, const QString &msg)
    {
        if (type == QtDebugMsg) {
            QMutexLocker lock(&mutex());
            lines().append(msg);
            return;
        }
        if (previous())
            previous()(type, context, msg);
    }
};

} // namespace LinkTest
