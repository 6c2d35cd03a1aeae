#include "discardpeer.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

bool readExactly(int fd, char *buffer, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::recv(fd, buffer, size, 0);
        if (n <= 0)
            return false;
        buffer += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

DiscardPeer::~DiscardPeer()
{
    mStop = true;
    if (mListenFd >= 0) {
        ::shutdown(mListenFd, SHUT_RDWR);
        ::close(mListenFd);
    }
    if (mThread.joinable())
        mThread.join();
    std::lock_guard<std::mutex> lock(mMutex);
    for (const int fd : mConnections)
        ::shutdown(fd, SHUT_RDWR);
    for (std::thread &t : mServers)
        t.join();
    for (const int fd : mConnections)
        ::close(fd);
}

bool DiscardPeer::start()
{
    mListenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (mListenFd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(mListenFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        ::listen(mListenFd, 4) != 0)
        return false;
    socklen_t len = sizeof addr;
    if (::getsockname(mListenFd, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return false;
    mPort = ntohs(addr.sin_port);
    mThread = std::thread([this] { serve(); });
    return true;
}

void DiscardPeer::serve()
{
    while (!mStop) {
        const int fd = ::accept(mListenFd, nullptr, nullptr);
        if (fd < 0)
            return;
        std::lock_guard<std::mutex> lock(mMutex);
        mConnections.push_back(fd);
        mServers.emplace_back([this, fd] { serveConnection(fd); });
    }
}

void DiscardPeer::serveConnection(int fd)
{
    std::vector<char> buffer(256 * 1024);
    char header[17];
    // A clean close between files ends the loop, and so do a bad command byte, a total below the
    // 16 length bytes, or a short read, each without an acknowledgement.
    while (readExactly(fd, header, sizeof header)) {
        const quint64 total = qFromBigEndian<quint64>(header + 1);
        if (header[0] != 0x01 || total < 16)
            return;
        // Example: a 13-byte name with 64 MiB of content arrives with total 67108893, leaving
        // 67108877 bytes to read and drop.
        quint64 remaining = total - 16; // name and content
        while (remaining > 0) {
            const size_t want = size_t(qMin<quint64>(remaining, buffer.size()));
            const ssize_t n = ::recv(fd, buffer.data(), want, 0);
            if (n <= 0)
                return;
            remaining -= quint64(n);
            mDiscarded += quint64(n);
        }
        const char ack = 0x01;
        if (::send(fd, &ack, 1, MSG_NOSIGNAL) != 1)
            return;
    }
}
