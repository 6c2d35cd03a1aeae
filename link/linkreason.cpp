/*
 * Turns a socket error into a sentence that names the peer. The system text is added only for
 * network errors and for the errors it does not word itself.
 */
#include "linkreason.h"

QString LinkReason::connectionFailed(QAbstractSocket::SocketError error, const QString &peer,
                                     const QString &systemText)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("connection refused by %1").arg(peer);
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("no such host: %1").arg(peer);
    case QAbstractSocket::NetworkError:
        return QStringLiteral("%1 cannot be reached (%2)").arg(peer, systemText);
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("no answer from %1").arg(peer);
    // Any other error, including ones added later, falls through to the generic sentence.
    default:
        break;
    }
    return QStringLiteral("cannot connect to %1 (%2)").arg(peer, systemText);
}
