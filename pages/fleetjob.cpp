/*
 * Runs one FleetCli per job. check() and apply() both go through run(), which fills mPlans or
 * mResults with one pending Outcome per device, sets the stage and starts orvane-cli. Each result
 * object fills the pending slot with its address in onResult. onFinished marks the rest as
 * unserved and picks the final stage. current() chooses the list by stage, so it works only while
 * the stage is still Checking or Applying.
 */
#include "fleetjob.h"

#include "fleetcli.h"

FleetJob::FleetJob(const QString &title, const QStringList &command, const QStringList &devices,
                   QObject *parent)
    : QObject(parent), mTitle(title), mCommand(command), mDevices(devices), mCli(new FleetCli(this))
{
    connect(mCli, &FleetCli::deviceResult, this, &FleetJob::onResult);
    connect(mCli, &FleetCli::finished, this, &FleetJob::onFinished);
}

QStringList FleetJob::arguments(bool checking) const
{
    QStringList args = mCommand;
    if (checking) {
        args << QStringLiteral("--check");
    } else {
        if (mRollout.canary > 0)
            args << QStringLiteral("--canary") << QString::number(mRollout.canary);
        if (mRollout.maxFailPercent >= 0)
            args << QStringLiteral("--max-fail") << QString::number(mRollout.maxFailPercent);
    }
    // The device count clamped to 1..8: 3 devices give 3, 20 give 8, none gives 1.
    args << QStringLiteral("--jobs") << QString::number(qBound(1, mDevices.size(), 8));
    for (const QString &device : mDevices)
        args << QStringLiteral("--device") << device;
    return args;
}

void FleetJob::check()
{
    run(true);
}

void FleetJob::apply()
{
    run(false);
}

void FleetJob::run(bool checking)
{
    // A call made while a run is going is ignored.
    if (isRunning())
        return;
    mError.clear();
    // A check clears only mPlans and an apply only mResults, so the plan stays available while
    // applying.
    QList<Outcome> &list = checking ? mPlans : mResults;
    list.clear();
    for (const QString &device : qAsConst(mDevices)) {
        Outcome o;
        o.address = device;
        list.append(o);
    }
    setStage(checking ? Stage::Checking : Stage::Applying);
    mCli->start(arguments(checking));
}

void FleetJob::stop()
{
    mCli->stop();
}

bool FleetJob::isRunning() const
{
    return mStage == Stage::Checking || mStage == Stage::Applying;
}

FleetJob::Outcome FleetJob::outcomeOf(const QJsonObject &r)
{
    Outcome o;
    o.address = r.value(QStringLiteral("device")).toString();
    o.name = r.value(QStringLiteral("name")).toString();
    o.done = true;
    o.ok = r.value(QStringLiteral("ok")).toBool(false);
    o.changed = r.value(QStringLiteral("changed")).toBool(false);
    // "started" counts as true when it is absent, unlike "ok" and "changed". A failure with no
    // error text gets a reason, so it never shows blank.
    o.started = r.value(QStringLiteral("started")).toBool(true);
    o.reason = r.value(QStringLiteral("error")).toString();
    if (!o.ok && o.reason.isEmpty())
        o.reason = tr("failed without a reason");
    o.object = r;
    return o;
}

void FleetJob::onResult(const QJsonObject &result)
{
    // Results that arrive after the stage has left Checking or Applying are dropped.
    if (!isRunning())
        return;
    const Outcome o = outcomeOf(result);
    QList<Outcome> &list = current();
    for (Outcome &slot : list) {
        // Only unfinished slots match, so a second result for the same address is ignored, as is
        // one for an address not in mDevices.
        if (slot.address == o.address && !slot.done) {
            slot = o;
            emit deviceFinished(o.address);
            return;
        }
    }
}

void FleetJob::onFinished()
{
    // Read before any setStage, because current() below also depends on the stage.
    const bool checking = mStage == Stage::Checking;
    const bool stopped = mCli->wasStopped();
    // A display the run ended without has not been served: never a success.
    for (Outcome &o : current()) {
        if (o.done)
            continue;
        o.done = true;
        o.ok = false;
        o.started = false;
        o.reason = stopped ? tr("stopped before it was served")
                           : (mCli->error().isEmpty() ? tr("no result came back") : mCli->error());
    }
    if (stopped) {
        setStage(Stage::Stopped);
        return;
    }
    // A usage error (exit 2), or a run that never started or crashed (exit below 0), with an error
    // text makes the whole job Failed. Exit 1, where some devices failed, still ends Planned or
    // Done with per-device reasons.
    if (!mCli->error().isEmpty() && (mCli->exitCode() == 2 || mCli->exitCode() < 0)) {
        mError = mCli->error();
        setStage(Stage::Failed);
        return;
    }
    setStage(checking ? Stage::Planned : Stage::Done);
}

void FleetJob::setStage(Stage stage)
{
    mStage = stage;
    emit stageChanged(stage);
}

int FleetJob::finishedCount() const
{
    // In every stage but Checking it counts mResults.
    const QList<Outcome> &list = mStage == Stage::Checking ? mPlans : mResults;
    int n = 0;
    for (const Outcome &o : list)
        n += o.done ? 1 : 0;
    return n;
}

QStringList FleetJob::failedDevices() const
{
    QStringList list;
    for (const Outcome &o : mResults) {
        // Devices still pending have ok false, so during an apply they are listed too.
        if (!o.ok)
            list << o.address;
    }
    return list;
}

QStringList FleetJob::changedDevices() const
{
    QStringList list;
    for (const Outcome &o : mResults) {
        if (o.ok && o.changed)
            list << o.address;
    }
    return list;
}
