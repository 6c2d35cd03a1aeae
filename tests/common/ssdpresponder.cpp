/*
 * Listens on the search group and answers each search datagram with every configured answer,
 * counting the searches it serves.
 */
#include "ssdpresponder.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

SsdpResponder::SsdpResponder(QList<QByteArray> answers, QObject *parent)
    : QObject(parent), mAnswers(std::move(answers)), mSocket(new QUdpSocket(this))
{
    connect(mSocket, &QUdpSocket::readyRead, this, &SsdpResponder::onReadyRead);
}

bool SsdpResponder::start()
{
    const QHostAddress group(QStringLiteral("239.255.255.250"));
    // Shared binding lets other sockets also bind port 1900. The group is joined on the loopback
    // interface only.
    if (!mSocket->bind(QHostAddress::AnyIPv4, 1900,
                       QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        return false;
    return mSocket->joinMulticastGroup(group, QNetworkInterface::interfaceFromName("lo"));
}

void SsdpResponder::onReadyRead()
{
    while (mSocket->hasPendingDatagrams()) {
        const QNetworkDatagram request = mSocket->receiveDatagram();
        // Datagrams that are not searches are neither answered nor counted.
        if (!request.data().startsWith("M-SEARCH"))
            continue;
        ++mRequestCount;
        for (const QByteArray &answer : qAsConst(mAnswers))
            mSocket->writeDatagram(answer, request.senderAddress(), quint16(request.senderPort()));
    }
}
