#pragma once

#include "clirequest.h"
#include "contententry.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QStringList>

#include <functional>
#include <memory>

class PreparedContent;
class QProcess;
class ResultPrinter;
class RolloutPolicy;
class WorkerErrors;

// Serves the devices in worker processes (the device link is one per
// process), at most `jobs` devices at once; one device's failure never stops
// the others. A worker whose device ended well is given the next device that
// may start, in turn, so that few processes are started for many devices; a
// worker whose device failed is let go. Gives workers the passwords they ask
// for (ORVANE_PASSWORD, else the terminal, one prompt at a time) on their
// standard input only. On SIGTERM, SIGINT or SIGHUP it starts no more
// workers, tells the running ones to stop, and waits for them a bounded time.
class JobRunner final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(JobRunner)

public:
    // `content`, when given, holds the files made ready for the workers.
    JobRunner(const CliRequest &request, ResultPrinter &printer,
              const PreparedContent *content = nullptr);
    ~JobRunner() override;

    // The manifest's word on a prepared file for a device.
    void setRecorded(std::function<bool(const QString &, const ContentEntry &)> recorded)
    {
        mRecorded = std::move(recorded);
    }

    // The panel size media are converted to for a model ("512x512").
    static QString resolutionOf(const QString &model);
    // The panel size of each device of the request, once each.
    static QStringList resolutions(const CliRequest &request);
    static QString resolutionFor(const CliRequest &request, const QString &device);

    // Results in the order the devices were given.
    QList<QJsonObject> run();
    // The signal that stopped the run, or 0.
    int stopSignal() const { return mStopSignal; }

    // How long stopped workers get to reach a safe step before they are
    // killed.
    static constexpr int kStopGraceMs = 10000;
    // How many devices one worker serves in turn before a fresh one takes
    // over: what a long-lived process gathers stays bounded.
    static constexpr int kDevicesPerWorker = 64;

signals:
    // One device's result, as it ends; a device never started (the rollout
    // held it back, or a signal stopped the run) at the run's end.
    void deviceEnded(const QJsonObject &result);

private:
    void startNext(int index);
    QProcess *startWorker(int index);
    void startWhatMayStart();
    void onOutput(QProcess *process);
    void onFinished(QProcess *process);
    void deviceResult(QProcess *process, int index, const QJsonObject &result);
    void endDevice(int index, bool workerClean);
    void answerPasswords();
    void stopAll(int signal);
    void rememberTypedPasswords();
    QJsonObject failure(int index, const QString &why) const;
    static QString endedWithout(const QProcess *process);

    const CliRequest &mRequest;
    ResultPrinter &mPrinter;
    const PreparedContent *mContent = nullptr;
    // The manifest's word on a prepared file; none: every file is sent.
    std::function<bool(const QString &, const ContentEntry &)> mRecorded;
    std::unique_ptr<RolloutPolicy> mPolicy;
    QString mEnvironmentPassword;
    // The worker serving each device, while it does.
    QList<QProcess *> mProcesses;
    // Every worker still running, the device each serves (-1: none), and how
    // many it has been given.
    QHash<QProcess *, int> mServing;
    QHash<QProcess *, int> mServed;
    // Workers whose device ended well, free for the next one.
    QList<QProcess *> mIdle;
    QList<WorkerErrors *> mErrors;
    QList<QJsonObject> mResults;
    QQueue<int> mWantPassword;
    // Typed at the prompt, by device; remembered once the device took it.
    QHash<int, QString> mTyped;
    QList<int> mAccepted;
    int mRunning = 0;
    int mStopSignal = 0;
    bool mPrompting = false;
};
