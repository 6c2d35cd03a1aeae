#pragma once

#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// One run of orvane-cli with --json, started beside this program: every
// device's result object arrives as its worker ends, never on this thread's
// time (the process runs on its own; only its finished lines are read here).
// Its journal rows are written by orvane-cli itself, marked as the window's.
class FleetCli final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(FleetCli)

public:
    explicit FleetCli(QObject *parent = nullptr);
    ~FleetCli() override;

    // orvane-cli beside this program, unless a test chose another one.
    static QString programPath();
    static void setProgramPath(const QString &path);

    // Starts `arguments` (the command, its arguments and options) with --json
    // added; false when a run is still going.
    bool start(const QStringList &arguments);
    bool isRunning() const;
    // Asks the run to end: its workers stop at their next step, the devices
    // not reached get no result. finished() follows.
    void stop();
    // The whole run's exit code once finished (0 all ok, 1 some failed, 2
    // usage), -1 when it did not start or was stopped.
    int exitCode() const { return mExitCode; }
    // Why the run itself failed ("" when it ran): not starting, a usage
    // error's line, a crash.
    QString error() const { return mError; }
    // The last run ended because stop() asked it to.
    bool wasStopped() const { return mStopped; }
    QStringList arguments() const { return mArguments; }

signals:
    // One device's result object as orvane-cli wrote it.
    void deviceResult(const QJsonObject &result);
    void finished();

private:
    void readLines();
    void onFinished(int exitCode, QProcess::ExitStatus status);

    QProcess *mProcess = nullptr;
    QStringList mArguments;
    QByteArray mErrorText;
    QString mError;
    int mExitCode = -1;
    bool mStopping = false;
    bool mStopped = false;
};
