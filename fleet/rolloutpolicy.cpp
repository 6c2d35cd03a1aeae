/*
 * Tracks which devices have started, ended and failed. next() hands out indices in order and holds
 * at group borders, while ended() may set a stop reason that ends every further start.
 */
#include "rolloutpolicy.h"

RolloutPolicy::RolloutPolicy(const QStringList &devices, const Options &options)
    : mNames(devices), mDevices(int(devices.size())), mOptions(options),
      mStarted(int(devices.size()), false)
{
}

// With canary 2, batch 3 and 10 devices: indices 0–1 end at 2, 2–4 at 5, 5–7 at 8, and 8–9 at 10
// (11 capped).
int RolloutPolicy::groupEnd(int index) const
{
    const int canary = qMin(mOptions.canary, mDevices);
    if (index < canary)
        return canary;
    if (mOptions.batch <= 0)
        return mDevices;
    const int group = (index - canary) / mOptions.batch;
    return qMin(mDevices, canary + (group + 1) * mOptions.batch);
}

int RolloutPolicy::next(int running, int jobs)
{
    // Holds at a border: when mNext starts a new group, it waits until mEnded covers every device
    // before it.
    if (stopped() || mNext >= mDevices || running >= jobs)
        return -1;
    // A group starts only when every device of the one before has ended.
    if (mNext > 0 && groupEnd(mNext - 1) == mNext && mEnded < mNext)
        return -1;
    mStarted[mNext] = true;
    return mNext++;
}

void RolloutPolicy::ended(int index, bool ok)
{
    ++mEnded;
    if (!ok)
        ++mFailed;
    if (stopped())
        return;
    if (!ok && index < mOptions.canary) {
        mStopReason =
            QStringLiteral("not started: the canary device %1 failed").arg(mNames.value(index));
        return;
    }
    // Compares without dividing. With a limit of 20%, 1 failure among 4 ended devices gives 100 >
    // 80, so the rollout stops.
    if (mOptions.maxFailPercent >= 0 && mFailed * 100 > mOptions.maxFailPercent * mEnded)
        mStopReason = QStringLiteral("not started: %1 of %2 devices that ended failed, more than "
                                     "--max-fail %3%")
                          .arg(mFailed)
                          .arg(mEnded)
                          .arg(mOptions.maxFailPercent);
}

bool RolloutPolicy::finished() const
{
    return stopped() || mNext >= mDevices;
}

QString RolloutPolicy::notStartedReason(int index) const
{
    if (index < 0 || index >= mDevices || mStarted.at(index))
        return QString();
    return stopped() ? mStopReason : QStringLiteral("not started");
}
