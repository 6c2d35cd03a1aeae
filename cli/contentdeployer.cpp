/*
 * Carries out upload, save-playlist and deploy for one device by chaining private steps over
 * shared state. planFiles pairs each prepared file with the device's video list and marks it send
 * or keep. sendPlanned delivers the marked files one at a time through mDelivery, and report
 * appends each outcome to mFiles and emits it as an event. checkListed then reads the list again
 * to confirm every file and keeps the size string the device shows. storePlayList writes a
 * playlist file locally, sends it, and readBack asks the controller to confirm it. A stop signal
 * is checked before each write, and planning always comes before any write.
 */
#include "contentdeployer.h"

#include "controllerresult.h"
#include "devicesession.h"
#include "maincontroller.h"
#include "playlistmanager.h"
#include "playlistresult.h"
#include "signalguard.h"
#include "workerchannel.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// Returns false when the device does not list the name at all. It returns true when the listed
// size is not a plain integer. For example, "1048576" against 1048576 matches, "1048575" does not,
// and a text such as "1.0MB" fails toLongLong and still counts as a match.
bool sameSize(const VideoItem *video, qint64 size)
{
    if (!video)
        return false;
    bool ok = false;
    const qint64 listed = video->size.toLongLong(&ok);
    // A size the device writes in other units cannot be compared; the name
    // has to do.
    return !ok || listed == size;
}

// Writes JSON null for a playlist the device did not have, so a missing playlist stays distinct
// from an existing but empty one.
QJsonValue itemsOrNull(bool exists, const QList<PlayListItem> &items)
{
    return exists ? QJsonValue(DeviceLists::toJson(items)) : QJsonValue(QJsonValue::Null);
}

} // namespace

ContentDeployer::ContentDeployer(const CliRequest &request, DeviceSession &session)
    : mRequest(request), mSession(session), mLists(session), mDelivery(session.address())
{
    // Bytes sent are estimated from the local file size and the percent, because the delivery
    // reports only a percent. For example, a 2000000-byte file at 25 gives 500000.
    QObject::connect(&mDelivery, &FileDelivery::progress, [](const QString &path, int percent) {
        const QFileInfo info(path);
        WorkerChannel::progress(info.fileName(), QStringLiteral("sending"), percent,
                                info.size() * percent / 100);
    });
}

// Each outcome goes twice: into mFiles, which later becomes the result's "files" array, and
// straight away to the worker channel as a "file" event. The "error" key appears only when there
// is a reason.
void ContentDeployer::report(const Planned &file, const QString &outcome, const QString &error)
{
    QJsonObject entry{{QStringLiteral("file"), file.entry.source},
                      {QStringLiteral("sent_as"), file.entry.sentAs},
                      {QStringLiteral("bytes"), double(file.entry.size)},
                      {QStringLiteral("sha256"), QString::fromLatin1(file.entry.sha256)},
                      {QStringLiteral("result"), outcome}};
    if (!error.isEmpty())
        entry.insert(QStringLiteral("error"), error);
    mFiles.append(entry);
    QJsonObject event = entry;
    event.insert(QStringLiteral("event"), QStringLiteral("file"));
    WorkerChannel::send(event);
}

// Which files go and which the device holds already: listed by name and
// size, and (unless --trust-size) recorded with the same content for this
// device by the manifest.
QString ContentDeployer::planFiles(QList<Planned> &files, QJsonObject &plan)
{
    // The prepared list must have one file per source of this request; any other count means it
    // was made for something else, and nothing is planned.
    QList<PreparedContent::File> prepared = PreparedContent::read(mRequest.prepared);
    if (prepared.size() != PreparedContent::sources(mRequest).size())
        return QStringLiteral("the files were not made ready for this device");
    QList<VideoItem> videos;
    if (!mLists.videos(videos))
        return QStringLiteral("the device did not send its video list");
    QJsonArray planned;
    QSet<QString> sending;
    for (const PreparedContent::File &file : qAsConst(prepared)) {
        Planned p;
        p.entry = file.entry;
        // A file is kept only when the device lists it with the same size and either the manifest
        // recorded it or --trust-size is given. A repeated sent-as name is planned once: with two
        // entries both "a.mp4" missing from the device, the first gets send and the second gets
        // keep.
        const VideoItem *video = DeviceLists::find(videos, p.entry.sentAs);
        const bool listed = sameSize(video, p.entry.size);
        p.send =
            !(listed && (file.recorded || mRequest.trustSize)) && !sending.contains(p.entry.sentAs);
        if (p.send)
            sending.insert(p.entry.sentAs);
        // Holds the device's own size string for a listed file, otherwise the local byte count.
        // checkListed replaces it after an upload.
        p.listedSize = listed ? video->size : QString::number(p.entry.size);
        planned.append(QJsonObject{
            {QStringLiteral("file"), p.entry.source},
            {QStringLiteral("sent_as"), p.entry.sentAs},
            {QStringLiteral("bytes"), double(p.entry.size)},
            {QStringLiteral("action"), p.send ? QStringLiteral("send") : QStringLiteral("keep")}});
        files.append(p);
    }
    plan.insert(QStringLiteral("files"), planned);
    return QString();
}

