#pragma once

#include "clirequest.h"
#include "devicelists.h"

#include <QJsonObject>
#include <QString>

class DeviceSession;

// revert, in a device's worker: makes the playlist in use again that the
// last journaled change of the device replaced (that row's before.in_use).
// A device that already uses it is left alone.
class RevertCommand final
{
public:
    RevertCommand(const CliRequest &request, DeviceSession &session);

    // Empty on success, otherwise why not; `result` gains the playlist put
    // back and diff.before/after.in_use.
    QString run(QJsonObject &result);

private:
    QString target(QString &playList);

    const CliRequest &mRequest;
    DeviceSession &mSession;
    DeviceLists mLists;
};
