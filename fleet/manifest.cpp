/*
 * Stores and reads what was sent to each device in the manifest table of the fleet database.
 * Writes go through mDb.write with a callback that returns a StoreResult. Reads first check that
 * the database is open and then run one prepared query. Every query selects the columns in the one
 * order that readManifestRow expects. Times are kept as milliseconds since the epoch and come back
 * as UTC.
 */
#include "manifest.h"

#include "fleetdatabase.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// Reads the columns by position: device, name, size, sha256, time_ms. A SELECT that lists them in
// another order would fill the wrong fields.
ManifestEntry readManifestRow(const QSqlQuery &query)
{
    ManifestEntry entry;
    entry.device = query.value(0).toString();
    entry.name = query.value(1).toString();
    entry.size = query.value(2).toLongLong();
    entry.sha256 = query.value(3).toString();
    entry.time = QDateTime::fromMSecsSinceEpoch(query.value(4).toLongLong(), Qt::UTC);
    return entry;
}

StoreResult notOpen()
{
    return {StoreCode::NotOpen, QStringLiteral("the fleet database is not open")};
}

} // namespace

StoreResult Manifest::record(const QVector<ManifestEntry> &entries)
{
    // An empty list is reported as ok without touching the database, even when the database is not
    // open.
    if (entries.isEmpty())
        return {};
    return mDb.write([&]() -> StoreResult {
        // The upsert is keyed on (device, name), so a second sending of a name overwrites that
        // row's size, hash and time. This needs a unique constraint on that pair.
        QSqlQuery insert = mDb.prepare(QStringLiteral(
            "INSERT INTO manifest (device, name, size, sha256, time_ms) VALUES (?, ?, ?, ?, ?) "
            "ON CONFLICT (device, name) DO UPDATE SET size = excluded.size, "
            "sha256 = excluded.sha256, time_ms = excluded.time_ms"));
        // Taken once, so every entry without a time in one call gets the same stamp.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (const ManifestEntry &entry : entries) {
            insert.addBindValue(FleetDatabase::text(entry.device));
            insert.addBindValue(FleetDatabase::text(entry.name));
            insert.addBindValue(entry.size);
            // Hashes are stored lower-case: "AB12…" is kept as "ab12…", so hashes compare equal
            // whatever case the caller used.
            insert.addBindValue(FleetDatabase::text(entry.sha256.toLower()));
            insert.addBindValue(entry.time.isValid() ? entry.time.toMSecsSinceEpoch() : now);
            // The loop stops at the first row that fails, and that failure becomes the callback's
            // result.
            if (!insert.exec())
                return mDb.failure(insert);
        }
        return {};
    });
}

StoreResult Manifest::lookup(const QString &device, const QString &name,
                             std::optional<ManifestEntry> &entry) const
{
    if (!mDb.isOpen())
        return notOpen();
    QSqlQuery query = mDb.prepare(QStringLiteral("SELECT device, name, size, sha256, time_ms "
                                                 "FROM manifest WHERE device = ? AND name = ?"));
    query.addBindValue(FleetDatabase::text(device));
    query.addBindValue(FleetDatabase::text(name));
    if (!query.exec())
        return mDb.failure(query);
    // The entry is cleared only after the query has run, so a failed query leaves the caller's
    // value as it was. A missing row gives nullopt with an ok result.
    entry.reset();
    if (query.next())
        entry = readManifestRow(query);
    return {};
}

StoreResult Manifest::entries(const QString &device, QVector<ManifestEntry> &entries) const
{
    if (!mDb.isOpen())
        return notOpen();
    QSqlQuery query = mDb.prepare(QStringLiteral("SELECT device, name, size, sha256, time_ms "
                                                 "FROM manifest WHERE device = ? ORDER BY name"));
    query.addBindValue(FleetDatabase::text(device));
    if (!query.exec())
        return mDb.failure(query);
    // The rows are collected in a local vector first, so a failed exec leaves the caller's vector
    // untouched.
    QVector<ManifestEntry> read;
    while (query.next())
        read.append(readManifestRow(query));
    entries = read;
    return {};
}

StoreResult Manifest::forget(const QString &device, const QString &name)
{
    return mDb.write([&]() -> StoreResult {
        QSqlQuery query =
            mDb.prepare(QStringLiteral("DELETE FROM manifest WHERE device = ? AND name = ?"));
        query.addBindValue(FleetDatabase::text(device));
        query.addBindValue(FleetDatabase::text(name));
        // Deleting a name that is not recorded still succeeds, because the statement runs without
        // matching any row.
        return query.exec() ? StoreResult{} : mDb.failure(query);
    });
}
