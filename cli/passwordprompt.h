#pragma once

#include <QString>

// Asks for a password on the terminal, without echo.
class PasswordPrompt final
{
public:
    PasswordPrompt() = delete;

    static bool available();
    // Empty when nothing was typed or no terminal is there.
    static QString ask(const QString &prompt);
};
