/*
 * Turns SIGTERM and SIGINT into a Qt signal through a pipe. The handler writes the signal number
 * as one byte, and a notifier on the read end emits closeRequested for each byte read.
 */
#include "closesignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

int gPipe[2] = {-1, -1};

void onSignal(int signal)
{
    const char byte = char(signal);
    // A full pipe has already woken the loop.
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
}

constexpr int kSignals[] = {SIGTERM, SIGINT};

} // namespace

CloseSignals::CloseSignals(QObject *parent) : QObject(parent)
{
    // The pipe is made once per process; if pipe2 fails, no handler is installed and the signals
    // keep their default action.
    if (gPipe[0] < 0 && ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        // The non-blocking read end ends the loop once the pipe is empty.
        while (::read(gPipe[0], &byte, 1) > 0)
            emit closeRequested(int(byte));
    });
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

CloseSignals::~CloseSignals()
{
    for (const int signal : kSignals)
        std::signal(signal, SIG_DFL);
}
