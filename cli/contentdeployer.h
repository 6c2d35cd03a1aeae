#pragma once

#include "clirequest.h"
#include "devicelists.h"
#include "filedelivery.h"
#include "preparedcontent.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class DeviceSession;

// upload, save-playlist and deploy on one device, plan first: what the
// device holds is read, the plan goes into `result` ("plan", "diff"), and
// unless the run is a check it is carried out, each step checked against
// what the device lists afterwards. Returns empty on success or why not;
// `changed` says whether anything was written to the device.
class ContentDeployer final
{
public:
    ContentDeployer(const CliRequest &request, DeviceSession &session);

    QString upload(QJsonObject &result, bool &changed);
    QString savePlayList(const QString &name, const QList<PlayListEntry> &entries,
                         QJsonObject &result, bool &changed);
    // Uploads what the device lacks, saves and checks the playlist, and only
    // then makes it the one in use; each step only where it changes something.
    QString deploy(const QString &name, const QList<PlayListEntry> &entries, QJsonObject &result,
                   bool &changed);

private:
    struct Planned
    {
        ContentEntry entry;
        bool send = true;
        // The size as the device lists the file, once it does.
        QString listedSize;
    };

    QString planFiles(QList<Planned> &files, QJsonObject &plan);
    QString sendPlanned(QList<Planned> &files, bool &changed);
    QString checkListed(QList<Planned> &files);
    QString storePlayList(const QString &name, const QList<PlayListItem> &items);
    QString readBack(const QString &name, const QList<PlayListItem> &items);
    void report(const Planned &file, const QString &outcome, const QString &error = QString());

    const CliRequest &mRequest;
    DeviceSession &mSession;
    DeviceLists mLists;
    FileDelivery mDelivery;
    QJsonArray mFiles;
};
