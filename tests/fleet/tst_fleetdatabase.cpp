/*
 * Checks that FleetDatabase creates its file and folder readable only by the owner, upgrades files
 * left at each older schema version while keeping their rows, and refuses text, damaged, foreign
 * and newer-schema files without changing a byte. It also checks that an unwritable folder is
 * reported and that a failed write is rolled back. Older and refused files are built first through
 * a plain, separately named QSqlDatabase connection, which is closed and removed before
 * FleetDatabase opens the same path. Each test uses its own QTemporaryDir, so no file carries over
 * from one test to the next.
 */
#include "fleetdatabase.h"
#include "fleetschema.h"
#include "inventory.h"
#include "journal.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

// Registers StoreCode so a QTest data column can hold it and QFETCH can read it back in
// refusedFileLeftUntouched.
Q_DECLARE_METATYPE(StoreCode)

namespace {

// Returns an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncate keeps no tail of an earlier, longer file; the result is true only if the file opened
// and every byte was written.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// A database as an older version left it: the steps up to `version`, the
// version in meta and one device, written through a plain connection.
bool writeOldDatabase(const QString &path, int version)
{
    bool ok = true;
    {
        // The connection name "old" keeps it apart from the default connection. The enclosing
        // block destroys this handle before removeDatabase, because removing a connection that a
        // live QSqlDatabase still refers to leaves it in use.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        db.setDatabaseName(path);
        ok = db.open();
        QStringList statements;
        // Applies schema steps 1 through version in order, so version 2 gets the statements of
        // step 1 and then those of step 2.
        for (int v = 1; v <= version; ++v)
            statements << FleetSchema::step(v);
        statements
            << QStringLiteral("INSERT INTO meta VALUES ('schema_version', '%1')").arg(version)
            << QStringLiteral("INSERT INTO devices (address, model) VALUES ('10.9.0.1', '63K')")
            << QStringLiteral("INSERT INTO device_tags VALUES ('10.9.0.1', 'site', 'hall')");
        for (const QString &sql : qAsConst(statements)) {
            QSqlQuery query(db);
            // Once open or any statement fails, ok stays false and the short-circuit skips every
            // later statement.
            ok = ok && query.exec(sql);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
    return ok;
}

// A database of this version holding enough devices to span several pages.
bool writeFullDatabase(const QString &path)
{
    FleetDatabase db(path);
    if (!db.open().ok())
        return false;
    QVector<DeviceRecord> records;
    for (int i = 0; i < 300; ++i) {
        DeviceRecord record;
        record.address = QStringLiteral("10.1.%1.%2").arg(i / 250).arg(i % 250);
        record.note = QString(40, QLatin1Char('n'));
        record.tags.insert(QStringLiteral("site"), QStringLiteral("hall%1").arg(i));
        records.append(record);
    }
    return Inventory(db).addAll(records).ok();
}

} // namespace

class TestFleetDatabase : public QObject
{
    Q_OBJECT

private slots:
    void createsOwnerOnlyFile();
    void upgradesOlderFile_data();
    void upgradesOlderFile();
    void refusedFileLeftUntouched_data();
    void refusedFileLeftUntouched();
    void unwritableDirectory();
    void writeRollsBackOnFailure();
};

void TestFleetDatabase::createsOwnerOnlyFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("data/orvane/fleet.sqlite"));
    {
        FleetDatabase db(path);
        const StoreResult result = db.open();
        QVERIFY2(result.ok(), qPrintable(result.reason));
        QCOMPARE(db.foundVersion(), 0);
    }
    // The database was destroyed by the block above. Masking with the group and other bits must
    // leave no permission at all on the file.
    QCOMPARE(QFileInfo(path).permissions() &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    // The folder holding the file must give group and others neither read nor search permission.
    QCOMPARE(QFileInfo(QFileInfo(path).absolutePath()).permissions() &
                 (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup),
             QFile::Permissions());
    FleetDatabase again(path);
    QVERIFY(again.open().ok());
    // On a second open, foundVersion reports the version the file already holds.
    QCOMPARE(again.foundVersion(), FleetSchema::currentVersion());
}

void TestFleetDatabase::upgradesOlderFile_data()
{
    QTest::addColumn<int>("version");
    // One row per version below the current one, for example "from 1" and "from 2" when the
    // current version is 3; there are no rows when the current version is 1.
    for (int v = 1; v < FleetSchema::currentVersion(); ++v)
        QTest::addRow("from %d", v) << v;
}

void TestFleetDatabase::upgradesOlderFile()
{
    QFETCH(int, version);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fleet.sqlite"));
    QVERIFY(writeOldDatabase(path, version));

    FleetDatabase db(path);
    const StoreResult result = db.open();
    QVERIFY2(result.ok(), qPrintable(result.reason));
    // foundVersion reports the version as it was found, before the upgrade.
    QCOMPARE(db.foundVersion(), version);
    // What the old file held is still there, and the new tables work.
    DeviceRecord record;
    QVERIFY(Inventory(db).find(QStringLiteral("10.9.0.1"), record).ok());
    QCOMPARE(record.model, QStringLiteral("63K"));
    QCOMPARE(record.tags.value(QStringLiteral("site")), QStringLiteral("hall"));
    QVector<JournalEntry> rows(1);
    rows[0].device = QStringLiteral("10.9.0.1");
    QVERIFY(Journal(db).append(rows).ok());
    // Reads the first row of meta, which must now hold the current version written by the upgrade.
    QSqlQuery meta = db.prepare(QStringLiteral("SELECT value FROM meta"));
    QVERIFY(meta.exec() && meta.next());
    QCOMPARE(meta.value(0).toInt(), FleetSchema::currentVersion());
}

void TestFleetDatabase::refusedFileLeftUntouched_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<StoreCode>("code");
    QTest::newRow("text") << "text" << StoreCode::Corrupt;
    QTest::newRow("damaged pages") << "damaged" << StoreCode::Corrupt;
    QTest::newRow("another program's database") << "foreign" << StoreCode::Corrupt;
    QTest::newRow("newer schema") << "newer" << StoreCode::NewerSchema;
}

