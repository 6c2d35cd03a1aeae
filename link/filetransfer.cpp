#include "filetransfer.h"

#include "linkresult.h"
#include "linkwaits.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

using namespace LinkWaits;

namespace {

constexpr char kSendFileCommand = char(0x01);
constexpr char kFileReceived = char(0x01);
constexpr int kHeaderFixedBytes = 16;
constexpr int kFileChunk = 4096;
constexpr int kWriteWaitMs = 30000;
constexpr int kAckWaitMs = 60000;
constexpr int kMaxWriteFailures = 10;
constexpr int kProgressIntervalMs = 199;

void appendBigEndian64(QByteArray &out, quint64 value)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

} // namespace

FileTransfer::FileTransfer(QTcpSocket *socket, QFile &file, Progress progress)
    : mSocket(socket), mFile(file), mProgress(std::move(progress)), mPath(file.fileName())
{
}

FileTransfer::Outcome FileTransfer::run()
{
    // A connection still being set up is waited for; bytes must not be
    // queued on an attempt that may fail.
    if (!mSocket || !waitConnected(mSocket, kWriteWaitMs)) {
        // A given-up attempt is ended here, on its own thread: left running
        // it would keep a timer that only this thread may stop.
        if (mSocket) {
            mConnectError = mSocket->error();
            mConnectErrorText = mSocket->errorString();
            mSocket->abort();
        }
        qDebug() << "mTransferTcpSocket has not connected..";
        return Outcome::NotConnected;
    }

    // A header promises the content; one that cannot be read must not be
    // announced, or the device would take the next file's bytes for it.
    if (!mFile.open(QIODevice::ReadOnly)) {
        qDebug() << "file sended error";
        mProgress(100, TransferProgress::Failed);
        qDebug() << "written over!!!";
        return Outcome::FileUnreadable;
    }
    const qint64 size = mFile.size();
    sendHeader(size);
    const StreamEnd end = streamContent(size);
    mFile.close();

    const bool whole = end == StreamEnd::Whole;
    if (!whole) {
        qDebug() << "file sended error";
        mProgress(100, TransferProgress::Failed);
    }
    qDebug() << "written over!!!";
    if (end == StreamEnd::Interrupted)
        qDebug() << "file transfer interrupted";
    if (!whole) {
        // The device holds the start of a file whose end never comes: it
        // would take the next file's bytes for the rest, and its answer
        // could pass for the next file's. No answer can make this file sent.
        if (mSocket->state() == QAbstractSocket::UnconnectedState)
            qDebug() << "mTransferTcpSocket has not connected..";
        mSocket->abort();
        return Outcome::Cut;
    }
    return awaitAcknowledgement();
}

// The header states the total length (header, name and content) and the
// name's length, both 64-bit big-endian, then the name.
void FileTransfer::sendHeader(qint64 size)
{
    const QByteArray name = QFileInfo(mPath).fileName().toUtf8();
    const quint64 total = kHeaderFixedBytes + quint64(name.size()) + quint64(size);

    QByteArray header;
    header.reserve(kHeaderFixedBytes + name.size());
    appendBigEndian64(header, total);
    appendBigEndian64(header, quint64(name.size()));
    header.append(name);
    qDebug().nospace() << " totallen: " << total;
    for (int i = 0; i < 8; ++i)
        qDebug("buffer1[%d] = %d", i, int(qint8(header.at(i))));
    qDebug().nospace() << "file senddata size: " << header.size();

    // An answer that arrived after its file was given up must not count for
    // this one.
    discardPending(mSocket);
    mSocket->write(QByteArray(1, kSendFileCommand));
    mSocket->write(header);
    if (waitAllWritten(mSocket, kWriteWaitMs))
        qDebug() << "send file command success!!";
}

