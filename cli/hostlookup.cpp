/*
 * Turns a host name into the one address a device job uses, preferring IPv4. Text that already
 * parses as an address returns at once, with `address` left empty.
 */
#include "hostlookup.h"

#include <QHostAddress>
#include <QHostInfo>

QString HostLookup::resolve(const QString &host, QString &address)
{
    address.clear();
    if (!QHostAddress(host).isNull())
        return QString();
    const QHostInfo info = QHostInfo::fromName(host);
    if (info.error() != QHostInfo::NoError)
        return QStringLiteral("cannot look up %1: %2").arg(host, info.errorString());
    // The devices speak IPv4; an IPv6 address only when there is no other.
    const QList<QHostAddress> found = info.addresses();
    // The first IPv4 address found wins; otherwise the first address of any kind is taken.
    for (const QHostAddress &candidate : found) {
        if (candidate.protocol() == QAbstractSocket::IPv4Protocol) {
            address = candidate.toString();
            return QString();
        }
    }
    if (found.isEmpty())
        return QStringLiteral("cannot look up %1: it has no address").arg(host);
    address = found.first().toString();
    return QString();
}
