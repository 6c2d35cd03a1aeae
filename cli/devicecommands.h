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

    // Empty on success, otherwise why the command failed.
    QString run(QJsonObject &result);

private:
    QString status(QJsonObject &result);
    QString playLists(QJsonObject &result);
    QString show(QJsonObject &result);
    QString videos(QJsonObject &result);
    QString use(QJsonObject &result);
    QString player();
    QString output();
    QString deleteVideo();
    QString deletePlayList();
    QString set();
    QString log(QJsonObject &result);
    QString firmware(QJsonObject &result);
    QJsonObject versions();

    const CliRequest &mRequest;
    DeviceSession &mSession;
    DeviceLists mLists;
};
