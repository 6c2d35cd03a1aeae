#pragma once

#include "instructionnum.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QFile;
class QTcpSocket;
class QUdpSocket;

// Owns every socket of the program: SSDP search, the control connection
// (port 8000) and the file-transfer connection (port 8002).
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

    // Device search.
    int sendSsdpDiscoverMessage();

    // File transfer (upload worker thread).
    int connectToFilePort(const QString &ip, int port);
    int sendFileToHost(QFile &file);

    // Bounds of one answer collection against a device that never falls silent.
    static constexpr int kMaxCollectMs = 30000;
    static constexpr int kMaxCollectBytes = 16 * 1024 * 1024;

signals:
    void connectHostEnd();
    void fileSendProgress(QString fileName, int progress, int ret);
    void ssdpSearchResult(QString recvBuf);

private slots:
    void onSsdpSocketReadReady();

private:
    SocketManager();
    void onHostConnected();

    QUdpSocket *mSsdpUdpSocket = nullptr;
    QTcpSocket *mControlTcpSocket = nullptr;
    QTcpSocket *mTransferTcpSocket = nullptr;
};
