/*
 * Answers SSDP M-SEARCH requests for one simulated device. A UDP socket bound to the SSDP port
 * joins the multicast group, and each datagram that names the matching search target gets a short
 * HTTP-style reply with the device name and address. start must succeed before anything is
 * received. onReadyRead drains every pending datagram, drops all of them while mSuspended is set,
 * and replies only to senders on this machine, logging each search that is answered or refused.
 */
#include "searchresponder.h"

#include "devicelog.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

namespace {

const QHostAddress Group(QStringLiteral("239.255.255.250"));
constexpr quint16 SsdpPort = 1900;

// Returns an invalid interface when no local address entry matches, and start then falls back to
// the default interface.
QNetworkInterface interfaceHolding(const QHostAddress &address)
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.ip() == address)
                return iface;
        }
    }
    return {};
}

} // namespace

SearchResponder::SearchResponder(const QString &name, const QHostAddress &address, DeviceLog &log,
                                 QObject *parent)
    : QObject(parent), mName(name), mAddress(address), mLog(log), mSocket(new QUdpSocket(this))
{
    connect(mSocket, &QUdpSocket::readyRead, this, &SearchResponder::onReadyRead);
}

bool SearchResponder::start(QString *error)
{
    // ShareAddress and ReuseAddressHint let the devices of one process, and other programs, bind
    // the same SSDP port side by side.
    if (!mSocket->bind(QHostAddress::AnyIPv4, SsdpPort,
                       QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        *error = QStringLiteral("SSDP port %1: %2").arg(SsdpPort).arg(mSocket->errorString());
        return false;
    }
    // Join on the interface that holds the device's address, so that the
    // group membership stays where the device lives.
    const QNetworkInterface iface = interfaceHolding(mAddress);
    const bool joined = iface.isValid() ? mSocket->joinMulticastGroup(Group, iface)
                                        : mSocket->joinMulticastGroup(Group);
    if (!joined) {
        *error = QStringLiteral("SSDP group %1: %2").arg(Group.toString(), mSocket->errorString());
        return false;
    }
    return true;
}

QByteArray SearchResponder::answerFor(const QByteArray &datagram, const QString &name,
                                      const QHostAddress &address)
{
    const QList<QByteArray> lines = datagram.split('\n');
    if (lines.isEmpty() || !lines.first().trimmed().startsWith("M-SEARCH"))
        return {};
    bool wanted = false;
    for (const QByteArray &line : lines) {
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        // The header name is compared case-insensitively, but the value must match exactly once
        // trimmed.
        if (line.left(colon).trimmed().toUpper() == "ST" &&
            line.mid(colon + 1).trimmed() == "ssdp:orvane_client")
            wanted = true;
    }
    if (!wanted)
        return {};
    // For a device named N at address A, the reply is the status line, then SERVER:N and
    // LOCATION:A, each ended by CRLF.
    return "HTTP/1.1 200 OK\r\nSERVER:" + name.toUtf8() +
           "\r\nLOCATION:" + address.toString().toUtf8() + "\r\n";
}

void SearchResponder::onReadyRead()
{
    while (mSocket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = mSocket->receiveDatagram();
        // A suspended responder still reads the datagrams, so they are dropped rather than left
        // queued for later.
        if (mSuspended)
            continue;
        const QByteArray answer = answerFor(datagram.data(), mName, mAddress);
        if (answer.isEmpty())
            continue;
        // A simulator answers only searches from this machine.
        const QHostAddress sender(datagram.senderAddress().toIPv4Address());
        if (!sender.isLoopback() && !QNetworkInterface::allAddresses().contains(sender)) {
            mLog.add(
                QStringLiteral("search from %1 ignored: not this machine").arg(sender.toString()));
            continue;
        }
        mLog.add(QStringLiteral("search from %1:%2 answered")
                     .arg(sender.toString())
                     .arg(datagram.senderPort()));
        // The reply goes back by unicast to the port the search came from.
        mSocket->writeDatagram(answer, sender, quint16(datagram.senderPort()));
    }
}
