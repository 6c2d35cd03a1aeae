#include "fleetdatabase.h"
#include "inventory.h"
#include "journal.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// The window and several orvane-cli runs write to one database at once:
// every row of every writer must be there afterwards.
class TestFleetWriters : public QObject
{
    Q_OBJECT

private slots:
    void concurrentWritersLoseNothing();
    void keptConnectionSeesOtherProcessesWrites();
};

void TestFleetWriters::concurrentWritersLoseNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("orvane/fleet.sqlite"));
    const int count = 150;
    const QStringList writers{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};

    // Two processes, both creating the file at once, and a thread of this
    // one with its own connection.
    QList<QProcess *> processes;
    for (int i = 0; i < 2; ++i) {
        auto *process = new QProcess(this);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(FLEET_WRITER_PATH),
                       {path, writers.at(i), QString::number(count)});
        processes.append(process);
    }
    QString threadFailure;
    QThread *thread = QThread::create([&]() {
        FleetDatabase db(path);
        StoreResult result = db.open();
        Journal journal(db);
        Inventory inventory(db);
        for (int i = 1; result.ok() && i <= count; ++i) {
            JournalEntry entry;
            entry.device = writers.at(2);
            entry.name = QString::number(i);
            entry.command = QStringLiteral("use");
            entry.result = QString::fromLatin1(JournalEntry::kChanged);
            QVector<JournalEntry> rows{entry};
            result = journal.append(rows);
            DeviceRecord record;
            record.address = QStringLiteral("c-%1").arg(i);
            if (result.ok() && !inventory.add(record).ok())
                result = {StoreCode::Failed, QStringLiteral("inventory add failed")};
        }
        threadFailure = result.reason;
    });
    thread->start();
    for (QProcess *process : qAsConst(processes)) {
        QVERIFY(process->waitForFinished(120000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
    }
    QVERIFY(thread->wait(120000));
    delete thread;
    QCOMPARE(threadFailure, QString());

    FleetDatabase db(path);
    QVERIFY(db.open().ok());
    QVector<JournalEntry> rows;
    QVERIFY(Journal(db).read({}, {}, rows).ok());
    QCOMPARE(rows.size(), count * writers.size());
    QSet<QString> seen;
    for (const JournalEntry &row : qAsConst(rows))
        seen.insert(row.device + QLatin1Char('/') + row.name);
    QCOMPARE(seen.size(), count * writers.size());
    QVector<DeviceRecord> devices;
    QVERIFY(Inventory(db).list(devices).ok());
    QCOMPARE(devices.size(), count * writers.size());
}

// The window keeps one connection open while it opens and closes others for
// a moment (a row of its pages) and orvane-cli runs come and go. A closing
// run must never take itself for the last user of the file and remove the
// write-ahead log under the kept connection: that one would then read an
// old state for ever, and what it writes would be lost.
void TestFleetWriters::keptConnectionSeesOtherProcessesWrites()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("orvane/fleet.sqlite"));
    FleetDatabase kept(path);
    QVERIFY(kept.open().ok());
    const int count = 5;
    for (const QString &writer : {QStringLiteral("first"), QStringLiteral("second")}) {
        {
            FleetDatabase moment(path);
            QVERIFY(moment.open().ok());
        }
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(FLEET_WRITER_PATH), {path, writer, QString::number(count)});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QVector<JournalEntry> rows;
        QVERIFY(Journal(kept).read({writer}, {}, rows).ok());
        QCOMPARE(rows.size(), count);
    }
    QVector<JournalEntry> mine(1);
    mine[0].device = QStringLiteral("kept");
    mine[0].command = QStringLiteral("use");
    QVERIFY(Journal(kept).append(mine).ok());
    FleetDatabase later(path);
    QVERIFY(later.open().ok());
    QVector<JournalEntry> rows;
    QVERIFY(Journal(later).read({QStringLiteral("kept")}, {}, rows).ok());
    QCOMPARE(rows.size(), 1);
}

QTEST_GUILESS_MAIN(TestFleetWriters)
#include "tst_fleetwriters.moc"
