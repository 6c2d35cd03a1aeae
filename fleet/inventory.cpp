/*
 * Keeps devices in a FleetDatabase: a devices row holds mode, model, name and note, and
 * device_tags rows are keyed by address and key. Writing methods check their input first, then run
 * their statements inside FleetDatabase::write, so a failure rolls back everything that call did.
 * Where an absent device must be reported, a flag is set inside the transaction and turned into
 * NotFound after it commits. A store failure becomes StoreFailed through
 * InventoryResult::fromStore. Reads build DeviceRecords from both tables without a transaction.
 */
#include "inventory.h"

#include "devicetag.h"
#include "fleetdatabase.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

// Stops at the first error, checking address, then mode, then model, then each tag in key order. A
// model passes only when knownModel gives back the very same string. Each tag is checked by
// rebuilding "key=value" and parsing it.
InventoryResult Inventory::checkRecord(const DeviceRecord &record) const
{
    QString error = DeviceRecord::checkAddress(record.address);
    if (error.isEmpty())
        error = DeviceRecord::checkMode(record.mode);
    if (error.isEmpty() && !record.model.isEmpty() &&
        DeviceRecord::knownModel(record.model) != record.model)
        error = QStringLiteral("unknown model: %1").arg(record.model);
    for (auto it = record.tags.constBegin(); error.isEmpty() && it != record.tags.constEnd();
         ++it) {
        DeviceTag tag;
        error = DeviceTag::parse(it.key() + QLatin1Char('=') + it.value(), tag);
    }
    return error.isEmpty() ? InventoryResult{} : InventoryResult{InventoryCode::BadInput, error};
}

InventoryResult Inventory::notFound(const QString &address) const
{
    return {InventoryCode::NotFound, QStringLiteral("%1 is not in the inventory").arg(address)};
}

// found is set only once the query has run; on a failure it keeps the caller's value.
StoreResult Inventory::exists(const QString &address, bool &found) const
{
    QSqlQuery query = mDb.prepare(QStringLiteral("SELECT 1 FROM devices WHERE address = ?"));
    query.addBindValue(FleetDatabase::text(address));
    if (!query.exec())
        return mDb.failure(query);
    found = query.next();
    return {};
}

StoreResult Inventory::store(const DeviceRecord &record) const
{
    // Empty fields keep what is stored; a new device takes the defaults.
    QSqlQuery upsert = mDb.prepare(QStringLiteral(
        "INSERT INTO devices (address, mode, model, name, note) "
        "VALUES (?, coalesce(nullif(?, ''), 'net'), ?, ?, ?) "
        "ON CONFLICT (address) DO UPDATE SET "
        "mode = coalesce(nullif(?, ''), mode), model = coalesce(nullif(?, ''), model), "
        "name = coalesce(nullif(?, ''), name), note = coalesce(nullif(?, ''), note)"));
    upsert.addBindValue(FleetDatabase::text(record.address));
    // The four values are bound twice in the same order, first for VALUES and then for DO UPDATE.
    // nullif turns an empty value into NULL, so coalesce falls back to 'net' for a new device's
    // mode, or to the stored column on update. Example: mode "" and model "x" on an existing
    // device keep its mode and set its model to x.
    for (int twice = 0; twice < 2; ++twice) {
        upsert.addBindValue(FleetDatabase::text(record.mode));
        upsert.addBindValue(FleetDatabase::text(record.model));
        upsert.addBindValue(FleetDatabase::text(record.name));
        upsert.addBindValue(FleetDatabase::text(record.note));
    }
    if (!upsert.exec())
        return mDb.failure(upsert);
    QSqlQuery tag = mDb.prepare(
        QStringLiteral("INSERT INTO device_tags (address, key, value) VALUES (?, ?, ?) "
                       "ON CONFLICT (address, key) DO UPDATE SET value = excluded.value"));
    // Tags are only inserted or overwritten, never deleted, so a stored tag the record leaves out
    // stays. The one prepared statement is rebound for each tag.
    for (auto it = record.tags.constBegin(); it != record.tags.constEnd(); ++it) {
        tag.addBindValue(FleetDatabase::text(record.address));
        tag.addBindValue(FleetDatabase::text(it.key()));
        tag.addBindValue(FleetDatabase::text(it.value()));
        if (!tag.exec())
            return mDb.failure(tag);
    }
    return {};
}

InventoryResult Inventory::add(const DeviceRecord &record)
{
    return addAll({record});
}

// Every record is checked before the transaction opens, so one bad record returns BadInput with
// nothing written. A store failure part way rolls back the records already stored.
InventoryResult Inventory::addAll(const QVector<DeviceRecord> &records)
{
    for (const DeviceRecord &record : records) {
        const InventoryResult checked = checkRecord(record);
        if (!checked.ok())
            return checked;
    }
    return InventoryResult::fromStore(mDb.write([&]() -> StoreResult {
        for (const DeviceRecord &record : records) {
            const StoreResult stored = store(record);
            if (!stored.ok())
                return stored;
        }
        return {};
    }));
}

