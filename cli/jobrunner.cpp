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
        // Journaled as failed too: the journal shows every device the
        // command was meant for.
        emit deviceEnded(mResults.at(i));
    }
    if (!mStopSignal)
        rememberTypedPasswords();
    return mResults;
}

void JobRunner::startNext(int index)
{
    ++mRunning;
    const QString device = mRequest.devices.at(index);
    // Only commands that send files get theirs.
    const QString prepared =
        mContent && !PreparedContent::sources(mRequest).isEmpty()
            ? mContent->forDevice(device, resolutionFor(mRequest, device), mRecorded)
            : QString();
    const QStringList arguments = CommandLine::workerArguments(mRequest, device, prepared);
    mPrinter.started(device);
    if (!mIdle.isEmpty()) {
        QProcess *process = mIdle.takeLast();
        mProcesses[index] = process;
        mServing[process] = index;
        ++mServed[process];
        process->write(WorkerLine::nextDevice(arguments));
        return;
    }
    QProcess *process = startWorker(index);
    process->start(QCoreApplication::applicationFilePath(), arguments);
}

QProcess *JobRunner::startWorker(int index)
{
    auto *process = new QProcess(this);
    mProcesses[index] = process;
    mServing.insert(process, index);
    mServed.insert(process, 1);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QString::fromLatin1(kPasswordVariable));
    environment.insert(QStringLiteral("ORVANE_CLI_PARENT"),
                       QString::number(QCoreApplication::applicationPid()));
    process->setProcessEnvironment(environment);
    // Standard output is the worker's channel; standard error holds only
    // what the worker could not help writing (sanitizer reports, crashes),
    // kept for the failure of the device it serves.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setReadChannel(QProcess::StandardOutput);
    connect(process, &QProcess::readyReadStandardOutput, this,
            [this, process] { onOutput(process); });
    connect(process, &QProcess::readyReadStandardError, this, [this, process] {
        const QByteArray bytes = process->readAllStandardError();
        const int serving = mServing.value(process, -1);
        // An idle worker's standard error belongs to no device.
        if (serving >= 0)
            mErrors.at(serving)->add(bytes);
    });
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this, process] { onFinished(process); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onFinished(process);
    });
    return process;
}

void JobRunner::onOutput(QProcess *process)
{
    while (process->canReadLine()) {
        // A worker given its next device writes for that one.
        const int index = mServing.value(process, -1);
        const WorkerLine line = WorkerLine::read(process->readLine());
        if (index < 0)
            continue; // an idle worker has nothing to say
        switch (line.kind) {
        case WorkerLine::Kind::Result:
            deviceResult(process, index, line.object);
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

// The device's result came while its worker still runs: a device served
// well ends here, and its worker serves the next one that may start, or
// ends.
void JobRunner::deviceResult(QProcess *process, int index, const QJsonObject &result)
{
    mResults[index] = result;
    if (!result.value(QStringLiteral("ok")).toBool()) {
        // A failed device ends with its worker, whose last words on
        // standard error may say why.
        process->closeWriteChannel();
        return;
    }
    mProcesses[index] = nullptr;
    mServing[process] = -1;
    const bool reusable = !mStopSignal && process->state() == QProcess::Running &&
                          mServed.value(process) < kDevicesPerWorker;
    if (reusable)
        mIdle.append(process);
    else
        process->closeWriteChannel();
    endDevice(index, true);
    // Workers still idle have no device left to serve: closing their
    // standard input ends them.
    for (QProcess *idle : qAsConst(mIdle))
        idle->closeWriteChannel();
    mIdle.clear();
}

void JobRunner::endDevice(int index, bool workerClean)
{
    // A worker that failed and did not end cleanly (a crash, a sanitizer's
    // report) said why on standard error; its last lines go with the
    // failure. A clean worker's standard error holds only the converter's
    // chatter.
    const QStringList lines = mErrors.at(index)->lastLines();
    if (!workerClean && !lines.isEmpty() &&
        !mResults.at(index).value(QStringLiteral("ok")).toBool())
        mResults[index].insert(QStringLiteral("worker_stderr"), QJsonArray::fromStringList(lines));
    mPrinter.result(mResults.at(index));
    emit deviceEnded(mResults.at(index));
    --mRunning;
    mPolicy->ended(index, mResults.at(index).value(QStringLiteral("ok")).toBool());
    startWhatMayStart();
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
    mIdle.clear();
    const QList<QProcess *> workers = mServing.keys();
    for (QProcess *process : workers) {
        if (process->state() != QProcess::NotRunning) {
            process->closeWriteChannel();
            process->terminate();
        }
    }
    // Whatever has not reached a safe step by then is ended.
    QTimer::singleShot(kStopGraceMs, this, [this] {
        const QList<QProcess *> left = mServing.keys();
        for (QProcess *process : left) {
            if (process->state() != QProcess::NotRunning)
                process->kill();
        }
    });
}

QString JobRunner::endedWithout(const QProcess *process)
{
    if (process->error() == QProcess::FailedToStart)
        return QStringLiteral("cannot start a worker: ") + process->errorString();
    if (process->exitStatus() == QProcess::CrashExit)
        return QStringLiteral("the worker ended by ") + SignalGuard::describe(process->exitCode());
    return QStringLiteral("the worker ended without a result (status %1)").arg(process->exitCode());
}

void JobRunner::onFinished(QProcess *process)
{
    if (!mServing.contains(process))
        return;
    // Its last lines first: a result among them ends its device well, and
    // a worker no longer running is given no other.
    onOutput(process);
    const int index = mServing.value(process, -1);
    mServing.remove(process);
    mServed.remove(process);
    mIdle.removeOne(process);
    process->deleteLater();
    if (index < 0)
        return;
    mErrors.at(index)->add(process->readAllStandardError());
    const bool clean = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    if (mResults.at(index).isEmpty())
        mResults[index] = failure(index, endedWithout(process));
    mProcesses[index] = nullptr;
    endDevice(index, clean);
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
