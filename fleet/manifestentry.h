#pragma once

#include <QDateTime>
#include <QString>

// One file Orvane sent to a device: the name it was sent as, its size, the
// SHA-256 of its content (lower-case hex) and when.
struct ManifestEntry
{
    QString device;
    QString name;
    qint64 size = 0;
    QString sha256;
    QDateTime time;

    bool operator==(const ManifestEntry &other) const
    {
        return device == other.device && name == other.name && size == other.size &&
               sha256 == other.sha256 && time == other.time;
    }
};