// found comes from the devices delete alone. The tag delete runs either way and commits, so an
// unknown address still loses any stray tags before NotFound is returned.
InventoryResult Inventory::remove(const QString &address)
{
    bool found = false;
    const StoreResult result = mDb.write([&]() -> StoreResult {
        QSqlQuery devices = mDb.prepare(QStringLiteral("DELETE FROM devices WHERE address = ?"));
        devices.addBindValue(FleetDatabase::text(address));
        if (!devices.exec())
            return mDb.failure(devices);
        found = devices.numRowsAffected() > 0;
        QSqlQuery tags = mDb.prepare(QStringLiteral("DELETE FROM device_tags WHERE address = ?"));
        tags.addBindValue(FleetDatabase::text(address));
        return tags.exec() ? StoreResult{} : mDb.failure(tags);
    });
    if (result.ok() && !found)
        return notFound(address);
    return InventoryResult::fromStore(result);
}

// The record carries only tags; its other fields are empty, so store keeps the stored mode, model,
// name and note. The existence check is in the same transaction because store would otherwise
// insert a missing device.
InventoryResult Inventory::tag(const QString &address, const QMap<QString, QString> &tags)
{
    DeviceRecord record;
    record.address = address;
    record.tags = tags;
    const InventoryResult checked = checkRecord(record);
    if (!checked.ok())
        return checked;
    bool found = false;
    const StoreResult result = mDb.write([&]() -> StoreResult {
        const StoreResult looked = exists(address, found);
        // When the lookup fails or finds nothing, its own result is returned: nothing is written,
        // and a missing device becomes NotFound after the transaction.
        return looked.ok() && found ? store(record) : looked;
    });
    if (result.ok() && !found)
        return notFound(address);
    return InventoryResult::fromStore(result);
}

// A key the device lacks deletes no rows. An empty key list only checks that the device exists.
InventoryResult Inventory::untag(const QString &address, const QStringList &keys)
{
    bool found = false;
    const StoreResult result = mDb.write([&]() -> StoreResult {
        StoreResult looked = exists(address, found);
        if (!looked.ok() || !found)
            return looked;
        QSqlQuery query =
            mDb.prepare(QStringLiteral("DELETE FROM device_tags WHERE address = ? AND key = ?"));
        for (const QString &key : keys) {
            query.addBindValue(FleetDatabase::text(address));
            query.addBindValue(FleetDatabase::text(key));
            if (!query.exec())
                return mDb.failure(query);
        }
        return {};
    });
    if (result.ok() && !found)
        return notFound(address);
    return InventoryResult::fromStore(result);
}

// UPDATE never inserts, so the affected row count both applies the name and tells whether the
// device exists. Unlike add, an empty name is stored as empty text.
InventoryResult Inventory::setReportedName(const QString &address, const QString &name)
{
    bool found = false;
    const StoreResult result = mDb.write([&]() -> StoreResult {
        QSqlQuery query =
            mDb.prepare(QStringLiteral("UPDATE devices SET name = ? WHERE address = ?"));
        query.addBindValue(FleetDatabase::text(name));
        query.addBindValue(FleetDatabase::text(address));
        if (!query.exec())
            return mDb.failure(query);
        found = query.numRowsAffected() > 0;
        return {};
    });
    if (result.ok() && !found)
        return notFound(address);
    return InventoryResult::fromStore(result);
}

// Devices are read in rowid order, with each address mapped to its position; tags are then
// attached by looking up their address. Tag rows with no matching device are skipped. records is
// assigned only on success. Example: devices a then b and tag (b, k, v) give read[1].tags {k: v}.
InventoryResult Inventory::list(QVector<DeviceRecord> &records) const
{
    if (!mDb.isOpen())
        return {InventoryCode::StoreFailed, QStringLiteral("the fleet database is not open")};
    // Insertion order: an update keeps the device where it was.
    QSqlQuery devices = mDb.prepare(
        QStringLiteral("SELECT address, mode, model, name, note FROM devices ORDER BY rowid"));
    if (!devices.exec())
        return InventoryResult::fromStore(mDb.failure(devices));
    QVector<DeviceRecord> read;
    QHash<QString, int> index;
    while (devices.next()) {
        DeviceRecord record;
        record.address = devices.value(0).toString();
        record.mode = devices.value(1).toString();
        record.model = devices.value(2).toString();
        record.name = devices.value(3).toString();
        record.note = devices.value(4).toString();
        index.insert(record.address, read.size());
        read.append(record);
    }
    QSqlQuery tags = mDb.prepare(QStringLiteral("SELECT address, key, value FROM device_tags"));
    if (!tags.exec())
        return InventoryResult::fromStore(mDb.failure(tags));
    while (tags.next()) {
        const auto it = index.constFind(tags.value(0).toString());
        if (it != index.constEnd())
            read[*it].tags.insert(tags.value(1).toString(), tags.value(2).toString());
    }
    records = read;
    return {};
}

// Lists the whole inventory and scans it, comparing addresses as exact strings.
InventoryResult Inventory::find(const QString &address, DeviceRecord &record) const
{
    QVector<DeviceRecord> records;
    const InventoryResult result = list(records);
    if (!result.ok())
        return result;
    for (const DeviceRecord &candidate : qAsConst(records)) {
        if (candidate.address == address) {
            record = candidate;
            return {};
        }
    }
    return notFound(address);
}
