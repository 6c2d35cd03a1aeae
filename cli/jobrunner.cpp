#include "jobrunner.h"

#include "commandline.h"
#include "deviceinfo.h"
#include "passwordprompt.h"
#include "preparedcontent.h"
#include "rememberedpasswords.h"
#include "resultprinter.h"
#include "rolloutpolicy.h"
#include "signalguard.h"
#include "workererrors.h"
#include "workerline.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QProcess>
#include <QTimer>

namespace {

const char kPasswordVariable[] = "ORVANE_PASSWORD";

} // namespace

JobRunner::JobRunner(const CliRequest &request, ResultPrinter &printer,
                     const PreparedContent *content)
    : mRequest(request), mPrinter(printer), mContent(content),
      mPolicy(std::make_unique<RolloutPolicy>(
          request.devices,
          RolloutPolicy::Options{request.canary, request.batch, request.maxFailPercent}))
{
    // Read once and taken out of this process's environment, so that no
    // child (worker, converter) ever finds it there.
    mEnvironmentPassword = qEnvironmentVariable(kPasswordVariable);
    qunsetenv(kPasswordVariable);
}

JobRunner::~JobRunner()
{
    qDeleteAll(mErrors);
}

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
    if (mStopSignal)
        return;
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
        mErrors.append(new WorkerErrors);
    }
    SignalGuard guard;
    connect(&guard, &SignalGuard::stopped, this, &JobRunner::stopAll);
    QEventLoop loop;
    startWhatMayStart();
    while (mRunning > 0)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    // Devices held back count as failed, each with its reason: the rollout's,
    // or the signal that stopped the run.
    for (int i = 0; i < mResults.size(); ++i) {
        if (!mResults.at(i).isEmpty())
            continue;
        QString why = mPolicy->notStartedReason(i);
        if (why.isEmpty())
            why = QStringLiteral("not started: stopped by ") + SignalGuard::describe(mStopSignal);
        mResults[i] = failure(i, why);
        mResults[i].insert(QStringLiteral("started"), false);
        mPrinter.result(mResults.at(i));
    }
    if (!mStopSignal)
        rememberTypedPasswords();
    return mResults;
}

void JobRunner::startNext(int index)
{
    auto *process = new QProcess(this);
    mProcesses[index] = process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QString::fromLatin1(kPasswordVariable));
    environment.insert(QStringLiteral("ORVANE_CLI_PARENT"),
                       QString::number(QCoreApplication::applicationPid()));
    process->setProcessEnvironment(environment);
    // Standard output is the worker's channel; standard error holds only
    // what the worker could not help writing (sanitizer reports, crashes),
    // kept for its failure.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setReadChannel(QProcess::StandardOutput);
    connect(process, &QProcess::readyReadStandardOutput, this, [this, index] { onOutput(index); });
    connect(process, &QProcess::readyReadStandardError, this,
            [this, process, index] { mErrors.at(index)->add(process->readAllStandardError()); });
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
    mPrinter.started(device);
    process->start(QCoreApplication::applicationFilePath(),
                   CommandLine::workerArguments(mRequest, device, prepared));
}

void JobRunner::onOutput(int index)
{
    QProcess *process = mProcesses.at(index);
    while (process->canReadLine()) {
        const WorkerLine line = WorkerLine::read(process->readLine());
        switch (line.kind) {
        case WorkerLine::Kind::Result:
            mResults[index] = line.object;
            break;
        case WorkerLine::Kind::Password:
            mWantPassword.enqueue(index);
            answerPasswords();
            break;
        case WorkerLine::Kind::PasswordAccepted:
            if (!mAccepted.contains(index))
                mAccepted.append(index);
            break;
        case WorkerLine::Kind::Progress:
            mPrinter.event(mRequest.devices.at(index), line.object);
            break;
        case WorkerLine::Kind::Unknown:
            // A worker writes nothing else on its channel; a stray line
            // (a library's print) carries nothing for the user.
            break;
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
        QString password = mEnvironmentPassword;
        if (password.isEmpty() && !mStopSignal) {
            password = PasswordPrompt::ask(
                QStringLiteral("Password for %1: ").arg(mRequest.devices.at(index)));
            if (!password.isEmpty())
                mTyped.insert(index, password);
        }
        // A worker's first lines can be read before its start is noticed
        // (state Starting, under load): its answer is queued all the same,
        // or the worker would wait for it for ever.
        QProcess *process = mProcesses.at(index);
        if (process && process->state() != QProcess::NotRunning)
            process->write(password.toUtf8() + '\n');
    }
    mPrompting = false;
}

void JobRunner::stopAll(int signal)
{
    if (mStopSignal)
        return;
    mStopSignal = signal;
    mWantPassword.clear();
    for (QProcess *process : qAsConst(mProcesses)) {
        if (process && process->state() != QProcess::NotRunning) {
            process->closeWriteChannel();
            process->terminate();
        }
    }
    // Whatever has not reached a safe step by then is ended.
    QTimer::singleShot(kStopGraceMs, this, [this] {
        for (QProcess *process : qAsConst(mProcesses)) {
            if (process && process->state() != QProcess::NotRunning)
                process->kill();
        }
    });
}

QString JobRunner::endedWithout(int index) const
{
    const QProcess *process = mProcesses.at(index);
    if (process->error() == QProcess::FailedToStart)
        return QStringLiteral("cannot start a worker: ") + process->errorString();
    if (process->exitStatus() == QProcess::CrashExit)
        return QStringLiteral("the worker ended by ") + SignalGuard::describe(process->exitCode());
    return QStringLiteral("the worker ended without a result (status %1)").arg(process->exitCode());
}

void JobRunner::onFinished(int index)
{
    QProcess *process = mProcesses.at(index);
    if (!process)
        return;
    onOutput(index);
    mErrors.at(index)->add(process->readAllStandardError());
    const bool clean = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    if (mResults.at(index).isEmpty())
        mResults[index] = failure(index, endedWithout(index));
    // A worker that failed and did not end cleanly (a crash, a sanitizer's
    // report) said why on standard error; its last lines go with the
    // failure. A clean worker's standard error holds only the converter's
    // chatter.
    const QStringList lines = mErrors.at(index)->lastLines();
    if (!clean && !lines.isEmpty() && !mResults.at(index).value(QStringLiteral("ok")).toBool())
        mResults[index].insert(QStringLiteral("worker_stderr"), QJsonArray::fromStringList(lines));
    mProcesses[index] = nullptr;
    process->deleteLater();
    mPrinter.result(mResults.at(index));
    emit deviceEnded(mResults.at(index));
    --mRunning;
    mPolicy->ended(index, mResults.at(index).value(QStringLiteral("ok")).toBool());
    startWhatMayStart();
}

void JobRunner::rememberTypedPasswords()
{
    // Each worker's own search would share port 1901 with the others', and
    // only one of them would hear the answers: one search, after they ended.
    QList<QPair<QString, QString>> accepted;
    for (const int index : qAsConst(mAccepted)) {
        if (mTyped.contains(index))
            accepted.append({mRequest.devices.at(index), mTyped.value(index)});
    }
    if (!accepted.isEmpty())
        RememberedPasswords::rememberAll(accepted);
}
