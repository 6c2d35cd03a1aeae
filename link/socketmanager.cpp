#include "socketmanager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <poll.h>

namespace {

constexpr char kMarker1 = char(0x35);
constexpr char kMarker2 = char(0xA4);
constexpr int kMaxPayload = 252;
constexpr int kFirstAnswerMs = 5000;
constexpr int kCollectWindowMs = 200;
constexpr int kEventPassMs = 100;
constexpr int kReconnectPauseMs = 100;

constexpr int kPasswordLength = 8;
constexpr int kPasswordAnswerMs = 5000;

const char *const kSsdpGroup = "239.255.255.250";
constexpr quint16 kSsdpPort = 1900;
constexpr quint16 kSsdpLocalPort = 1901;
constexpr int kSsdpSends = 6;
constexpr int kSsdpIntervalMs = 500;
constexpr int kSsdpAnswerMax = 255;

constexpr char kSendFileCommand = char(0x01);
constexpr char kFileReceived = char(0x01);
constexpr int kFileChunk = 4096;
constexpr int kWriteWaitMs = 30000;
constexpr int kAckWaitMs = 60000;
constexpr int kMaxWriteFailures = 10;
constexpr int kProgressIntervalMs = 199;
// Only a one-byte acknowledgement is expected on the transfer connection.
constexpr int kTransferReadBufferBytes = 64 * 1024;
// Blocking waits on the upload thread are cut into slices this long so that
// an interruption request (program exit) is seen promptly.
constexpr int kWaitSliceMs = 100;

// Keeps the calling thread's events flowing for ms milliseconds without
// spinning: each pass blocks until an event arrives or the pass ends.
void runEventsFor(int ms, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    for (qint64 left = ms; left > 0; left = ms - clock.elapsed()) {
        wake.start(int(qMin<qint64>(left, kEventPassMs)));
        QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
    }
}

int remainingMs(const QDeadlineTimer &deadline)
{
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

bool interruptionRequested()
{
    return QThread::currentThread()->isInterruptionRequested();
}

// Waits until everything written has left the socket's buffer.
bool waitAllWritten(QTcpSocket *socket, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (socket->bytesToWrite() > 0) {
        if (socket->state() == QAbstractSocket::UnconnectedState || deadline.hasExpired() ||
            interruptionRequested())
            return false;
        socket->waitForBytesWritten(int(qMin<qint64>(deadline.remainingTime(), kWaitSliceMs)));
    }
    return true;
}

// Qt's own wait for a connection gives the attempt up when it times out, so
// it cannot be cut into slices. The descriptor of an attempt in progress is
// only reachable through the socket's write notifier; it is polled, and Qt is
// asked once the outcome is known.
bool waitConnected(QTcpSocket *socket, int ms)
{
    const QDeadlineTimer deadline(ms);
    if (socket->state() == QAbstractSocket::HostLookupState)
        socket->waitForConnected(remainingMs(deadline)); // a name lookup cannot be sliced
    while (socket->state() == QAbstractSocket::ConnectingState) {
        if (deadline.hasExpired() || interruptionRequested())
            return false;
        qintptr descriptor = -1;
        const auto notifiers = socket->findChildren<QSocketNotifier *>();
        for (const QSocketNotifier *notifier : notifiers) {
            if (notifier->type() == QSocketNotifier::Write)
                descriptor = notifier->socket();
        }
        if (descriptor < 0) {
            socket->waitForConnected(remainingMs(deadline));
            break;
        }
        pollfd watch{int(descriptor), POLLOUT, 0};
        if (::poll(&watch, 1, int(qMin<qint64>(deadline.remainingTime(), kWaitSliceMs))) > 0)
            socket->waitForConnected(remainingMs(deadline));
    }
    return socket->state() == QAbstractSocket::ConnectedState;
}

bool waitReadable(QTcpSocket *socket, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (socket->bytesAvailable() == 0) {
        if (socket->state() == QAbstractSocket::UnconnectedState || deadline.hasExpired() ||
            interruptionRequested())
            return false;
        socket->waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), kWaitSliceMs)));
    }
    return true;
}

// Late answers of an earlier exchange may still sit in the kernel, not only
// in the socket's buffer. A peer that never stops sending must not keep this
// going, hence the byte bound.
void discardPending(QTcpSocket *socket)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    qint64 dropped = socket->readAll().size();
    while (dropped < SocketManager::kMaxCollectBytes && socket->waitForReadyRead(0))
        dropped += socket->readAll().size();
}

