#pragma once

#include <QString>

class DeviceLog;
class QHostAddress;
class QTcpServer;
class QTcpSocket;

// What the control and the transfer port share. `what` names the port in
// messages ("control", "transfer").
namespace ServerPort {

// Listens on the port, or says in error which port failed and why.
bool listen(QTcpServer *server, const QHostAddress &address, quint16 port, const QString &what,
            QString *error);

// The accept-close fault: the connection is closed the moment it is accepted.
void closeAtOnce(QTcpSocket *socket, DeviceLog &log, const QString &what);

} // namespace ServerPort
