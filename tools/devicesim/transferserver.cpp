#include "transferserver.h"

#include "devicelog.h"
#include "transfersession.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

TransferServer::TransferServer(SimState &state, DeviceLog &log, FaultMode fault, QObject *parent)
    : QObject(parent), mState(state), mLog(log), mFault(fault), mServer(new QTcpServer(this))
{
    connect(mServer, &QTcpServer::newConnection, this, &TransferServer::onNewConnection);
}

TransferServer::~TransferServer()
{
    stop();
}

bool TransferServer::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (!mServer->listen(address, port)) {
        *error = QStringLiteral("transfer port %1: %2").arg(port).arg(mServer->errorString());
        return false;
    }
    return true;
}

void TransferServer::stop()
{
    mServer->close();
    const auto sessions = findChildren<TransferSession *>();
    for (TransferSession *session : sessions)
        session->close();
}

void TransferServer::onNewConnection()
{
    while (QTcpSocket *socket = mServer->nextPendingConnection()) {
        if (mFault == FaultMode::AcceptClose) {
            mLog.add(QStringLiteral("fault accept-close: transfer connection closed at once"));
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
            continue;
        }
        mLog.add(
            QStringLiteral("transfer connection from %1").arg(socket->peerAddress().toString()));
        auto *session = new TransferSession(socket, mState, mLog, mFault, this);
        connect(session, &TransferSession::firmwareReceived, this,
                &TransferServer::firmwareReceived);
    }
}
