#pragma once

#include "clirequest.h"
#include "devicelists.h"
#include "filesender.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class DeviceSession;

// upload, save-playlist and deploy on one device. Each checks afterwards
// what the device lists, whatever the transfer reported, and returns empty
// on success or why it failed; `result` gets what was done.
class ContentDeployer final
{
public:
    explicit ContentDeployer(DeviceSession &session);

    QString upload(const QStringList &files, QJsonObject &result);
    QString savePlayList(const QString &name, const QList<PlayListEntry> &entries,
                         QJsonObject &result);
    // Uploads what the device lacks, saves and checks the playlist, and only
    // then makes it the one in use.
    QString deploy(const QString &name, const QList<PlayListEntry> &entries, QJsonObject &result);

private:
    QString sendAll(const QStringList &paths, bool skipHeld, QList<PreparedFile> &sent);
    // sendAll, then checkListed; the files' report goes into `result`.
    QString sendAndCheck(const QStringList &paths, bool skipHeld, QList<PreparedFile> &files,
                         QList<VideoItem> &videos, QJsonObject &result);
    QString checkListed(const QList<PreparedFile> &files, QList<VideoItem> &videos);
    QString storePlayList(const QString &name, const QList<PlayListItem> &items);
    QString readBack(const QString &name, const QList<PlayListItem> &items);
    void report(const PreparedFile &file, const QString &outcome, const QString &error = QString());

    DeviceSession &mSession;
    DeviceLists mLists;
    FileSender mSender;
    QJsonArray mFiles;
};
