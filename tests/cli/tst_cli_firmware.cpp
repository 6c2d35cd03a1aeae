#include "clirun.h"
#include "netnsguard.h"
#include "simprocess.h"
#include "testfiles.h"
#include "workingdir.h"

#include <QtTest>

// A firmware update waits for the device to restart: connection attempts
// run into their time-out while it is down, so this has a binary of its own.
class TestCliFirmware : public QObject
{
    Q_OBJECT

private slots:
    void firmwareRestartsTheDevice()
    {
        WorkingDir home;
        QVERIFY(home.isValid());
        SimProcess sim;
        QVERIFY(CliRun::startNetDevice(sim, "192.168.2.1", "12345678", {"--restart-seconds", "1"}));
        const QString path = home.filePath("HV_orb_update.bin");
        QVERIFY(TestFiles::writeFile(path, QByteArray(64 * 1024, 'f')));

        QProcessEnvironment env;
        env.insert("ORVANE_PASSWORD", "12345678");
        // The device's restart is waited out with the link's real waits.
        env.insert("ORVANE_TEST_LINK_TIMINGS", "");
        const CliRun::Outcome r =
            CliRun::run({"firmware", path, "--device", "192.168.2.1", "--json"}, home.path(), env);
        QCOMPARE(r.exitCode, 0);
        const QJsonObject o = r.objects().value(0);
        QCOMPARE(o.value("before").toObject().value("core").toString(), QString("C3.7"));
        QCOMPARE(o.value("after").toObject().value("core").toString(), QString("C3.8"));
        QTRY_VERIFY(sim.output().contains("restarted, core version C3.8"));
        // The update is consumed, not kept among the videos.
        QVERIFY(!QFile::exists(CliRun::dataDir(sim) + "/HV_orb_update.bin"));
    }
};

ORVANE_NETWORK_TEST_MAIN(TestCliFirmware)
#include "tst_cli_firmware.moc"
