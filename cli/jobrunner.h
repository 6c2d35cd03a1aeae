#pragma once

#include "clirequest.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QQueue>

class QProcess;
class ResultPrinter;

// Serves every device in a worker process of its own (the device link is
// one per process), at most `jobs` at once; one device's failure never stops
// the others. Asks the terminal for the passwords workers need, one at a
// time.
class JobRunner final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(JobRunner)

public:
    JobRunner(const CliRequest &request, ResultPrinter &printer);

    // Results in the order the devices were given.
    QList<QJsonObject> run();

signals:
    // One device's result, as it ends.
    void deviceEnded(const QJsonObject &result);

private:
    void startNext();
    void onOutput(int index);
    void onFinished(int index);
    void answerPasswords();
    QJsonObject failure(int index, const QString &why) const;

    const CliRequest &mRequest;
    ResultPrinter &mPrinter;
    QList<QProcess *> mProcesses;
    QList<QJsonObject> mResults;
    QQueue<int> mWantPassword;
    int mNext = 0;
    int mRunning = 0;
    bool mPrompting = false;
};
