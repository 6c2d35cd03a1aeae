#pragma once

#include "playlistitem.h"
#include "videoitem.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

class DeviceSession;

// The device's lists as its answers give them; each read false when the
// device did not answer.
class DeviceLists final
{
public:
    explicit DeviceLists(DeviceSession &session) : mSession(session) {}

    bool videos(QList<VideoItem> &videos);
    bool playListNames(QStringList &names);
    // The playlist's index among the device's playlists: empty when found,
    // otherwise why not.
    QString findPlayList(const QString &name, signed char &index);
    // Empty when read; otherwise why not (no such playlist among them too).
    QString playList(const QString &name, QList<PlayListItem> &items);
    // Reads the playlist in use and the state record afresh.
    bool refresh();
    QString usingPlayListName();

    static const VideoItem *find(const QList<VideoItem> &videos, const QString &name);
    // Objects with name, size and cycles, as --json prints them.
    static QJsonArray toJson(const QList<PlayListItem> &items);

private:
    DeviceSession &mSession;
};
