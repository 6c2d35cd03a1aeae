/*
 * Drives RolloutPolicy through a simulated rollout and checks which devices it starts, how many
 * had already ended before each start, and the reason it gives for every device left unstarted. On
 * each pass, play() calls next() with the running count and the job limit until it returns a
 * negative index. It then ends the oldest running device, reporting failure for indices in the
 * failing set, and repeats until nothing is running. names() labels devices d0, d1 and so on,
 * which is how the reason texts quote them.
 */
#include "rolloutpolicy.h"

#include <QQueue>
#include <QtTest>

// Which devices a rollout starts, and when: played against a simulated run
// in which devices end in the order they started.
class TestRolloutPolicy : public QObject
{
    Q_OBJECT

private slots:
    void rollout_data();
    void rollout();
    void reasonNamesTheCanary();
};

namespace {

struct Run
{
    QList<int> started;
    // For each started device: how many devices had ended when it started.
    QList<int> endedBefore;
};

Run play(RolloutPolicy &policy, int devices, int jobs, const QSet<int> &failing)
{
    Run run;
    QQueue<int> running;
    int ended = 0;
    // Each pass that finds devices running ends one of them, so a run stops long before this cap;
    // the cap only stops a policy that never stops starting devices.
    for (int guard = 0; guard < 10 * devices + 10; ++guard) {
        int index = -1;
        while ((index = policy.next(running.size(), jobs)) >= 0) {
            run.started.append(index);
            run.endedBefore.append(ended);
            running.enqueue(index);
        }
        if (running.isEmpty())
            break;
        const int done = running.dequeue();
        // The count goes up before ended() is called, so any device started on the next pass
        // records this end.
        ++ended;
        policy.ended(done, !failing.contains(done));
    }
    return run;
}

QStringList names(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("d%1").arg(i);
    return out;
}

} // namespace

void TestRolloutPolicy::rollout_data()
{
    QTest::addColumn<int>("devices");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("canary");
    QTest::addColumn<int>("batch");
    QTest::addColumn<int>("maxFail");
    QTest::addColumn<QList<int>>("failing");
    QTest::addColumn<QList<int>>("started");
    // How many devices must have ended before each started device began.
    QTest::addColumn<QList<int>>("endedBefore");
    QTest::addColumn<QString>("reasonPart");

    // With three jobs, d0 to d2 start at once; each end frees one slot, so d3 starts after one end
    // and d4 after two. With max-fail -1, the failure of d1 halts nothing.
    QTest::newRow("no options: all at once up to jobs")
        << 5 << 3 << 0 << 0 << -1 << QList<int>{1} << QList<int>{0, 1, 2, 3, 4}
        << QList<int>{0, 0, 0, 1, 2} << QString();
    QTest::newRow("canary fails: nothing else starts")
        << 6 << 4 << 2 << 0 << -1 << QList<int>{1} << QList<int>{0, 1} << QList<int>{0, 0}
        << QStringLiteral("canary device d1 failed");
    // Two canaries, d0 and d1, start alone, and d2 to d4 start only once both have ended, hence 2
    // for each of them.
    QTest::newRow("canary passes: the rest after both ended")
        << 5 << 4 << 2 << 0 << -1 << QList<int>{} << QList<int>{0, 1, 2, 3, 4}
        << QList<int>{0, 0, 2, 2, 2} << QString();
    QTest::newRow("failure after the canary does not stop the rest")
        << 4 << 1 << 1 << 0 << -1 << QList<int>{2} << QList<int>{0, 1, 2, 3}
        << QList<int>{0, 1, 2, 3} << QString();
    // Batches of two: d0 and d1 start first, d2 and d3 wait until both have ended, and d4 waits
    // for all four.
    QTest::newRow("batches wait for the group before")
        << 5 << 4 << 0 << 2 << -1 << QList<int>{} << QList<int>{0, 1, 2, 3, 4}
        << QList<int>{0, 0, 2, 2, 4} << QString();
    // Canary d0 first, then batches of two after it: d1 and d2 wait for one end, d3 and d4 for
    // three.
    QTest::newRow("canary then batches")
        << 5 << 4 << 1 << 2 << -1 << QList<int>{} << QList<int>{0, 1, 2, 3, 4}
        << QList<int>{0, 1, 1, 3, 3} << QString();
    QTest::newRow("max-fail 0 stops at the first failure")
        << 5 << 1 << 0 << 0 << 0 << QList<int>{1} << QList<int>{0, 1} << QList<int>{0, 1}
        << QStringLiteral("--max-fail 0%");
    // With one job: when d1 fails, 1 of 2 ended is 50 percent, which is not above the limit, so d2
    // starts; when d2 fails, 2 of 3 is above it, so d3 and d4 are refused.
    QTest::newRow("max-fail 50: half failed is not above it")
        << 5 << 1 << 0 << 0 << 50 << QList<int>{1, 2} << QList<int>{0, 1, 2} << QList<int>{0, 1, 2}
        << QStringLiteral("2 of 3 devices that ended failed");
    // d0 to d2 are all running when d0 fails; they still finish, but d3 to d5 never start.
    QTest::newRow("max-fail: running devices finish, no new one starts")
        << 6 << 3 << 0 << 0 << 0 << QList<int>{0} << QList<int>{0, 1, 2} << QList<int>{0, 0, 0}
        << QStringLiteral("--max-fail 0%");
    QTest::newRow("max-fail 100 never stops")
        << 3 << 1 << 0 << 0 << 100 << QList<int>{0, 1, 2} << QList<int>{0, 1, 2}
        << QList<int>{0, 1, 2} << QString();
    // Five canaries for two devices: both start before any has ended and nothing is held back.
    QTest::newRow("canary larger than the selection")
        << 2 << 4 << 5 << 0 << -1 << QList<int>{} << QList<int>{0, 1} << QList<int>{0, 0}
        << QString();
}

