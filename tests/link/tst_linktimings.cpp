/*
 * Checks how a program's two starting waits, the first-answer wait and the collect window, respond
 * to the ORVANE_TEST_LINK_TIMINGS environment variable. Each row starts a separate probe program
 * with the variable unset or set to the row's value, then compares the two numbers it prints with
 * the expected pair. The rows show that exactly two comma-separated values are needed, with spaces
 * around them allowed. Each value is judged on its own and replaces its wait only when it is a
 * number above zero and not longer than the real wait. Anything else leaves the real waits.
 */
#include "linktimings.h"

#include <QProcess>
#include <QtTest>

// The waits a program starts with, as ORVANE_TEST_LINK_TIMINGS may shorten
// them: a test's shorter waits are taken, and nothing else is.
class TestLinkTimings : public QObject
{
    Q_OBJECT

private slots:
    void startingWaits_data()
    {
        QTest::addColumn<QByteArray>("value"); // "unset": not in the environment
        QTest::addColumn<QString>("waits");

        const QString real = QStringLiteral("%1 %2")
                                 .arg(LinkTimings::kFirstAnswerMs)
                                 .arg(LinkTimings::kCollectWindowMs);
        QTest::newRow("unset") << QByteArray("unset") << real;
        QTest::newRow("empty") << QByteArray("") << real;
        QTest::newRow("both shorter") << QByteArray("1500,50") << QStringLiteral("1500 50");
        QTest::newRow("spaces") << QByteArray(" 1500 , 50 ") << QStringLiteral("1500 50");
        // Only the too-long first value is refused; the valid 50 is still taken.
        QTest::newRow("longer first answer refused")
            << QByteArray("9000,50") << QStringLiteral("%1 50").arg(LinkTimings::kFirstAnswerMs);
        QTest::newRow("longer window refused")
            << QByteArray("1500,900")
            << QStringLiteral("1500 %1").arg(LinkTimings::kCollectWindowMs);
        QTest::newRow("the real ones")
            << QByteArray(QByteArray::number(LinkTimings::kFirstAnswerMs) + ',' +
                          QByteArray::number(LinkTimings::kCollectWindowMs))
            << real;
        // Zero and negative values are refused, so both waits stay real.
        QTest::newRow("zero") << QByteArray("0,0") << real;
        QTest::newRow("negative") << QByteArray("-1,-1") << real;
        QTest::newRow("one value") << QByteArray("1500") << real;
        QTest::newRow("three values") << QByteArray("1500,50,10") << real;
        QTest::newRow("not numbers") << QByteArray("fast,faster") << real;
        QTest::newRow("one not a number")
            << QByteArray("1500,x") << QStringLiteral("1500 %1").arg(LinkTimings::kCollectWindowMs);
    }

    void startingWaits()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, waits);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removed first so that a value inherited from the test's own environment cannot reach the
        // unset row.
        env.remove(QStringLiteral("ORVANE_TEST_LINK_TIMINGS"));
        if (value != "unset")
            env.insert(QStringLiteral("ORVANE_TEST_LINK_TIMINGS"), QString::fromLatin1(value));
        QProcess probe;
        probe.setProcessEnvironment(env);
        // A fresh process is needed because the waits are fixed when a program starts.
        probe.start(QStringLiteral(LINK_TIMINGS_PROBE), QStringList());
        QVERIFY(probe.waitForFinished(10000));
        QCOMPARE(probe.exitCode(), 0);
        // Trimmed to drop the line end after the two numbers.
        QCOMPARE(QString::fromLatin1(probe.readAllStandardOutput()).trimmed(), waits);
    }
};

QTEST_GUILESS_MAIN(TestLinkTimings)
#include "tst_linktimings.moc"
