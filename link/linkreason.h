#pragma once

#include <QAbstractSocket>
#include <QString>

// The sentences the link gives for a failure, naming the peer or the file,
// so that callers pass them on instead of guessing from a number.
namespace LinkReason {

// A connection that never came up: "connection refused by 192.168.43.1:8000".
QString connectionFailed(QAbstractSocket::SocketError error, const QString &peer,
                         const QString &systemText);

} // namespace LinkReason
