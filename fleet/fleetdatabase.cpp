#include "fleetdatabase.h"

#include "fleetschema.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// How long a statement waits for another writer before it fails.
constexpr int kBusyTimeoutMs = 5000;
// SQLite's result code for a file that is not one of its databases.
const char kNotADatabase[] = "26";

QString uniqueConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("orvane-fleet-%1").arg(counter.fetchAndAddRelaxed(1));
}

const QFile::Permissions kOwnerOnlyDir = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
const QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;

} // namespace

QString FleetDatabase::defaultPath()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString base = env.value(QStringLiteral("XDG_DATA_HOME"));
    // A relative value is not taken, as the window's launcher does not take it.
    if (!base.startsWith(QLatin1Char('/')))
        base = env.value(QStringLiteral("HOME")) + QStringLiteral("/.local/share");
    return base + QStringLiteral("/orvane/fleet.sqlite");
}

FleetDatabase::FleetDatabase(const QString &path) : mPath(path), mConnection(uniqueConnectionName())
{
}

FleetDatabase::~FleetDatabase()
{
    {
        QSqlDatabase db = QSqlDatabase::database(mConnection, false);
        if (db.isValid())
            db.close();
    }
    if (QSqlDatabase::contains(mConnection))
        QSqlDatabase::removeDatabase(mConnection);
}

StoreResult FleetDatabase::checkFile() const
{
    const QFileInfo info(mPath);
    const QString dir = info.absolutePath();
    if (!QFileInfo::exists(dir) &&
        (!QDir().mkpath(dir) || !QFile::setPermissions(dir, kOwnerOnlyDir)))
        return {StoreCode::Unwritable, QStringLiteral("cannot create the directory %1").arg(dir)};
    // SQLite keeps its write-ahead log beside the file.
    if (!QFileInfo(dir).isWritable())
        return {StoreCode::Unwritable, QStringLiteral("cannot write in %1").arg(dir)};
    if (!info.exists()) {
        // Created empty and owner-only before SQLite sees it; another process
        // may create it at the same moment, and then it is checked as found.
        QFile file(mPath);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (!file.setPermissions(kOwnerOnlyFile))
                return {StoreCode::Unwritable, QStringLiteral("cannot create %1").arg(mPath)};
            return {};
        }
        if (!QFileInfo::exists(mPath))
            return {StoreCode::Unwritable, QStringLiteral("cannot create %1").arg(mPath)};
    }
    if (!QFileInfo(mPath).isFile())
        return {StoreCode::Corrupt, QStringLiteral("%1 is not a file").arg(mPath)};
    // The file is never opened here to look at its header: SQLite holds its
    // locks as POSIX record locks, which every close() of any descriptor of
    // the file in this process drops, for the other connections of this
    // process too. Another process then takes itself for the last one and
    // removes the write-ahead log under them; their reads stay on the old
    // log and their writes go into it, lost. SQLite checks the header itself
    // (open(), the quick check).
    if (!QFileInfo(mPath).isReadable())
        return {StoreCode::Unwritable, QStringLiteral("cannot read %1").arg(mPath)};
    if (!QFileInfo(mPath).isWritable())
        return {StoreCode::Unwritable, QStringLiteral("cannot write %1").arg(mPath)};
    return {};
}

StoreResult FleetDatabase::open()
{
    if (mOpen)
        return {};
    StoreResult result = checkFile();
    if (!result.ok())
        return result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), mConnection);
        db.setDatabaseName(mPath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        if (!db.open())
            return {StoreCode::Unwritable,
                    QStringLiteral("cannot open %1: %2").arg(mPath, db.lastError().text())};
    }
    mOpen = true;
    // Everything up to the migration only reads, so that a file refused here
    // is left byte for byte as it was.
    QSqlQuery check(QSqlDatabase::database(mConnection, false));
    // SQLite reads the header when the first statement is prepared; the
    // reason is kept from there, as a failed exec() replaces it.
    const bool prepared = check.prepare(QStringLiteral("PRAGMA quick_check"));
    const QString prepareCode = check.lastError().nativeErrorCode();
    if (!prepared || !check.exec() || !check.next() ||
        check.value(0).toString() != QLatin1String("ok")) {
        mOpen = false;
        // An empty file is what an interrupted first run leaves: SQLite takes
        // it for a new database. Anything else without its header is
        // refused here, before a byte is written.
        if (prepareCode == QLatin1String(kNotADatabase) ||
            check.lastError().nativeErrorCode() == QLatin1String(kNotADatabase))
            return {StoreCode::Corrupt,
                    QStringLiteral("%1 is not a fleet database; it is left as it is").arg(mPath)};
        return {StoreCode::Corrupt,
                QStringLiteral("%1 is damaged; it is left as it is").arg(mPath)};
    }
    check.finish();
    result = readVersion(mFoundVersion);
    if (result.ok() && mFoundVersion > FleetSchema::currentVersion())
        result = {StoreCode::NewerSchema,
                  QStringLiteral("%1 was written by a newer Orvane (schema %2, this one knows up "
                                 "to %3); it is left as it is")
                      .arg(mPath)
                      .arg(mFoundVersion)
                      .arg(FleetSchema::currentVersion())};
    if (result.ok())
        result = exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    if (result.ok())
        result = migrate();
    mOpen = result.ok();
    return result;
}

