// The control connection: connecting, the password handshake and framed
// instruction exchanges.

#include "socketmanager.h"

#include "answerassembly.h"
#include "linkresult.h"
#include "linktimings.h"
#include "linkwaits.h"
#include "replybytes.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QTcpSocket>

using namespace LinkWaits;
using ReplyBytes::isAnswerHead;
using ReplyBytes::kMarker1;
using ReplyBytes::kMarker2;

namespace {

constexpr int kMaxPayload = 252;
const int &kFirstAnswerMs = LinkTimings::firstAnswerMs();
const int &kCollectWindowMs = LinkTimings::collectWindowMs();
constexpr int kReconnectPauseMs = 100;

constexpr int kPasswordLength = 8;
constexpr int kPasswordAnswerMs = 5000;

// Length byte, the two markers, the code byte, then the payload; an empty
// payload goes out as two zero bytes.
QByteArray controlFrame(char codeByte, QByteArray payload)
{
    if (payload.isEmpty()) {
        qDebug() << "sendInstruction: send data is empty";
        payload = QByteArray(2, '\0');
    }
    QByteArray frame;
    frame.reserve(4 + payload.size());
    frame.append(char(quint8(payload.size() + 3)));
    frame.append(kMarker1);
    frame.append(kMarker2);
    frame.append(codeByte);
    frame.append(payload);
    return frame;
}

// A query's answer is worth something only when it is the answer to this
// request; any other instruction takes whatever comes back as its answer.
bool isQuery(InstructionNum code)
{
    return code == GetDeviceState || code == ReadFile || code == GetUsingPlayList;
}

// The text part of an answer chunk as the debug log shows it.
QString shownText(const QByteArray &chunk)
{
    QByteArray shown = chunk.mid(7);
    const int zero = shown.indexOf('\0');
    if (zero >= 0)
        shown.truncate(zero);
    return QString::fromUtf8(shown);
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

// A request made while an exchange runs is turned away before it changes
// anything.
bool SocketManager::refusedWhileBusy(const char *request) const
{
    if (!mExchangeInProgress)
        return false;
    qDebug().nospace() << request << ": an exchange is in progress, refused";
    return true;
}

int SocketManager::connectToHost(const QString &ip, int port)
{
    qDebug() << "Tesk: SocketManager::connectToHost";
    qDebug().nospace() << "ip: " << ip << " port: " << port;
    if (ip.isEmpty()) {
        qDebug() << "wrong parameter";
        return ExchangeResult::BadArgument;
    }
    if (refusedWhileBusy("connectToHost"))
        return ExchangeResult::Busy;

    {
        ExchangeGuard guard(this);
        mControlTcpSocket->disconnectFromHost();
        runEventsFor(kReconnectPauseMs);
        // An attempt still looking up or connecting ignores the orderly close
        // and would make the socket refuse the new attempt; bytes written to
        // a failed attempt must not reach the next device either.
        mControlTcpSocket->abort();
        // A connection that came up before this point is the one replaced
        // here: it must not be announced as the new one.
        mConnectedDuringExchange = false;
    }

    mControlHost = ip;
    mControlPort = quint16(port);
    mControlTcpSocket->connectToHost(ip, quint16(port), QIODevice::ReadWrite,
                                     QAbstractSocket::AnyIPProtocol);
    return ExchangeResult::Ok;
}

int SocketManager::sendPassword(const QString &password)
{
    if (password.size() != kPasswordLength) {
        qDebug() << "Invailid password";
        return ExchangeResult::PasswordRefused;
    }
    if (refusedWhileBusy("sendPassword"))
        return ExchangeResult::Busy;
    ExchangeGuard guard(this);

    const QDeadlineTimer deadline(kPasswordAnswerMs);
    if (!writeWhenConnected(mControlTcpSocket, password.toUtf8(), deadline) ||
        !waitAnswer(mControlTcpSocket, deadline)) {
        qDebug() << "auth time out";
        return ExchangeResult::NoAnswer;
    }

    const QByteArray reply = mControlTcpSocket->readAll();
    if (ReplyBytes::passwordAccepted(reply)) {
        qDebug() << "Tesk: auth is OK!";
        return ExchangeResult::Ok;
    }
    qDebug() << "authorization failed!";
    return ExchangeResult::PasswordRefused;
}

int SocketManager::exchangeInstruction(const InstructionNum &code, QByteArray &answer,
                                       QByteArray payload)
{
    qDebug().nospace() << "Tesk: SocketManager::sendInstruction " << int(code);
    if (refusedWhileBusy("sendInstruction"))
        return ExchangeResult::Busy;
    if (payload.size() > kMaxPayload) {
        qDebug() << "sendInstruction: send data size too large, return";
        return ExchangeResult::PayloadTooLong;
    }

    const char codeByte = char(int(code) & 0xFF);
    const QByteArray frame = controlFrame(codeByte, payload);
    qDebug().nospace() << "socket send data size: " << frame.size();

    ExchangeGuard guard(this);
    discardPending(mControlTcpSocket);
    const QDeadlineTimer deadline(kFirstAnswerMs, Qt::PreciseTimer);
    if (!writeWhenConnected(mControlTcpSocket, frame, deadline) ||
        !waitAnswer(mControlTcpSocket, deadline)) {
        qDebug() << "Tesk: server answer timeout";
        return ExchangeResult::NoAnswer;
    }
    qDebug().nospace() << "Tesk: read ready, bytesAvailable: "
                       << mControlTcpSocket->bytesAvailable();
    QByteArray collected = answer;
    if (!collectAnswer(code, AnswerAssembly::knownLength(code, payload), collected))
        return ExchangeResult::NoAnswer;
    // A late answer to an earlier request that timed out is not this one's.
    if (isQuery(code) && !isAnswerHead(collected, codeByte)) {
        qDebug() << "WARNING: no answer to this request, request failed";
        return ExchangeResult::NoAnswer;
    }
    answer = collected;
    return ExchangeResult::Ok;
}

// Reads answer bytes in windows until a window brings none, or, for an
// answer of known length, until that many bytes have come. False when the
// answer does not end within the time and byte bounds, or the application
// is quitting: the request has then failed.
bool SocketManager::collectAnswer(InstructionNum code, int knownLength, QByteArray &answer)
{
    AnswerAssembly assembly(code, knownLength, answer, kMaxCollectBytes);
    QElapsedTimer collecting;
    collecting.start();
    for (;;) {
        // Input is handled meanwhile; a request it makes is refused as busy,
        // and the pages hold their actions until the exchange is over.
        if (knownLength > 0 && assembly.received() == 0) {
            // The window ends early once the whole answer is there; what
            // follows it is dropped before the next request.
            const QDeadlineTimer window(kCollectWindowMs, Qt::PreciseTimer);
            runEventsUntil(
                [this, knownLength] { return mControlTcpSocket->bytesAvailable() >= knownLength; },
                window, mControlTcpSocket);
            if (quitting())
                return false;
        } else if (!runEventsFor(kCollectWindowMs)) {
            return false;
        }
        // The socket buffers at most kControlReadBufferBytes; what is taken
        // from it stops at the answer bound.
        const QByteArray chunk = mControlTcpSocket->read(assembly.room());
        if (chunk.isEmpty())
            break;
        qDebug().nospace().noquote()
            << "Tesk: data.size : " << chunk.size() << " read data: " << shownText(chunk);

        if (assembly.add(chunk) == AnswerAssembly::Taken::Dropped)
            qDebug() << "WARNING: wrong protocol of answer, ignore read data";

        if (assembly.isWhole())
            break;
        if (assembly.isOverBound() || collecting.elapsed() >= LinkTimings::answerBoundMs()) {
            qDebug().nospace() << "WARNING: answer does not end, stop collecting after "
                               << assembly.received() << " bytes";
            return false;
        }
    }
    // Handed over only now: a copy held meanwhile would make every appended
    // piece copy the whole answer.
    answer = assembly.takeAnswer();
    return true;
}
