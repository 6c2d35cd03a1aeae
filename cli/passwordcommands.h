#pragma once

#include <QString>

// password set|forget: the remembered passwords the window uses
// ("password.txt" in the data directory, owner-only), never the fleet
// database.
class PasswordCommands final
{
public:
    PasswordCommands() = delete;

    // Asks for the password (without echo on a terminal, else one line of
    // standard input) and remembers it for `address`, under the name the
    // inventory knows for it or else the name it answers a search with.
    // Empty, or why not.
    static QString set(const QString &address);
    // Forgets `address` in every remembered entry; an entry left with no
    // address is removed. Empty, or why not.
    static QString forget(const QString &address);
};
