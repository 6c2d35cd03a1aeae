#pragma once

#include <QString>

// A device given by host name is looked up when its job starts.
class HostLookup final
{
public:
    HostLookup() = delete;

    // Sets `address` to the address `host` names (left empty when `host` is
    // an address already); empty, or why it could not be looked up.
    static QString resolve(const QString &host, QString &address);
};