StoreResult FleetDatabase::readVersion(int &version) const
{
    version = 0;
    QSqlQuery tables = prepare(QStringLiteral(
        "SELECT count(*), sum(name = 'meta') FROM sqlite_master WHERE type = 'table'"));
    if (!tables.exec() || !tables.next())
        return {StoreCode::Corrupt, QStringLiteral("%1 cannot be read (%2); it is left as it is")
                                        .arg(mPath, tables.lastError().text())};
    const int count = tables.value(0).toInt();
    const bool hasMeta = tables.value(1).toInt() == 1;
    tables.finish();
    if (count == 0)
        return {};
    if (!hasMeta)
        return {
            StoreCode::Corrupt,
            QStringLiteral("%1 is a database of something else; it is left as it is").arg(mPath)};
    QSqlQuery meta = prepare(QStringLiteral("SELECT value FROM meta WHERE key = 'schema_version'"));
    bool number = false;
    if (meta.exec() && meta.next())
        version = meta.value(0).toString().toInt(&number);
    if (!number || version < 1)
        return {
            StoreCode::Corrupt,
            QStringLiteral("%1 has no readable schema version; it is left as it is").arg(mPath)};
    return {};
}

StoreResult FleetDatabase::migrate()
{
    if (mFoundVersion == FleetSchema::currentVersion())
        return {};
    return write([this]() -> StoreResult {
        // Another process may have migrated the file since it was read.
        int version = 0;
        StoreResult result = readVersion(version);
        for (int next = version + 1; result.ok() && next <= FleetSchema::currentVersion(); ++next) {
            for (const QString &sql : FleetSchema::step(next)) {
                result = exec(sql);
                if (!result.ok())
                    return result;
            }
        }
        if (!result.ok() || version == FleetSchema::currentVersion())
            return result;
        QSqlQuery set =
            prepare(QStringLiteral("INSERT INTO meta (key, value) VALUES ('schema_version', ?) "
                                   "ON CONFLICT (key) DO UPDATE SET value = excluded.value"));
        set.addBindValue(QString::number(FleetSchema::currentVersion()));
        return set.exec() ? StoreResult{} : failure(set);
    });
}

QSqlQuery FleetDatabase::prepare(const QString &sql) const
{
    QSqlQuery query(QSqlDatabase::database(mConnection, false));
    // A statement that fails to prepare fails its exec(); failure() then
    // gives this reason.
    if (!query.prepare(sql))
        mPrepareFailure = query.lastError().text();
    return query;
}

StoreResult FleetDatabase::exec(const QString &sql) const
{
    QSqlQuery query = prepare(sql);
    return query.exec() ? StoreResult{} : failure(query);
}

QVariant FleetDatabase::text(const QString &text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

StoreResult FleetDatabase::failure(const QSqlQuery &query) const
{
    const QSqlError error = query.lastError();
    const bool unprepared = error.nativeErrorCode().isEmpty() && !mPrepareFailure.isEmpty();
    return {StoreCode::Failed, QStringLiteral("the fleet database %1: %2")
                                   .arg(mPath, unprepared ? mPrepareFailure : error.text())};
}

StoreResult FleetDatabase::write(const std::function<StoreResult()> &work) const
{
    if (!mOpen)
        return {StoreCode::NotOpen, QStringLiteral("the fleet database is not open")};
    // IMMEDIATE takes the write lock now, waiting out other writers within
    // the busy time-out, instead of failing at once when a read would turn
    // into a write.
    StoreResult result = exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!result.ok())
        return result;
    result = work();
    if (result.ok())
        result = exec(QStringLiteral("COMMIT"));
    if (!result.ok()) {
        // The failure already says what went wrong; a failed rollback adds
        // nothing the caller could act on, and SQLite rolls back on close.
        exec(QStringLiteral("ROLLBACK"));
    }
    return result;
}
