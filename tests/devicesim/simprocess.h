#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The built simulator binary run as a child process, with its output
// collected so that tests can check what it logged.
class SimProcess final
{
public:
    SimProcess() = default;
    ~SimProcess();
    Q_DISABLE_COPY(SimProcess)

    // Starts the simulator and waits for its "ready" line.
    bool start(const QStringList &arguments);
    // Runs it to its end, for option errors; returns the exit code.
    int runToExit(const QStringList &arguments, QString *errorText);
    void stop();

    qint64 processId() const { return mProcess.processId(); }
    QString output();
    QStringList outputLines();

private:
    QProcess mProcess;
    QByteArray mOutput;
};
