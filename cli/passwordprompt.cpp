#include "passwordprompt.h"

#include "signalguard.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace {

termios gSaved;

constexpr int kPromptStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// An interrupted prompt must not leave the terminal without echo; the stop
// itself is the run's to carry out, once the read has returned.
void restoreAndNote(int signal)
{
    ::tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
    SignalGuard::note(signal);
}

} // namespace

bool PasswordPrompt::available()
{
    return ::isatty(STDIN_FILENO) == 1;
}

QString PasswordPrompt::ask(const QString &prompt)
{
    if (!available() || ::tcgetattr(STDIN_FILENO, &gSaved) != 0)
        return QString();
    std::fprintf(stderr, "%s", prompt.toLocal8Bit().constData());
    std::fflush(stderr);
    termios quiet = gSaved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // Without SA_RESTART: a signal ends the read at once.
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = restoreAndNote;
    sigemptyset(&action.sa_mask);
    struct sigaction old[3];
    for (int i = 0; i < 3; ++i)
        ::sigaction(kPromptStopSignals[i], &action, &old[i]);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    char line[256] = {};
    const bool read = SignalGuard::stopSignal() == 0 &&
                      std::fgets(line, sizeof line, stdin) != nullptr &&
                      SignalGuard::stopSignal() == 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
    for (int i = 0; i < 3; ++i)
        ::sigaction(kPromptStopSignals[i], &old[i], nullptr);
    std::fprintf(stderr, "\n");
    if (!read)
        return QString();
    line[std::strcspn(line, "\r\n")] = '\0';
    const QString password = QString::fromLocal8Bit(line);
    std::memset(line, 0, sizeof line);
    return password;
}
