#pragma once

#include "devicerecord.h"
#include "devicetag.h"

#include <QStringList>
#include <QVector>

// Which devices a command serves: those named (--device, --devices), those
// of the inventory whose tags all hold (--tag), the whole inventory (--all),
// less those of the inventory that hold any excluded tag (--not-tag).
struct DeviceSelection
{
    QStringList devices;
    QVector<DeviceTag> tags;
    QVector<DeviceTag> notTags;
    bool all = false;

    // True when the selection needs the inventory to be resolved.
    bool usesInventory() const { return all || !tags.isEmpty() || !notTags.isEmpty(); }
    bool isEmpty() const { return devices.isEmpty() && !usesInventory(); }

    // The addresses, each once: the named devices in their order, then the
    // inventory's in its order. --all with --tag is the same as --tag alone;
    // --not-tag alone serves the whole inventory less the excluded.
    QStringList resolve(const QVector<DeviceRecord> &inventory) const;

    static bool holdsAll(const DeviceRecord &record, const QVector<DeviceTag> &tags);
    static bool holdsAny(const DeviceRecord &record, const QVector<DeviceTag> &tags);
};
