/*
 * Runs one named command on a connected device and fills `result` with what it read, planned and
 * did. run dispatches by name: reads go straight through the controller and DeviceLists, while
 * upload, save-playlist and deploy go to ContentDeployer. Commands that write put their plan or
 * diff into `result` first, then stop there on a check or when nothing would change. Otherwise
 * they write and re-read the device's state or lists to confirm it took the change. firmware also
 * waits for the device to go down and reconnects the session afterwards.
 */
#include "devicecommands.h"

#include "contentdeployer.h"
#include "devicesession.h"
#include "filedelivery.h"
#include "maincontroller.h"
#include "playerstate.h"
#include "playlistresult.h"
#include "settingsresult.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QThread>

namespace {

// A firmware update: how long the device may take to go down, and to answer
// again after it did.
constexpr int kGoDownMs = 60000;
// With a one-second poll, the device gets about 60 state reads to go down and about 300 connection
// attempts to come back.
constexpr int kComeBackMs = 300000;
constexpr int kPollMs = 1000;

// Only the exact lowercase text "on" counts as on. "ON", "1" or anything else means off.
bool isOn(const QString &text)
{
    return text == QLatin1String("on");
}

// A state that is neither playing nor paused is shown by its number, for example "state 3".
QString playerText(int state)
{
    if (state == PlayerState::Playing)
        return QStringLiteral("playing");
    if (state == PlayerState::Paused)
        return QStringLiteral("paused");
    return QStringLiteral("state %1").arg(state);
}

// The log as the device sent it, without the answer's head.
QString logText(QByteArray content)
{
    const QString text = QString::fromUtf8(content);
    const QString head = QStringLiteral("5") + QChar(QChar::ReplacementCharacter) + QChar(0x0B);
    // The fixed prefix is removed only when the text begins with it. Any other text is returned
    // whole.
    return text.startsWith(head) ? text.mid(head.size()) : text;
}

} // namespace

DeviceCommands::DeviceCommands(const CliRequest &request, DeviceSession &session)
    : mRequest(request), mSession(session), mLists(session)
{
}

// Each command name is compared in turn. Player commands mark `changed` before running, since they
// always act on the device. A name matching none of the commands is returned as the error.
QString DeviceCommands::run(QJsonObject &result, bool &changed)
{
    const QString &c = mRequest.command;
    if (c == QLatin1String("status"))
        return status(result);
    if (c == QLatin1String("playlists"))
        return playLists(result);
    if (c == QLatin1String("show"))
        return show(result);
    if (c == QLatin1String("videos"))
        return videos(result);
    if (c == QLatin1String("use"))
        return use(result, changed);
    if (c == QLatin1String("play") || c == QLatin1String("pause") || c == QLatin1String("next") ||
        c == QLatin1String("previous")) {
        changed = true;
        return player();
    }
    if (c == QLatin1String("output"))
        return output(result, changed);
    if (c == QLatin1String("delete-video"))
        return deleteVideo(result, changed);
    if (c == QLatin1String("delete-playlist"))
        return deletePlayList(result, changed);
    if (c == QLatin1String("set"))
        return set(result, changed);
    if (c == QLatin1String("log"))
        return log(result);
    if (c == QLatin1String("firmware"))
        return firmware(result, changed);
    ContentDeployer deployer(mRequest, mSession);
    if (c == QLatin1String("upload"))
        return deployer.upload(result, changed);
    if (c == QLatin1String("save-playlist"))
        return deployer.savePlayList(mRequest.playList, mRequest.entries, result, changed);
    if (c == QLatin1String("deploy"))
        return deployer.deploy(mRequest.playList, mRequest.entries, result, changed);
    return QStringLiteral("no such command: ") + c;
}

QJsonObject DeviceCommands::versions()
{
    // The version fields come from the state record the controller already holds; nothing is asked
    // of the device here.
    const DeviceStateInfo *info = mSession.controller()->getDeviceStateInfo(false);
    return {{QStringLiteral("core"), info->coreVersion},
            {QStringLiteral("base_board"), info->baseBoardVersion},
            {QStringLiteral("fpga"), info->fpgaVersion}};
}

