/*
 * Exercises the fleet journal and the file manifest against a real FleetDatabase file, which
 * init() creates in a fresh temporary directory before each test function and cleanup() deletes
 * afterwards, so every test starts from an empty database. Journal rows are built either by the
 * row() helper or by JournalEntry::fromResult. They are written with append and read back through
 * read, newest, lastRun and lastChange. commands() flattens what comes back into "device command"
 * strings, so the order of returned rows can be compared as one list. The last test records, looks
 * up, replaces and forgets per-device file entries through Manifest on the same database.
 */
#include "fleetdatabase.h"
#include "journal.h"
#include "manifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A parse error yields an empty object, so a mistyped literal shows up as an empty before value
// rather than as a failure here.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Stamps the entry as written by the command-line program; id, user, name and reason are not
// touched here, so tests that need them set them afterwards.
JournalEntry row(const QString &device, const QString &command, const char *result,
                 const QDateTime &time, const QJsonObject &before = {})
{
    JournalEntry entry;
    entry.device = device;
    entry.command = command;
    entry.result = QString::fromLatin1(result);
    entry.time = time;
    entry.before = before;
    entry.program = QString::fromLatin1(JournalEntry::kCli);
    return entry;
}

QStringList commands(const QVector<JournalEntry> &rows)
{
    QStringList list;
    for (const JournalEntry &entry : rows)
        list << entry.device + QLatin1Char(' ') + entry.command;
    return list;
}

// Fixed UTC base time; the rows below sit at offsets of whole seconds or a day from it, so the
// since bounds and the time round trip compare exactly.
const QDateTime kMorning(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);

} // namespace

class TestJournal : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowFromResult_data();
    void rowFromResult();
    void readsBySelectionAndTime_data();
    void readsBySelectionAndTime();
    void newestOfTheSelection_data();
    void newestOfTheSelection();
    void lastRunAndLastChange();
    void jsonHasEveryField();
    void manifestRecordsAndReplaces();

private:
    // Both are recreated for each test function, and each is reset to null after deletion.
    QTemporaryDir *mDir = nullptr;
    FleetDatabase *mDb = nullptr;
};

void TestJournal::init()
{
    mDir = new QTemporaryDir;
    QVERIFY(mDir->isValid());
    mDb = new FleetDatabase(mDir->filePath(QStringLiteral("fleet.sqlite")));
    QVERIFY(mDb->open().ok());
}

void TestJournal::cleanup()
{
    // The database is deleted before the temporary directory that holds its file.
    delete mDb;
    mDb = nullptr;
    delete mDir;
    mDir = nullptr;
}

void TestJournal::rowFromResult_data()
{
    // Each row feeds one result object and states the outcome, reason and before in_use value that
    // the stored entry must carry.
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("beforeInUse");

    QTest::newRow("changed") << QByteArray(R"({"schema":1,"command":"use","device":"10.0.0.1",
        "name":"LED-1","ok":true,"changed":true,"error":"",
        "diff":{"before":{"in_use":"old.txt"},"after":{"in_use":"new.txt"}}})")
                             << "changed"
                             << ""
                             << "old.txt";
    QTest::newRow("unchanged") << QByteArray(R"({"command":"use","device":"10.0.0.1","name":"LED-1",
        "ok":true,"changed":false,"error":""})")
                               << "unchanged"
                               << ""
                               << "";
    // ok true without a changed field still maps to the changed outcome; with no diff, before
    // stays empty, so its in_use reads as an empty string.
    QTest::newRow("no changed field counts as a change")
        << QByteArray(
               R"({"command":"use","device":"10.0.0.1","name":"LED-1","ok":true,"error":""})")
        << "changed"
        << ""
        << "";
    // ok false outweighs everything else and the error text becomes the reason, while before still
    // comes from diff.before.
    QTest::newRow("failed") << QByteArray(R"({"command":"use","device":"10.0.0.1","name":"LED-1",
        "ok":false,"changed":false,"error":"connection refused by 10.0.0.1:8000",
        "diff":{"before":{"in_use":"old.txt"},"after":{"in_use":"old.txt"}}})")
                            << "failed"
                            << "connection refused by 10.0.0.1:8000"
                            << "old.txt";
}

