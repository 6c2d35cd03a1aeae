#pragma once

#include "storeresult.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>

class QSqlQuery;

// The fleet database: one SQLite file shared by the window and any number of
// orvane-cli runs at once (WAL, a busy time-out, every write in a transaction
// that takes the write lock at its start). Each FleetDatabase holds a
// connection of its own, usable only in the thread that opened it: a thread
// that needs the database opens its own FleetDatabase.
//
// A file that is not a database, or that a newer version wrote, is reported
// and never written to.
class FleetDatabase final
{
public:
    // ${XDG_DATA_HOME:-~/.local/share}/orvane/fleet.sqlite
    static QString defaultPath();

    explicit FleetDatabase(const QString &path = defaultPath());
    ~FleetDatabase();
    FleetDatabase(const FleetDatabase &) = delete;
    FleetDatabase &operator=(const FleetDatabase &) = delete;

    // Creates the file and its directory (owner-only) when missing, checks
    // it and brings its tables up to date.
    StoreResult open();
    bool isOpen() const { return mOpen; }
    QString path() const { return mPath; }
    // The schema version the file had when open() found it (0: new file).
    int foundVersion() const { return mFoundVersion; }

    // A statement prepared on this connection; values are bound, never
    // pasted into the text.
    QSqlQuery prepare(const QString &sql) const;
    // Runs `work` in one write transaction and commits when it returns ok;
    // otherwise rolls back and hands on its result.
    StoreResult write(const std::function<StoreResult()> &work) const;
    // `text` as a value to bind: a null string is stored as empty text, not
    // as SQL NULL, which the NOT NULL columns refuse.
    static QVariant text(const QString &text);
    // The failure of `query` as a result.
    StoreResult failure(const QSqlQuery &query) const;

private:
    StoreResult checkFile() const;
    StoreResult readVersion(int &version) const;
    StoreResult migrate();
    StoreResult exec(const QString &sql) const;

    QString mPath;
    QString mConnection;
    bool mOpen = false;
    int mFoundVersion = 0;
    // Why the last statement that failed to prepare failed: Qt forgets it
    // when the statement is then run.
    mutable QString mPrepareFailure;
};
