/*
 * Helpers the control and transfer servers share. They listen with an error message that names the
 * port, and apply the accept-close fault, which logs, disconnects and lets the socket delete
 * itself.
 */
#include "serverport.h"

#include "devicelog.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace ServerPort {

bool listen(QTcpServer *server, const QHostAddress &address, quint16 port, const QString &what,
            QString *error)
{
    if (!server->listen(address, port)) {
        *error = QStringLiteral("%1 port %2: %3").arg(what).arg(port).arg(server->errorString());
        return false;
    }
    return true;
}

void closeAtOnce(QTcpSocket *socket, DeviceLog &log, const QString &what)
{
    log.add(QStringLiteral("fault accept-close: %1 connection closed at once").arg(what));
    // The socket frees itself once the disconnect completes, so no other code has to delete it.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
}

} // namespace ServerPort
