#include "controlserver.h"

#include "devicelog.h"
#include "instructionhandler.h"
#include "serverport.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int LateMs = 6000;
constexpr int SplitGapMs = 250;
constexpr int SplitPieces = 3;
constexpr int FloodBlock = 64 * 1024;
constexpr int RestartAtRequest = 4;
constexpr int SlowAcceptMs = 2000;

// Never begins with the answer head, so a client cannot take it for one.
QByteArray garbageFor(const QByteArray &answer)
{
    QByteArray out = QByteArray::fromHex("dead0bad");
    out.append(answer.mid(3));
    return out;
}

// Both values are known to have the same length; the time taken must not
// tell how much of a guess was right.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

} // namespace

ControlServer::ControlServer(InstructionHandler &handler, DeviceLog &log, FaultMode fault,
                             const QString &password, QObject *parent)
    : QObject(parent), mHandler(handler), mLog(log), mFault(fault), mPassword(password.toUtf8()),
      mServer(new QTcpServer(this))
{
    connect(mServer, &QTcpServer::newConnection, this, &ControlServer::onNewConnection);
}

ControlServer::~ControlServer()
{
    stop();
}

bool ControlServer::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (mFault == FaultMode::SlowAccept)
        return listenSlowly(address, port, error);
    return ServerPort::listen(mServer, address, port, QStringLiteral("control"), error);
}

// A queue of one place taken by a connection of the device's own: the
// kernel drops a client's connection requests until the place is freed,
// and the client tries again a second and three seconds later.
bool ControlServer::listenSlowly(const QHostAddress &address, quint16 port, QString *error)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(address.toIPv4Address());
    const int one = 1;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    bool ok = fd >= 0 && address.protocol() == QAbstractSocket::IPv4Protocol &&
              ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) == 0 &&
              ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0 &&
              ::listen(fd, 0) == 0;
    if (ok) {
        mFiller = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in own{};
        socklen_t length = sizeof(own);
        ok = mFiller >= 0 &&
             ::connect(mFiller, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0 &&
             ::getsockname(mFiller, reinterpret_cast<sockaddr *>(&own), &length) == 0;
        mFillerPort = ok ? ntohs(own.sin_port) : 0;
    }
    // Paused before the event loop sees the filler waiting.
    ok = ok && mServer->setSocketDescriptor(fd);
    if (!ok) {
        *error = QStringLiteral("control port %1: slow-accept needs an IPv4 address that is free")
                     .arg(port);
        if (fd >= 0 && !mServer->isListening())
            ::close(fd);
        stopHoldingQueue();
        return false;
    }
    mServer->pauseAccepting();
    mLog.add(
        QStringLiteral("fault slow-accept: connection queue full for %1 ms").arg(SlowAcceptMs));
    QTimer::singleShot(SlowAcceptMs, this, [this] {
        mLog.add(QStringLiteral("fault slow-accept: accepting connections"));
        stopHoldingQueue();
        mServer->resumeAccepting();
    });
    return true;
}

void ControlServer::stopHoldingQueue()
{
    if (mFiller >= 0)
        ::close(mFiller);
    mFiller = -1;
}

void ControlServer::stop()
{
    stopHoldingQueue();
    mServer->close();
    if (mClient) {
        mClient->disconnectFromHost();
        mClient = nullptr;
    }
    mBuffer.clear();
}

