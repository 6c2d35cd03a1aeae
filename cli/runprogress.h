#pragma once

#include <QHash>
#include <QString>

class QJsonObject;

// The one progress line of a run over many devices: how many ended well or
// failed, how many are being served, the bytes sent, and the time left as
// the pace so far promises it.
class RunProgress final
{
public:
    explicit RunProgress(int devices) : mDevices(devices) {}

    void started(const QString &device);
    // A worker's progress: `bytes` of `file` sent so far (negative: not told).
    void sent(const QString &device, const QString &file, qint64 bytes);
    // A worker's event line: "progress" counts what it says went out so
    // far; "file" with the result "sent" counts the whole file, which the
    // progress reports, taken every few hundred milliseconds and rounded
    // down to a percent, never quite reach.
    void event(const QString &device, const QJsonObject &event);
    void ended(const QString &device, bool ok);

    int done() const { return mDone; }
    int failed() const { return mFailed; }
    int running() const { return mRunning.size(); }
    qint64 bytes() const;

    // The line after elapsedMs of the run, as
    // "12/1000 done, 1 failed, 32 running, 240.0 MB sent, about 4 min 10 s left".
    QString line(qint64 elapsedMs) const;

    static QString bytesText(qint64 bytes);
    static QString durationText(qint64 ms);

private:
    struct Device
    {
        qint64 finishedFiles = 0;
        QString file;
        qint64 current = 0;
    };

    int mDevices = 0;
    int mDone = 0;
    int mFailed = 0;
    qint64 mBytesOfEnded = 0;
    QHash<QString, Device> mRunning;
};
