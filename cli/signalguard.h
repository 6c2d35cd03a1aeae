#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP turned into a request to stop: the handler only
// notes the signal (and wakes the event loop through a pipe); the code that
// runs the job asks stopSignal() at each step where stopping is safe.
class SignalGuard final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(SignalGuard)

public:
    // Installs the handlers; `stopped` is emitted on the event loop.
    explicit SignalGuard(QObject *parent = nullptr);
    ~SignalGuard() override;

    // Installs the handlers without a notifier, for code that only asks.
    static void install();
    // The first stopping signal received, or 0.
    static int stopSignal();
    // Notes `signal` as if it had been received; async-signal-safe.
    static void note(int signal);
    // "stopped by signal 15 (Terminated)" once a stopping signal came, else
    // empty.
    static QString stopReason();
    // "signal 15 (Terminated)".
    static QString describe(int signal);
    // A worker: asks the kernel for SIGTERM when the parent `parentPid`
    // ends, and notes SIGTERM at once when it has ended already.
    static void stopWithParent(qint64 parentPid);

signals:
    void stopped(int signal);

private:
    QSocketNotifier *mNotifier = nullptr;
};
