/*
 * Gives a JournalWriter worker result objects one at a time and reads the fleet database back to
 * check what was stored. The checks cover which commands write rows, how each result becomes
 * "changed", "failed" or "unchanged", how rows are saved in batches before the writer is
 * destroyed, and how reported names update devices already in the inventory. Each test scope
 * closes the writer before reading, because the writer's destruction flushes whatever it has not
 * yet written. The database lives under a temporary data directory and is deleted before each
 * test.
 */
#include "fleetdatabase.h"
#include "inventory.h"
#include "journal.h"
#include "journalwriter.h"

#include <QTemporaryDir>
#include <QtTest>

// What the parent journals from its workers' results.
class TestJournalWriter : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mData;

    // Builds a worker result. A failed result carries a fixed error text that the test expects to
    // find as the row's reason. Keys in extra overwrite or add fields, for example "changed" or
    // "check".
    static QJsonObject result(const QString &command, const QString &device, bool ok,
                              const QJsonObject &extra = {})
    {
        QJsonObject object{{"command", command},
                           {"device", device},
                           {"ok", ok},
                           {"error", ok ? "" : "no answer within 5 s"}};
        for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
            object.insert(it.key(), it.value());
        return object;
    }

    QVector<JournalEntry> rows()
    {
        FleetDatabase db;
        QVector<JournalEntry> read;
        // Opens a fresh database connection for each read and returns an empty list after a
        // warning if the read fails, so the size comparison then reports the failure.
        if (!db.open().ok() || !Journal(db).read({}, {}, read).ok())
            qWarning() << "the journal cannot be read";
        return read;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mData.isValid());
        // Points the XDG data directory at the temporary directory, keeping the default database
        // path out of the user's own data.
        qputenv("XDG_DATA_HOME", mData.path().toUtf8());
        // With the program variable unset, rows are expected to name the program "cli".
        qunsetenv("ORVANE_JOURNAL_PROGRAM");
    }

    // Runs before each test function and before each data row, so row counts never include rows
    // left over from an earlier run.
    void init() { QFile::remove(FleetDatabase::defaultPath()); }

    void rowsPerCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("rows");
        QTest::newRow("use") << "use" << 3;
        QTest::newRow("deploy") << "deploy" << 3;
        QTest::newRow("previous") << "previous" << 3;
        QTest::newRow("revert") << "revert" << 3;
        QTest::newRow("status reads only") << "status" << 0;
        QTest::newRow("videos reads only") << "videos" << 0;
        QTest::newRow("log reads only") << "log" << 0;
    }

    void rowsPerCommand()
    {
        QFETCH(QString, command);
        QFETCH(int, rows);
        CliRequest request;
        request.command = command;
        {
            JournalWriter writer(request);
            QVERIFY(writer.open().ok());
            writer.add(result(command, "10.0.0.1", true, {{"changed", true}}));
            writer.add(result(command, "10.0.0.2", false));
            writer.add(result(command, "10.0.0.3", true, {{"changed", false}}));
            // A plan applied nothing.
            writer.add(result(command, "10.0.0.4", true, {{"check", true}, {"changed", true}}));
        }
        const QVector<JournalEntry> written = this->rows();
        QCOMPARE(written.size(), rows);
        if (rows == 0)
            return;
        // Rows come back in the order they were added: the changed result, then the failed one
        // with its error as reason, then the unchanged one.
        QCOMPARE(written.at(0).result, QString("changed"));
        QCOMPARE(written.at(1).result, QString("failed"));
        QCOMPARE(written.at(1).reason, QString("no answer within 5 s"));
        QCOMPARE(written.at(2).result, QString("unchanged"));
        for (const JournalEntry &row : written) {
            QCOMPARE(row.command, command);
            QCOMPARE(row.program, QString("cli"));
        }
    }

    void batchesLoseNothing()
    {
        // Set before the writer is made, so every row in this test is expected to record "window"
        // as its program.
        qputenv("ORVANE_JOURNAL_PROGRAM", "window");
        CliRequest request;
        request.command = "set";
        {
            JournalWriter writer(request);
            QVERIFY(writer.open().ok());
            for (int i = 0; i < 150; ++i)
                writer.add(result("set", QString("10.0.%1.%2").arg(i / 200).arg(i % 200), true));
            // Written before the end, in batches.
            QVERIFY(this->rows().size() >= 128);
        }
        // Unset again so that later tests keep the default program name.
        qunsetenv("ORVANE_JOURNAL_PROGRAM");
        const QVector<JournalEntry> written = rows();
        QCOMPARE(written.size(), 150);
        QCOMPARE(written.last().device, QString("10.0.0.149"));
        QCOMPARE(written.last().program, QString("window"));
    }

    void reportedNamesReachTheInventory()
    {
        {
            FleetDatabase db;
            QVERIFY(db.open().ok());
            DeviceRecord kept;
            kept.address = "10.0.0.1";
            QVERIFY(Inventory(db).add(kept).ok());
        }
        CliRequest request;
        request.command = "use";
        {
            JournalWriter writer(request);
            QVERIFY(writer.open().ok());
            writer.add(result("use", "10.0.0.1", true, {{"name", "ORV_63K_7"}}));
            writer.add(result("use", "10.0.0.2", true, {{"name", "ORV_63K_8"}}));
        }
        FleetDatabase db;
        QVERIFY(db.open().ok());
        QVector<DeviceRecord> devices;
        QVERIFY(Inventory(db).list(devices).ok());
        // Named where kept; a device outside the inventory is not added.
        QCOMPARE(devices.size(), 1);
        QCOMPARE(devices.at(0).name, QString("ORV_63K_7"));
        // The journal row for that device also carries the reported name.
        QCOMPARE(rows().at(0).name, QString("ORV_63K_7"));
    }
};

QTEST_GUILESS_MAIN(TestJournalWriter)
#include "tst_journalwriter.moc"
