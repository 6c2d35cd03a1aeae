/*
 * Holds the fleet schema as one static list of steps, each a list of SQL statements, and derives
 * both the current version and each step's statements from it. The version is the list's length,
 * so appending a step raises currentVersion() by one, and the step leading to version N sits at
 * index N - 1. Step 1 makes the inventory tables, step 2 the journal with its two indexes, step 3
 * the manifest.
 */
#include "fleetschema.h"

#include <QVector>

namespace {

const QVector<QStringList> &steps()
{
    // Built once, on first use; an entry's position in the list is its version number, so entries
    // are only ever appended.
    static const QVector<QStringList> list{
        // 1: the inventory.
        {
            QStringLiteral("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
            QStringLiteral("CREATE TABLE devices (address TEXT PRIMARY KEY, "
                           "mode TEXT NOT NULL DEFAULT 'net', model TEXT NOT NULL DEFAULT '', "
                           "name TEXT NOT NULL DEFAULT '', note TEXT NOT NULL DEFAULT '')"),
            QStringLiteral("CREATE TABLE device_tags (address TEXT NOT NULL, key TEXT NOT NULL, "
                           "value TEXT NOT NULL, PRIMARY KEY (address, key))"),
        },
        // 2: the journal of changes.
        {
            QStringLiteral("CREATE TABLE journal (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "time_ms INTEGER NOT NULL, os_user TEXT NOT NULL, "
                           "program TEXT NOT NULL, device TEXT NOT NULL, name TEXT NOT NULL, "
                           "command TEXT NOT NULL, before_json TEXT NOT NULL, "
                           "after_json TEXT NOT NULL, result TEXT NOT NULL, "
                           "reason TEXT NOT NULL)"),
            QStringLiteral("CREATE INDEX journal_by_device ON journal (device, id)"),
            QStringLiteral("CREATE INDEX journal_by_time ON journal (time_ms)"),
        },
        // 3: what was sent to each device.
        {
            QStringLiteral("CREATE TABLE manifest (device TEXT NOT NULL, name TEXT NOT NULL, "
                           "size INTEGER NOT NULL, sha256 TEXT NOT NULL, "
                           "time_ms INTEGER NOT NULL, PRIMARY KEY (device, name))"),
        },
    };
    return list;
}

} // namespace

int FleetSchema::currentVersion()
{
    return steps().size();
}

QStringList FleetSchema::step(int version)
{
    // QVector::value gives an empty QStringList for an index out of range, so step(0) or
    // step(currentVersion() + 1) yields no statements instead of failing; step(3) reads index 2,
    // the manifest table.
    return steps().value(version - 1);
}
