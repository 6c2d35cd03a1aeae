#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

// A device listening on the search group; records each request and may
// answer it at the sender's address.
class GroupListener : public QObject
{
public:
    struct Request
    {
        QByteArray data;
        quint16 senderPort = 0;
        qint64 atMs = 0;
    };

    explicit GroupListener(const QByteArray &reply) : mReply(reply)
    {
        mClock.start();
        // Shared, reuse-hinted binding lets this socket hold port 1900 alongside other sockets on
        // the same machine.
        mSocket.bind(QHostAddress::AnyIPv4, 1900,
                     QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
        mJoined = mSocket.joinMulticastGroup(QHostAddress(QStringLiteral("239.255.255.250")),
                                             QNetworkInterface::interfaceFromName("lo"));
        connect(&mSocket, &QUdpSocket::readyRead, this, [this] {
            while (mSocket.hasPendingDatagrams()) {
                const QNetworkDatagram d = mSocket.receiveDatagram();
                // atMs counts milliseconds since construction, so the spacing between requests can
                // be measured.
                mRequests.append({d.data(), quint16(d.senderPort()), mClock.elapsed()});
                if (!mReply.isEmpty())
                    mSocket.writeDatagram(mReply, d.senderAddress(), quint16(d.senderPort()));
            }
        });
    }
    bool joined() const { return mJoined; }
    const QList<Request> &requests() const { return mRequests; }

private:
    QUdpSocket mSocket;
    QByteArray mReply;
    QElapsedTimer mClock;
    QList<Request> mRequests;
    bool mJoined = false;
};
