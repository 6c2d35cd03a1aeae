#pragma once

#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtEndian>

// The kernel's list of this network namespace's TCP sockets. It shows what
// a peer that never accepts or never reads cannot report itself: that a
// connection attempt is waiting for an answer, or that sent bytes are
// queued because nobody takes them.
namespace TcpTable {

enum State
{
    Established = 0x01,
    SynSent = 0x02,
};

struct Socket
{
    quint16 localPort = 0;
    QHostAddress remote;
    quint16 remotePort = 0;
    int state = 0;
    qint64 sendQueue = 0; // bytes written and not yet acknowledged
};

inline QList<Socket> sockets()
{
    QList<Socket> out;
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return out;
    table.readLine(); // column titles
    while (!table.atEnd()) {
        // "sl: local:port remote:port state send:receive ...", all hex.
        const QStringList fields =
            QString::fromLatin1(table.readLine()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 5)
            continue;
        Socket s;
        s.localPort = fields.at(1).section(QLatin1Char(':'), 1).toUShort(nullptr, 16);
        // The address is the network-order word printed as a host number.
        s.remote = QHostAddress(
            qFromBigEndian(fields.at(2).section(QLatin1Char(':'), 0, 0).toUInt(nullptr, 16)));
        s.remotePort = fields.at(2).section(QLatin1Char(':'), 1).toUShort(nullptr, 16);
        s.state = fields.at(3).toInt(nullptr, 16);
        s.sendQueue = fields.at(4).section(QLatin1Char(':'), 0, 0).toLongLong(nullptr, 16);
        out.append(s);
    }
    return out;
}

// An attempt to connect to `address`:`port` is waiting for the peer's answer.
inline bool attemptPending(const QString &address, quint16 port)
{
    for (const Socket &s : sockets())
        if (s.remote == QHostAddress(address) && s.remotePort == port && s.state == SynSent)
            return true;
    return false;
}

// A connection to `address`:`port` holds at least `count` sent bytes the peer
// has not taken.
inline bool bytesQueued(const QString &address, quint16 port, qint64 count)
{
    for (const Socket &s : sockets())
        if (s.remote == QHostAddress(address) && s.remotePort == port && s.state == Established &&
            s.sendQueue >= count)
            return true;
    return false;
}

} // namespace TcpTable
