/*
 * Polls in rounds. The timer or pollNow starts a round, startRound groups the targets not skipped
 * by mode and model, and startGroup runs one FleetCli status run per group in turn. onResult emits
 * polled for each device still in mPolling. When a run ends, onGroupFinished reports the devices
 * it never answered for, then moves on to the next group. mAgain carries a poll requested
 * mid-round into a new round, and mStopping marks a run ended by stop.
 */
#include "statuspoller.h"

#include "fleetcli.h"

#include <QJsonObject>

#include <algorithm>

StatusPoller::StatusPoller(QObject *parent) : QObject(parent), mCli(new FleetCli(this))
{
    mTimer.setInterval(kDefaultIntervalMs);
    connect(&mTimer, &QTimer::timeout, this, &StatusPoller::pollNow);
    connect(mCli, &FleetCli::deviceResult, this, &StatusPoller::onResult);
    connect(mCli, &FleetCli::finished, this, &StatusPoller::onGroupFinished);
}

StatusPoller::~StatusPoller() = default;

void StatusPoller::setTargets(const QList<Target> &targets)
{
    mTargets = targets;
}

void StatusPoller::setIntervalMs(int ms)
{
    mTimer.setInterval(qMax(1000, ms));
}

void StatusPoller::setMaxAtOnce(int count)
{
    // 0 or a negative count becomes 1, and anything above 256 becomes 256.
    mMaxAtOnce = qBound(1, count, 256);
}

void StatusPoller::setSkipped(const QString &address, bool skipped)
{
    if (skipped)
        mSkipped.insert(address);
    else
        mSkipped.remove(address);
}

bool StatusPoller::isRoundRunning() const
{
    return mCli->isRunning() || !mGroups.isEmpty();
}

void StatusPoller::start()
{
    mTimer.start();
    pollNow();
}

void StatusPoller::stop()
{
    mTimer.stop();
    // With mAgain and the queued groups cleared, the finishing run's onGroupFinished starts
    // nothing more. mStopping makes it drop the unanswered devices without reporting them.
    mAgain = false;
    mGroups.clear();
    if (mCli->isRunning()) {
        mStopping = true;
        mCli->stop();
    }
}

void StatusPoller::pollNow()
{
    // A poll requested mid-round is remembered, and startGroup begins a new round once this one's
    // groups are done.
    if (isRoundRunning()) {
        mAgain = true;
        return;
    }
    startRound();
}

void StatusPoller::startRound()
{
    mAgain = false;
    mGroups.clear();
    for (const Target &t : qAsConst(mTargets)) {
        if (mSkipped.contains(t.address))
            continue;
        // One orvane-cli run serves one mode and model.
        auto group = std::find_if(mGroups.begin(), mGroups.end(), [&](const QList<Target> &g) {
            // A group is matched on its first member, since all its members share that mode and
            // model. Targets A(normal, X), B(not normal, X) and C(normal, X) give groups [A, C]
            // and [B].
            return g.first().normalMode == t.normalMode && g.first().model == t.model;
        });
        if (group == mGroups.end())
            mGroups.append({t});
        else
            group->append(t);
    }
    mRoundStart = QDateTime::currentDateTime();
    startGroup();
}

void StatusPoller::startGroup()
{
    if (mGroups.isEmpty()) {
        // A round whose targets were all skipped still emits roundFinished, right away.
        emit roundFinished();
        if (mAgain)
            startRound();
        return;
    }
    QList<Target> group = mGroups.takeFirst();
    // A device skipped since the round began (a job took it) is not
    // reached: one connection per device.
    group.erase(std::remove_if(group.begin(), group.end(),
                               [this](const Target &t) { return mSkipped.contains(t.address); }),
                group.end());
    if (group.isEmpty()) {
        startGroup();
        return;
    }
    QStringList args{QStringLiteral("status"), QStringLiteral("--jobs"),
                     QString::number(qMin(mMaxAtOnce, group.size()))};
    if (group.first().normalMode)
        args << QStringLiteral("--mode") << QStringLiteral("normal");
    if (!group.first().model.isEmpty())
        args << QStringLiteral("--model") << group.first().model;
    mPolling.clear();
    for (const Target &t : group) {
        args << QStringLiteral("--device") << t.address;
        mPolling.insert(t.address);
    }
    // Its start is this group's, so that no answer looks newer than it is.
    mRoundStart = QDateTime::currentDateTime();
    // A run that fails to start is handled as one that finished. Its devices are reported failed
    // and the next group runs.
    if (!mCli->start(args))
        onGroupFinished();
}

void StatusPoller::onResult(const QJsonObject &result)
{
    const QString address = result.value(QStringLiteral("device")).toString();
    // An answer for a device not asked in this run, or already answered, is ignored.
    if (!mPolling.remove(address))
        return;
    const bool ok = result.value(QStringLiteral("ok")).toBool();
    DisplayStatus status;
    const bool read = ok && DisplayStatus::fromResult(result, status);
    QString error = result.value(QStringLiteral("error")).toString();
    if (ok && !read)
        error = tr("the status came without its values");
    emit polled(address, mRoundStart, read, status, result.value(QStringLiteral("name")).toString(),
                error);
}

void StatusPoller::onGroupFinished()
{
    if (mStopping) {
        // Stopped on purpose: what did not come back says nothing of the
        // devices.
        mStopping = false;
        mPolling.clear();
        emit roundFinished();
        return;
    }
    // A device the run ended without: failed, with the run's reason.
    const QSet<QString> missing = mPolling;
    mPolling.clear();
    const QString why = mCli->error().isEmpty() ? tr("no status came back") : mCli->error();
    for (const QString &address : missing)
        emit polled(address, mRoundStart, false, DisplayStatus(), QString(), why);
    startGroup();
}
