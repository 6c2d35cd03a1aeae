#pragma once

#include <QJsonObject>
#include <QString>

// What one status poll read of a display, from orvane-cli's status object.
struct DisplayStatus
{
    QString playList;
    QString player;
    bool outputOn = false;
    int brightness = 0;
    QString coreVersion;
    QString baseBoardVersion;
    QString fpgaVersion;
    qint64 freeBytes = -1;
    bool clockOn = false;
    QString clockStart;
    QString clockStop;

    // From a result object's "status" member; false when it has none.
    static bool fromResult(const QJsonObject &result, DisplayStatus &status);
    QString firmwareText() const;
};
