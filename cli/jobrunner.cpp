#include "jobrunner.h"

#include "commandline.h"
#include "deviceinfo.h"
#include "passwordprompt.h"
#include "preparedcontent.h"
#include "resultprinter.h"
#include "rolloutpolicy.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QProcess>

JobRunner::JobRunner(const CliRequest &request, ResultPrinter &printer,
                     const PreparedContent *content)
    : mRequest(request), mPrinter(printer), mContent(content),
      mPolicy(std::make_unique<RolloutPolicy>(
          request.devices,
          RolloutPolicy::Options{request.canary, request.batch, request.maxFailPercent}))
{
}

JobRunner::~JobRunner() = default;

QString JobRunner::resolutionOf(const QString &model)
{
    DeviceInfo info;
    info.setDeviceInfo(model);
    return info.resolustion().isEmpty() ? QStringLiteral("512x512") : info.resolustion();
}

QString JobRunner::resolutionFor(const CliRequest &request, const QString &device)
{
    // One model for the whole run, so far.
    Q_UNUSED(device)
    return resolutionOf(request.model);
}

QStringList JobRunner::resolutions(const CliRequest &request)
{
    QStringList out;
    for (const QString &device : request.devices)
        out.append(resolutionFor(request, device));
    out.removeDuplicates();
    return out;
}

void JobRunner::startWhatMayStart()
{
    int index = -1;
    while ((index = mPolicy->next(mRunning, mRequest.jobs)) >= 0)
        startNext(index);
}

QJsonObject JobRunner::failure(int index, const QString &why) const
{
    return {{QStringLiteral("schema"), 1},
            {QStringLiteral("device"), mRequest.devices.at(index)},
            {QStringLiteral("command"), mRequest.command},
            {QStringLiteral("ok"), false},
            {QStringLiteral("changed"), false},
            {QStringLiteral("error"), why}};
}

QList<QJsonObject> JobRunner::run()
{
    for (int i = 0; i < mRequest.devices.size(); ++i) {
        mResults.append(QJsonObject());
        mProcesses.append(nullptr);
    }
    QEventLoop loop;
    startWhatMayStart();
    while (mRunning > 0)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    // Devices the rollout held back count as failed, each with its reason.
    for (int i = 0; i < mResults.size(); ++i) {
        const QString why = mPolicy->notStartedReason(i);
        if (why.isEmpty())
            continue;
        mResults[i] = failure(i, why);
        mResults[i].insert(QStringLiteral("started"), false);
        mPrinter.result(mResults.at(i));
    }
    return mResults;
}

void JobRunner::startNext(int index)
{
    auto *process = new QProcess(this);
    mProcesses[index] = process;
    // The worker's debug lines are dropped by itself; what it still writes
    // to standard error is a real fault and reaches the user.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setReadChannel(QProcess::StandardOutput);
    connect(process, &QProcess::readyReadStandardOutput, this, [this, index] { onOutput(index); });
    connect(process, &QProcess::readyReadStandardError, this, [process] {
        const QByteArray text = process->readAllStandardError();
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    });
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this, index] { onFinished(index); });
    connect(process, &QProcess::errorOccurred, this, [this, index](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onFinished(index);
    });
    ++mRunning;
    const QString device = mRequest.devices.at(index);
    // Only commands that send files get theirs.
    const QString prepared =
        mContent && !PreparedContent::sources(mRequest).isEmpty()
            ? mContent->forDevice(device, resolutionFor(mRequest, device), mRecorded)
            : QString();
    process->start(QCoreApplication::applicationFilePath(),
                   CommandLine::workerArguments(mRequest, device, prepared));
}

void JobRunner::onOutput(int index)
{
    QProcess *process = mProcesses.at(index);
    while (process->canReadLine()) {
        const QJsonObject event = QJsonDocument::fromJson(process->readLine()).object();
        const QString kind = event.value(QStringLiteral("event")).toString();
        if (kind == QLatin1String("result")) {
            QJsonObject result = event;
            result.remove(QStringLiteral("event"));
            mResults[index] = result;
        } else if (kind == QLatin1String("password")) {
            mWantPassword.enqueue(index);
            answerPasswords();
        } else {
            mPrinter.event(mRequest.devices.at(index), event);
        }
    }
}

void JobRunner::answerPasswords()
{
    // Prompting blocks; a worker asking meanwhile waits its turn.
    if (mPrompting)
        return;
    mPrompting = true;
    while (!mWantPassword.isEmpty()) {
        const int index = mWantPassword.dequeue();
        const QString password = PasswordPrompt::ask(
            QStringLiteral("Password for %1: ").arg(mRequest.devices.at(index)));
        QProcess *process = mProcesses.at(index);
        if (process && process->state() == QProcess::Running)
            process->write(password.toUtf8() + '\n');
    }
    mPrompting = false;
}

void JobRunner::onFinished(int index)
{
    QProcess *process = mProcesses.at(index);
    if (!process)
        return;
    onOutput(index);
    if (mResults.at(index).isEmpty())
        mResults[index] =
            failure(index, process->error() == QProcess::FailedToStart
                               ? QStringLiteral("cannot start a worker: ") + process->errorString()
                               : QStringLiteral("the worker ended without a result (status %1)")
                                     .arg(process->exitCode()));
    mProcesses[index] = nullptr;
    process->deleteLater();
    mPrinter.result(mResults.at(index));
    --mRunning;
    mPolicy->ended(index, mResults.at(index).value(QStringLiteral("ok")).toBool());
    startWhatMayStart();
}
