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

QTEST_GUILESS_MAIN(TestFleetWriters)
#include "tst_fleetwriters.moc"
