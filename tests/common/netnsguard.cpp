/*
 * Checks that the test runs in an isolated network: no interface besides lo, and each listed
 * address local; the first failed check writes its reason to *why and returns false.
 */
#include "netnsguard.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace NetNsGuard {

bool isIsolated(QString *why)
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        // Any interface with another name fails.
        if (iface.name() != QLatin1String("lo")) {
            *why = QStringLiteral("interface %1 exists besides lo").arg(iface.name());
            return false;
        }
    }
    const auto local = QNetworkInterface::allAddresses();
    for (const char *addr : {"192.168.2.1", "192.168.0.1", "192.168.43.1"}) {
        if (!local.contains(QHostAddress(QString::fromLatin1(addr)))) {
            *why = QStringLiteral("%1 is not a local address").arg(QLatin1String(addr));
            return false;
        }
    }
    return true;
}

} // namespace NetNsGuard
