#pragma once

#include "clirequest.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QStringList>

class QProcess;
class ResultPrinter;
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
    JobRunner(const CliRequest &request, ResultPrinter &printer);
    ~JobRunner() override;

    // Results in the order the devices were given.
    QList<QJsonObject> run();
    // The signal that stopped the run, or 0.
    int stopSignal() const { return mStopSignal; }

    // How long stopped workers get to reach a safe step before they are
    // killed.
    static constexpr int kStopGraceMs = 10000;

private:
    void startNext();
    void onOutput(int index);
    void onFinished(int index);
    void answerPasswords();
    void stopAll(int signal);
    void rememberTypedPasswords();
    QJsonObject failure(int index, const QString &why) const;
    QString endedWithout(int index) const;

    const CliRequest &mRequest;
    ResultPrinter &mPrinter;
    QString mEnvironmentPassword;
    QList<QProcess *> mProcesses;
    QList<WorkerErrors *> mErrors;
    QList<QJsonObject> mResults;
    QQueue<int> mWantPassword;
    // Typed at the prompt, by device; remembered once the device took it.
    QHash<int, QString> mTyped;
    QList<int> mAccepted;
    int mNext = 0;
    int mRunning = 0;
    int mStopSignal = 0;
    bool mPrompting = false;
};
