#pragma once

#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A device stand-in for the upload benchmark: accepts connections on
// 127.0.0.1, reads each file (command byte, two big-endian lengths, name,
// content), throws the content away and acknowledges with 0x01. Plain
// blocking sockets on a thread of its own, so it costs the measured side as
// little as possible.
class DiscardPeer final
{
public:
    DiscardPeer() = default;
    ~DiscardPeer();
    DiscardPeer(const DiscardPeer &) = delete;
    DiscardPeer &operator=(const DiscardPeer &) = delete;

    bool start(); // binds an ephemeral loopback port and starts serving
    quint16 port() const { return mPort; }
    quint64 bytesDiscarded() const { return mDiscarded.load(); }

private:
    void serve();
    void serveConnection(int fd);

    int mListenFd = -1;
    quint16 mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<quint64> mDiscarded{0};
    std::thread mThread;
    std::mutex mMutex; // guards the two lists below
    std::vector<int> mConnections;
    std::vector<std::thread> mServers; // one per connection: the link keeps its own open
};
