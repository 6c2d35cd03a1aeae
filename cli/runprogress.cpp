/*
 * Counts a run's devices and bytes for the progress line. Each running device keeps the bytes of
 * its finished files plus the bytes of its current file. When the device ends, that sum moves into
 * mBytesOfEnded and the device leaves the hash. bytes() is therefore that total plus what the
 * running devices have sent so far.
 */
#include "runprogress.h"

#include <QJsonObject>

void RunProgress::started(const QString &device)
{
    // Starting a device that is already in the hash replaces its entry, so its counts restart at
    // zero.
    mRunning.insert(device, Device());
}

void RunProgress::sent(const QString &device, const QString &file, qint64 bytes)
{
    // event() passes -1 when the bytes key is missing, and that leaves the counts as they are.
    if (bytes < 0)
        return;
    auto it = mRunning.find(device);
    // A report for a device that was never started still counts, as a new entry.
    if (it == mRunning.end())
        it = mRunning.insert(device, Device());
    // A new file name adds the previous file's last count to finishedFiles, while the same name
    // replaces current. Example: 400 bytes of a, then 1000 of a, then 200 of b gives finishedFiles
    // 1000 and current 200.
    if (it->file != file) {
        it->finishedFiles += it->current;
        it->file = file;
    }
    it->current = bytes;
}

void RunProgress::event(const QString &device, const QJsonObject &event)
{
    const QString kind = event.value(QStringLiteral("event")).toString();
    if (kind == QLatin1String("progress")) {
        sent(device, event.value(QStringLiteral("file")).toString(),
             qint64(event.value(QStringLiteral("bytes")).toDouble(-1)));
    } else if (kind == QLatin1String("file") &&
               event.value(QStringLiteral("result")).toString() == QLatin1String("sent")) {
        // Progress names a file as it is sent, the file event as "sent_as".
        sent(device, event.value(QStringLiteral("sent_as")).toString(),
             qint64(event.value(QStringLiteral("bytes")).toDouble(-1)));
    }
}

void RunProgress::ended(const QString &device, bool ok)
{
    const auto it = mRunning.constFind(device);
    if (it != mRunning.constEnd()) {
        mBytesOfEnded += it->finishedFiles + it->current;
        mRunning.erase(it);
    }
    // A device that was never started still counts toward done or failed.
    ++(ok ? mDone : mFailed);
}

qint64 RunProgress::bytes() const
{
    qint64 total = mBytesOfEnded;
    for (const Device &device : mRunning)
        total += device.finishedFiles + device.current;
    return total;
}

QString RunProgress::bytesText(qint64 bytes)
{
    // Decimal units: 999999 bytes shows as "1000.0 kB" and 1500000 as "1.5 MB".
    if (bytes < 1000 * 1000)
        return QStringLiteral("%1 kB").arg(double(bytes) / 1e3, 0, 'f', 1);
    if (bytes < 1000LL * 1000 * 1000)
        return QStringLiteral("%1 MB").arg(double(bytes) / 1e6, 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(double(bytes) / 1e9, 0, 'f', 2);
}

QString RunProgress::durationText(qint64 ms)
{
    // Rounds up to whole seconds, so 1 ms shows "1 s". Likewise 3725000 ms gives 3725 s, which
    // shows "1 h 2 min".
    const qint64 seconds = (ms + 999) / 1000;
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

QString RunProgress::line(qint64 elapsedMs) const
{
    const int ended = mDone + mFailed;
    QString text = QStringLiteral("%1/%2 done, %3 failed, %4 running")
                       .arg(ended)
                       .arg(mDevices)
                       .arg(mFailed)
                       .arg(running());
    const qint64 sentBytes = bytes();
    if (sentBytes > 0)
        text += QStringLiteral(", %1 sent").arg(bytesText(sentBytes));
    // The devices ended so far set the pace; before the first there is none.
    if (ended > 0 && ended < mDevices)
        text += QStringLiteral(", about %1 left")
                    .arg(durationText(elapsedMs * (mDevices - ended) / ended));
    return text;
}
