/*
 * Runs the simulator binary at DEVICESIM_PATH in one QProcess and appends its standard output to
 * mOutput, so output() returns all text since the start. start() polls that text for a "ready"
 * line; stop() sends terminate and kills after 5 s.
 */
#include "simprocess.h"

#include <QDeadlineTimer>

SimProcess::~SimProcess()
{
    stop();
}

bool SimProcess::start(const QStringList &arguments)
{
    mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mProcess.start(QStringLiteral(DEVICESIM_PATH), arguments);
    if (!mProcess.waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (outputLines().contains(QStringLiteral("ready")))
            return true;
        // A child that exits before printing "ready" fails here at once rather than waiting out
        // the 10 s deadline.
        if (mProcess.state() != QProcess::Running)
            return false;
        mProcess.waitForReadyRead(100);
    }
    return false;
}

int SimProcess::runToExit(const QStringList &arguments, QString *errorText)
{
    mProcess.start(QStringLiteral(DEVICESIM_PATH), arguments);
    if (!mProcess.waitForFinished(10000))
        return -1;
    *errorText = QString::fromUtf8(mProcess.readAllStandardError());
    return mProcess.exitCode();
}

void SimProcess::stop()
{
    if (mProcess.state() == QProcess::NotRunning)
        return;
    mProcess.terminate();
    if (!mProcess.waitForFinished(5000)) {
        mProcess.kill();
        mProcess.waitForFinished(5000);
    }
}

QString SimProcess::output()
{
    mOutput += mProcess.readAllStandardOutput();
    return QString::fromUtf8(mOutput);
}

QStringList SimProcess::outputLines()
{
    return output().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
