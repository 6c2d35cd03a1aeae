#include "passwordprompt.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace {

termios gSaved;

// An interrupted prompt must not leave the terminal without echo.
void restoreAndExit(int signal)
{
    ::tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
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
    const auto oldInt = std::signal(SIGINT, restoreAndExit);
    const auto oldTerm = std::signal(SIGTERM, restoreAndExit);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, stdin) != nullptr;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
    std::fprintf(stderr, "\n");
    if (!read)
        return QString();
    line[std::strcspn(line, "\r\n")] = '\0';
    const QString password = QString::fromLocal8Bit(line);
    std::memset(line, 0, sizeof line);
    return password;
}
