#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QThread>

class QTcpServer;

// A device that never falls silent: once the first request byte arrives on
// a connection it sends `head` and then filler for as long as the
// connection lasts, either as fast as the network takes it or one byte per
// trickle interval. It keeps at most one block queued, so its own memory
// stays small however much it sends.
class EndlessPeer
{
public:
    enum class Pace
    {
        Flood,
        Trickle
    };

    EndlessPeer(const QString &address, quint16 port, const QByteArray &head, Pace pace);
    ~EndlessPeer();
    EndlessPeer(const EndlessPeer &) = delete;
    EndlessPeer &operator=(const EndlessPeer &) = delete;

    bool listening() const { return mListening; }
    // Bytes handed to the network so far (thread-safe).
    qint64 sent() const;

    static constexpr int kTrickleMs = 5;

private:
    QThread mThread;
    QTcpServer *mServer = nullptr;
    bool mListening = false;
    QAtomicInteger<qint64> mSent = 0;
};
