#include "socketmanager.h"

#include "linkreason.h"

#include <QDebug>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>
#include <QUdpSocket>

namespace {

constexpr quint16 kSsdpLocalPort = 1901;
constexpr int kSsdpReceiveBufferBytes = 4 * 1024 * 1024;

// A socket may only be touched here when no live thread other than this one
// owns it; a finished upload thread has no event loop left to disturb.
bool safeToDestroy(QTcpSocket *socket)
{
    if (socket->state() == QAbstractSocket::HostLookupState)
        return false; // the lookup service may already be gone at exit
    QThread *owner = socket->thread();
    return !owner || owner == QThread::currentThread() || !owner->isRunning();
}

} // namespace

SocketManager *SocketManager::getInstance()
{
    static SocketManager instance;
    return &instance;
}

SocketManager::SocketManager()
{
    mSsdpUdpSocket = new QUdpSocket;
    mControlTcpSocket = new QTcpSocket;
    mControlTcpSocket->setReadBufferSize(kControlReadBufferBytes);

    bindSsdpSocket();
    connect(mSsdpUdpSocket, &QUdpSocket::readyRead, this, &SocketManager::onSsdpSocketReadReady);
    connect(mControlTcpSocket, &QTcpSocket::connected, this, &SocketManager::onHostConnected);
    connect(mControlTcpSocket, &QTcpSocket::errorOccurred, this, &SocketManager::onHostError);
}

SocketManager::~SocketManager()
{
    const bool controlSafe = safeToDestroy(mControlTcpSocket);
    const bool transferSafe = mTransferTcpSocket && safeToDestroy(mTransferTcpSocket);

    mSsdpUdpSocket->close();
    if (controlSafe)
        mControlTcpSocket->close();
    if (transferSafe)
        mTransferTcpSocket->close();

    delete mSsdpUdpSocket;
    if (controlSafe)
        delete mControlTcpSocket;
    if (transferSafe)
        delete mTransferTcpSocket;
}

// Answers come to port 1901; while another program holds it, a search
// hears nothing, so the log says why.
bool SocketManager::bindSsdpSocket()
{
    if (mSsdpUdpSocket->bind(QHostAddress::Any, kSsdpLocalPort,
                             QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        // Hundreds of devices answer each search at once; what the buffer
        // cannot hold until it is read is lost. The system caps the size.
        mSsdpUdpSocket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                        kSsdpReceiveBufferBytes);
        return true;
    }
    qDebug().noquote() << "search port 1901 not bound:" << mSsdpUdpSocket->errorString();
    return false;
}

void SocketManager::onHostConnected()
{
    qDebug() << "Tesk: SocketManager::onHostConnected";
    mUnansweredInRow = 0;
    // A connection that comes up inside an exchange's wait is announced once
    // the exchange is over: its receivers start exchanges of their own.
    if (mExchangeInProgress) {
        mConnectedDuringExchange = true;
        return;
    }
    emit connectHostEnd();
}

void SocketManager::onHostError()
{
    // Only a connection that never came up; errors of a live connection show
    // up as the exchanges' own results.
    const QAbstractSocket::SocketError error = mControlTcpSocket->error();
    if (mControlTcpSocket->state() == QAbstractSocket::ConnectedState ||
        error == QAbstractSocket::RemoteHostClosedError)
        return;
    emit connectHostFailed(LinkReason::connectionFailed(
        error, QStringLiteral("%1:%2").arg(mControlHost).arg(mControlPort),
        mControlTcpSocket->errorString()));
}

int SocketManager::sendInstruction(const InstructionNum &code, QByteArray &answer,
                                   QByteArray payload)
{
    if (hasFallenSilent()) {
        qDebug() << "sendInstruction: the device stopped answering, not sent";
        return ExchangeResult::NoAnswer;
    }
    const int ret = exchangeInstruction(code, answer, std::move(payload));
    if (ret == ExchangeResult::NoAnswer)
        ++mUnansweredInRow;
    else if (ret == ExchangeResult::Ok)
        mUnansweredInRow = 0;
    return ret;
}

void SocketManager::setSilenceLimit(int requests)
{
    mSilenceLimit = requests;
    mUnansweredInRow = 0;
}

bool SocketManager::hasFallenSilent() const
{
    return mSilenceLimit > 0 && mUnansweredInRow >= mSilenceLimit;
}

bool SocketManager::isExchangeInProgress() const
{
    return mExchangeInProgress;
}

void SocketManager::beginExchange()
{
    mExchangeInProgress = true;
}

void SocketManager::endExchange()
{
    mExchangeInProgress = false;
    QMetaObject::invokeMethod(this, &SocketManager::announceIdle, Qt::QueuedConnection);
}

void SocketManager::announceIdle()
{
    if (mExchangeInProgress)
        return;
    if (mConnectedDuringExchange) {
        mConnectedDuringExchange = false;
        emit connectHostEnd();
        if (mExchangeInProgress)
            return;
    }
    emit exchangeFinished();
}
