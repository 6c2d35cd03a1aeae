#pragma once

#include "clirequest.h"
#include "devicelists.h"

#include <QJsonObject>
#include <QString>

class DeviceSession;

// Runs one command of orvane-cli against the connected device of this
// worker; the result object holds what the command read or did.
class DeviceCommands final
{
public:
    DeviceCommands(const CliRequest &request, DeviceSession &session);

    // Empty on success, otherwise why the command failed. `changed` says
    // whether anything was (or, in a check, would be) written to the device.
    QString run(QJsonObject &result, bool &changed);

private:
    QString status(QJsonObject &result);
    QString playLists(QJsonObject &result);
    QString show(QJsonObject &result);
    QString videos(QJsonObject &result);
    QString use(QJsonObject &result, bool &changed);
    QString player();
    QString output(QJsonObject &result, bool &changed);
    QString deleteVideo(QJsonObject &result, bool &changed);
    QString deletePlayList(QJsonObject &result, bool &changed);
    QString set(QJsonObject &result, bool &changed);
    QString log(QJsonObject &result);
    QString firmware(QJsonObject &result, bool &changed);
    // The setting `set` names, as the device's state record holds it now.
    QJsonValue settingNow(const QString &what);
    QJsonObject versions();

    const CliRequest &mRequest;
    DeviceSession &mSession;
    DeviceLists mLists;
};
