// The progress line of a run over many devices: counts, bytes and the time
// left as the devices' events arrive.
#include "runprogress.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Feeds RunProgress the events of a run over several devices and checks its progress line, its
// byte count, and the duration text it uses for the time left.
class TestRunProgress : public QObject
{
    Q_OBJECT

private slots:
    void line_data();
    void line();
    void bytesOfFilesAddUp();
    void bytesFromWorkerEvents_data();
    void bytesFromWorkerEvents();
    void durationText_data();
    void durationText();
};

// A step: 's' started, 'b' bytes sent, 'o' ended ok, 'f' failed.
struct Step
{
    char what;
    QString device;
    QString file;
    qint64 bytes;
};
// Registering QList<Step> lets it be used as a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(QList<Step>)

void TestRunProgress::line_data()
{
    QTest::addColumn<int>("devices");
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing ended: no time left told")
        << 4 << QList<Step>{{'s', "a", {}, 0}, {'s', "b", {}, 0}} << qint64(5000)
        << "0/4 done, 0 failed, 2 running";
    // The expected estimate fits time per ended device times the devices not yet ended: 10000 ms /
    // 1 × 3 = 30 s.
    QTest::newRow("one of four ended after 10 s: 30 s left")
        << 4 << QList<Step>{{'s', "a", {}, 0}, {'s', "b", {}, 0}, {'o', "a", {}, 0}}
        << qint64(10000) << "1/4 done, 0 failed, 1 running, about 30 s left";
    // A failed device counts as ended in both "done" and "failed". That gives 60000 ms / 1 × 2 =
    // 120 s, shown as "2 min 0 s".
    QTest::newRow("a failure counts as ended and as failed")
        << 3 << QList<Step>{{'s', "a", {}, 0}, {'f', "a", {}, 0}, {'s', "b", {}, 0}}
        << qint64(60000) << "1/3 done, 1 failed, 1 running, about 2 min 0 s left";
    // Bytes sum over devices whether they are running or ended: 1500000 + 500000 = 2000000, shown
    // as "2.0 MB". The time left is 1000 ms / 1 × 1 = 1 s.
    QTest::newRow("bytes of running and ended devices")
        << 2
        << QList<Step>{{'s', "a", {}, 0},
                       {'b', "a", "x.mp4", 1500000},
                       {'s', "b", {}, 0},
                       {'b', "b", "x.mp4", 500000},
                       {'o', "a", {}, 0}}
        << qint64(1000) << "1/2 done, 0 failed, 1 running, 2.0 MB sent, about 1 s left";
    // With no devices left there is no estimate, so the line ends after the running count.
    QTest::newRow("all ended: nothing left to estimate")
        << 1 << QList<Step>{{'s', "a", {}, 0}, {'o', "a", {}, 0}} << qint64(1000)
        << "1/1 done, 0 failed, 0 running";
}

void TestRunProgress::line()
{
    QFETCH(int, devices);
    QFETCH(QList<Step>, steps);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, expected);
    // The run is created with the total device count, which becomes the denominator in
    // "done/total".
    RunProgress run(devices);
    for (const Step &step : steps) {
        if (step.what == 's')
            run.started(step.device);
        else if (step.what == 'b')
            run.sent(step.device, step.file, step.bytes);
        else
            run.ended(step.device, step.what == 'o');
    }
    QCOMPARE(run.line(elapsedMs), expected);
}

// Progress reports of one file replace each other; the next file's add to
// what the last one reached, and a device that ends keeps its bytes.
void TestRunProgress::bytesOfFilesAddUp()
{
    RunProgress run(2);
    run.started(QStringLiteral("a"));
    run.sent(QStringLiteral("a"), QStringLiteral("one.mp4"), 100);
    run.sent(QStringLiteral("a"), QStringLiteral("one.mp4"), 400);
    run.sent(QStringLiteral("a"), QStringLiteral("two.mp4"), 50);
    run.sent(QStringLiteral("a"), QStringLiteral("two.mp4"), -1); // not told: no change
    // The second "one.mp4" report replaces the first, giving 400. "two.mp4" adds 50 to that, and
    // the report of -1 leaves it unchanged: 400 + 50 = 450.
    QCOMPARE(run.bytes(), qint64(450));
    run.ended(QStringLiteral("a"), true);
    run.started(QStringLiteral("b"));
    run.sent(QStringLiteral("b"), QStringLiteral("one.mp4"), 400);
    // Device a keeps its 450 after ending, and device b adds 400: 450 + 400 = 850.
    QCOMPARE(run.bytes(), qint64(850));
    QCOMPARE(run.running(), 1);
    QCOMPARE(run.done(), 1);
}

