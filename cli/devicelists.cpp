/*
 * Reads the device's video list, playlist names and playlists through the session's controller,
 * and turns the controller's silent failures into false results or reasons. Each read clears its
 * output first, so a failed read leaves it empty. Whether the device answered is judged by
 * DeviceSession::answered around each controller call. findPlayList turns a name into the byte
 * index that playList then asks for; find and toJson work on lists already read.
 */
#include "devicelists.h"

#include "controllerresult.h"
#include "devicesession.h"
#include "maincontroller.h"

#include <QJsonObject>

bool DeviceLists::videos(QList<VideoItem> &videos)
{
    videos.clear();
    return mSession.answered([&] { mSession.controller()->getVideoList(videos); });
}

bool DeviceLists::playListNames(QStringList &names)
{
    names.clear();
    if (mSession.answered([&] { mSession.controller()->getMultiList(names); }))
        return true;
    // The controller takes an empty list for a failure; a device that still
    // answers simply holds no playlist.
    names.clear();
    // So an empty name list still counts as read when a fresh read of the playlist in use and the
    // state record succeeds.
    return refresh();
}

QString DeviceLists::findPlayList(const QString &name, signed char &index)
{
    QStringList names;
    if (!playListNames(names))
        return QStringLiteral("the device did not send its playlists");
    // indexOf takes the first match, so with two playlists of one name the earlier index is used.
    const int at = names.indexOf(name);
    if (at < 0)
        return QStringLiteral("no playlist %1 on the device").arg(name);
    // Playlist indices travel as one signed byte.
    if (at > 127)
        return QStringLiteral("playlist %1 lies beyond the 128 the device can address").arg(name);
    index = static_cast<signed char>(at);
    return QString();
}

QString DeviceLists::playList(const QString &name, QList<PlayListItem> &items)
{
    items.clear();
    // The -1 never reaches the device: findPlayList either sets the index or returns a reason
    // first.
    signed char at = -1;
    const QString error = findPlayList(name, at);
    if (!error.isEmpty())
        return error;
    if (!mSession.answered([&] { mSession.controller()->getPlayList(at, items); }))
        return QStringLiteral("the device did not send playlist ") + name;
    return QString();
}

bool DeviceLists::refresh()
{
    return mSession.controller()->refreshPlayList() == ControllerResult::Ok;
}

QString DeviceLists::usingPlayListName()
{
    QString name;
    QList<PlayListItem> items;
    int playing = 0;
    mSession.controller()->getUsingPlayList(name, items, playing);
    return name;
}

// The pointer points into `videos` and is only good while that list lives unchanged; names are
// matched exactly, first match wins.
const VideoItem *DeviceLists::find(const QList<VideoItem> &videos, const QString &name)
{
    for (const VideoItem &video : videos) {
        if (video.name == name)
            return &video;
    }
    return nullptr;
}

QJsonArray DeviceLists::toJson(const QList<PlayListItem> &items)
{
    QJsonArray out;
    for (const PlayListItem &item : items)
        out.append(QJsonObject{{QStringLiteral("name"), item.name},
                               {QStringLiteral("size"), item.size},
                               {QStringLiteral("cycles"), item.cycles}});
    return out;
}