QString DeviceCommands::status(QJsonObject &result)
{
    // Read by the connection a moment ago.
    MainController *c = mSession.controller();
    // A copy is taken, so later controller calls in this method cannot alter the values being
    // reported.
    const DeviceStateInfo info = *c->getDeviceStateInfo(false);
    QString name;
    QList<PlayListItem> items;
    int playing = 0;
    // Fills the name of the playlist in use, its items and the index of the item playing.
    c->getUsingPlayList(name, items, playing);
    result.insert(
        QStringLiteral("status"),
        QJsonObject{
            {QStringLiteral("versions"), versions()},
            {QStringLiteral("brightness"), int(info.lightValue)},
            {QStringLiteral("angle"), info.angle},
            {QStringLiteral("autostart"), info.autoStartSwitch != 0},
            {QStringLiteral("breathing"), info.breathLightSwitch != 0},
            {QStringLiteral("clock"), QJsonObject{{QStringLiteral("on"), info.clockSwitch != 0},
                                                  {QStringLiteral("start"), info.clockStartTime},
                                                  {QStringLiteral("stop"), info.clockStopTime}}},
            {QStringLiteral("free_bytes"), double(info.sdRemainCapacity)},
            {QStringLiteral("output_on"), c->isDeviceSwitchOn()},
            {QStringLiteral("player"), playerText(c->getPlayerState())},
            {QStringLiteral("playlist"), name},
            {QStringLiteral("playing_index"), playing},
        });
    return QString();
}

QString DeviceCommands::playLists(QJsonObject &result)
{
    QStringList names;
    if (!mLists.playListNames(names))
        return QStringLiteral("the device did not send its playlists");
    result.insert(QStringLiteral("playlists"), QJsonArray::fromStringList(names));
    result.insert(QStringLiteral("in_use"), mLists.usingPlayListName());
    return QString();
}

// "playlist" and "items" are filled even when reading fails; the error is returned after them.
QString DeviceCommands::show(QJsonObject &result)
{
    QList<PlayListItem> items;
    const QString error = mLists.playList(mRequest.playList, items);
    result.insert(QStringLiteral("playlist"), mRequest.playList);
    result.insert(QStringLiteral("items"), DeviceLists::toJson(items));
    return error;
}

QString DeviceCommands::videos(QJsonObject &result)
{
    QList<VideoItem> videos;
    if (!mLists.videos(videos))
        return QStringLiteral("the device did not send its video list");
    QJsonArray out;
    for (const VideoItem &video : qAsConst(videos))
        out.append(QJsonObject{{QStringLiteral("name"), video.name},
                               {QStringLiteral("size"), video.size}});
    result.insert(QStringLiteral("videos"), out);
    return QString();
}

// The name is checked against the device's playlists before anything else, and the index it yields
// is what the device is told to use.
QString DeviceCommands::use(QJsonObject &result, bool &changed)
{
    signed char index = -1;
    const QString error = mLists.findPlayList(mRequest.playList, index);
    if (!error.isEmpty())
        return error;
    const QString before = mLists.usingPlayListName();
    const QJsonObject diff{
        {QStringLiteral("before"), QJsonObject{{QStringLiteral("in_use"), before}}},
        {QStringLiteral("after"), QJsonObject{{QStringLiteral("in_use"), mRequest.playList}}}};
    result.insert(QStringLiteral("diff"), diff);
    result.insert(QStringLiteral("plan"), QJsonObject{{QStringLiteral("in_use"), diff}});
    // The playlist in use is not chosen again: that would restart it.
    if (mRequest.check || before == mRequest.playList) {
        changed = before != mRequest.playList;
        result.insert(QStringLiteral("in_use"), before);
        return QString();
    }
    changed = true;
    if (mSession.controller()->setUsingPlayList(index) != PlayListResult::Ok)
        return QStringLiteral("the device did not answer");
    // If the state cannot be read again, "in_use" is empty and the run fails because it does not
    // equal the requested name.
    const QString inUse = mLists.refresh() ? mLists.usingPlayListName() : QString();
    result.insert(QStringLiteral("in_use"), inUse);
    if (inUse != mRequest.playList)
        return QStringLiteral("the device does not play %1 after choosing it")
            .arg(mRequest.playList);
    return QString();
}

QString DeviceCommands::player()
{
    MainController *c = mSession.controller();
    const QString &command = mRequest.command;
    int index = 0;
    // The index the next and previous calls fill is not used; success is judged only from the
    // player state read afterwards.
    const bool answered = mSession.answered([&] {
        if (command == QLatin1String("play"))
            c->continuePlayer();
        else if (command == QLatin1String("pause"))
            c->pausePlayer();
        else if (command == QLatin1String("next"))
            c->playNextPlayItem(index);
        else
            c->playPrevPlayItem(index);
    });
    if (!answered)
        return QStringLiteral("the device did not answer");
    if (!mLists.refresh())
        return QStringLiteral("the device did not send its state afterwards");
    // Pause must leave the player paused. Play, next and previous must all leave it playing.
    const int wanted =
        command == QLatin1String("pause") ? PlayerState::Paused : PlayerState::Playing;
    if (c->getPlayerState() != wanted)
        return QStringLiteral("the player is %1 afterwards").arg(playerText(c->getPlayerState()));
    return QString();
}