// Worker event lines, as a worker writes them: a 1,000,000-byte file
// whose progress reports stop at 99 % (a percent rounded down, a report
// every few hundred milliseconds) still counts whole once the worker says
// it was sent, and a file that failed keeps only what went out.
void TestRunProgress::bytesFromWorkerEvents_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<qint64>("bytes");

    // Progress lines carry a cumulative byte count for one file. File lines carry the file's whole
    // size and its outcome.
    const QString progress = QStringLiteral(
        R"({"event":"progress","file":"%1","stage":"sending","percent":%2,"bytes":%3})");
    const QString file =
        QStringLiteral(R"({"event":"file","file":"/media/%1","sent_as":"%1","bytes":%2,)"
                       R"("sha256":"ab","result":"%3"})");
    // The 99 % report says 990000. The "sent" file event raises the count to the full 1000000
    // instead of adding to it.
    QTest::newRow("progress stops short, the file event completes it")
        << QStringList{progress.arg("a.mp4").arg(50).arg(500000),
                       progress.arg("a.mp4").arg(99).arg(990000),
                       file.arg("a.mp4").arg(1000000).arg("sent")}
        << qint64(1000000);
    QTest::newRow("a file too quick for any progress report")
        << QStringList{file.arg("a.mp4").arg(1000000).arg("sent")} << qint64(1000000);
    QTest::newRow("two files, each whole")
        << QStringList{progress.arg("a.mp4").arg(97).arg(970000),
                       file.arg("a.mp4").arg(1000000).arg("sent"),
                       progress.arg("b.mp4").arg(40).arg(200),
                       file.arg("b.mp4").arg(500).arg("sent")}
        << qint64(1000500);
    // A "failed" outcome keeps the 400000 from the last progress report and does not take the
    // file's full size.
    QTest::newRow("a failed file keeps what went out")
        << QStringList{progress.arg("a.mp4").arg(40).arg(400000),
                       file.arg("a.mp4").arg(1000000).arg("failed")}
        << qint64(400000);
    QTest::newRow("a kept file sends nothing")
        << QStringList{file.arg("a.mp4").arg(1000000).arg("skipped")} << qint64(0);
    // A converting report has no bytes field, so only the sent file's 1000 bytes count.
    QTest::newRow("converting reports carry no bytes")
        << QStringList{R"({"event":"progress","file":"a.mp4","stage":"converting","percent":50})",
                       file.arg("a.mp4").arg(1000).arg("sent")}
        << qint64(1000);
}

void TestRunProgress::bytesFromWorkerEvents()
{
    QFETCH(QStringList, lines);
    QFETCH(qint64, bytes);
    RunProgress run(1);
    run.started(QStringLiteral("d"));
    for (const QString &line : lines) {
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
        QVERIFY2(document.isObject(), qPrintable(line));
        // Every line goes to the same device, which must have been started first.
        run.event(QStringLiteral("d"), document.object());
    }
    QCOMPARE(run.bytes(), bytes);
    // A device that ends keeps what it sent.
    run.ended(QStringLiteral("d"), true);
    QCOMPARE(run.bytes(), bytes);
}

void TestRunProgress::durationText_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    // Any part of a second rounds up, so 1 ms is shown as "1 s".
    QTest::newRow("part of a second rounds up") << qint64(1) << "1 s";
    QTest::newRow("under a minute") << qint64(59000) << "59 s";
    QTest::newRow("minutes") << qint64(61000) << "1 min 1 s";
    // 3720000 ms is 1 h 2 min. Once there are hours, the seconds are left out.
    QTest::newRow("hours") << qint64(3600000 + 120000) << "1 h 2 min";
}

void TestRunProgress::durationText()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(RunProgress::durationText(ms), text);
}

QTEST_GUILESS_MAIN(TestRunProgress)
#include "tst_runprogress.moc"