FileTransfer::StreamEnd FileTransfer::streamContent(qint64 size)
{
    qint64 sent = 0;
    // What has been taken from the file: never more than the header
    // announced, or the device would read the surplus as new commands.
    qint64 taken = 0;
    int failures = 0;
    QElapsedTimer progressClock;
    progressClock.start();
    while (taken < size && failures < kMaxWriteFailures) {
        if (interruptionRequested())
            return StreamEnd::Interrupted;
        // Nothing more can arrive; reading on would only delay the failure.
        if (mSocket->state() != QAbstractSocket::ConnectedState)
            return StreamEnd::ConnectionLost;
        const QByteArray chunk = mFile.read(qMin<qint64>(kFileChunk, size - taken));
        if (chunk.isEmpty())
            break; // read error or a file that shrank: the rest cannot be sent
        taken += chunk.size();
        const qint64 accepted = mSocket->write(chunk);
        if (accepted > 0)
            sent += accepted;
        if (waitAllWritten(mSocket, kWriteWaitMs)) {
            failures = 0;
            if (progressClock.elapsed() > kProgressIntervalMs) {
                mProgress(int(qMin<qint64>(99, sent * 100 / size)), TransferProgress::Running);
                progressClock.restart();
            }
        } else {
            qDebug() << "write error!!!!!!";
            ++failures;
        }
    }
    if (sent < size)
        return StreamEnd::Short;
    // A file that grew while it was sent is not the file the header
    // described; what the device holds is neither version.
    if (!mFile.read(1).isEmpty() || mFile.size() != size) {
        qDebug() << "file changed size while sent";
        return StreamEnd::Short;
    }
    return StreamEnd::Whole;
}

FileTransfer::Outcome FileTransfer::awaitAcknowledgement()
{
    const bool awaited = !mPath.endsWith(QLatin1String(".txt"));
    if (awaited && waitReadable(mSocket, kAckWaitMs)) {
        const QByteArray reply = mSocket->readAll();
        if (reply.at(0) == kFileReceived)
            return Outcome::Acknowledged;
        qDebug("after send file, receive response: %d", int(qint8(reply.at(0))));
        return Outcome::Refused;
    }
    // A dropped connection can never bring the acknowledgement; it must not
    // pass for a file that arrived.
    if (mSocket->state() == QAbstractSocket::UnconnectedState && awaited) {
        qDebug() << "mTransferTcpSocket has not connected..";
        return Outcome::ConnectionDropped;
    }
    qDebug() << "after send file receive timeout";
    return Outcome::Unconfirmed;
}

QString FileTransfer::describe(Outcome outcome, const QString &name)
{
    switch (outcome) {
    case Outcome::Acknowledged:
    case Outcome::Unconfirmed:
        return QString();
    case Outcome::Refused:
        return QStringLiteral("the device refused %1").arg(name);
    case Outcome::NotConnected:
        return QStringLiteral("no transfer connection for %1").arg(name);
    case Outcome::FileUnreadable:
        return QStringLiteral("cannot read %1").arg(name);
    case Outcome::Cut:
        return QStringLiteral("the transfer of %1 was cut off").arg(name);
    case Outcome::ConnectionDropped:
        return QStringLiteral("the connection dropped before the device confirmed %1").arg(name);
    }
    return QString();
}

int FileTransfer::resultCode(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Acknowledged:
    case Outcome::Unconfirmed:
        return TransferResult::Sent;
    case Outcome::Refused:
        return TransferResult::DeviceRefused;
    case Outcome::NotConnected:
    case Outcome::FileUnreadable:
    case Outcome::Cut:
    case Outcome::ConnectionDropped:
        break;
    }
    return TransferResult::NotDelivered;
}

bool FileTransfer::leavesConnectionSpent(Outcome outcome)
{
    // An answer may still come for an unconfirmed file; it must not be read
    // as the next file's.
    return outcome == Outcome::Cut || outcome == Outcome::ConnectionDropped ||
           outcome == Outcome::Unconfirmed;
}