void TestRolloutPolicy::rollout()
{
    QFETCH(int, devices);
    QFETCH(int, jobs);
    QFETCH(int, canary);
    QFETCH(int, batch);
    QFETCH(int, maxFail);
    QFETCH(QList<int>, failing);
    QFETCH(QList<int>, started);
    QFETCH(QList<int>, endedBefore);
    QFETCH(QString, reasonPart);

    RolloutPolicy policy(names(devices), RolloutPolicy::Options{canary, batch, maxFail});
    const QSet<int> failSet(failing.begin(), failing.end());
    const Run run = play(policy, devices, jobs, failSet);
    QCOMPARE(run.started, started);
    QCOMPARE(run.endedBefore, endedBefore);
    // The policy must report finished once the simulation stops, whether the rollout completed or
    // was halted.
    QVERIFY(policy.finished());
    for (int i = 0; i < devices; ++i) {
        const QString reason = policy.notStartedReason(i);
        if (started.contains(i)) {
            QVERIFY2(reason.isEmpty(), qPrintable(reason));
        } else {
            QVERIFY2(reason.startsWith(QLatin1String("not started: ")), qPrintable(reason));
            QVERIFY2(reason.contains(reasonPart), qPrintable(reason));
        }
    }
}

void TestRolloutPolicy::reasonNamesTheCanary()
{
    RolloutPolicy policy({"10.1.0.1", "10.1.0.2", "10.1.0.3"}, RolloutPolicy::Options{1, 0, -1});
    // With nothing running, the first call starts the canary, index 0.
    QCOMPARE(policy.next(0, 4), 0);
    // The rest waits for the canary, even with free jobs.
    QCOMPARE(policy.next(1, 4), -1);
    QVERIFY(!policy.finished());
    // Failing the canary while nothing else runs ends the rollout at once, and the reason quotes
    // the canary by the name it was given.
    policy.ended(0, false);
    QCOMPARE(policy.next(0, 4), -1);
    QVERIFY(policy.finished());
    QCOMPARE(policy.notStartedReason(0), QString());
    QCOMPARE(policy.notStartedReason(2),
             QStringLiteral("not started: the canary device 10.1.0.1 failed"));
}

QTEST_GUILESS_MAIN(TestRolloutPolicy)
#include "tst_rolloutpolicy.moc"
