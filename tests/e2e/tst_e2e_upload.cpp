/*
 * Each test starts its own simulator and connects through E2e::startAndConnect on the shared
 * MainController, then uploads with E2e::upload. Each report from the upload is a path, a
 * percentage and an UploadResult. The video test creates a real AVI with ffmpeg and checks the
 * converted file against the device's video list and free space. The firmware test expects the
 * device to go silent, return, and report a higher core version. The last test uses a simulator
 * started with a fault, which takes the file and then refuses it.
 */
#include "connectresult.h"
#include "e2e.h"
#include "maincontroller.h"
#include "netnsguard.h"
#include "simprocess.h"
#include "uploadresult.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QVersionNumber>
#include <QtTest>

// Uploads to the simulated device: a really transcoded video, a firmware
// update that restarts the device, and a device that refuses files.
class TestE2eUpload : public QObject
{
    Q_OBJECT

private slots:
    void transcodedVideoAppearsInVideoList()
    {
        SimProcess sim;
        MainController *c = MainController::getInstance();
        QCOMPARE(E2e::startAndConnect(sim, c, "192.168.2.1", "63K"), int(ConnectResult::Connected));
        // Free space before the upload. Afterwards it must have dropped by exactly the converted
        // file's size.
        const qint64 freeBefore = c->getDeviceStateInfo(true)->sdRemainCapacity;

        const QString source = QFileInfo(QStringLiteral("clip.avi")).absoluteFilePath();
        // Makes a one-second 160x120 test pattern at 10 frames per second; ffmpeg must exit with
        // 0.
        QCOMPARE(QProcess::execute(QStringLiteral("ffmpeg"),
                                   {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                    "testsrc=duration=1:size=160x120:rate=10", source}),
                 0);

        const auto reports = E2e::upload(c, {source});
        QVERIFY(!reports.isEmpty());
        // The first report comes at 10 percent, under way; the last comes at 100 percent, sent.
        QCOMPARE(reports.first(), (QList<QVariant>{source, 10, int(UploadResult::UnderWay)}));
        QCOMPARE(reports.last(), (QList<QVariant>{source, 100, int(UploadResult::Sent)}));

        const QString output = E2e::transcodeOutput(QStringLiteral("clip.mp4"));
        QVERIFY(QFile::exists(output));
        QList<VideoItem> videos;
        c->getVideoList(videos);
        bool listed = false;
        // Counts as listed only when one entry has both the converted name and the size, as text,
        // of the file transcodeOutput points to.
        for (const VideoItem &v : videos)
            listed = listed || (v.name == QLatin1String("clip.mp4") &&
                                v.size == QString::number(QFileInfo(output).size()));
        QVERIFY2(listed, "clip.mp4 with its size is not in the device's video list");
        QCOMPARE(c->getDeviceStateInfo(true)->sdRemainCapacity,
                 freeBefore - QFileInfo(output).size());
    }

    void firmwareUpdateRestartsDevice()
    {
        SimProcess sim;
        MainController *c = MainController::getInstance();
        QCOMPARE(E2e::startAndConnect(sim, c, "192.168.2.1", "63K", {"--restart-seconds", "2"}),
                 int(ConnectResult::Connected));
        const QString versionBefore = c->getDeviceStateInfo(true)->coreVersion;

        const QString path =
            E2e::writeFile(QStringLiteral("HV_orb_update.bin"), QByteArray(64 * 1024, '\x5A'));
        QVERIFY(!path.isEmpty());
        const auto reports = E2e::upload(c, {path});
        QCOMPARE(reports.last(), (QList<QVariant>{path, 100, int(UploadResult::Sent)}));
        // In the video test the 10 percent report marks transcoding; a firmware upload must never
        // produce it.
        for (const auto &r : reports)
            QVERIFY2(r.at(1).toInt() != 10, "a firmware file is never transcoded");

        // Down while it restarts, then back with a newer core.
        QCOMPARE(E2e::connectInNormalMode(c, QStringLiteral("63K")), int(ConnectResult::NoAnswer));
        QTRY_COMPARE_WITH_TIMEOUT(E2e::connectInNormalMode(c, QStringLiteral("63K")), 0, 15000);
        const QString versionAfter = c->getDeviceStateInfo(true)->coreVersion;
        // "C3.10" follows "C3.9": compared as numbers, not as text.
        const QString why = versionBefore + QStringLiteral(" -> ") + versionAfter;
        QVERIFY2(versionBefore.startsWith(QLatin1Char('C')) &&
                     versionAfter.startsWith(QLatin1Char('C')),
                 qPrintable(why));
        // mid(1) drops the leading C. QVersionNumber compares segment by segment, so 3.10 is
        // greater than 3.9.
        const QVersionNumber before = QVersionNumber::fromString(versionBefore.mid(1));
        const QVersionNumber after = QVersionNumber::fromString(versionAfter.mid(1));
        // A version with no leading number parses to a null QVersionNumber and fails here.
        QVERIFY2(!before.isNull() && !after.isNull(), qPrintable(why));
        QVERIFY2(after > before, qPrintable(why));
    }

    void refusedFileEndsWithEight()
    {
        SimProcess sim;
        MainController *c = MainController::getInstance();
        QCOMPARE(E2e::startAndConnect(sim, c, "192.168.0.1", "120K", {"--fault", "refuse-files"}),
                 int(ConnectResult::Connected));

        const QString path = E2e::writeFile(QStringLiteral("notes.bin"), "not a video");
        QVERIFY(!path.isEmpty());
        const auto reports = E2e::upload(c, {path});
        QVERIFY(!reports.isEmpty());
        // The transfer reaches 100 percent yet still ends NotSent.
        QCOMPARE(reports.last(), (QList<QVariant>{path, 100, int(UploadResult::NotSent)}));
        // The file reached the device, which said no.
        QTRY_VERIFY(sim.output().contains(QLatin1String("file refused name=notes.bin")));
    }
};

ORVANE_NETWORK_TEST_MAIN(TestE2eUpload)
#include "tst_e2e_upload.moc"
