/*
 * Turns stop signals into a shared note plus a byte on a self-pipe. The handler calls note(),
 * which keeps the first signal in an atomic and writes a byte to the pipe. The constructor creates
 * the pipe once per process and watches its read end with a QSocketNotifier. When the pipe becomes
 * readable, the notifier emits stopped() on the event loop.
 */
#include "signalguard.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

std::atomic<int> gStopSignal{0};
int gWakePipe[2] = {-1, -1};

void onStopSignal(int signal)
{
    SignalGuard::note(signal);
}

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

} // namespace

void SignalGuard::note(int signal)
{
    int none = 0;
    // The exchange succeeds only while the value is 0, so the first signal is kept; later signals
    // still write a wake byte.
    gStopSignal.compare_exchange_strong(none, signal);
    if (gWakePipe[1] >= 0) {
        const char byte = char(signal);
        // A full pipe already wakes the loop; nothing to do on failure.
        [[maybe_unused]] const ssize_t written = ::write(gWakePipe[1], &byte, 1);
    }
}

void SignalGuard::install()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking read (the password prompt) returns at once.
    action.sa_flags = 0;
    for (const int signal : kStopSignals)
        ::sigaction(signal, &action, nullptr);
}

SignalGuard::SignalGuard(QObject *parent) : QObject(parent)
{
    // If pipe2 fails, both ends stay -1, so note() writes nothing and no notifier is made. Callers
    // are then left to poll stopSignal().
    if (gWakePipe[0] < 0 && ::pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        gWakePipe[0] = gWakePipe[1] = -1;
    if (gWakePipe[0] >= 0) {
        mNotifier = new QSocketNotifier(gWakePipe[0], QSocketNotifier::Read, this);
        connect(mNotifier, &QSocketNotifier::activated, this, [this] {
            char bytes[16];
            // Drains every byte so the notifier stops firing; because the read end is
            // non-blocking, the loop ends once the pipe is empty.
            while (::read(gWakePipe[0], bytes, sizeof bytes) > 0) {
            }
            emit stopped(stopSignal());
        });
    }
    install();
    // A signal that came before the notifier existed.
    if (stopSignal() != 0)
        note(stopSignal());
}

SignalGuard::~SignalGuard()
{
    // Restores the default actions so that a later signal ends the process; the pipe and the noted
    // signal stay as they are.
    for (const int signal : kStopSignals)
        std::signal(signal, SIG_DFL);
}

int SignalGuard::stopSignal()
{
    return gStopSignal.load();
}

QString SignalGuard::stopReason()
{
    const int signal = stopSignal();
    return signal ? QStringLiteral("stopped by ") + describe(signal) : QString();
}

QString SignalGuard::describe(int signal)
{
    const char *name = ::sigdescr_np(signal);
    return name ? QStringLiteral("signal %1 (%2)").arg(signal).arg(QString::fromLatin1(name))
                : QStringLiteral("signal %1").arg(signal);
}

void SignalGuard::stopWithParent(qint64 parentPid)
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have gone between our start and the call above.
    if (parentPid > 0 && qint64(::getppid()) != parentPid)
        note(SIGTERM);
}
