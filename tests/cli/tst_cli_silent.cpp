#include "clirun.h"
#include "netnsguard.h"
#include "simprocess.h"
#include "testfiles.h"
#include "workingdir.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

// A device that goes silent half-way through a deploy ends that device's
// job after two unanswered requests, instead of after every retry of every
// step. Waits out the device's real answer time twice.
class TestCliSilent : public QObject
{
    Q_OBJECT

private:
    const QString mAddress = QStringLiteral("192.168.2.1");
    const QString mPassword = QStringLiteral("12345678");
    WorkingDir mHome;

private slots:
    void initTestCase() { QVERIFY(mHome.isValid()); }

    void deviceFallsSilentAfterTheUpload()
    {
        const QString file = mHome.filePath("promo.bin");
        QVERIFY(TestFiles::writeFile(file, QByteArray(100000, 'x')));
        SimProcess sim;
        QVERIFY(CliRun::startNetDevice(sim, mAddress, mPassword, {"--fault", "split"}));

        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", mHome.path());
        env.remove("XDG_DATA_HOME");
        env.insert("ORVANE_PASSWORD", mPassword);
        cli.setProcessEnvironment(env);
        cli.start(QStringLiteral(ORVANE_CLI_PATH),
                  {"deploy", "fresh", file, "--json", "--device", mAddress});
        QVERIFY(cli.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(sim.output().contains("file stored name=fresh.txt"), 60000);
        // Stopped, the device keeps its connections open and answers nothing.
        QCOMPARE(::kill(pid_t(sim.processId()), SIGSTOP), 0);
        const bool ended = cli.waitForFinished(60000);
        ::kill(pid_t(sim.processId()), SIGCONT);
        QVERIFY(ended);
        QCOMPARE(cli.exitCode(), 1);
        const QList<QJsonObject> objects = CliRun::Outcome{
            cli.exitCode(),
            QString::fromUtf8(cli.readAllStandardOutput()),
            {}}.objects();
        QCOMPARE(objects.size(), 1);
        QCOMPARE(objects.first().value("error").toString(),
                 QStringLiteral("the device stopped answering"));
        QCOMPARE(objects.first().value("in_use").toBool(), false);
    }
};

ORVANE_NETWORK_TEST_MAIN(TestCliSilent)
#include "tst_cli_silent.moc"
