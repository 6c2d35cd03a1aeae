/*
 * Runs a TCP server on a thread of its own that, on each accepted connection, waits for the first
 * incoming bytes, writes `head`, then either keeps the socket fed with zero-filled blocks (Flood)
 * or writes one byte every kTrickleMs (Trickle). The constructor and destructor hand their work to
 * that thread and wait for it, and mSent is the one value the test thread reads while the server
 * thread writes it.
 */
#include "endlesspeer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
// topUp writes only while less than one block is queued, so at most just under two blocks sit in
// the socket's buffer.
constexpr int kBlockBytes = 256 * 1024;
}

EndlessPeer::EndlessPeer(const QString &address, quint16 port, const QByteArray &head, Pace pace)
{
    mThread.start();
    mServer = new QTcpServer;
    mServer->moveToThread(&mThread);
    // Runs on mThread, which is already started, and blocks until done, so mListening is set
    // before the constructor returns.
    QMetaObject::invokeMethod(
        mServer,
        [this, address, port, head, pace] {
            mListening = mServer->listen(QHostAddress(address), port);
            QObject::connect(mServer, &QTcpServer::newConnection, mServer, [this, head, pace] {
                QTcpSocket *socket = mServer->nextPendingConnection();
                socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                // Shared by this connection's lambdas so that only the first readyRead sends the
                // head; later requests are read and dropped.
                auto started = std::make_shared<bool>(false);
                const QByteArray block(kBlockBytes, '\0');
                // Example: 100 KiB queued is below 256 KiB, so another block goes out (356 KiB
                // queued); at 300 KiB nothing is written until bytesWritten reports the queue
                // drained.
                auto topUp = [this, socket, block] {
                    if (socket->state() == QAbstractSocket::ConnectedState &&
                        socket->bytesToWrite() < kBlockBytes) {
                        mSent.fetchAndAddOrdered(socket->write(block));
                    }
                };
                if (pace == Pace::Flood)
                    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket, head, pace, started, topUp] {
                                     socket->readAll();
                                     if (*started)
                                         return;
                                     *started = true;
                                     mSent.fetchAndAddOrdered(socket->write(head));
                                     if (pace == Pace::Flood) {
                                         topUp();
                                         return;
                                     }
                                     // Parented to the socket, so the timer stops and goes away
                                     // when the socket is deleted after disconnecting.
                                     auto *tick = new QTimer(socket);
                                     QObject::connect(
                                         tick, &QTimer::timeout, socket, [this, socket] {
                                             mSent.fetchAndAddOrdered(socket->write("x", 1));
                                         });
                                     tick->start(kTrickleMs);
                                 });
            });
        },
        Qt::BlockingQueuedConnection);
}

EndlessPeer::~EndlessPeer()
{
    // Deleted on its own thread before the thread stops; accepted sockets are the server's
    // children and go with it.
    QMetaObject::invokeMethod(
        mServer, [this] { delete mServer; }, Qt::BlockingQueuedConnection);
    mThread.quit();
    mThread.wait();
}

qint64 EndlessPeer::sent() const
{
    // The acquire load pairs with the ordered adds made on the server thread.
    return mSent.loadAcquire();
}
