#include "fleetcli.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimer>

namespace {

QString &chosenProgram()
{
    static QString path;
    return path;
}

// A worker that ignores the polite request is ended after this long.
constexpr int kStopGraceMs = 3000;
// Of what the run wrote to standard error, the part kept for its reason.
constexpr int kErrorTextMax = 4096;

} // namespace

FleetCli::FleetCli(QObject *parent) : QObject(parent) {}

FleetCli::~FleetCli()
{
    if (mProcess && mProcess->state() != QProcess::NotRunning) {
        mProcess->disconnect(this);
        mProcess->terminate();
        if (!mProcess->waitForFinished(kStopGraceMs))
            mProcess->kill();
        mProcess->waitForFinished(kStopGraceMs);
    }
}

QString FleetCli::programPath()
{
    if (!chosenProgram().isEmpty())
        return chosenProgram();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("orvane-cli"));
}

void FleetCli::setProgramPath(const QString &path)
{
    chosenProgram() = path;
}

bool FleetCli::isRunning() const
{
    return mProcess && mProcess->state() != QProcess::NotRunning;
}

bool FleetCli::start(const QStringList &arguments)
{
    if (isRunning())
        return false;
    // The previous run's process may be the one whose finished() is being
    // handled right now.
    if (mProcess)
        mProcess->deleteLater();
    mProcess = new QProcess(this);
    mArguments = arguments;
    mErrorText.clear();
    mError.clear();
    mExitCode = -1;
    mStopping = false;
    mStopped = false;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANE_JOURNAL_PROGRAM"), QStringLiteral("window"));
    mProcess->setProcessEnvironment(env);
    mProcess->setProcessChannelMode(QProcess::SeparateChannels);
    connect(mProcess, &QProcess::readyReadStandardOutput, this, &FleetCli::readLines);
    connect(mProcess, &QProcess::readyReadStandardError, this, [this] {
        mErrorText += mProcess->readAllStandardError();
        if (mErrorText.size() > kErrorTextMax)
            mErrorText = mErrorText.right(kErrorTextMax);
    });
    connect(mProcess, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &FleetCli::onFinished);
    connect(mProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        mError = tr("cannot start %1: %2").arg(programPath(), mProcess->errorString());
        emit finished();
    });
    mProcess->start(programPath(), QStringList(arguments) << QStringLiteral("--json"));
    // No terminal to ask on: a device whose password is not known fails with
    // its reason instead of waiting for an answer that never comes.
    mProcess->closeWriteChannel();
    return true;
}

void FleetCli::stop()
{
    if (!isRunning())
        return;
    mStopping = true;
    mProcess->terminate();
    QProcess *process = mProcess;
    QTimer::singleShot(kStopGraceMs, process, [process] {
        if (process->state() != QProcess::NotRunning)
            process->kill();
    });
}

void FleetCli::readLines()
{
    while (mProcess->canReadLine()) {
        const QByteArray line = mProcess->readLine().trimmed();
        if (line.isEmpty())
            continue;
        QJsonParseError parse{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &parse);
        if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
            // Not one of its result lines: kept out of the table, but logged
            // for whoever reads the window's output.
            qDebug() << "FleetCli: not a result line:" << line.left(200);
            continue;
        }
        emit deviceResult(doc.object());
    }
}

void FleetCli::onFinished(int exitCode, QProcess::ExitStatus status)
{
    readLines();
    const QString text = QString::fromUtf8(mErrorText).trimmed();
    if (mStopping) {
        mStopped = true;
        mError = tr("stopped");
    } else if (status != QProcess::NormalExit) {
        mError = tr("orvane-cli ended unexpectedly");
    } else {
        mExitCode = exitCode;
        // Exit status 2 is a usage error: nothing was sent and its one line
        // says why.
        if (exitCode == 2)
            mError = text.isEmpty() ? tr("orvane-cli refused the command") : text;
    }
    emit finished();
}
