#pragma once

#include "clirequest.h"
#include "deviceinfo.h"

#include <QObject>
#include <QString>

#include <functional>

class MainController;

// One worker's connection to its device through the window's controller:
// the three ways of connecting, the passwords of net mode, and whether the
// device answered a request.
class DeviceSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(DeviceSession)

public:
    explicit DeviceSession(const CliRequest &request);

    // Empty when connected (the playlist in use and the state read too);
    // otherwise why not.
    QString connectToDevice();

    MainController *controller() const { return mController; }
    QString address() const { return mAddress; }
    // Identity for converting media: the model's, as the window derives it.
    const DeviceInfo &deviceInfo() const { return mInfo; }

    // Runs `request`; false when the controller reported that the device
    // did not answer it (connectFailed()).
    bool answered(const std::function<void()> &request);

private:
    int waitForResult(const std::function<void()> &start);
    QString authenticate();
    static QString describe(int connectResult);

    MainController *mController = nullptr;
    QString mAddress;
    bool mNormalMode = false;
    QString mModel;
    DeviceInfo mInfo;
    int mFailures = 0;
    // Tried first when connecting again (after a firmware restart).
    QString mAcceptedPassword;
};
