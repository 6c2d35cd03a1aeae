/*
 * Runs the command-line tool as a child process with bad arguments and checks that each run fails
 * with status 2, nothing on standard output, and exactly one error line on standard error carrying
 * an expected keyword. A simulated device runs for the whole test case. After all usage rows, its
 * output is checked for any control connection, which would show that a refused command still
 * reached a device. The help and version texts are checked last. QtTest runs the slots in the
 * order they are declared, and the device check depends on coming after the usage rows.
 */
#include "clirun.h"
#include "netnsguard.h"
#include "refusedplaylistnames.h"
#include "simprocess.h"
#include "testfiles.h"
#include "workingdir.h"

#include <QtTest>

// Bad command lines end with one clear line and status 2, before anything
// reaches a device.
class TestCliUsage : public QObject
{
    Q_OBJECT

private:
    // Holds the files that relative paths in the arguments name, because every run is started in
    // this directory.
    WorkingDir mDir;
    SimProcess mSim;

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        QVERIFY(TestFiles::writeFile(mDir.filePath("clip.bin"), "data"));
        QVERIFY(TestFiles::writeFile(mDir.filePath("HV_orb_1.bin"), "firmware"));
        // The simulator listens on the address each row passes, so a run that wrongly got past its
        // checks would leave a connection line in the simulator's output.
        QVERIFY(mSim.start({"--address", "192.168.2.1", "--mode", "net", "--name", "ORV_63K",
                            "--password", "12345678"}));
    }

    void usageError_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // Most rows add this device option so that their only fault is the one the row names.
        const QString d = "--device=192.168.2.1";
        QTest::newRow("no command") << QStringList{d} << "no command";
        QTest::newRow("unknown command") << QStringList{"frobnicate", d} << "unknown command";
        QTest::newRow("too many") << QStringList{"status", "extra", d} << "wrong number";
        QTest::newRow("too few") << QStringList{"show", d} << "wrong number";
        QTest::newRow("deploy without files") << QStringList{"deploy", "x", d} << "wrong number";
        QTest::newRow("brightness 16") << QStringList{"set", "brightness", "16", d} << "0 to 15";
        QTest::newRow("brightness text") << QStringList{"set", "brightness", "x", d} << "0 to 15";
        QTest::newRow("angle 360") << QStringList{"set", "angle", "360", d} << "0 to 359";
        // The "--" ends option parsing, so "-1" arrives as the angle value and not as an unknown
        // option.
        QTest::newRow("angle -1") << QStringList{"set", "angle", "--", "-1", d} << "0 to 359";
        QTest::newRow("switch word") << QStringList{"set", "autostart", "yes", d} << "on or off";
        QTest::newRow("clock time")
            << QStringList{"set", "clock", "on", "25:00", "08:00", d} << "HH:MM";
        QTest::newRow("output word") << QStringList{"output", "maybe", d} << "on or off";
        QTest::newRow("missing upload")
            << QStringList{"upload", "nothere.mp4", d} << "no such file";
        QTest::newRow("missing deploy")
            << QStringList{"deploy", "list", "clip.bin", "nothere.bin:2", d} << "no such file";
        QTest::newRow("zero cycles") << QStringList{"deploy", "list", "clip.bin:0", d} << "cycles";
        QTest::newRow("hidden playlist")
            << QStringList{"deploy", ".list", "clip.bin", d} << "playlist name";
        QTest::newRow("firmware name") << QStringList{"firmware", "clip.bin", d} << "HV_orb";
        QTest::newRow("firmware upload") << QStringList{"upload", "HV_orb_1.bin", d} << "firmware";
        // This row and "normal mode without model" leave out the device option, so the missing
        // device or the missing model is the fault being tested.
        QTest::newRow("no device") << QStringList{"status"} << "no device";
        QTest::newRow("not an address") << QStringList{"status", "--device", "my tv"} << "address";
        QTest::newRow("devices file")
            << QStringList{"status", "--devices", "none.txt"} << "devices";
        QTest::newRow("mode") << QStringList{"status", "--mode", "wifi", d} << "--mode";
        QTest::newRow("model") << QStringList{"status", "--model", "99Z", d} << "--model";
        QTest::newRow("normal mode without model")
            << QStringList{"status", "--mode", "normal"} << "--model";
        QTest::newRow("jobs") << QStringList{"status", "--jobs", "0", d} << "--jobs";
        // Adds two rows for each refused name, one per command, for example "deploy NAME" and
        // "save-playlist NAME", and each row expects the same "playlist name" message.
        for (const QString &name : refusedPlayListNames()) {
            for (const char *command : {"deploy", "save-playlist"})
                QTest::addRow("%s %s", command, qPrintable(name))
                    << QStringList{command, name, "clip.bin", d} << "playlist name";
        }
    }

    void usageError()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // The arguments are run with the working directory as their base, so "clip.bin" resolves
        // to the file written in initTestCase.
        const CliRun::Outcome r = CliRun::run(arguments, mDir.path());
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        // A single newline means a single line. A second line, such as a usage dump or a stack of
        // messages, fails here, and the whole standard error text is printed for diagnosis.
        QVERIFY2(r.err.startsWith("orvane-cli: ") && r.err.count('\n') == 1, qPrintable(r.err));
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }

    // Looks for the control connection line in all of the simulator's output collected while
    // usageError ran its rows.
    void nothingReachedTheDevice() { QVERIFY(!mSim.output().contains("control connection from")); }

    void helpAndVersion()
    {
        const CliRun::Outcome help = CliRun::run({"--help"}, mDir.path());
        QCOMPARE(help.exitCode, 0);
        // Each string names one command or option that the help text must list on standard output.
        for (const char *command : {"search", "deploy PLAYLIST", "firmware FILE", "--json"})
            QVERIFY2(help.out.contains(command), command);
        const CliRun::Outcome version = CliRun::run({"--version"}, mDir.path());
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, QStringLiteral("orvane-cli 1.1.0\n"));
    }
};

ORVANE_NETWORK_TEST_MAIN(TestCliUsage)
#include "tst_cli_usage.moc"
