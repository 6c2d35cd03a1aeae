#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QString>

#include <functional>

class QFile;
class QTcpSocket;

// One file over the transfer connection, in three steps: the command byte
// and header, the content, the device's one-byte acknowledgement. Runs on
// the upload thread with blocking waits that an interruption request cuts.
class FileTransfer final
{
public:
    // What happened to the file.
    enum class Outcome
    {
        // The device confirmed it.
        Acknowledged,
        // Sent whole; no confirmation awaited (text files) or none came in
        // time while the connection stayed up.
        Unconfirmed,
        // The device answered with something other than a confirmation.
        Refused,
        // The connection never came up; nothing was sent.
        NotConnected,
        // The file could not be opened; nothing was sent.
        FileUnreadable,
        // The content did not go out whole (interrupted, connection lost,
        // writes failing, read error).
        Cut,
        // Sent whole, but the connection dropped before a confirmation.
        ConnectionDropped,
    };

    // Progress in percent while the content goes out, and the failure
    // report (100 and a failure flag) of a file that did not.
    using Progress = std::function<void(int percent, int state)>;

    FileTransfer(QTcpSocket *socket, QFile &file, Progress progress);
    FileTransfer(const FileTransfer &) = delete;
    FileTransfer &operator=(const FileTransfer &) = delete;

    Outcome run();

    // Why the connection never came up, when the outcome is NotConnected.
    QAbstractSocket::SocketError connectError() const { return mConnectError; }
    QString connectErrorText() const { return mConnectErrorText; }

    // An outcome in a sentence naming the file as the device stores it;
    // empty for a file that arrived. NotConnected is the caller's to word,
    // with the peer (LinkReason::connectionFailed).
    static QString describe(Outcome outcome, const QString &name);

    // The int result of SocketManager::sendFileToHost for an outcome.
    static int resultCode(Outcome outcome);
    // Whether the connection may still carry bytes of this file (a late
    // answer, a cut content), so that the next file needs a new one.
    static bool leavesConnectionSpent(Outcome outcome);

private:
    enum class StreamEnd
    {
        Whole,
        Short,
        Interrupted,
        ConnectionLost,
    };

    void sendHeader(qint64 size);
    StreamEnd streamContent(qint64 size);
    Outcome awaitAcknowledgement();

    QTcpSocket *const mSocket;
    QFile &mFile;
    const Progress mProgress;
    const QString mPath;
    QAbstractSocket::SocketError mConnectError = QAbstractSocket::UnknownSocketError;
    QString mConnectErrorText;
};
