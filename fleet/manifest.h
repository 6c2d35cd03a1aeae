#pragma once

#include "manifestentry.h"
#include "storeresult.h"

#include <QVector>

#include <optional>

class FleetDatabase;

// What Orvane sent to each device, by the name it was sent as; a newer
// sending of a name replaces the older. The device reports names and sizes
// only, so this is what tells a file of the same name and size but other
// content apart.
class Manifest final
{
public:
    explicit Manifest(const FleetDatabase &db) : mDb(db) {}

    // Records the entries in one transaction (all or none); an entry
    // without a time is stamped now.
    StoreResult record(const QVector<ManifestEntry> &entries);
    StoreResult lookup(const QString &device, const QString &name,
                       std::optional<ManifestEntry> &entry) const;
    // Every entry of `device`, by name.
    StoreResult entries(const QString &device, QVector<ManifestEntry> &entries) const;
    // The device no longer holds the file.
    StoreResult forget(const QString &device, const QString &name);

private:
    const FleetDatabase &mDb;
};
