#pragma once

#include "clirequest.h"
#include "contententry.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QQueue>

#include <functional>
#include <memory>

class PreparedContent;
class QProcess;
class ResultPrinter;
class RolloutPolicy;

// Serves every device in a worker process of its own (the device link is
// one per process), at most `jobs` at once; one device's failure never stops
// the others. Asks the terminal for the passwords workers need, one at a
// time.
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

private:
    void startNext(int index);
    void startWhatMayStart();
    void onOutput(int index);
    void onFinished(int index);
    void answerPasswords();
    QJsonObject failure(int index, const QString &why) const;

    const CliRequest &mRequest;
    ResultPrinter &mPrinter;
    const PreparedContent *mContent = nullptr;
    // The manifest's word on a prepared file; none: every file is sent.
    std::function<bool(const QString &, const ContentEntry &)> mRecorded;
    std::unique_ptr<RolloutPolicy> mPolicy;
    QList<QProcess *> mProcesses;
    QList<QJsonObject> mResults;
    QQueue<int> mWantPassword;
    int mRunning = 0;
    bool mPrompting = false;
};