void TestJournal::rowFromResult()
{
    QFETCH(QByteArray, result);
    QFETCH(QString, outcome);
    QFETCH(QString, reason);
    QFETCH(QString, beforeInUse);
    const QJsonObject object = QJsonDocument::fromJson(result).object();
    QVERIFY(!object.isEmpty());
    // fromResult fills the entry from the object plus the program tag given here; append takes the
    // vector by reference and writes the assigned id back, which the id comparison below relies
    // on.
    QVector<JournalEntry> rows{JournalEntry::fromResult(object, JournalEntry::kWindow)};
    Journal journal(*mDb);
    QVERIFY(journal.append(rows).ok());

    QVector<JournalEntry> read;
    // An empty device list and an invalid time put no bound on the read.
    QVERIFY(journal.read({}, {}, read).ok());
    QCOMPARE(read.size(), 1);
    const JournalEntry &entry = read.at(0);
    QCOMPARE(entry.id, rows.at(0).id);
    QCOMPARE(entry.device, QStringLiteral("10.0.0.1"));
    QCOMPARE(entry.name, QStringLiteral("LED-1"));
    QCOMPARE(entry.command, QStringLiteral("use"));
    QCOMPARE(entry.program, QStringLiteral("window"));
    // The user comes from the operating-system account, as no user field is present in the result
    // objects.
    QCOMPARE(entry.user, JournalEntry::osUser());
    QVERIFY(!entry.user.isEmpty());
    QCOMPARE(entry.result, outcome);
    QCOMPARE(entry.reason, reason);
    QCOMPARE(entry.before.value("in_use").toString(), beforeInUse);
    // The entry's time is the moment of fromResult, not anything in the result, so only a minute
    // of slack is allowed.
    QVERIFY(qAbs(entry.time.secsTo(QDateTime::currentDateTimeUtc())) < 60);
}

void TestJournal::readsBySelectionAndTime_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QDateTime>("since");
    QTest::addColumn<QStringList>("expected");

    // Listed in id order, which read keeps: both deploys at the base time, then use one hour later
    // and set two hours later.
    const QStringList every{"10.0.0.1 deploy", "10.0.0.2 deploy", "10.0.0.1 use", "10.0.0.2 set"};
    QTest::newRow("everything") << QStringList() << QDateTime() << every;
    QTest::newRow("one device") << QStringList{"10.0.0.2"} << QDateTime()
                                << QStringList{"10.0.0.2 deploy", "10.0.0.2 set"};
    // The bound is inclusive: the use row, stamped exactly one hour after the base time, is
    // returned.
    QTest::newRow("since, inclusive")
        << QStringList() << kMorning.addSecs(3600) << QStringList{"10.0.0.1 use", "10.0.0.2 set"};
    QTest::newRow("device and since")
        << QStringList{"10.0.0.1"} << kMorning.addSecs(60) << QStringList{"10.0.0.1 use"};
    QTest::newRow("after the last") << QStringList() << kMorning.addDays(1) << QStringList();
    QTest::newRow("unknown device") << QStringList{"10.0.0.9"} << QDateTime() << QStringList();
}

void TestJournal::readsBySelectionAndTime()
{
    QFETCH(QStringList, devices);
    QFETCH(QDateTime, since);
    QFETCH(QStringList, expected);
    Journal journal(*mDb);
    // Two batches, as the program writes them.
    QVector<JournalEntry> first{row("10.0.0.1", "deploy", JournalEntry::kChanged, kMorning),
                                row("10.0.0.2", "deploy", JournalEntry::kFailed, kMorning)};
    QVector<JournalEntry> second{
        row("10.0.0.1", "use", JournalEntry::kChanged, kMorning.addSecs(3600)),
        row("10.0.0.2", "set", JournalEntry::kUnchanged, kMorning.addSecs(7200))};
    QVERIFY(journal.append(first).ok());
    QVERIFY(journal.append(second).ok());
    // Ids grow across separate append calls as well as within one batch.
    QVERIFY(first.at(0).id < first.at(1).id && first.at(1).id < second.at(0).id);
    QVector<JournalEntry> read;
    QVERIFY(journal.read(devices, since, read).ok());
    QCOMPARE(commands(read), expected);
    // Re-checks the time bound on every returned row, independently of the expected list.
    for (const JournalEntry &entry : qAsConst(read))
        QVERIFY(!since.isValid() || entry.time >= since);
}

