#include "jobrunner.h"

#include "commandline.h"
#include "passwordprompt.h"
#include "resultprinter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QProcess>

JobRunner::JobRunner(const CliRequest &request, ResultPrinter &printer)
    : mRequest(request), mPrinter(printer)
{
}

QJsonObject JobRunner::failure(int index, const QString &why) const
{
    return {{QStringLiteral("device"), mRequest.devices.at(index)},
            {QStringLiteral("command"), mRequest.command},
            {QStringLiteral("ok"), false},
            {QStringLiteral("error"), why}};
}

QList<QJsonObject> JobRunner::run()
{
    for (int i = 0; i < mRequest.devices.size(); ++i) {
        mResults.append(QJsonObject());
        mProcesses.append(nullptr);
    }
    QEventLoop loop;
    while (mRunning < mRequest.jobs && mNext < mRequest.devices.size())
        startNext();
    while (mRunning > 0)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    return mResults;
}

void JobRunner::startNext()
{
    const int index = mNext++;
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
    mPrinter.started(mRequest.devices.at(index));
    process->start(QCoreApplication::applicationFilePath(),
                   CommandLine::workerArguments(mRequest, mRequest.devices.at(index)));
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
    if (mNext < mRequest.devices.size())
        startNext();
}
