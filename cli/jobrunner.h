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

// Serves every device in a worker process of its own (the device link is
// one per process), at most `jobs` at once; one device's failure never stops
// the others. Gives workers the passwords they ask for (ORVANE_PASSWORD, else
// the terminal, one prompt at a time) on their standard input only. On
// SIGTERM, SIGINT or SIGHUP it starts no more workers, tells the running
// ones to stop, and waits for them a bounded time.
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

signals:
    // One device's result, as it ends; a device never started (the rollout
    // held it back, or a signal stopped the run) at the run's end.
    void deviceEnded(const QJsonObject &result);

private:
    void startNext(int index);
    void startWhatMayStart();
    void onOutput(int index);
    void onFinished(int index);
    void answerPasswords();
    void stopAll(int signal);
    void rememberTypedPasswords();
    QJsonObject failure(int index, const QString &why) const;
    QString endedWithout(int index) const;

    const CliRequest &mRequest;
    ResultPrinter &mPrinter;
    const PreparedContent *mContent = nullptr;
    // The manifest's word on a prepared file; none: every file is sent.
    std::function<bool(const QString &, const ContentEntry &)> mRecorded;
    std::unique_ptr<RolloutPolicy> mPolicy;
    QString mEnvironmentPassword;
    QList<QProcess *> mProcesses;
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