void TestFleetDatabase::refusedFileLeftUntouched()
{
    QFETCH(QString, kind);
    QFETCH(StoreCode, code);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fleet.sqlite"));
    if (kind == QLatin1String("text")) {
        // Comma-separated text repeated 300 times: readable bytes, but not a database.
        QVERIFY(writeBytes(path, QByteArray("address,model\n10.0.0.1,63K\n").repeated(300)));
    } else if (kind == QLatin1String("damaged")) {
        QVERIFY(writeFullDatabase(path));
        QByteArray bytes = fileBytes(path);
        // More than twelve 4096-byte pages, so the overwritten second half lies well past the
        // first pages.
        QVERIFY(bytes.size() > 12 * 4096);
        // The table of tables and the schema version survive: only the
        // devices' pages at the end are damaged.
        for (int i = bytes.size() / 2; i < bytes.size(); ++i)
            bytes[i] = char(0xA5 ^ i);
        QVERIFY(writeBytes(path, bytes));
    } else {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kind);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        if (kind == QLatin1String("foreign")) {
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE songs (title TEXT)")));
        } else {
            // Builds the full current schema and then records a version one above it.
            for (int v = 1; v <= FleetSchema::currentVersion(); ++v) {
                for (const QString &sql : FleetSchema::step(v))
                    QVERIFY(query.exec(sql));
            }
            QVERIFY(query.exec(QStringLiteral("INSERT INTO meta VALUES ('schema_version', '%1')")
                                   .arg(FleetSchema::currentVersion() + 1)));
        }
        // Finishing the query and closing the database release the file before the connection is
        // removed and the bytes are read.
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(kind);
    const QByteArray before = fileBytes(path);
    // A non-empty snapshot makes the later byte comparison meaningful.
    QVERIFY(!before.isEmpty());

    // Two attempts show that the first refusal left nothing behind that would make the second one
    // differ.
    for (int attempt = 0; attempt < 2; ++attempt) {
        FleetDatabase db(path);
        const StoreResult result = db.open();
        QCOMPARE(result.code, code);
        QVERIFY(result.reason.contains(path));
        QVERIFY(!db.isOpen());
        // Nothing is written through a database that did not open.
        QVector<JournalEntry> rows(1);
        QCOMPARE(Journal(db).append(rows).code, StoreCode::NotOpen);
    }
    // The file must be byte-identical, and no write-ahead log may have been created beside it.
    QCOMPARE(fileBytes(path), before);
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
}

void TestFleetDatabase::unwritableDirectory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A file where the data directory should be: nothing can be created
    // under it, whoever runs the test.
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("orvane")), "x"));
    FleetDatabase db(dir.filePath(QStringLiteral("orvane/fleet.sqlite")));
    const StoreResult result = db.open();
    QCOMPARE(result.code, StoreCode::Unwritable);
    QVERIFY(!result.reason.isEmpty());
    QVERIFY(!db.isOpen());
}

void TestFleetDatabase::writeRollsBackOnFailure()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FleetDatabase db(dir.filePath(QStringLiteral("fleet.sqlite")));
    QVERIFY(db.open().ok());
    // The first insert succeeds and the second fails on a table that does not exist. failure()
    // turns that into Failed with a reason naming the table, and write has to undo the first
    // insert.
    const StoreResult result = db.write([&]() -> StoreResult {
        QSqlQuery insert =
            db.prepare(QStringLiteral("INSERT INTO devices (address) VALUES ('10.0.0.1')"));
        if (!insert.exec())
            return db.failure(insert);
        QSqlQuery broken = db.prepare(QStringLiteral("INSERT INTO nowhere VALUES (1)"));
        return broken.exec() ? StoreResult{} : db.failure(broken);
    });
    QCOMPARE(result.code, StoreCode::Failed);
    QVERIFY2(result.reason.contains(QStringLiteral("nowhere")), qPrintable(result.reason));
    QVector<DeviceRecord> devices;
    QVERIFY(Inventory(db).list(devices).ok());
    QCOMPARE(devices.size(), 0);
    // The connection is usable afterwards: the transaction was ended.
    DeviceRecord record;
    record.address = QStringLiteral("10.0.0.2");
    // Succeeds only if write ended the failed transaction.
    QVERIFY(Inventory(db).add(record).ok());
}

QTEST_GUILESS_MAIN(TestFleetDatabase)
#include "tst_fleetdatabase.moc"
