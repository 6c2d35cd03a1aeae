#pragma once

#include "devicerecord.h"
#include "inventoryresult.h"

#include <QMap>
#include <QStringList>
#include <QVector>

class FleetDatabase;

// The devices a user keeps, in the order they were first added.
class Inventory final
{
public:
    explicit Inventory(const FleetDatabase &db) : mDb(db) {}

    // Adds the device, or updates it when already there: a mode, model or
    // note given replaces the stored one, tags are added to its tags (a key
    // it has takes the new value), the reported name is kept unless given.
    InventoryResult add(const DeviceRecord &record);
    // Adds or updates every record in one transaction: all or nothing.
    InventoryResult addAll(const QVector<DeviceRecord> &records);
    InventoryResult remove(const QString &address);
    InventoryResult tag(const QString &address, const QMap<QString, QString> &tags);
    // Keys the device does not have are not an error.
    InventoryResult untag(const QString &address, const QStringList &keys);
    // Remembers the name the device reported, for a device in the inventory
    // (NotFound otherwise; nothing is added).
    InventoryResult setReportedName(const QString &address, const QString &name);

    InventoryResult list(QVector<DeviceRecord> &records) const;
    InventoryResult find(const QString &address, DeviceRecord &record) const;

private:
    InventoryResult checkRecord(const DeviceRecord &record) const;
    StoreResult store(const DeviceRecord &record) const;
    StoreResult exists(const QString &address, bool &found) const;
    InventoryResult notFound(const QString &address) const;

    const FleetDatabase &mDb;
};
