/*
 * Puts back the playlist that the last journaled "in_use" change replaced. target() reads the
 * journal row for the first given device and takes its before.in_use name. run() refreshes the
 * device's lists and stops early if that playlist already plays. Otherwise it looks up the
 * playlist's index, asks the controller to use it, and refreshes again to confirm.
 */
#include "revertcommand.h"

#include "devicesession.h"
#include "fleetdatabase.h"
#include "journal.h"
#include "maincontroller.h"
#include "playlistresult.h"

RevertCommand::RevertCommand(const CliRequest &request, DeviceSession &session)
    : mRequest(request), mSession(session), mLists(session)
{
}

QString RevertCommand::target(QString &playList)
{
    // The database is opened anew on each call; if it cannot be opened, the command ends with the
    // store's reason.
    FleetDatabase db;
    const StoreResult opened = db.open();
    if (!opened.ok())
        return opened.reason;
    // The journal knows the device as it was given, not by what a host name
    // resolved to.
    const QString device = mRequest.devices.value(0);
    std::optional<JournalEntry> change;
    const StoreResult read = Journal(db).lastChange(device, QStringLiteral("in_use"), change);
    if (!read.ok())
        return read.reason;
    if (!change)
        return QStringLiteral("the journal holds no change of the playlist in use of %1")
            .arg(device);
    // A missing or non-string before.in_use reads as an empty name, which is reported as an error
    // rather than chosen.
    playList = change->before.value(QStringLiteral("in_use")).toString();
    if (playList.isEmpty())
        return QStringLiteral("no playlist was in use before the last change of %1 (%2)")
            .arg(device, change->command);
    return QString();
}

QString RevertCommand::run(QJsonObject &result)
{
    QString playList;
    QString error = target(playList);
    if (!error.isEmpty())
        return error;
    result.insert(QStringLiteral("playlist"), playList);
    if (!mLists.refresh())
        return QStringLiteral("the device did not send the playlist in use");
    const QString before = mLists.usingPlayListName();
    QString after = before;
    // Fills changed, in_use and diff with the current before and after values; a later call
    // overwrites the same keys.
    const auto report = [&](bool changed) {
        result.insert(QStringLiteral("changed"), changed);
        result.insert(QStringLiteral("in_use"), after);
        result.insert(
            QStringLiteral("diff"),
            QJsonObject{{QStringLiteral("before"), QJsonObject{{QStringLiteral("in_use"), before}}},
                        {QStringLiteral("after"), QJsonObject{{QStringLiteral("in_use"), after}}}});
    };
    // Called first with changed false so that result holds a diff even when the command ends
    // early.
    report(false);
    if (before == playList)
        return QString();
    signed char index = -1;
    error = mLists.findPlayList(playList, index);
    if (!error.isEmpty())
        return error;
    if (mSession.controller()->setUsingPlayList(index) != PlayListResult::Ok)
        return QStringLiteral("the device did not answer");
    // A failed refresh leaves after empty, so the diff shows an empty in_use and the check below
    // reports the playlist as not playing.
    after = mLists.refresh() ? mLists.usingPlayListName() : QString();
    report(after != before);
    if (after != playList)
        return QStringLiteral("the device does not play %1 after choosing it").arg(playList);
    return QString();
}
