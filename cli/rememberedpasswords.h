#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The passwords the installed window remembers ("password.txt" in its data
// directory), used by the same rule: a password is offered only to an
// address where the device accepted it.
class RememberedPasswords final
{
public:
    RememberedPasswords() = delete;

    // ${XDG_DATA_HOME:-~/.local/share}/orvane, as the window's launcher has it.
    static QString dataDirectory();

    static QStringList forAddress(const QString &address);

    // Remembers `password` under the name the device at `address` answers a
    // search with (the store is keyed by name). False when no device there
    // answered or the file could not be written.
    static bool remember(const QString &address, const QString &password);
    // The same for several devices (address, password) after one search;
    // how many were remembered.
    static int rememberAll(const QList<QPair<QString, QString>> &passwords);
};
