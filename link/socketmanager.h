#pragma once

#include "answerassembly.h"
#include "instructionnum.h"
#include "linkresult.h"
#include "linktimings.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QFile;
class QTcpSocket;
class QUdpSocket;

// Owns every socket of the program: SSDP search, the control connection
// (port 8000) and the file-transfer connection (port 8002). Its parts live
// in one source file each: socketmanager.cpp (lifetime, exchange
// bookkeeping), socketmanager_control.cpp (connect, handshake, framed
// exchanges), socketmanager_search.cpp and socketmanager_transfer.cpp, with
// the steps of one file in FileTransfer and the waits in LinkWaits.
class SocketManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(SocketManager)

public:
    static SocketManager *getInstance();
    ~SocketManager() override;

    // Control connection.
    int connectToHost(const QString &ip, int port);
    int sendPassword(const QString &password);
    int sendInstruction(const InstructionNum &code, QByteArray &answer, QByteArray payload);
    // After `requests` requests in a row without an answer, the device
    // counts as silent: further requests fail at once, sending nothing,
    // until a new control connection comes up. 0 (the default): never.
    void setSilenceLimit(int requests);
    bool hasFallenSilent() const;

    // Device search.
    int sendSsdpDiscoverMessage();

    // File transfer (upload worker thread), on the device's kFilePort.
    static constexpr int kFilePort = 8002;
    int connectToFilePort(const QString &ip, int port);
    int sendFileToHost(QFile &file);
    // Why the last sendFileToHost on this thread ended as it did, in a
    // sentence naming the file ("the device refused promo.mp4").
    QString lastTransferReason() const;

    // Bounds of one answer collection against a device that never falls
    // silent; an answer that goes past them is a failed request. An answer
    // ends at the first window without bytes, so a slow one that keeps
    // coming may take long; the time bound only stops one without end.
    static constexpr int kMaxCollectMs = LinkTimings::kAnswerBoundMs;
    static constexpr int kMaxCollectBytes = AnswerAssembly::kMaxBytes;
    // How much of the control connection is buffered between reads; a fast
    // sender is held back by the network instead of filling memory.
    static constexpr int kControlReadBufferBytes = 1024 * 1024;

    // connectToHost, sendPassword and sendInstruction return
    // ExchangeResult::Busy when called while another control exchange is
    // running (from a timer or another event handled during its waits):
    // nothing was sent or changed. It says nothing about the device; the
    // caller may try again after exchangeFinished().
    // True from the start to the end of connectToHost, sendPassword or
    // sendInstruction, event-loop waits included.
    bool isExchangeInProgress() const;

signals:
    void connectHostEnd();
    // The control connection could not be made (refused, unreachable, no
    // such host); `reason` says so in a sentence, with the address.
    void connectHostFailed(QString reason);
    void fileSendProgress(QString fileName, int progress, int ret);
    void ssdpSearchResult(QString recvBuf);
    // Emitted (queued, on the GUI thread) once the control connection is
    // free again after an exchange; not emitted when another exchange has
    // started in the meantime.
    void exchangeFinished();

private slots:
    void onSsdpSocketReadReady();

private:
    SocketManager();
    void onHostConnected();
    void onHostError();
    bool bindSsdpSocket();
    class ExchangeGuard;
    bool refusedWhileBusy(const char *request) const;
    bool collectAnswer(InstructionNum code, int knownLength, QByteArray &answer);
    int exchangeInstruction(const InstructionNum &code, QByteArray &answer, QByteArray payload);
    void beginExchange();
    void endExchange();
    void announceIdle();
    void closeTransferSocket();
    QTcpSocket *freshTransferSocket();

    QUdpSocket *mSsdpUdpSocket = nullptr;
    QTcpSocket *mControlTcpSocket = nullptr;
    QTcpSocket *mTransferTcpSocket = nullptr;

    bool mExchangeInProgress = false;
    bool mConnectedDuringExchange = false;
    int mSilenceLimit = 0;
    int mUnansweredInRow = 0;
    // Where the transfer connection goes, so that it can be opened afresh.
    QString mTransferHost;
    quint16 mTransferPort = 0;
    // The connection carries a cut file or is gone; the next file needs a
    // new one.
    bool mTransferSpent = false;
    // The last file's answer was not awaited (or came late); the device may
    // still send it.
    bool mTransferAnswerPending = false;
    QString mLastTransferReason;
    // Where the control connection was last sent, for its failure's reason.
    QString mControlHost;
    quint16 mControlPort = 0;
};
