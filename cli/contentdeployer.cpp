#include "contentdeployer.h"

#include "controllerresult.h"
#include "devicesession.h"
#include "maincontroller.h"
#include "playlistmanager.h"
#include "playlistresult.h"
#include "workerchannel.h"

#include <QDir>

namespace {

bool isByteCount(const QString &size)
{
    bool ok = false;
    size.toLongLong(&ok);
    return ok;
}

bool holds(const QList<VideoItem> &videos, const PreparedFile &file)
{
    const VideoItem *video = DeviceLists::find(videos, file.sentAs);
    return video && (!isByteCount(video->size) || video->size.toLongLong() == file.size);
}

} // namespace

ContentDeployer::ContentDeployer(DeviceSession &session)
    : mSession(session), mLists(session), mSender(session.address(), session.deviceInfo())
{
}

void ContentDeployer::report(const PreparedFile &file, const QString &outcome, const QString &error)
{
    QJsonObject entry{{QStringLiteral("file"), file.source},
                      {QStringLiteral("sent_as"), file.sentAs},
                      {QStringLiteral("result"), outcome}};
    if (!error.isEmpty())
        entry.insert(QStringLiteral("error"), error);
    mFiles.append(entry);
    QJsonObject event = entry;
    event.insert(QStringLiteral("event"), QStringLiteral("file"));
    WorkerChannel::send(event);
}

QString ContentDeployer::sendAll(const QStringList &paths, bool skipHeld, QList<PreparedFile> &sent)
{
    QList<VideoItem> videos;
    if (skipHeld && !mLists.videos(videos))
        return QStringLiteral("the device did not send its video list");
    for (const QString &path : paths) {
        const PreparedFile file = mSender.prepare(path);
        if (!file.error.isEmpty()) {
            report(file, QStringLiteral("failed"), file.error);
            return file.error;
        }
        sent.append(file);
        if (skipHeld && holds(videos, file)) {
            report(file, QStringLiteral("skipped"));
            continue;
        }
        const QString error = mSender.send(file);
        report(file, error.isEmpty() ? QStringLiteral("sent") : QStringLiteral("failed"), error);
        if (!error.isEmpty())
            return error;
    }
    return QString();
}

QString ContentDeployer::checkListed(const QList<PreparedFile> &files, QList<VideoItem> &videos)
{
    QStringList playLists;
    if (!mLists.videos(videos) || !mLists.playListNames(playLists))
        return QStringLiteral("the device did not send its lists after the upload");
    for (const PreparedFile &file : files) {
        const bool listed = file.sentAs.endsWith(QLatin1String(".txt"))
                                ? playLists.contains(file.sentAs)
                                : holds(videos, file);
        if (!listed)
            return QStringLiteral("%1 is not on the device after the upload").arg(file.sentAs);
    }
    return QString();
}

QString ContentDeployer::sendAndCheck(const QStringList &paths, bool skipHeld,
                                      QList<PreparedFile> &files, QList<VideoItem> &videos,
                                      QJsonObject &result)
{
    QString error = sendAll(paths, skipHeld, files);
    if (error.isEmpty())
        error = checkListed(files, videos);
    result.insert(QStringLiteral("files"), mFiles);
    return error;
}

QString ContentDeployer::upload(const QStringList &files, QJsonObject &result)
{
    QList<PreparedFile> sent;
    QList<VideoItem> videos;
    return sendAndCheck(files, false, sent, videos, result);
}

QString ContentDeployer::readBack(const QString &name, const QList<PlayListItem> &items)
{
    // The window's own check: names and cycles, read again for a while.
    int ret = ControllerResult::Ok;
    QStringList names;
    const bool answered = mSession.answered(
        [&] { ret = mSession.controller()->checkPlayListTaken(name, items, names); });
    if (answered && ret == ControllerResult::Ok)
        return QString();
    if (answered && ret == ControllerResult::NotTaken)
        return QStringLiteral("the device did not take playlist %1: it reads back other than "
                              "written")
            .arg(name);
    return QStringLiteral("the device did not send playlist ") + name;
}

QString ContentDeployer::storePlayList(const QString &name, const QList<PlayListItem> &items)
{
    // Written in this worker's own working directory, under the name the
    // device is to store it by.
    PlayListManager writer;
    if (writer.writePlayListToFile(items, name) != PlayListResult::Ok)
        return QStringLiteral("cannot write the playlist file ") + name;
    const QString path = QDir::current().filePath(name);
    PreparedFile file;
    file.source = path;
    file.path = path;
    file.sentAs = name;
    const QString error = mSender.send(file);
    return error.isEmpty() ? readBack(name, items) : error;
}

QString ContentDeployer::savePlayList(const QString &name, const QList<PlayListEntry> &entries,
                                      QJsonObject &result)
{
    QList<VideoItem> videos;
    if (!mLists.videos(videos))
        return QStringLiteral("the device did not send its video list");
    QList<PlayListItem> items;
    for (const PlayListEntry &entry : entries) {
        const VideoItem *video = DeviceLists::find(videos, entry.file);
        if (!video)
            return QStringLiteral("%1 is not on the device").arg(entry.file);
        items.append(PlayListItem{entry.cycles, video->name, video->size});
    }
    result.insert(QStringLiteral("playlist"), name);
    result.insert(QStringLiteral("items"), DeviceLists::toJson(items));
    return storePlayList(name, items);
}

QString ContentDeployer::deploy(const QString &name, const QList<PlayListEntry> &entries,
                                QJsonObject &result)
{
    result.insert(QStringLiteral("playlist"), name);
    result.insert(QStringLiteral("in_use"), false);
    QStringList paths;
    for (const PlayListEntry &entry : entries)
        paths.append(entry.file);
    QList<PreparedFile> files;
    QList<VideoItem> videos;
    QString error = sendAndCheck(paths, true, files, videos, result);
    if (!error.isEmpty())
        return error;

    QList<PlayListItem> items;
    for (int i = 0; i < entries.size(); ++i) {
        const VideoItem *video = DeviceLists::find(videos, files.at(i).sentAs);
        items.append(PlayListItem{entries.at(i).cycles, video->name, video->size});
    }
    result.insert(QStringLiteral("items"), DeviceLists::toJson(items));
    error = storePlayList(name, items);
    if (!error.isEmpty())
        return error;

    signed char index = -1;
    error = mLists.findPlayList(name, index);
    if (!error.isEmpty())
        return error;
    if (mSession.controller()->setUsingPlayList(index) != PlayListResult::Ok)
        return QStringLiteral("the device did not take %1 as the playlist in use").arg(name);
    if (!mLists.refresh() || mLists.usingPlayListName() != name)
        return QStringLiteral("the device does not play %1 after choosing it").arg(name);
    result.insert(QStringLiteral("in_use"), true);
    return QString();
}
