#include "devicelists.h"

#include "controllerresult.h"
#include "devicesession.h"
#include "maincontroller.h"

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
    return refresh();
}

QString DeviceLists::playList(const QString &name, QList<PlayListItem> &items)
{
    items.clear();
    QStringList names;
    if (!playListNames(names))
        return QStringLiteral("the device did not send its playlists");
    const int index = names.indexOf(name);
    if (index < 0)
        return QStringLiteral("no playlist %1 on the device").arg(name);
    if (index > 127)
        return QStringLiteral("playlist %1 lies beyond the 128 the device can address").arg(name);
    const signed char at = static_cast<signed char>(index);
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

const VideoItem *DeviceLists::find(const QList<VideoItem> &videos, const QString &name)
{
    for (const VideoItem &video : videos) {
        if (video.name == name)
            return &video;
    }
    return nullptr;
}
