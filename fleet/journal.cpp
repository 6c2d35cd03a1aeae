/*
 * Stores and queries journal rows on a FleetDatabase. append writes a batch in one write
 * transaction. Every reader selects the same column list and turns each row into a JournalEntry
 * through readJournalRow. before and after are kept as compact JSON text, and times as UTC
 * milliseconds since the epoch. Each reader checks isOpen first and fills its output only after
 * its query has run.
 */
#include "journal.h"

#include "fleetdatabase.h"

#include <QJsonDocument>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <limits>

namespace {

// This order fixes the indexes readJournalRow and read use: 0 is id, 4 device, 10 reason. A column
// moved here must move there too.
const char kColumns[] = "id, time_ms, os_user, program, device, name, command, before_json, "
                        "after_json, result, reason";

QString jsonText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Text that does not parse as a JSON object gives an empty QJsonObject, not an error.
QJsonObject jsonObject(const QVariant &text)
{
    return QJsonDocument::fromJson(text.toString().toUtf8()).object();
}

JournalEntry readJournalRow(const QSqlQuery &query)
{
    JournalEntry entry;
    entry.id = query.value(0).toLongLong();
    entry.time = QDateTime::fromMSecsSinceEpoch(query.value(1).toLongLong(), Qt::UTC);
    entry.user = query.value(2).toString();
    entry.program = query.value(3).toString();
    entry.device = query.value(4).toString();
    entry.name = query.value(5).toString();
    entry.command = query.value(6).toString();
    entry.before = jsonObject(query.value(7));
    entry.after = jsonObject(query.value(8));
    entry.result = query.value(9).toString();
    entry.reason = query.value(10).toString();
    return entry;
}

} // namespace

// An empty batch returns ok without taking the write lock. An entry without a valid time gets the
// current UTC time, and each entry gets its new row id written back into the caller's vector. On a
// failure the rows roll back, but entries handled before it keep the times and ids already set.
StoreResult Journal::append(QVector<JournalEntry> &entries)
{
    if (entries.isEmpty())
        return {};
    return mDb.write([&]() -> StoreResult {
        QSqlQuery insert = mDb.prepare(QStringLiteral(
            "INSERT INTO journal (time_ms, os_user, program, device, name, command, before_json, "
            "after_json, result, reason) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (JournalEntry &entry : entries) {
            if (!entry.time.isValid())
                entry.time = QDateTime::currentDateTimeUtc();
            insert.addBindValue(entry.time.toMSecsSinceEpoch());
            insert.addBindValue(FleetDatabase::text(entry.user));
            insert.addBindValue(FleetDatabase::text(entry.program));
            insert.addBindValue(FleetDatabase::text(entry.device));
            insert.addBindValue(FleetDatabase::text(entry.name));
            insert.addBindValue(FleetDatabase::text(entry.command));
            insert.addBindValue(jsonText(entry.before));
            insert.addBindValue(jsonText(entry.after));
            insert.addBindValue(FleetDatabase::text(entry.result));
            insert.addBindValue(FleetDatabase::text(entry.reason));
            if (!insert.exec())
                return mDb.failure(insert);
            entry.id = insert.lastInsertId().toLongLong();
        }
        return {};
    });
}

StoreResult Journal::read(const QStringList &devices, const QDateTime &since,
                          QVector<JournalEntry> &entries) const
{
    if (!mDb.isOpen())
        return {StoreCode::NotOpen, QStringLiteral("the fleet database is not open")};
    QSqlQuery query = mDb.prepare(QStringLiteral("SELECT %1 FROM journal WHERE time_ms >= ? "
                                                 "ORDER BY id")
                                      .arg(QLatin1String(kColumns)));
    // An invalid since binds the smallest qint64, so every row passes time_ms >= ?.
    query.addBindValue(since.isValid() ? since.toMSecsSinceEpoch()
                                       : std::numeric_limits<qint64>::min());
    if (!query.exec())
        return mDb.failure(query);
    QVector<JournalEntry> read;
    while (query.next()) {
        // The selection is applied here: a few hundred addresses make no
        // statement worth building.
        if (devices.isEmpty() || devices.contains(query.value(4).toString()))
            read.append(readJournalRow(query));
    }
    entries = read;
    return {};
}

// Runs the indexed query once per distinct device, taking up to limit rows from each. It then
// sorts the union by id, descending, and trims it to limit; AUTOINCREMENT ids only grow, so this
// is newest first. Example: limit 2, device a with ids 9 and 4, b with 7 and 5, gives 9 and 7.
StoreResult Journal::newest(const QStringList &devices, int limit,
                            QVector<JournalEntry> &entries) const
{
    if (!mDb.isOpen())
        return {StoreCode::NotOpen, QStringLiteral("the fleet database is not open")};
    QSqlQuery query = mDb.prepare(QStringLiteral("SELECT %1 FROM journal WHERE device = ? "
                                                 "ORDER BY id DESC LIMIT ?")
                                      .arg(QLatin1String(kColumns)));
    QStringList once = devices;
    // A device listed twice would otherwise return its rows twice.
    once.removeDuplicates();
    QVector<JournalEntry> read;
    for (const QString &device : qAsConst(once)) {
        query.addBindValue(FleetDatabase::text(device));
        query.addBindValue(limit);
        if (!query.exec())
            return mDb.failure(query);
        while (query.next())
            read.append(readJournalRow(query));
    }
    std::sort(read.begin(), read.end(),
              [](const JournalEntry &a, const JournalEntry &b) { return a.id > b.id; });
    if (read.size() > limit)
        read.resize(limit);
    entries = read;
    return {};
}

// entry is reset only after the query runs, so it ends empty when no row matches and is left alone
// on a failure.
StoreResult Journal::lastRun(const QString &device, const QString &command,
                             std::optional<JournalEntry> &entry) const
{
    if (!mDb.isOpen())
        return {StoreCode::NotOpen, QStringLiteral("the fleet database is not open")};
    QSqlQuery query =
        mDb.prepare(QStringLiteral("SELECT %1 FROM journal WHERE device = ? AND command = ? "
                                   "ORDER BY id DESC LIMIT 1")
                        .arg(QLatin1String(kColumns)));
    query.addBindValue(FleetDatabase::text(device));
    query.addBindValue(FleetDatabase::text(command));
    if (!query.exec())
        return mDb.failure(query);
    entry.reset();
    if (query.next())
        entry = readJournalRow(query);
    return {};
}

// Only rows marked as changed are fetched, newest first. The beforeKey test needs the decoded
// JSON, so rows are read one by one until the first match rather than limited in SQL.
StoreResult Journal::lastChange(const QString &device, const QString &beforeKey,
                                std::optional<JournalEntry> &entry) const
{
    if (!mDb.isOpen())
        return {StoreCode::NotOpen, QStringLiteral("the fleet database is not open")};
    QSqlQuery query =
        mDb.prepare(QStringLiteral("SELECT %1 FROM journal WHERE device = ? AND result = ? "
                                   "ORDER BY id DESC")
                        .arg(QLatin1String(kColumns)));
    query.addBindValue(FleetDatabase::text(device));
    query.addBindValue(FleetDatabase::text(QString::fromLatin1(JournalEntry::kChanged)));
    if (!query.exec())
        return mDb.failure(query);
    entry.reset();
    while (query.next()) {
        JournalEntry row = readJournalRow(query);
        if (beforeKey.isEmpty() || row.before.contains(beforeKey)) {
            entry = row;
            break;
        }
    }
    return {};
}
