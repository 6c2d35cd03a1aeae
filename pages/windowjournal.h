#pragma once

#include <QJsonObject>
#include <QString>

// The journal rows of the changes the window's pages apply to the connected
// device, written to the fleet database as orvane-cli writes its own, with
// "window" as the program.
namespace WindowJournal {

// One change: `result` is the controller's (0 done). A request refused as
// busy sent nothing and is not recorded.
void record(const QString &command, const QJsonObject &before, const QJsonObject &after,
            int result);

// One change whose outcome the caller judged (an upload the device took, or
// did not, with `reason`).
void recordOutcome(const QString &command, const QJsonObject &before, const QJsonObject &after,
                   bool ok, const QString &reason);

// The row as orvane-cli's result object (device, name, command, ok, changed,
// error, diff), which the journal reads.
QJsonObject resultObject(const QString &address, const QString &name, const QString &command,
                         const QJsonObject &before, const QJsonObject &after, int result);

} // namespace WindowJournal
