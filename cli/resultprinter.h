#pragma once

#include "clirequest.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// Everything orvane-cli prints for the devices: live progress on a terminal
// (standard error), each device's result as it ends, and the summary.
class ResultPrinter final
{
public:
    explicit ResultPrinter(const CliRequest &request);

    // A worker's "progress" or "file" event.
    void event(const QString &device, const QJsonObject &event);
    void result(const QJsonObject &result);
    void summary(const QList<QJsonObject> &results);

    // The human-readable lines for one device's result.
    static QStringList details(const QJsonObject &result);
    // What plain output prints for one device's result: details() and the
    // log, with the device's control characters shown escaped.
    static QStringList plainLines(const QJsonObject &result);

private:
    void progressLine(const QString &text, bool final);

    bool mJson = false;
    bool mManyDevices = false;
    bool mTerminal = false;
    bool mSummaryToStderr = false;
    bool mLineOpen = false;
};