void ControlServer::onNewConnection()
{
    while (QTcpSocket *socket = mServer->nextPendingConnection()) {
        if (mFillerPort != 0 && socket->peerPort() == mFillerPort) {
            mFillerPort = 0; // the queue's own filler, closed already
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (mFault == FaultMode::AcceptClose) {
            ServerPort::closeAtOnce(socket, mLog, QStringLiteral("control"));
            continue;
        }
        if (mClient) {
            mLog.add(QStringLiteral("control connection replaced by a new client"));
            mClient->disconnect(this);
            mClient->disconnectFromHost();
        }
        mClient = socket;
        mBuffer.clear();
        mRequests = 0;
        mAuthenticated = mPassword.isEmpty();
        mLog.add(
            QStringLiteral("control connection from %1").arg(socket->peerAddress().toString()));
        connect(socket, &QTcpSocket::readyRead, this, &ControlServer::onReadyRead);
        connect(socket, &QTcpSocket::disconnected, this, &ControlServer::onDisconnected);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ControlServer::onReadyRead()
{
    if (!mClient)
        return;
    mBuffer += mClient->readAll();
    if (!mAuthenticated && !checkPassword())
        return;
    processFrames();
}

void ControlServer::onDisconnected()
{
    if (sender() == mClient.data()) {
        mLog.add(QStringLiteral("control connection closed"));
        mClient = nullptr;
        mBuffer.clear();
    }
}

// The first 8 bytes of a connection in net mode are the password.
bool ControlServer::checkPassword()
{
    if (mBuffer.size() < PasswordLength)
        return false;
    const QByteArray given = mBuffer.left(PasswordLength);
    mBuffer.remove(0, PasswordLength);
    if (sameBytes(given, mPassword)) {
        mLog.add(QStringLiteral("password accepted"));
        mAuthenticated = true;
        send(QByteArrayLiteral("1"), AnswerKind::Handshake);
        return true;
    }
    mLog.add(QStringLiteral("password refused"));
    send(QByteArrayLiteral("0"), AnswerKind::Handshake);
    if (mClient) {
        mClient->disconnect(this);
        mClient->disconnectFromHost();
        mClient = nullptr;
    }
    mBuffer.clear();
    return false;
}

void ControlServer::processFrames()
{
    while (mClient && !mBuffer.isEmpty()) {
        const int length = quint8(mBuffer.at(0));
        // A frame holds at least the two markers and the code; anything that
        // cannot start a frame is dropped a byte at a time to find the next.
        if (length < 3 || (mBuffer.size() >= 2 && quint8(mBuffer.at(1)) != 0x35) ||
            (mBuffer.size() >= 3 && quint8(mBuffer.at(2)) != 0xA4)) {
            mLog.add(QStringLiteral("dropped byte 0x%1 that starts no frame")
                         .arg(quint8(mBuffer.at(0)), 2, 16, QLatin1Char('0')));
            mBuffer.remove(0, 1);
            continue;
        }
        if (mBuffer.size() < 1 + length)
            return;
        const quint8 code = quint8(mBuffer.at(3));
        const QByteArray payload = mBuffer.mid(4, length - 3);
        mBuffer.remove(0, 1 + length);
        if (mFault == FaultMode::Restart && !mRestartDone && ++mRequests == RestartAtRequest) {
            mRestartDone = true;
            mLog.add(QStringLiteral("fault restart: restarting instead of answering"));
            emit restartRequested();
            return;
        }
        QByteArray answer;
        if (mHandler.handle(code, payload, &answer))
            send(answer, AnswerKind::Instruction);
    }
}

// Every answer, the handshake's included, passes the one fault switch;
// filler and pieces are for instruction answers only.
void ControlServer::send(const QByteArray &answer, AnswerKind kind)
{
    QTcpSocket *socket = mClient.data();
    switch (mFault) {
    case FaultMode::Silent:
        mLog.add(QStringLiteral("fault silent: answer withheld"));
        return;
    case FaultMode::Late:
        mLog.add(QStringLiteral("fault late: answering in %1 ms").arg(LateMs));
        QTimer::singleShot(LateMs, socket, [socket, answer] { socket->write(answer); });
        return;
    case FaultMode::Garbage:
        mLog.add(QStringLiteral("fault garbage: answer replaced"));
        socket->write(kind == AnswerKind::Handshake ? QByteArray::fromHex("dead")
                                                    : garbageFor(answer));
        return;
    case FaultMode::Endless:
        socket->write(answer);
        if (kind == AnswerKind::Instruction)
            flood(socket);
        return;
    case FaultMode::Split:
        if (kind == AnswerKind::Instruction)
            sendSplit(socket, answer);
        else
            socket->write(answer);
        return;
    default:
        socket->write(answer);
        return;
    }
}

// The head travels in the first piece, the rest in later windows.
void ControlServer::sendSplit(QTcpSocket *socket, const QByteArray &answer)
{
    if (answer.size() <= 3) {
        socket->write(answer);
        return;
    }
    const int rest = answer.size() - 3;
    const int step = (rest + SplitPieces - 1) / SplitPieces;
    QList<QByteArray> pieces;
    pieces.append(answer.left(3 + qMin(step, rest)));
    for (int from = 3 + step; from < answer.size(); from += step)
        pieces.append(answer.mid(from, step));
    mLog.add(QStringLiteral("fault split: answer in %1 pieces").arg(pieces.size()));
    socket->write(pieces.at(0));
    for (int i = 1; i < pieces.size(); ++i) {
        const QByteArray piece = pieces.at(i);
        QTimer::singleShot(i * SplitGapMs, socket, [socket, piece] { socket->write(piece); });
    }
}

// Filler after the answer, for as long as the connection lasts. Only one
// block waits in the send queue at a time: the client's pace, not this
// process's memory, decides how much goes out.
void ControlServer::flood(QTcpSocket *socket)
{
    if (socket->property("flooding").toBool())
        return;
    socket->setProperty("flooding", true);
    mLog.add(QStringLiteral("fault endless: answer followed by filler without end"));
    auto topUp = [socket] {
        if (socket->state() == QAbstractSocket::ConnectedState &&
            socket->bytesToWrite() < FloodBlock)
            socket->write(QByteArray(FloodBlock, '\0'));
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    topUp();
}
