/*
 * Declares the transfer port's server. It owns a QTcpServer, turns each accepted connection into a
 * session parented to itself, and re-emits a session's firmwareReceived so the device can restart.
 */
#pragma once

#include "faultmode.h"

#include <QObject>

class DeviceLog;
class QHostAddress;
class QTcpServer;
class SimState;

// The device's transfer port. Every connection gets its own session.
class TransferServer final : public QObject
{
    Q_OBJECT
public:
    TransferServer(SimState &state, DeviceLog &log, FaultMode fault, QObject *parent = nullptr);
    ~TransferServer() override;
    Q_DISABLE_COPY(TransferServer)

    bool listen(const QHostAddress &address, quint16 port, QString *error);
    void stop();

signals:
    void firmwareReceived(const QString &name);

private:
    void onNewConnection();

    SimState &mState;
    DeviceLog &mLog;
    FaultMode mFault = FaultMode::None;
    QTcpServer *mServer = nullptr;
};
