/*
 * Runs a scripted TCP peer on a separate QThread: FakeDeviceServer lives there, and every public
 * control call is handed to it with a blocking queued call, so it returns only once done. Each
 * arriving chunk is recorded under mMutex per connection and overall, appended to the connection's
 * Session, and passed to the current handler, whose answer chunks are then sent on timers.
 * controlHandler builds such a handler from a frame responder: an optional 8-byte password stage,
 * then length-prefixed frames. Getters copy state under the mutex, and waitFor* poll them while
 * processing the caller's events.
 */
#include "fakedevice.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

#include <linux/sockios.h>
#include <sys/ioctl.h>

class FakeDeviceServer : public QObject
{
public:
    explicit FakeDeviceServer(FakeDevice *owner) : mOwner(owner) {}

    // Each call makes a new QTcpServer as a child of this object, so it is deleted along with it.
    bool listenOn(const QHostAddress &address, quint16 port)
    {
        mServer = new QTcpServer(this);
        connect(mServer, &QTcpServer::newConnection, this, &FakeDeviceServer::onNewConnection);
        return mServer->listen(address, port);
    }
    void stopListening()
    {
        if (mServer)
            mServer->close();
    }
    // Returns once the peer's kernel has acknowledged the bytes, so that they
    // sit in its receive buffer when the caller goes on.
    void push(const QByteArray &bytes)
    {
        // Only the newest connection gets the bytes; a QPointer entry whose socket was deleted
        // reads as null, and then nothing is sent.
        if (mSockets.isEmpty() || !mSockets.last())
            return;
        QTcpSocket *socket = mSockets.last();
        socket->write(bytes);
        // Empties Qt's own write buffer first; a failed 2 s wait ends the loop.
        while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(2000)) {
        }
        const int fd = int(socket->socketDescriptor());
        // SIOCOUTQ gives the bytes still in the kernel send queue; the wait ends at zero, on an
        // ioctl error, or after 2 s.
        QDeadlineTimer deadline(2000);
        int unacknowledged = 0;
        // The kernel tells nobody when the peer acknowledges: poll its count.
        while (::ioctl(fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0 &&
               !deadline.hasExpired())
            QThread::msleep(1);
    }
    void closeAll()
    {
        for (auto &s : mSockets)
            if (s)
                s->abort();
    }

private:
    void onNewConnection()
    {
        // One newConnection signal can cover several waiting connections, so all are taken.
        while (QTcpSocket *socket = mServer->nextPendingConnection()) {
            // The index is reserved under the lock before any data can arrive, so
            // mReceived[session->index] exists for the readyRead handler; the lambda holds the
            // session for the connection's life.
            auto session = std::make_shared<FakeDevice::Session>();
            {
                QMutexLocker lock(&mOwner->mMutex);
                session->index = mOwner->mReceived.size();
                mOwner->mReceived.append(QByteArray());
            }
            mSockets.append(socket);
            // The handler is copied under the lock but called outside it, because the control
            // handler calls recordFrame and recordPassword, which lock mMutex again.
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, session] {
                const QByteArray data = socket->readAll();
                FakeDevice::Handler handler;
                {
                    QMutexLocker lock(&mOwner->mMutex);
                    mOwner->mReceived[session->index].append(data);
                    mOwner->mAllReceived.append(data);
                    handler = mOwner->mHandler;
                }
                // pending is touched only on the device thread, so it needs no lock.
                session->pending.append(data);
                if (handler)
                    schedule(socket, handler(*session));
            });
            connect(socket, &QTcpSocket::disconnected, this, [this] {
                QMutexLocker lock(&mOwner->mMutex);
                ++mOwner->mClosed;
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // Delays add up: chunks with delays 0, 10 and 5 go out at 0, 10 and 15 ms; a chunk whose total
    // is 0 is written at once, inside the readyRead handler. The QPointer skips chunks for a
    // socket deleted meanwhile.
    void schedule(QTcpSocket *socket, const QList<Chunk> &chunks)
    {
        int at = 0;
        QPointer<QTcpSocket> guarded(socket);
        for (const Chunk &chunk : chunks) {
            at += chunk.delayMs;
            auto send = [guarded, chunk] {
                if (!guarded)
                    return;
                guarded->write(chunk.bytes);
                guarded->flush();
                if (chunk.closeAfter)
                    guarded->disconnectFromHost();
            };
            if (at == 0)
                send();
            else
                QTimer::singleShot(at, this, send);
        }
    }

    FakeDevice *mOwner;
    QTcpServer *mServer = nullptr;
    QList<QPointer<QTcpSocket>> mSockets;
};

// No thread or server exists until listen().
FakeDevice::FakeDevice(const QString &address, quint16 port) : mAddress(address), mPort(port) {}

FakeDevice::~FakeDevice()
{
    // A null thread means listen() was never called, so there is nothing to stop.
    if (mThread) {
        QMetaObject::invokeMethod(
            mServer, [this] { delete mServer; }, Qt::BlockingQueuedConnection);
        mThread->quit();
        mThread->wait();
        delete mThread;
    }
}

void FakeDevice::setHandler(Handler handler)
{
    QMutexLocker lock(&mMutex);
    mHandler = std::move(handler);
}

void FakeDevice::setControlResponder(FrameResponder responder)
{
    setControlResponder(std::move(responder), QByteArray());
}

// A null array means no password stage; an empty but non-null one takes the password and stays
// silent.
void FakeDevice::setControlResponder(FrameResponder responder, const QByteArray &passwordAnswer)
{
    PasswordAnswer answer;
    if (!passwordAnswer.isNull())
        answer = [passwordAnswer](const Session &) { return passwordAnswer; };
    setHandler(controlHandler(std::move(responder), std::move(answer)));
}

FakeDevice::Handler FakeDevice::controlHandler(FrameResponder responder,
                                               PasswordAnswer passwordAnswer)
{
    return [this, responder, passwordAnswer](Session &s) {
        QList<Chunk> out;
        // The password stage waits for 8 bytes: 5 bytes give no answer, and 3 more complete the
        // password; any bytes beyond the 8 remain in pending for frame parsing.
        if (passwordAnswer && !s.authed) {
            if (s.pending.size() < 8)
                return out;
            s.password = s.pending.left(8);
            s.pending.remove(0, 8);
            s.authed = true;
            recordPassword(s.password);
            const QByteArray answer = passwordAnswer(s);
            if (!answer.isEmpty())
                out.append({0, answer, false});
            // A refused connection takes no frames.
            if (answer != "1")
                return out;
        }
        while (!s.pending.isEmpty()) {
            // The length byte counts the bytes after it: 04 35 A4 0B 01 needs 5 bytes; a partial
            // frame stays in pending until the rest arrives.
            const int len = quint8(s.pending.at(0));
            if (s.pending.size() < len + 1)
                break;
            const QByteArray frame = s.pending.left(len + 1);
            s.pending.remove(0, len + 1);
            recordFrame(frame);
            // Without a responder, frames are still recorded but get no answer.
            if (responder)
                out += responder(frame);
        }
        return out;
    };
}

FakeDevice::FrameResponder FakeDevice::echoHead(const QByteArray &tail)
{
    // Byte 3 is the code after the length byte and the two-byte head: 03 35 A4 0B is answered with
    // 35 A4 0B plus the tail; a shorter frame gets code 0.
    return [tail](const QByteArray &frame) {
        QByteArray answer("\x35\xA4", 2);
        answer.append(frame.size() > 3 ? frame.at(3) : '\0');
        answer.append(tail);
        return QList<Chunk>{{0, answer, false}};
    };
}

bool FakeDevice::listen()
{
    // The thread and server are made once; later calls reuse them to listen again, for example
    // after stopListening().
    if (!mThread) {
        mThread = new QThread;
        mServer = new FakeDeviceServer(this);
        mServer->moveToThread(mThread);
        mThread->start();
    }
    bool ok = false;
    // Capturing ok by reference is fine because the blocking call waits for the lambda.
    QMetaObject::invokeMethod(
        mServer, [&] { ok = mServer->listenOn(mAddress, mPort); }, Qt::BlockingQueuedConnection);
    return ok;
}

void FakeDevice::stopListening()
{
    if (mServer)
        QMetaObject::invokeMethod(
            mServer, [this] { mServer->stopListening(); }, Qt::BlockingQueuedConnection);
}

void FakeDevice::push(const QByteArray &bytes)
{
    if (mServer)
        QMetaObject::invokeMethod(
            mServer, [this, bytes] { mServer->push(bytes); }, Qt::BlockingQueuedConnection);
}

void FakeDevice::closeConnections()
{
    if (mServer)
        QMetaObject::invokeMethod(
            mServer, [this] { mServer->closeAll(); }, Qt::BlockingQueuedConnection);
}

QByteArray FakeDevice::received(int connection) const
{
    QMutexLocker lock(&mMutex);
    // Any negative index gives all bytes; an index past the connections seen gives an empty array.
    if (connection < 0)
        return mAllReceived;
    return connection < mReceived.size() ? mReceived.at(connection) : QByteArray();
}

QList<QByteArray> FakeDevice::frames() const
{
    QMutexLocker lock(&mMutex);
    return mFrames;
}

QList<qint64> FakeDevice::frameTimes() const
{
    QMutexLocker lock(&mMutex);
    return mFrameTimes;
}

qint64 FakeDevice::clockMs()
{
    // msecsSinceReference reads the monotonic clock, so values from separate calls can be
    // compared.
    QElapsedTimer now;
    now.start();
    return now.msecsSinceReference();
}

QList<QByteArray> FakeDevice::passwords() const
{
    QMutexLocker lock(&mMutex);
    return mPasswords;
}

int FakeDevice::connectionCount() const
{
    QMutexLocker lock(&mMutex);
    return mReceived.size();
}

int FakeDevice::closedCount() const
{
    QMutexLocker lock(&mMutex);
    return mClosed;
}

void FakeDevice::recordFrame(const QByteArray &frame)
{
    // The time is taken before locking, so waiting for the mutex does not shift it.
    const qint64 now = clockMs();
    QMutexLocker lock(&mMutex);
    mFrames.append(frame);
    mFrameTimes.append(now);
}

void FakeDevice::recordPassword(const QByteArray &password)
{
    QMutexLocker lock(&mMutex);
    mPasswords.append(password);
}

namespace {
// qWaitFor processes events between checks and returns false if the predicate still fails at the
// timeout.
template <typename Pred> bool waitUntil(Pred pred, int timeoutMs)
{
    return QTest::qWaitFor(pred, timeoutMs);
}
} // namespace

bool FakeDevice::waitForFrames(int count, int timeoutMs) const
{
    return waitUntil([&] { return frames().size() >= count; }, timeoutMs);
}

bool FakeDevice::waitForBytes(int count, int timeoutMs) const
{
    // Counts the bytes of every connection together, since received() defaults to all.
    return waitUntil([&] { return received().size() >= count; }, timeoutMs);
}

bool FakeDevice::waitForConnections(int count, int timeoutMs) const
{
    return waitUntil([&] { return connectionCount() >= count; }, timeoutMs);
}

bool FakeDevice::waitForClosed(int count, int timeoutMs) const
{
    return waitUntil([&] { return closedCount() >= count; }, timeoutMs);
}
