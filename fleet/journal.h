#pragma once

#include "journalentry.h"
#include "storeresult.h"

#include <QDateTime>
#include <QStringList>
#include <QVector>

#include <optional>

class FleetDatabase;

// The record of every change applied to a device, by whom and from what.
class Journal final
{
public:
    explicit Journal(const FleetDatabase &db) : mDb(db) {}

    // Appends the rows in one transaction (all or none) and sets their ids.
    StoreResult append(QVector<JournalEntry> &entries);

    // The rows of the given devices (all when empty) from `since` on (all
    // when invalid), oldest first.
    StoreResult read(const QStringList &devices, const QDateTime &since,
                     QVector<JournalEntry> &entries) const;

    // The newest rows of the given devices, newest first, at most `limit`:
    // read through the device index, however long the journal has grown.
    StoreResult newest(const QStringList &devices, int limit, QVector<JournalEntry> &entries) const;

    // The newest row of `command` on `device`.
    StoreResult lastRun(const QString &device, const QString &command,
                        std::optional<JournalEntry> &entry) const;
    // The newest row of `device` that changed it and whose `before` holds
    // `beforeKey` (any change when `beforeKey` is empty).
    StoreResult lastChange(const QString &device, const QString &beforeKey,
                           std::optional<JournalEntry> &entry) const;

private:
    const FleetDatabase &mDb;
};