QString DeviceCommands::output(QJsonObject &result, bool &changed)
{
    const bool on = isOn(mRequest.arguments.at(0));
    MainController *c = mSession.controller();
    // Read with the state record when connecting.
    const bool before = c->isDeviceSwitchOn();
    const QJsonObject diff{
        {QStringLiteral("before"), QJsonObject{{QStringLiteral("output"), before}}},
        {QStringLiteral("after"), QJsonObject{{QStringLiteral("output"), on}}}};
    result.insert(QStringLiteral("diff"), diff);
    result.insert(QStringLiteral("plan"), QJsonObject{{QStringLiteral("output"), diff}});
    // Nothing is written when the output is already as asked, so `changed` is false and the run
    // succeeds.
    changed = before != on;
    if (mRequest.check || !changed)
        return QString();
    if (c->setDeviceSwitch(on) != PlayListResult::Ok)
        return QStringLiteral("the device did not answer");
    if (!mLists.refresh() || c->isDeviceSwitchOn() != on)
        return QStringLiteral("the output is not %1 afterwards").arg(mRequest.arguments.at(0));
    return QString();
}

QString DeviceCommands::deleteVideo(QJsonObject &result, bool &changed)
{
    const QString &name = mRequest.arguments.at(0);
    QList<VideoItem> videos;
    if (!mLists.videos(videos))
        return QStringLiteral("the device did not send its video list");
    int index = 0;
    // An exact name search gives the position in the device's video list, and deletePlayItem takes
    // that position.
    while (index < videos.size() && videos.at(index).name != name)
        ++index;
    if (index == videos.size())
        return QStringLiteral("no file %1 on the device").arg(name);
    result.insert(QStringLiteral("plan"),
                  QJsonObject{{QStringLiteral("delete"), name},
                              {QStringLiteral("bytes"), videos.at(index).size}});
    // Deleting always counts as a change, even on a check, because the file was found.
    changed = true;
    if (mRequest.check)
        return QString();
    if (!mSession.answered([&] { mSession.controller()->deletePlayItem(index, true); }))
        return QStringLiteral("the device did not answer");
    // The deletion is confirmed by listing the videos again. Failing to list them is reported the
    // same way as the file still being present.
    if (!mLists.videos(videos) || DeviceLists::find(videos, name))
        return QStringLiteral("%1 is still on the device").arg(name);
    return QString();
}

QString DeviceCommands::deletePlayList(QJsonObject &result, bool &changed)
{
    signed char index = -1;
    const QString error = mLists.findPlayList(mRequest.playList, index);
    if (!error.isEmpty())
        return error;
    result.insert(QStringLiteral("plan"),
                  QJsonObject{{QStringLiteral("delete"), mRequest.playList}});
    changed = true;
    if (mRequest.check)
        return QString();
    // Success is judged by the playlist's name no longer being listed, not by the controller's
    // result alone.
    if (mSession.controller()->deletePlayList(index) != PlayListResult::Ok)
        return QStringLiteral("the device did not answer");
    QStringList names;
    if (!mLists.playListNames(names) || names.contains(mRequest.playList))
        return QStringLiteral("%1 is still on the device").arg(mRequest.playList);
    return QString();
}

// Any name other than the four handled here is read as the clock. Start and stop appear only while
// the clock is on, mirroring how `set` builds its wanted value so the two compare equal. For
// example, a clock that is off with stored times gives {"on": false}.
QJsonValue DeviceCommands::settingNow(const QString &what)
{
    const DeviceStateInfo &info = *mSession.controller()->getDeviceStateInfo(false);
    if (what == QLatin1String("brightness"))
        return int(info.lightValue);
    if (what == QLatin1String("angle"))
        return info.angle;
    if (what == QLatin1String("autostart"))
        return info.autoStartSwitch != 0;
    if (what == QLatin1String("breathing"))
        return info.breathLightSwitch != 0;
    QJsonObject clock{{QStringLiteral("on"), info.clockSwitch != 0}};
    if (info.clockSwitch != 0) {
        clock.insert(QStringLiteral("start"), info.clockStartTime);
        clock.insert(QStringLiteral("stop"), info.clockStopTime);
    }
    return clock;
}

