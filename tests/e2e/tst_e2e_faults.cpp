#include "connectresult.h"
#include "e2e.h"
#include "maincontroller.h"
#include "netnsguard.h"
#include "processstats.h"
#include "simprocess.h"
#include "uploadresult.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

// The whole program against a simulated device that misbehaves: nothing may
// hang, grow without bound, or report a failure as success.
class TestE2eFaults : public QObject
{
    Q_OBJECT

private slots:
    void peerClosesEveryConnectionAtOnce()
    {
        SimProcess sim;
        MainController *c = MainController::getInstance();
        const int ret =
            E2e::startAndConnect(sim, c, "192.168.2.1", "63K", {"--fault", "accept-close"});
        QVERIFY2(ret == 3 || ret == 5, qPrintable(QString::number(ret)));

        const QString a = E2e::writeFile(QStringLiteral("first.bin"), QByteArray(300000, 'a'));
        const QString b = E2e::writeFile(QStringLiteral("second.bin"), "b");
        const auto reports = E2e::upload(c, {a, b});
        QVERIFY(reports.contains(QList<QVariant>{a, 100, int(UploadResult::NotSent)}));
        QVERIFY(reports.contains(QList<QVariant>{b, 100, int(UploadResult::NotSent)}));
        QVERIFY(!reports.contains(QList<QVariant>{a, 100, int(UploadResult::Sent)}));
        QVERIFY(!reports.contains(QList<QVariant>{b, 100, int(UploadResult::Sent)}));
    }

    // Every answer is followed by filler without end: each exchange stops
    // at its bounds, the connection attempt ends, memory stays bounded.
    void neverSilentDevice()
    {
        SimProcess sim;
        QVERIFY(sim.start({"--address", "192.168.2.1", "--mode", "normal", "--name", "ORV_63K",
                           "--fault", "endless"}));
        MainController *c = MainController::getInstance();
        ProcessStats::resetPeakMemory();
        const qint64 peakBefore = ProcessStats::peakMemory();
        QVERIFY(peakBefore > 0);

        QSignalSpy end(c, &MainController::connectToDeviceEnd);
        c->connectToDeviceInNormalMode(QStringLiteral("63K"));
        QVERIFY(end.wait(120000));
        QCOMPARE(end.count(), 1);
        // An answer that never ends is a failed request, not an empty list.
        QCOMPARE(end.at(0).at(0).toInt(), int(ConnectResult::ListsUnreadable));
        const qint64 growth = ProcessStats::peakMemory() - peakBefore;
        if (ProcessStats::peakMemoryMeaningful())
            QVERIFY2(growth < 3 * qint64(SocketManager::kMaxCollectBytes),
                     qPrintable(QStringLiteral("peak memory grew by %1 bytes").arg(growth)));
    }

    // The device answers a playlist file, which nobody waits for, and then
    // refuses the next file of the batch.
    void answeredPlaylistThenRefusedFile()
    {
        SimProcess sim;
        MainController *c = MainController::getInstance();
        QCOMPARE(
            E2e::startAndConnect(sim, c, "192.168.2.1", "63K", {"--fault", "answer-playlists"}),
            int(ConnectResult::Connected));

        const QString playlist = E2e::writeFile(QStringLiteral("three.txt"), "a.mp4,100,1,\r\n");
        // A hidden name is one the device refuses to store.
        const QString refused = E2e::writeFile(QStringLiteral(".hidden.bin"), "refused");
        const auto reports = E2e::upload(c, {playlist, refused});
        QCOMPARE(reports.last(), (QList<QVariant>{refused, 100, int(UploadResult::NotSent)}));
        QVERIFY(reports.contains(QList<QVariant>{playlist, 100, int(UploadResult::Sent)}));
        QTRY_VERIFY(sim.output().contains(QLatin1String("file refused name=.hidden.bin")));
    }

    // The device goes down in the middle of a session: the request fails with
    // the usual notice, and once it is back a new connection works.
    void deviceRestartsDuringSession()
    {
        SimProcess sim;
        MainController *c = MainController::getInstance();
        QCOMPARE(E2e::startAndConnect(sim, c, "192.168.2.1", "63K",
                                      {"--fault", "restart", "--restart-seconds", "2"}),
                 int(ConnectResult::Connected));

        QSignalSpy failed(c, &MainController::connectFailed);
        QList<VideoItem> videos;
        c->getVideoList(videos);
        QCOMPARE(failed.count(), 1);
        QVERIFY(videos.isEmpty());

        const QString file = E2e::writeFile(QStringLiteral("during.bin"), "while it was down");
        QCOMPARE(E2e::upload(c, {file}).last(),
                 (QList<QVariant>{file, 100, int(UploadResult::NotSent)}));

        int ret = -1;
        for (int attempt = 0; attempt < 5 && ret != ConnectResult::Connected; ++attempt) {
            ret = E2e::connectInNormalMode(c, QStringLiteral("63K"));
            if (ret != ConnectResult::Connected)
                QTRY_VERIFY_WITH_TIMEOUT(sim.output().contains(QLatin1String("restarted")), 10000);
        }
        QCOMPARE(ret, int(ConnectResult::Connected));
        c->getVideoList(videos);
        QVERIFY(!videos.isEmpty());
        QCOMPARE(failed.count(), 1);
    }

    // Each file is cut half-way by the device: both end as failed, and the
    // second goes out on a connection of its own, not behind the cut one.
    void transferDroppedHalfWay()
    {
        SimProcess sim;
        MainController *c = MainController::getInstance();
        QCOMPARE(E2e::startAndConnect(sim, c, "192.168.2.1", "63K", {"--fault", "drop-transfer"}),
                 int(ConnectResult::Connected));

        const QString a = E2e::writeFile(QStringLiteral("half-a.bin"), QByteArray(1 << 20, 'a'));
        const QString b = E2e::writeFile(QStringLiteral("half-b.bin"), QByteArray(1 << 20, 'b'));
        const auto reports = E2e::upload(c, {a, b});
        QVERIFY(reports.contains(QList<QVariant>{a, 100, int(UploadResult::NotSent)}));
        QCOMPARE(reports.last(), (QList<QVariant>{b, 100, int(UploadResult::NotSent)}));
        QTRY_COMPARE(sim.output().count(QLatin1String("transfer connection from")), 2);
        QTRY_COMPARE(sim.output().count(QLatin1String("half-way")), 2);
    }
};

ORVANE_NETWORK_TEST_MAIN(TestE2eFaults)
#include "tst_e2e_faults.moc"