QString ContentDeployer::sendPlanned(QList<Planned> &files, bool &changed)
{
    // A file named twice (two playlist items) goes once.
    QSet<QString> sent;
    for (const Planned &file : qAsConst(files)) {
        // Between two files: a stop leaves nothing half-sent.
        if (!SignalGuard::stopReason().isEmpty())
            return SignalGuard::stopReason();
        if (!file.send || sent.contains(file.entry.sentAs)) {
            report(file, QStringLiteral("skipped"));
            continue;
        }
        sent.insert(file.entry.sentAs);
        // Files go strictly one after another, and each waits for its delivery result before the
        // next starts.
        const DeliveryResult delivery = mDelivery.send(file.entry.path);
        // A file cut off under way may have left part of itself on the
        // device; a refused one did not.
        changed =
            changed || delivery.sent() || delivery.status == DeliveryResult::Status::NotDelivered;
        report(file, delivery.sent() ? QStringLiteral("sent") : QStringLiteral("failed"),
               delivery.reason);
        // The first failure ends the run, so files after it get no entry in mFiles.
        if (!delivery.sent())
            return delivery.reason;
    }
    return QString();
}

// Every planned file, whether kept or sent, must now be listed with a matching size. The first one
// that is missing ends the check.
QString ContentDeployer::checkListed(QList<Planned> &files)
{
    QList<VideoItem> videos;
    if (!mLists.videos(videos))
        return QStringLiteral("the device did not send its lists after the upload");
    for (Planned &file : files) {
        const VideoItem *video = DeviceLists::find(videos, file.entry.sentAs);
        if (!sameSize(video, file.entry.size))
            return QStringLiteral("%1 is not on the device after the upload")
                .arg(file.entry.sentAs);
        // video cannot be null here because sameSize returns false for a missing entry.
        file.listedSize = video->size;
    }
    return QString();
}

QString ContentDeployer::upload(QJsonObject &result, bool &changed)
{
    QList<Planned> files;
    QJsonObject plan;
    QString error = planFiles(files, plan);
    result.insert(QStringLiteral("plan"), plan);
    // With a check, or when planning fails, nothing is sent, and `changed` says whether any file
    // would go. "files" is added only once sending has run.
    if (!error.isEmpty() || mRequest.check) {
        for (const Planned &file : qAsConst(files))
            changed = changed || file.send;
        return error;
    }
    error = sendPlanned(files, changed);
    if (error.isEmpty())
        error = checkListed(files);
    result.insert(QStringLiteral("files"), mFiles);
    return error;
}

QString ContentDeployer::readBack(const QString &name, const QList<PlayListItem> &items)
{
    // The window's own check: names and cycles, read again for a while.
    int ret = ControllerResult::Ok;
    QStringList names;
    // answered reports whether the device replied while the lambda ran. Only then is ret
    // meaningful; otherwise the device is taken not to have sent the playlist.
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
    const DeliveryResult sent = mDelivery.send(QDir::current().filePath(name));
    // The read-back runs only after a successful send. A failed send returns the delivery's reason
    // instead.
    return sent.sent() ? readBack(name, items) : sent.reason;
}

QString ContentDeployer::savePlayList(const QString &name, const QList<PlayListEntry> &entries,
                                      QJsonObject &result, bool &changed)
{
    QList<VideoItem> videos;
    if (!mLists.videos(videos))
        return QStringLiteral("the device did not send its video list");
    QList<PlayListItem> items;
    for (const PlayListEntry &entry : entries) {
        const VideoItem *video = DeviceLists::find(videos, entry.file);
        if (!video)
            return QStringLiteral("%1 is not on the device").arg(entry.file);
        // The item carries the device's own name and size string, not the request's, so it matches
        // what the device lists.
        items.append(PlayListItem{entry.cycles, video->name, video->size});
    }
    result.insert(QStringLiteral("playlist"), name);
    result.insert(QStringLiteral("items"), DeviceLists::toJson(items));
    // Set before the stop check and the write, so any run that gets this far reports a possible
    // change.
    changed = true;
    if (!SignalGuard::stopReason().isEmpty())
        return SignalGuard::stopReason();
    return storePlayList(name, items);
}

