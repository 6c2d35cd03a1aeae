/*
 * Runs the transfer port. Each accepted socket becomes a TransferSession child that shares the
 * device state, log and fault mode, unless the accept-close fault drops it at once. Because
 * sessions are children, stop can find and close every open one after the listener closes.
 */
#include "transferserver.h"

#include "devicelog.h"
#include "serverport.h"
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
    return ServerPort::listen(mServer, address, port, QStringLiteral("transfer"), error);
}

void TransferServer::stop()
{
    mServer->close();
    // Sessions are found as children; each deletes itself once its socket disconnects, so no list
    // of them is kept.
    const auto sessions = findChildren<TransferSession *>();
    for (TransferSession *session : sessions)
        session->close();
}

void TransferServer::onNewConnection()
{
    // Drains every pending connection, since one newConnection signal can cover several.
    while (QTcpSocket *socket = mServer->nextPendingConnection()) {
        if (mFault == FaultMode::AcceptClose) {
            ServerPort::closeAtOnce(socket, mLog, QStringLiteral("transfer"));
            continue;
        }
        mLog.add(
            QStringLiteral("transfer connection from %1").arg(socket->peerAddress().toString()));
        auto *session = new TransferSession(socket, mState, mLog, mFault, this);
        connect(session, &TransferSession::firmwareReceived, this,
                &TransferServer::firmwareReceived);
    }
}