void TestJournal::newestOfTheSelection_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("two devices, newest first, across both")
        << QStringList{"10.0.0.1", "10.0.0.2"} << 10
        << QStringList{"10.0.0.2 set", "10.0.0.1 use", "10.0.0.2 deploy", "10.0.0.1 deploy"};
    QTest::newRow("the limit keeps the newest of all")
        << QStringList{"10.0.0.1", "10.0.0.2"} << 3
        << QStringList{"10.0.0.2 set", "10.0.0.1 use", "10.0.0.2 deploy"};
    QTest::newRow("one device") << QStringList{"10.0.0.1"} << 10
                                << QStringList{"10.0.0.1 use", "10.0.0.1 deploy"};
    QTest::newRow("a device named twice counts once")
        << QStringList{"10.0.0.1", "10.0.0.1"} << 10
        << QStringList{"10.0.0.1 use", "10.0.0.1 deploy"};
    // Unlike read, an empty device list selects nothing here.
    QTest::newRow("none selected") << QStringList() << 10 << QStringList();
    QTest::newRow("unknown device") << QStringList{"10.0.0.9"} << 10 << QStringList();
}

void TestJournal::newestOfTheSelection()
{
    QFETCH(QStringList, devices);
    QFETCH(int, limit);
    QFETCH(QStringList, expected);
    Journal journal(*mDb);
    // The ids decide the order, not the clocks of the writers.
    QVector<JournalEntry> rows{
        row("10.0.0.1", "deploy", JournalEntry::kChanged, kMorning.addSecs(60)),
        row("10.0.0.2", "deploy", JournalEntry::kFailed, kMorning),
        row("10.0.0.3", "use", JournalEntry::kChanged, kMorning),
        row("10.0.0.1", "use", JournalEntry::kChanged, kMorning),
        row("10.0.0.2", "set", JournalEntry::kUnchanged, kMorning)};
    QVERIFY(journal.append(rows).ok());
    QVector<JournalEntry> read;
    QVERIFY(journal.newest(devices, limit, read).ok());
    QCOMPARE(commands(read), expected);
}

void TestJournal::lastRunAndLastChange()
{
    Journal journal(*mDb);
    const QJsonObject inUseA = json(R"({"in_use":"a.txt"})");
    const QJsonObject inUseB = json(R"({"in_use":"b.txt"})");
    QVector<JournalEntry> rows{
        row("10.0.0.1", "deploy", JournalEntry::kChanged, kMorning, inUseA),
        row("10.0.0.1", "deploy", JournalEntry::kFailed, kMorning.addSecs(1), inUseB),
        row("10.0.0.1", "use", JournalEntry::kChanged, kMorning.addSecs(2), inUseB),
        row("10.0.0.1", "set", JournalEntry::kChanged, kMorning.addSecs(3),
            json(R"({"brightness":4})")),
        row("10.0.0.1", "use", JournalEntry::kUnchanged, kMorning.addSecs(4), inUseA),
        row("10.0.0.2", "deploy", JournalEntry::kChanged, kMorning.addSecs(5), inUseA),
    };
    QVERIFY(journal.append(rows).ok());

    std::optional<JournalEntry> found;
    // lastRun picks the newest row for this device and command whatever its result, so the failed
    // deploy at position 1 wins over the changed one at position 0.
    QVERIFY(journal.lastRun("10.0.0.1", "deploy", found).ok());
    QVERIFY(found);
    QCOMPARE(found->id, rows.at(1).id);
    QCOMPARE(found->result, QStringLiteral("failed"));
    // No match leaves found empty even though it held a row from the previous call, and the call
    // still reports ok.
    QVERIFY(journal.lastRun("10.0.0.2", "use", found).ok());
    QVERIFY(!found);

    // The last change of any kind, then the last one that replaced the
    // playlist in use: failures and runs that changed nothing do not count.
    QVERIFY(journal.lastChange("10.0.0.1", QString(), found).ok());
    QVERIFY(found);
    // Position 4 is newer but unchanged, so the brightness change at position 3 is the last change
    // of any kind.
    QCOMPARE(found->id, rows.at(3).id);
    QVERIFY(journal.lastChange("10.0.0.1", "in_use", found).ok());
    QVERIFY(found);
    // Scanning from the newest, position 4 is unchanged and the before of position 3 holds only
    // brightness, so position 2 is the match.
    QCOMPARE(found->id, rows.at(2).id);
    QCOMPARE(found->before.value("in_use").toString(), QStringLiteral("b.txt"));
    // A device with no rows at all gives an empty result, not an error.
    QVERIFY(journal.lastChange("10.0.0.3", "in_use", found).ok());
    QVERIFY(!found);
}

