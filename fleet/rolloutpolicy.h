#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Decides which device of a selection may start next: a canary group first,
// then batches, and no new start once too many of those ended have failed.
// Pure bookkeeping, so that it is tested without processes; the job runner
// asks it before each start and tells it each end.
class RolloutPolicy final
{
public:
    struct Options
    {
        // The first `canary` devices are served first; if one fails, no
        // other device starts. 0: no canary.
        int canary = 0;
        // Devices are served in groups of `batch`; a group starts once the
        // previous one has ended. 0: one group.
        int batch = 0;
        // No new start once the failed share of ended devices exceeds this
        // percentage. -1: no limit.
        int maxFailPercent = -1;
    };

    // `devices` in selection order, named as the reasons name them.
    RolloutPolicy(const QStringList &devices, const Options &options);

    // The next device that may start now with `running` devices running and
    // at most `jobs` at once, or -1 (wait for an end, or nothing is left:
    // see finished()).
    int next(int running, int jobs);
    void ended(int index, bool ok);
    // True once no device will start any more.
    bool finished() const;
    // Empty for a device that was started; otherwise why it was not.
    QString notStartedReason(int index) const;

private:
    // The end (exclusive) of the group `index` belongs to.
    int groupEnd(int index) const;
    bool stopped() const { return !mStopReason.isEmpty(); }

    const QStringList mNames;
    const int mDevices;
    const Options mOptions;
    QVector<bool> mStarted;
    int mNext = 0;
    int mEnded = 0;
    int mFailed = 0;
    QString mStopReason;
};