QString DeviceCommands::set(QJsonObject &result, bool &changed)
{
    // Arguments are laid out as the setting's name, then its value, then a clock's start and stop
    // when the clock is turned on.
    const QStringList &args = mRequest.arguments;
    const QString &what = args.at(0);
    MainController *c = mSession.controller();
    QJsonValue wanted;
    if (what == QLatin1String("brightness") || what == QLatin1String("angle"))
        wanted = args.at(1).toInt();
    else if (what == QLatin1String("autostart") || what == QLatin1String("breathing"))
        wanted = isOn(args.at(1));
    else if (isOn(args.at(1)))
        wanted = QJsonObject{{QStringLiteral("on"), true},
                             {QStringLiteral("start"), args.at(2)},
                             {QStringLiteral("stop"), args.at(3)}};
    else
        wanted = QJsonObject{{QStringLiteral("on"), false}};
    // Read with the state record when connecting.
    const QJsonValue before = settingNow(what);
    const QJsonObject diff{{QStringLiteral("before"), QJsonObject{{what, before}}},
                           {QStringLiteral("after"), QJsonObject{{what, wanted}}}};
    result.insert(QStringLiteral("diff"), diff);
    result.insert(QStringLiteral("plan"), QJsonObject{{QStringLiteral("settings"), diff}});
    // QJsonValue equality decides whether anything is written. For example, brightness 50 asked
    // when 50 is set gives no change and no write.
    changed = before != wanted;
    if (mRequest.check || !changed)
        return QString();
    int ret = 0;
    if (what == QLatin1String("brightness"))
        ret = c->adjustLightValue(char(args.at(1).toInt()));
    else if (what == QLatin1String("angle"))
        ret = c->adjustAngleValue(args.at(1).toInt());
    else if (what == QLatin1String("autostart"))
        ret = c->setAutoStartSwitch(isOn(args.at(1)));
    else if (what == QLatin1String("breathing"))
        ret = c->setBreathLightSwitch(isOn(args.at(1)));
    else
        ret = c->setClockTime(isOn(args.at(1)), args.value(2), args.value(3));
    if (ret != SettingsResult::Ok)
        return QStringLiteral("the device did not answer");

    // The device's answer says nothing; its state record does.
    if (!mLists.refresh())
        return QStringLiteral("the device did not send its state afterwards");
    // The comparison per setting mirrors the write above. For the clock, start and stop must match
    // only when it is turned on.
    const DeviceStateInfo &info = *c->getDeviceStateInfo(false);
    bool took = false;
    if (what == QLatin1String("brightness"))
        took = info.lightValue == args.at(1).toInt();
    else if (what == QLatin1String("angle"))
        took = info.angle == args.at(1).toInt();
    else if (what == QLatin1String("autostart"))
        took = (info.autoStartSwitch != 0) == isOn(args.at(1));
    else if (what == QLatin1String("breathing"))
        took = (info.breathLightSwitch != 0) == isOn(args.at(1));
    else
        took = (info.clockSwitch != 0) == isOn(args.at(1)) &&
               (!isOn(args.at(1)) ||
                (info.clockStartTime == args.at(2) && info.clockStopTime == args.at(3)));
    return took ? QString() : QStringLiteral("the device did not take the setting");
}

QString DeviceCommands::log(QJsonObject &result)
{
    // The controller copies the log into "log.txt" in the working
    // directory, which is this worker's own.
    if (mSession.controller()->test_getlogFile() != ExchangeResult::Ok)
        return QStringLiteral("the device did not send its log");
    QFile file(QStringLiteral("log.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read the log copy");
    result.insert(QStringLiteral("log"), logText(file.readAll()));
    return QString();
}

QString DeviceCommands::firmware(QJsonObject &result, bool &changed)
{
    // The versions are read before sending, so the result can show them next to those read after
    // the restart.
    result.insert(QStringLiteral("before"), versions());
    const QString path = mRequest.arguments.at(0);
    result.insert(QStringLiteral("plan"),
                  QJsonObject{{QStringLiteral("files"),
                               QJsonArray{QJsonObject{
                                   {QStringLiteral("file"), path},
                                   {QStringLiteral("sent_as"), QFileInfo(path).fileName()},
                                   {QStringLiteral("bytes"), double(QFileInfo(path).size())},
                                   {QStringLiteral("action"), QStringLiteral("send")}}}}});
    // The device reports no firmware file: an update always goes.
    changed = true;
    if (mRequest.check)
        return QString();
    FileDelivery delivery(mSession.address());
    const DeliveryResult sent = delivery.send(path);
    if (!sent.sent())
        return sent.reason;

    QDeadlineTimer down(kGoDownMs);
    // A successful state read means the device has not yet gone down for the update. The loop ends
    // at the first failed read, or fails once 60 seconds pass.
    while (mLists.refresh()) {
        if (down.hasExpired())
            return QStringLiteral("the device took the update but did not restart");
        QThread::msleep(kPollMs);
    }
    QDeadlineTimer back(kComeBackMs);
    QString why;
    // connectToDevice returns empty once connected. On timeout, the last reason it gave is added
    // to the error.
    while (!(why = mSession.connectToDevice()).isEmpty()) {
        if (back.hasExpired())
            return QStringLiteral("the device did not answer again after its restart: ") + why;
        QThread::msleep(kPollMs);
    }
    // Read on the new connection, so these show what the device runs after the update.
    result.insert(QStringLiteral("after"), versions());
    return QString();
}
