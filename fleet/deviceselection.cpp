/*
 * Turns a selection into addresses: the named devices come first, then the inventory records
 * holding every required tag, and take() drops repeats and any inventory device holding an
 * excluded tag.
 */
#include "deviceselection.h"

#include <QHash>
#include <QSet>

bool DeviceSelection::holdsAll(const DeviceRecord &record, const QVector<DeviceTag> &tags)
{
    for (const DeviceTag &tag : tags) {
        const auto it = record.tags.constFind(tag.key);
        if (it == record.tags.constEnd() || *it != tag.value)
            return false;
    }
    return true;
}

bool DeviceSelection::holdsAny(const DeviceRecord &record, const QVector<DeviceTag> &tags)
{
    for (const DeviceTag &tag : tags) {
        const auto it = record.tags.constFind(tag.key);
        if (it != record.tags.constEnd() && *it == tag.value)
            return true;
    }
    return false;
}

QStringList DeviceSelection::resolve(const QVector<DeviceRecord> &inventory) const
{
    // Points into `inventory`; with a repeated address the last record wins.
    QHash<QString, const DeviceRecord *> byAddress;
    for (const DeviceRecord &record : inventory)
        byAddress.insert(record.address, &record);

    QStringList chosen;
    QSet<QString> seen;
    const auto take = [&](const QString &address) {
        const DeviceRecord *record = byAddress.value(address);
        // A named address absent from the inventory has no tags to test, so --not-tag never
        // removes it.
        if (!seen.contains(address) && !(record && holdsAny(*record, notTags))) {
            seen.insert(address);
            chosen.append(address);
        }
    };
    for (const QString &address : devices)
        take(address);
    // --all and --tag both draw on the inventory, --tag narrowing it.
    if (all || !tags.isEmpty() || (devices.isEmpty() && !notTags.isEmpty())) {
        for (const DeviceRecord &record : inventory) {
            // holdsAll() is true for an empty tag list, so --all or a lone --not-tag takes every
            // record.
            if (holdsAll(record, tags))
                take(record.address);
        }
    }
    return chosen;
}
