// Device search: the SSDP M-SEARCH and its answers.

#include "socketmanager.h"

#include "linkresult.h"
#include "linkwaits.h"

#include <QDebug>
#include <QHostAddress>
#include <QUdpSocket>

namespace {

const char *const kSsdpGroup = "239.255.255.250";
constexpr quint16 kSsdpPort = 1900;
constexpr int kSsdpSends = 6;
constexpr int kSsdpIntervalMs = 500;
constexpr int kSsdpAnswerMax = 255;

} // namespace

int SocketManager::sendSsdpDiscoverMessage()
{
    qDebug() << "SocketManager::sendSsdpDiscoverMessage";
    const QString text = QString::asprintf("%sHOST:%s:%d\r\nMAN: \"ssdp:discover\"\r\nMX: "
                                           "5\r\nST: ssdp:orvane_client\r\n",
                                           "M-SEARCH * HTTP/1.1\r\n", kSsdpGroup, kSsdpPort);
    const QByteArray datagram = text.toUtf8();
    const QHostAddress group(QString::fromLatin1(kSsdpGroup));
    // The port may have been freed since the start; a socket that stays
    // unbound sends from a port of the system's choice.
    if (mSsdpUdpSocket->state() != QAbstractSocket::BoundState)
        bindSsdpSocket();

    for (int i = 0; i < kSsdpSends; ++i) {
        if (mSsdpUdpSocket->writeDatagram(datagram, group, kSsdpPort) != datagram.size())
            qDebug() << "writeDatagram failed!";
        LinkWaits::runEventsFor(kSsdpIntervalMs);
    }
    return ExchangeResult::Ok;
}

void SocketManager::onSsdpSocketReadReady()
{
    while (mSsdpUdpSocket->hasPendingDatagrams()) {
        char buffer[kSsdpAnswerMax + 1] = {};
        if (mSsdpUdpSocket->readDatagram(buffer, kSsdpAnswerMax) < 0)
            break;
        emit ssdpSearchResult(QString::fromUtf8(buffer));
    }
}
