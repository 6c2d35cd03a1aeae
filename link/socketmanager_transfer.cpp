// The file-transfer connection (upload thread): opening it and sending one
// file over it.

#include "socketmanager.h"

#include "filetransfer.h"
#include "linkreason.h"
#include "linkresult.h"
#include "linkwaits.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

namespace {

// Only a one-byte acknowledgement is expected on the transfer connection.
constexpr int kTransferReadBufferBytes = 64 * 1024;

} // namespace

int SocketManager::connectToFilePort(const QString &ip, int port)
{
    qDebug() << "Tesk: SocketManager::connectToFilePort";
    if (ip.isEmpty()) {
        qDebug() << "wrong parameter";
        // This batch's files must not go out over the previous batch's
        // connection, to the previous device.
        closeTransferSocket();
        mTransferHost.clear();
        return FilePortResult::NoAddress;
    }
    mTransferHost = ip;
    mTransferPort = quint16(port);
    freshTransferSocket();
    return FilePortResult::Opening;
}

void SocketManager::closeTransferSocket()
{
    if (!mTransferTcpSocket)
        return;
    // Unread bytes at close would make the kernel reset the connection,
    // which may cost the device the end of the last file.
    LinkWaits::discardPending(mTransferTcpSocket);
    mTransferTcpSocket->close();
    delete mTransferTcpSocket;
    mTransferTcpSocket = nullptr;
}

QTcpSocket *SocketManager::freshTransferSocket()
{
    closeTransferSocket();
    mTransferTcpSocket = new QTcpSocket;
    mTransferTcpSocket->setReadBufferSize(kTransferReadBufferBytes);
    mTransferTcpSocket->connectToHost(mTransferHost, mTransferPort, QIODevice::ReadWrite,
                                      QAbstractSocket::AnyIPProtocol);
    mTransferSpent = false;
    return mTransferTcpSocket;
}

int SocketManager::sendFileToHost(QFile &file)
{
    // Whatever the old connection still carries belongs to an earlier file.
    if (mTransferTcpSocket && mTransferSpent) {
        qDebug() << "Tesk: new transfer connection for the next file";
        freshTransferSocket();
    }
    const QString path = file.fileName();
    FileTransfer transfer(mTransferTcpSocket, file, [this, &path](int percent, int state) {
        emit fileSendProgress(path, percent, state);
    });
    const FileTransfer::Outcome outcome = transfer.run();
    if (FileTransfer::leavesConnectionSpent(outcome))
        mTransferSpent = true;
    const QString name = QFileInfo(path).fileName();
    if (outcome == FileTransfer::Outcome::NotConnected && !mTransferTcpSocket)
        mLastTransferReason = QStringLiteral("no device address to send %1 to").arg(name);
    else if (outcome == FileTransfer::Outcome::NotConnected)
        mLastTransferReason = LinkReason::connectionFailed(
                                  transfer.connectError(),
                                  QStringLiteral("%1:%2").arg(mTransferHost).arg(mTransferPort),
                                  transfer.connectErrorText()) +
                              QStringLiteral(" (sending %1)").arg(name);
    else
        mLastTransferReason = FileTransfer::describe(outcome, name);
    return FileTransfer::resultCode(outcome);
}

QString SocketManager::lastTransferReason() const
{
    return mLastTransferReason;
}