void TestJournal::jsonHasEveryField()
{
    JournalEntry entry =
        row("10.0.0.1", "use", JournalEntry::kFailed, kMorning, json(R"({"in_use":"a.txt"})"));
    entry.user = "ops";
    entry.name = "LED-1";
    entry.reason = "no answer within 5 s";
    const QJsonObject object = entry.toJson();
    QStringList keys = object.keys();
    keys.sort();
    // For this entry, toJson writes exactly these ten keys and no id; after is present although it
    // was never set.
    QCOMPARE(keys, (QStringList{"after", "before", "command", "device", "name", "program", "reason",
                                "result", "time", "user"}));
    const QString time = object.value("time").toString();
    // The hour and the offset are left open, so the time may be written with a UTC offset or with
    // Z; the round trip below checks that the instant itself is kept.
    QVERIFY2(
        QRegularExpression("^2026-12-01T\\d\\d:00:00([+-]\\d\\d:\\d\\d|Z)$").match(time).hasMatch(),
        qPrintable(time));
    QCOMPARE(QDateTime::fromString(time, Qt::ISODate), kMorning);
    QCOMPARE(object.value("before").toObject().value("in_use").toString(), QStringLiteral("a.txt"));
    QCOMPARE(object.value("reason").toString(), entry.reason);
}

void TestJournal::manifestRecordsAndReplaces()
{
    Manifest manifest(*mDb);
    // Sixty-four hex characters, the length of a SHA-256 digest in hex.
    const QString hashA(64, QLatin1Char('a'));
    const QString hashB(64, QLatin1Char('b'));
    // The first entry's hash is passed in upper case, and the logo entry has no time, to test how
    // record normalises both.
    QVERIFY(manifest
                .record({{"10.0.0.1", "promo.mp4", 405053, hashA.toUpper(), kMorning},
                         {"10.0.0.1", "logo.mp4", 4902, hashB, QDateTime()},
                         {"10.0.0.2", "promo.mp4", 405053, hashA, kMorning}})
                .ok());
    std::optional<ManifestEntry> entry;
    QVERIFY(manifest.lookup("10.0.0.1", "promo.mp4", entry).ok());
    QVERIFY(entry);
    // Hashes are kept in one case so that they compare as text.
    QCOMPARE(*entry, (ManifestEntry{"10.0.0.1", "promo.mp4", 405053, hashA, kMorning}));
    QVERIFY(manifest.lookup("10.0.0.1", "logo.mp4", entry).ok());
    // An invalid time given to record comes back valid from lookup.
    QVERIFY(entry && entry->time.isValid());

    // The same name sent again with other content replaces the entry, for
    // that device only.
    QVERIFY(manifest.record({{"10.0.0.1", "promo.mp4", 405099, hashB, kMorning.addDays(1)}}).ok());
    QVERIFY(manifest.lookup("10.0.0.1", "promo.mp4", entry).ok());
    QCOMPARE(entry->sha256, hashB);
    QCOMPARE(entry->size, qint64(405099));
    QVERIFY(manifest.lookup("10.0.0.2", "promo.mp4", entry).ok());
    QCOMPARE(entry->sha256, hashA);

    // forget removes one name for one device; a later lookup still reports ok but finds no entry.
    QVERIFY(manifest.forget("10.0.0.1", "logo.mp4").ok());
    QVERIFY(manifest.lookup("10.0.0.1", "logo.mp4", entry).ok());
    QVERIFY(!entry);
    QVector<ManifestEntry> all;
    QVERIFY(manifest.entries("10.0.0.1", all).ok());
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.at(0).name, QStringLiteral("promo.mp4"));
}

// Runs the slots under a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
