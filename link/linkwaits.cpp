#include "linkwaits.h"

#include "socketmanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <poll.h>

namespace {

constexpr int kEventPassMs = 100;
constexpr int kWaitSliceMs = 100;

} // namespace

namespace LinkWaits {

void runEventsFor(int ms, QEventLoop::ProcessEventsFlags flags)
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
// socket, so they are written only once the connection is up.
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

} // namespace LinkWaits
