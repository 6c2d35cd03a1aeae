#pragma once

#include "fleetdatabase.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The parent's use of the fleet database for sending: the manifest's word
// on whether a device holds a file's content, the files workers report sent
// recorded afterwards, and the devices whose last run of a command failed.
// Without a usable database every file counts as not recorded (so it is
// sent), and `reason()` says why.
class SentManifest final
{
public:
    SentManifest();
    Q_DISABLE_COPY(SentManifest)

    bool isOpen() const { return mDb.isOpen(); }
    QString reason() const { return mReason; }

    bool recorded(const QString &device, const QString &name, qint64 size,
                  const QByteArray &sha256) const;
    // The files each result reports "sent"; a check records nothing.
    // Empty when recorded, otherwise why not.
    QString record(const QList<QJsonObject> &results);
    // Those of `devices` whose last journaled `command` failed; empty
    // `error` when the journal could be read.
    QStringList lastFailed(const QStringList &devices, const QString &command,
                           QString &error) const;

private:
    FleetDatabase mDb;
    QString mReason;
};