// Bytes handed to an attempt that never connects would stay queued in the
// socket, so they are written only once the connection is up; the wait for
// it counts against the caller's deadline.
bool writeWhenConnected(QTcpSocket *socket, const QByteArray &bytes, const QDeadlineTimer &deadline)
{
    const auto state = socket->state();
    if (state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState)
        socket->waitForConnected(remainingMs(deadline));
    if (socket->state() != QAbstractSocket::ConnectedState)
        return false;
    socket->write(bytes);
    return true;
}

void appendBigEndian64(QByteArray &out, quint64 value)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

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

// Marks a control exchange: while one runs, the event loop it keeps going
// must not start another, which would take its answer.
class SocketManager::ExchangeGuard
{
public:
    explicit ExchangeGuard(SocketManager *link) : mLink(link) { mLink->beginExchange(); }
    ~ExchangeGuard() { mLink->endExchange(); }
    ExchangeGuard(const ExchangeGuard &) = delete;
    ExchangeGuard &operator=(const ExchangeGuard &) = delete;

private:
    SocketManager *mLink;
};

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

    mSsdpUdpSocket->bind(QHostAddress::Any, kSsdpLocalPort,
                         QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
    connect(mSsdpUdpSocket, &QUdpSocket::readyRead, this, &SocketManager::onSsdpSocketReadReady);
    connect(mControlTcpSocket, &QTcpSocket::connected, this, &SocketManager::onHostConnected);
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

void SocketManager::onHostConnected()
{
    qDebug() << "Tesk: SocketManager::onHostConnected";
    // A connection that comes up inside an exchange's wait is announced once
    // the exchange is over: its receivers start exchanges of their own.
    if (mExchangeInProgress) {
        mConnectedDuringExchange = true;
        return;
    }
    emit connectHostEnd();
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

int SocketManager::connectToHost(const QString &ip, int port)
{
    qDebug() << "Tesk: SocketManager::connectToHost";
    qDebug().nospace() << "ip: " << ip << " port: " << port;
    if (ip.isEmpty()) {
        qDebug() << "wrong parameter";
        return 2;
    }
    if (mExchangeInProgress) {
        qDebug() << "connectToHost: an exchange is in progress, refused";
        return kExchangeBusy;
    }

    {
        ExchangeGuard guard(this);
        mControlTcpSocket->disconnectFromHost();
        runEventsFor(kReconnectPauseMs, QEventLoop::ExcludeUserInputEvents);
        // An attempt still looking up or connecting ignores the orderly close
        // and would make the socket refuse the new attempt; bytes written to
        // a failed attempt must not reach the next device either.
        mControlTcpSocket->abort();
        // A connection that came up before this point is the one replaced
        // here: it must not be announced as the new one.
        mConnectedDuringExchange = false;
    }

    mControlTcpSocket->connectToHost(ip, quint16(port), QIODevice::ReadWrite,
                                     QAbstractSocket::AnyIPProtocol);
    return 0;
}

int SocketManager::sendPassword(const QString &password)
{
    if (password.size() != kPasswordLength) {
        qDebug() << "Invailid password";
        return 4;
    }
    if (mExchangeInProgress) {
        qDebug() << "sendPassword: an exchange is in progress, refused";
        return kExchangeBusy;
    }
    ExchangeGuard guard(this);

    const QDeadlineTimer deadline(kPasswordAnswerMs);
    if (!writeWhenConnected(mControlTcpSocket, password.toUtf8(), deadline) ||
        !mControlTcpSocket->waitForReadyRead(remainingMs(deadline))) {
        qDebug() << "auth time out";
        return 3;
    }

    const QByteArray reply = mControlTcpSocket->readAll();
    if (reply.startsWith('1')) {
        qDebug() << "Tesk: auth is OK!";
        return 0;
    }
    qDebug() << "authorization failed!";
    return 4;
}

int SocketManager::sendInstruction(const InstructionNum &code, QByteArray &answer,
                                   QByteArray payload)
{
    qDebug().nospace() << "Tesk: SocketManager::sendInstruction " << int(code);
    if (mExchangeInProgress) {
        qDebug() << "sendInstruction: an exchange is in progress, refused";
        return kExchangeBusy;
    }
    if (payload.size() > kMaxPayload) {
        qDebug() << "sendInstruction: send data size too large, return";
        return 2;
    }
    if (payload.isEmpty()) {
        qDebug() << "sendInstruction: send data is empty";
        payload = QByteArray(2, '\0');
    }

    const char codeByte = char(int(code) & 0xFF);
    QByteArray frame;
    frame.reserve(4 + payload.size());
    frame.append(char(quint8(payload.size() + 3)));
    frame.append(kMarker1);
    frame.append(kMarker2);
    frame.append(codeByte);
    frame.append(payload);
    qDebug().nospace() << "socket send data size: " << frame.size();

    ExchangeGuard guard(this);
    discardPending(mControlTcpSocket);
    const QDeadlineTimer deadline(kFirstAnswerMs);
    if (!writeWhenConnected(mControlTcpSocket, frame, deadline) ||
        !mControlTcpSocket->waitForReadyRead(remainingMs(deadline))) {
        qDebug() << "Tesk: server answer timeout";
        return 3;
    }
    qDebug().nospace() << "Tesk: read ready, bytesAvailable: "
                       << mControlTcpSocket->bytesAvailable();

    QElapsedTimer collecting;
    collecting.start();
    qint64 collected = 0;
    for (;;) {
        // User input waits until the exchange is over; a click handled now
        // could start another exchange.
        runEventsFor(kCollectWindowMs, QEventLoop::ExcludeUserInputEvents);
        // The socket buffers at most kControlReadBufferBytes; what is taken
        // from it stops at the answer bound.
        const QByteArray chunk = mControlTcpSocket->read(kMaxCollectBytes - collected);
        if (chunk.isEmpty())
            break;
        collected += chunk.size();

        QByteArray shown = chunk.mid(7);
        const int zero = shown.indexOf('\0');
        if (zero >= 0)
            shown.truncate(zero);
        qDebug().nospace().noquote()
            << "Tesk: data.size : " << chunk.size() << " read data: " << QString::fromUtf8(shown);

        if (chunk.size() >= 3 && chunk.at(0) == kMarker1 && chunk.at(1) == kMarker2 &&
            chunk.at(2) == codeByte) {
            answer = chunk;
        } else if (code == ReadFile) {
            answer.append(chunk);
        } else {
            qDebug() << "WARNING: wrong protocol of answer, ignore read data";
        }

        if (collected >= kMaxCollectBytes || collecting.elapsed() >= kMaxCollectMs) {
            qDebug().nospace() << "WARNING: answer does not end, stop collecting after "
                               << collected << " bytes";
            break;
        }
    }
    return 0;
}

int SocketManager::sendSsdpDiscoverMessage()
{
    qDebug() << "SocketManager::sendSsdpDiscoverMessage";
    const QString text = QString::asprintf("%sHOST:%s:%d\r\nMAN: \"ssdp:discover\"\r\nMX: "
                                           "5\r\nST: ssdp:orvane_client\r\n",
                                           "M-SEARCH * HTTP/1.1\r\n", kSsdpGroup, kSsdpPort);
    const QByteArray datagram = text.toUtf8();
    const QHostAddress group(QString::fromLatin1(kSsdpGroup));

    for (int i = 0; i < kSsdpSends; ++i) {
        if (mSsdpUdpSocket->writeDatagram(datagram, group, kSsdpPort) != datagram.size())
            qDebug() << "writeDatagram failed!";
        runEventsFor(kSsdpIntervalMs);
    }
    return 0;
}

void SocketManager::onSsdpSocketReadReady()
{
    while (mSsdpUdpSocket->hasPendingDatagrams()) {
        char buffer[kSsdpAnswerMax + 1] = {};
        if (mSsdpUdpSocket->readDatagram(buffer, kSsdpAnswerMax) < 0)
            break;
        emit ssdpSearchResult(QString::fromUtf8(buffer));
    }
}

int SocketManager::connectToFilePort(const QString &ip, int port)
{
    qDebug() << "Tesk: SocketManager::connectToFilePort";
    if (ip.isEmpty()) {
        qDebug() << "wrong parameter";
        return 2;
    }
    mTransferHost = ip;
    mTransferPort = quint16(port);
    freshTransferSocket();
    return 0;
}

QTcpSocket *SocketManager::freshTransferSocket()
{
    if (mTransferTcpSocket) {
        // Unread bytes at close would make the kernel reset the connection,
        // which may cost the device the end of the last file.
        discardPending(mTransferTcpSocket);
        mTransferTcpSocket->close();
        delete mTransferTcpSocket;
        mTransferTcpSocket = nullptr;
    }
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
    QTcpSocket *const socket = mTransferTcpSocket;
    // A connection still being set up is waited for; bytes must not be
    // queued on an attempt that may fail.
    if (!socket || !waitConnected(socket, kWriteWaitMs)) {
        // A given-up attempt is ended here, on its own thread: left running
        // it would keep a timer that only this thread may stop.
        if (socket)
            socket->abort();
        qDebug() << "mTransferTcpSocket has not connected..";
        return 6;
    }

    const QString path = file.fileName();
    // A header promises the content; one that cannot be read must not be
    // announced, or the device would take the next file's bytes for it.
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "file sended error";
        emit fileSendProgress(path, 100, 1);
        qDebug() << "written over!!!";
        return 6;
    }
    const QByteArray name = QFileInfo(path).fileName().toUtf8();
    const qint64 size = file.size();
    const quint64 total = 16 + quint64(name.size()) + quint64(size);

    QByteArray header;
    header.reserve(16 + name.size());
    appendBigEndian64(header, total);
    appendBigEndian64(header, quint64(name.size()));
    header.append(name);
    qDebug().nospace() << " totallen: " << total;
    for (int i = 0; i < 8; ++i)
        qDebug("buffer1[%d] = %d", i, int(qint8(header.at(i))));
    qDebug().nospace() << "file senddata size: " << header.size();

    // An answer that arrived after its file was given up must not count for
    // this one.
    discardPending(socket);
    socket->write(QByteArray(1, kSendFileCommand));
    socket->write(header);
    if (waitAllWritten(socket, kWriteWaitMs))
        qDebug() << "send file command success!!";

    qint64 sent = 0;
    bool interrupted = false;
    bool connectionLost = false;
    {
        int failures = 0;
        QElapsedTimer progressClock;
        progressClock.start();
        while (!file.atEnd() && failures < kMaxWriteFailures) {
            if (interruptionRequested()) {
                interrupted = true;
                break;
            }
            // Nothing more can arrive; reading on would only delay the failure.
            if (socket->state() != QAbstractSocket::ConnectedState) {
                connectionLost = true;
                break;
            }
            const QByteArray chunk = file.read(kFileChunk);
            if (chunk.isEmpty())
                break; // read error: the rest cannot be sent either
            const qint64 accepted = socket->write(chunk);
            if (accepted > 0)
                sent += accepted;
            if (waitAllWritten(socket, kWriteWaitMs)) {
                failures = 0;
                if (progressClock.elapsed() > kProgressIntervalMs) {
                    emit fileSendProgress(path, int(qMin<qint64>(99, sent * 100 / size)), 0);
                    progressClock.restart();
                }
            } else {
                qDebug() << "write error!!!!!!";
                ++failures;
            }
        }
        file.close();
    }

    const bool incomplete = sent < size || interrupted || connectionLost;
    if (incomplete) {
        qDebug() << "file sended error";
        emit fileSendProgress(path, 100, 1);
    }
    qDebug() << "written over!!!";

    if (interrupted)
        qDebug() << "file transfer interrupted";
    if (incomplete) {
        // The device holds the start of a file whose end never comes: it
        // would take the next file's bytes for the rest, and its answer
        // could pass for the next file's. No answer can make this file sent.
        if (socket->state() == QAbstractSocket::UnconnectedState)
            qDebug() << "mTransferTcpSocket has not connected..";
        socket->abort();
        mTransferSpent = true;
        return 6;
    }
    const bool awaited = !path.endsWith(QLatin1String(".txt"));
    if (awaited && waitReadable(socket, kAckWaitMs)) {
        const QByteArray reply = socket->readAll();
        if (reply.at(0) == kFileReceived)
            return 0;
        qDebug("after send file, receive response: %d", int(qint8(reply.at(0))));
        return 5;
    }
    // A dropped connection can never bring the acknowledgement; it must not
    // pass for a file that arrived.
    if (socket->state() == QAbstractSocket::UnconnectedState && awaited) {
        qDebug() << "mTransferTcpSocket has not connected..";
        mTransferSpent = true; // the next file is tried on a new connection
        return 6;
    }
    // An answer may still come for this file (unawaited, or late); it must
    // not be read as the next file's.
    mTransferSpent = true;
    qDebug() << "after send file receive timeout";
    return 0;
}
