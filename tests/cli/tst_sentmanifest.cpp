/*
 * Records deploy results into a SentManifest and reads them back through a fresh instance, as a
 * later run would. A file counts as recorded for a device only when its name, size and hash match
 * a file that result reported as sent. Skipped files, failed files and checking runs record
 * nothing. The test also writes journal rows directly and asks the manifest which devices had
 * their last run of a command fail. The database lives under a temporary XDG data directory that
 * is shared by every row.
 */
#include "fleetdatabase.h"
#include "journal.h"
#include "journalentry.h"
#include "sentmanifest.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

// The parent's manifest: what a deploy reports sent is what counts as there
// next time, content and all; and the devices whose last run failed.
class TestSentManifest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mData;

    // Builds a deploy result for one device. With check set, it is marked as a checking run.
    static QJsonObject result(const QString &device, const QJsonArray &files, bool check = false)
    {
        QJsonObject r{{"device", device}, {"command", "deploy"}, {"ok", true}, {"files", files}};
        if (check)
            r.insert("check", true);
        return r;
    }
    static QJsonObject file(const QString &name, const QString &outcome, qint64 bytes,
                            const QString &sha)
    {
        // The size is stored as a double because JSON numbers are doubles.
        return {{"sent_as", name}, {"result", outcome}, {"bytes", double(bytes)}, {"sha256", sha}};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mData.isValid());
        qputenv("XDG_DATA_HOME", mData.path().toUtf8());
    }

    void sentFilesAreRecorded_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QByteArray>("sha");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("sent") << "10.1.0.1"
                              << "promo.mp4" << qint64(300) << QByteArray("aa11") << true;
        QTest::newRow("hash in capitals")
            << "10.1.0.1"
            << "promo.mp4" << qint64(300) << QByteArray("AA11") << true;
        QTest::newRow("other content") << "10.1.0.1"
                                       << "promo.mp4" << qint64(300) << QByteArray("bb22") << false;
        QTest::newRow("other size") << "10.1.0.1"
                                    << "promo.mp4" << qint64(301) << QByteArray("aa11") << false;
        QTest::newRow("other device") << "10.1.0.2"
                                      << "promo.mp4" << qint64(300) << QByteArray("aa11") << false;
        QTest::newRow("skipped is not recorded")
            << "10.1.0.1"
            << "kept.mp4" << qint64(5) << QByteArray("cc33") << false;
        QTest::newRow("failed is not recorded")
            << "10.1.0.1"
            << "refused.mp4" << qint64(7) << QByteArray("dd44") << false;
        // The third device's only result is a checking run, so even a matching name, size and hash
        // is not recorded.
        QTest::newRow("a check records nothing")
            << "10.1.0.3"
            << "promo.mp4" << qint64(300) << QByteArray("aa11") << false;
    }

    void sentFilesAreRecorded()
    {
        QFETCH(QString, device);
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QByteArray, sha);
        QFETCH(bool, recorded);
        {
            SentManifest store;
            QVERIFY2(store.isOpen(), qPrintable(store.reason()));
            // Every row records the same results into the shared database and expects an empty
            // string, which means no error.
            const QString error =
                store.record({result("10.1.0.1", {file("promo.mp4", "sent", 300, "aa11"),
                                                  file("kept.mp4", "skipped", 5, "cc33"),
                                                  file("refused.mp4", "failed", 7, "dd44")}),
                              result("10.1.0.3", {file("promo.mp4", "sent", 300, "aa11")}, true)});
            QCOMPARE(error, QString());
        }
        // Read back by another run.
        SentManifest later;
        // The row's device, name, size and hash are looked up as a later run would look them up.
        // "AA11" matching "aa11" shows that hashes are compared without regard to case.
        QCOMPARE(later.recorded(device, name, size, sha), recorded);
    }

    void lastFailedDevices()
    {
        {
            FleetDatabase db;
            QVERIFY(db.open().ok());
            QVector<JournalEntry> rows;
            // Each row has an error text, but whether it counts as failed comes from "ok".
            const auto row = [](const QString &device, const QString &command, bool ok) {
                return JournalEntry::fromResult(
                    {{"device", device}, {"command", command}, {"ok", ok}, {"error", "x"}},
                    JournalEntry::kCli);
            };
            // The first device fails and then succeeds, and the second succeeds and then fails.
            // The third failed only a "use" command, and the fourth has no rows at all.
            rows << row("10.2.0.1", "deploy", false) << row("10.2.0.1", "deploy", true)
                 << row("10.2.0.2", "deploy", true) << row("10.2.0.2", "deploy", false)
                 << row("10.2.0.3", "use", false);
            QVERIFY(Journal(db).append(rows).ok());
        }
        SentManifest store;
        QString error;
        // Only the most recent "deploy" row of each device decides, so only the second device is
        // expected. Rows for other commands are ignored.
        QCOMPARE(
            store.lastFailed({"10.2.0.1", "10.2.0.2", "10.2.0.3", "10.2.0.4"}, "deploy", error),
            QStringList{"10.2.0.2"});
        QCOMPARE(error, QString());
    }
};

QTEST_GUILESS_MAIN(TestSentManifest)
#include "tst_sentmanifest.moc"
