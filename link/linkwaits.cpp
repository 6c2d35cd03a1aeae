#include "linkwaits.h"

#include "socketmanager.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <poll.h>

#include <atomic>

namespace {

constexpr int kWaitSliceMs = 100;
// What a wait's own wake-ups make its loop return; anything else means the
// application asked every loop to end.
constexpr int kWoken = 0x57a1;

// Set once a wait has seen the application quit; nothing is sent after that.
std::atomic<bool> gQuitting{false};

bool isSettled(const QTcpSocket *socket)
{
    const auto state = socket->state();
    return state != QAbstractSocket::HostLookupState && state != QAbstractSocket::ConnectingState;
}

// One pass of a wait: a nested event loop rather than processEvents(), so
// that it takes input as the main loop does and ends at once when the
// application quits (as every loop started after that does). Woken by the
// socket's news or after ms; false when the application is quitting.
bool runLoop(int ms, QTcpSocket *socket)
{
    QEventLoop loop;
    const auto wake = [&loop] { loop.exit(kWoken); };
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, wake);
    if (socket) {
        QObject::connect(socket, &QIODevice::readyRead, &loop, wake);
        QObject::connect(socket, &QAbstractSocket::stateChanged, &loop, wake);
    }
    timer.start(ms);
    if (loop.exec() == kWoken)
        return true;
    gQuitting = true;
    return false;
}

} // namespace

namespace LinkWaits {

bool runEventsFor(int ms)
{
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    while (!deadline.hasExpired()) {
        if (!runLoop(remainingMs(deadline), nullptr))
            return false;
    }
    return true;
}

bool runEventsUntil(const std::function<bool()> &done, const QDeadlineTimer &deadline,
                    QTcpSocket *socket)
{
    while (!done()) {
        if (deadline.hasExpired() || !runLoop(remainingMs(deadline), socket))
            return false;
    }
    return true;
}

int remainingMs(const QDeadlineTimer &deadline)
{
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

bool quitting()
{
    return gQuitting;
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
    runEventsUntil([socket] { return isSettled(socket); }, deadline, socket);
    // A request made after the window closed (a retry, a held action) is
    // not the user's any more.
    if (gQuitting || socket->state() != QAbstractSocket::ConnectedState)
        return false;
    socket->write(bytes);
    return true;
}

bool waitAnswer(QTcpSocket *socket, const QDeadlineTimer &deadline)
{
    runEventsUntil(
        [socket] {
            return socket->bytesAvailable() > 0 ||
                   socket->state() != QAbstractSocket::ConnectedState;
        },
        deadline, socket);
    return socket->bytesAvailable() > 0;
}

} // namespace LinkWaits
