#pragma once

#include "devicelog.h"
#include "faultmode.h"
#include "instructionhandler.h"
#include "simstate.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

class ControlServer;
class SearchResponder;
class TransferServer;

// The whole simulated device: its state and the three ways a client reaches
// it. Also plays the restart after a firmware update.
class SimDevice final : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QHostAddress address;
        QString name;
        bool netMode = true;
        QString password;
        QString dataDir;
        int restartSeconds = 5;
        FaultMode fault = FaultMode::None;
        bool keepHashesOnly = false;
        // Put before each line the device writes (one device among many).
        QString logPrefix;
    };

    explicit SimDevice(const Options &options, QObject *parent = nullptr);
    ~SimDevice() override;
    Q_DISABLE_COPY(SimDevice)

    bool start(QString *error);

private:
    bool listen(QString *error);
    void onFirmwareReceived(const QString &name);
    void goDown(const QString &why, bool firmware);
    void comeBack();

    Options mOptions;
    DeviceLog mLog;
    SimState mState;
    InstructionHandler mHandler;
    ControlServer *mControl = nullptr;
    TransferServer *mTransfer = nullptr;
    SearchResponder *mSearch = nullptr;
    bool mRestarting = false;
    bool mFirmwareRestart = false;
};
