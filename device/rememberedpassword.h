#pragma once

#include <QString>
#include <QStringList>

// A password a device has accepted, with the addresses at which it did.
struct RememberedPassword
{
    QString password;
    QStringList addresses; // oldest first; empty for entries of older files

    bool operator==(const RememberedPassword &other) const
    {
        return password == other.password && addresses == other.addresses;
    }
    bool operator!=(const RememberedPassword &other) const { return !(*this == other); }
};
