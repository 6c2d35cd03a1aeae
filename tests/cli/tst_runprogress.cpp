// The progress line of a run over many devices: counts, bytes and the time
// left as the devices' events arrive.
#include "runprogress.h"

#include <QtTest>

class TestRunProgress : public QObject
{
    Q_OBJECT

private slots:
    void line_data();
    void line();
    void bytesOfFilesAddUp();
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
    QTest::newRow("one of four ended after 10 s: 30 s left")
        << 4 << QList<Step>{{'s', "a", {}, 0}, {'s', "b", {}, 0}, {'o', "a", {}, 0}}
        << qint64(10000) << "1/4 done, 0 failed, 1 running, about 30 s left";
    QTest::newRow("a failure counts as ended and as failed")
        << 3 << QList<Step>{{'s', "a", {}, 0}, {'f', "a", {}, 0}, {'s', "b", {}, 0}}
        << qint64(60000) << "1/3 done, 1 failed, 1 running, about 2 min 0 s left";
    QTest::newRow("bytes of running and ended devices")
        << 2
        << QList<Step>{{'s', "a", {}, 0},
                       {'b', "a", "x.mp4", 1500000},
                       {'s', "b", {}, 0},
                       {'b', "b", "x.mp4", 500000},
                       {'o', "a", {}, 0}}
        << qint64(1000) << "1/2 done, 0 failed, 1 running, 2.0 MB sent, about 1 s left";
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
    QCOMPARE(run.bytes(), qint64(450));
    run.ended(QStringLiteral("a"), true);
    run.started(QStringLiteral("b"));
    run.sent(QStringLiteral("b"), QStringLiteral("one.mp4"), 400);
    QCOMPARE(run.bytes(), qint64(850));
    QCOMPARE(run.running(), 1);
    QCOMPARE(run.done(), 1);
}

void TestRunProgress::durationText_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("part of a second rounds up") << qint64(1) << "1 s";
    QTest::newRow("under a minute") << qint64(59000) << "59 s";
    QTest::newRow("minutes") << qint64(61000) << "1 min 1 s";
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
