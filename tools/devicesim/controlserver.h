#pragma once

#include "faultmode.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

class DeviceLog;
class InstructionHandler;
class QHostAddress;
class QTcpServer;
class QTcpSocket;

// The device's control port: one client at a time (a new one replaces the
// old one), an optional password handshake, then request frames
// (length, 0x35, 0xA4, code, payload), each answered on the same connection.
class ControlServer final : public QObject
{
    Q_OBJECT
public:
    // An empty password means hotspot (normal) mode: no handshake.
    ControlServer(InstructionHandler &handler, DeviceLog &log, FaultMode fault,
                  const QString &password, QObject *parent = nullptr);
    ~ControlServer() override;
    Q_DISABLE_COPY(ControlServer)

    bool listen(const QHostAddress &address, quint16 port, QString *error);

signals:
    // The restart fault wants the whole device to go down and come back.
    void restartRequested();

public:
    // Stops listening and drops the client, as a device going down does.
    void stop();

private:
    void onNewConnection();
    void onReadyRead();
    void onDisconnected();
    bool checkPassword();
    void processFrames();
    enum class AnswerKind
    {
        Handshake,
        Instruction,
    };
    void send(const QByteArray &answer, AnswerKind kind);
    void sendSplit(QTcpSocket *socket, const QByteArray &answer);
    void flood(QTcpSocket *socket);
    bool listenSlowly(const QHostAddress &address, quint16 port, QString *error);
    void stopHoldingQueue();

    static constexpr int PasswordLength = 8;

    InstructionHandler &mHandler;
    DeviceLog &mLog;
    FaultMode mFault = FaultMode::None;
    QByteArray mPassword;
    QTcpServer *mServer = nullptr;
    QPointer<QTcpSocket> mClient;
    QByteArray mBuffer;
    bool mAuthenticated = false;
    int mRequests = 0;
    bool mRestartDone = false;
    // The slow-accept fault: a connection of the device's own that fills
    // the queue, and the port it comes from.
    int mFiller = -1;
    quint16 mFillerPort = 0;
};
