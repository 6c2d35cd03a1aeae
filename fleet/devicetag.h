#pragma once

#include <QString>

// A device's tag, `key=value`, as the inventory keeps it and a selection
// names it. A device holds at most one value per key.
struct DeviceTag
{
    QString key;
    QString value;

    QString text() const { return key + QLatin1Char('=') + value; }
    bool operator==(const DeviceTag &other) const
    {
        return key == other.key && value == other.value;
    }

    // Reads "K=V"; on a malformed tag returns why, and leaves `tag` as it was.
    static QString parse(const QString &text, DeviceTag &tag);
    // Why `key` cannot be a tag's key (empty when it can).
    static QString checkKey(const QString &key);
};