QString ContentDeployer::deploy(const QString &name, const QList<PlayListEntry> &entries,
                                QJsonObject &result, bool &changed)
{
    result.insert(QStringLiteral("playlist"), name);
    result.insert(QStringLiteral("in_use"), false);
    QList<Planned> files;
    QJsonObject plan;
    QString error = planFiles(files, plan);
    if (!error.isEmpty())
        return error;

    QStringList names;
    if (!mLists.playListNames(names))
        return QStringLiteral("the device did not send its playlists");
    const bool existed = names.contains(name);
    QList<PlayListItem> before;
    if (existed && !(error = mLists.playList(name, before)).isEmpty())
        return error;
    QList<PlayListItem> after;
    // This relies on files holding one planned file per entry, in entry order, since entries.at(i)
    // is paired with files.at(i).
    for (int i = 0; i < entries.size(); ++i)
        after.append(
            PlayListItem{entries.at(i).cycles, files.at(i).entry.sentAs, files.at(i).listedSize});
    const QString inUseBefore = mLists.usingPlayListName();
    // The playlist is saved when it is new or its items differ. It is chosen only when it is not
    // already in use.
    const bool saveList = !existed || before != after;
    const bool choose = inUseBefore != name;

    plan.insert(QStringLiteral("playlist"),
                QJsonObject{{QStringLiteral("name"), name},
                            {QStringLiteral("before"), itemsOrNull(existed, before)},
                            {QStringLiteral("after"), DeviceLists::toJson(after)}});
    plan.insert(QStringLiteral("in_use"), QJsonObject{{QStringLiteral("before"), inUseBefore},
                                                      {QStringLiteral("after"), name}});
    result.insert(QStringLiteral("plan"), plan);
    result.insert(
        QStringLiteral("diff"),
        QJsonObject{{QStringLiteral("before"),
                     QJsonObject{{QStringLiteral("in_use"), inUseBefore},
                                 {QStringLiteral("items"), itemsOrNull(existed, before)}}},
                    {QStringLiteral("after"),
                     QJsonObject{{QStringLiteral("in_use"), name},
                                 {QStringLiteral("items"), DeviceLists::toJson(after)}}}});
    // A check reports the plan and diff and whether any send, save or choice would happen, and
    // writes nothing.
    if (mRequest.check) {
        for (const Planned &file : qAsConst(files))
            changed = changed || file.send;
        changed = changed || saveList || choose;
        return QString();
    }

    error = sendPlanned(files, changed);
    if (error.isEmpty())
        error = checkListed(files);
    result.insert(QStringLiteral("files"), mFiles);
    if (!error.isEmpty())
        return error;

    // The sizes as the device lists them now, which the playlist carries.
    QList<PlayListItem> items;
    for (int i = 0; i < entries.size(); ++i)
        items.append(
            PlayListItem{entries.at(i).cycles, files.at(i).entry.sentAs, files.at(i).listedSize});
    result.insert(QStringLiteral("items"), DeviceLists::toJson(items));
    // Decided again from the sizes the device now lists, so it can differ from the planned
    // saveList when those strings differ from the local byte counts.
    const bool saved = !existed || before != items;
    if (saved) {
        if (!SignalGuard::stopReason().isEmpty())
            return SignalGuard::stopReason();
        changed = true;
        error = storePlayList(name, items);
        if (!error.isEmpty())
            return error;
    }

    // A playlist in use that was saved anew is chosen again, so that the
    // device plays what it now holds.
    if (choose || saved) {
        signed char index = -1;
        // The device chooses a playlist by index, so the name is looked up again after any save.
        error = mLists.findPlayList(name, index);
        if (!error.isEmpty())
            return error;
        // The last safe step: once stopped, the device keeps what it plays.
        if (!SignalGuard::stopReason().isEmpty())
            return SignalGuard::stopReason();
        changed = true;
        if (mSession.controller()->setUsingPlayList(index) != PlayListResult::Ok)
            return QStringLiteral("the device did not take %1 as the playlist in use").arg(name);
        // The choice is confirmed only by a fresh state read that names this playlist as the one
        // in use.
        if (!mLists.refresh() || mLists.usingPlayListName() != name)
            return QStringLiteral("the device does not play %1 after choosing it").arg(name);
    }
    // "in_use" becomes true only when every step above has succeeded.
    result.insert(QStringLiteral("in_use"), true);
    return QString();
}
