#include "simdevice.h"

#include "controlserver.h"
#include "searchresponder.h"
#include "transferserver.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
constexpr quint16 ControlPort = 8000;
constexpr quint16 TransferPort = 8002;
} // namespace

SimDevice::SimDevice(const Options &options, QObject *parent)
    : QObject(parent), mOptions(options), mState(options.dataDir), mHandler(mState, mLog),
      mControl(new ControlServer(mHandler, mLog, options.fault,
                                 options.netMode ? options.password : QString(), this)),
      mTransfer(new TransferServer(mState, mLog, options.fault, this))
{
    mLog.setPrefix(options.logPrefix);
    mState.setKeepHashesOnly(options.keepHashesOnly);
    connect(mTransfer, &TransferServer::firmwareReceived, this, &SimDevice::onFirmwareReceived);
    connect(mControl, &ControlServer::restartRequested, this,
            [this] { goDown(QStringLiteral("restart requested"), false); });
}

// The servers log through members of this object: they must go first.
SimDevice::~SimDevice()
{
    delete mSearch;
    delete mTransfer;
    delete mControl;
}

bool SimDevice::start(QString *error)
{
    if (!mState.load(error) || !listen(error))
        return false;
    // Only a device that shares a network with the client is searched for.
    if (mOptions.netMode) {
        mSearch = new SearchResponder(mOptions.name, mOptions.address, mLog, this);
        if (!mSearch->start(error))
            return false;
    }
    return true;
}

bool SimDevice::listen(QString *error)
{
    return mControl->listen(mOptions.address, ControlPort, error) &&
           mTransfer->listen(mOptions.address, TransferPort, error);
}

void SimDevice::onFirmwareReceived(const QString &name)
{
    goDown(QStringLiteral("firmware %1 received").arg(DeviceLog::printable(name)), true);
}

void SimDevice::goDown(const QString &why, bool firmware)
{
    if (mRestarting)
        return;
    mRestarting = true;
    mFirmwareRestart = firmware;
    mLog.add(QStringLiteral("%1, restarting for %2 s").arg(why).arg(mOptions.restartSeconds));
    mControl->stop();
    mTransfer->stop();
    if (mSearch)
        mSearch->setSuspended(true);
    QTimer::singleShot(mOptions.restartSeconds * 1000, this, &SimDevice::comeBack);
}

void SimDevice::comeBack()
{
    if (mFirmwareRestart)
        mState.bumpCoreVersion();
    QString error;
    if (!listen(&error)) {
        // Without its ports the device is gone; there is nothing left to simulate.
        mLog.add(QStringLiteral("restart failed: ") + error);
        // The device may live on a thread of its own; the application ends
        // on the main one.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
        return;
    }
    if (mSearch)
        mSearch->setSuspended(false);
    mRestarting = false;
    mLog.add(QStringLiteral("restarted, core version ") + mState.coreVersionText());
}
