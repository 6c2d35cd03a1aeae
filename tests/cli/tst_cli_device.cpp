/*
 * Runs each CLI command against one simulator that initTestCase starts once and every test shares.
 * QtTest runs the slots in declaration order, and later tests depend on what earlier ones left
 * behind. The upload makes clip.mp4 and notes.bin for the playlist and deletion tests, the
 * deletions leave DeletePlayList in the log, and settingsReachTheDevice sets the brightness of 12
 * shown by humanOutputNamesTheDevice. Results are checked against the simulator's data directory
 * or through MainController, which state() connects afresh on each call.
 */
#include "clirun.h"
#include "maincontroller.h"
#include "netnsguard.h"
#include "shortlinktimings.h"
#include "simprocess.h"
#include "testfiles.h"
#include "workingdir.h"

#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QtTest>

// Every command of orvane-cli against one simulated device, judged by what
// the device holds afterwards: its files, its playlists, its settings as the
// window's controller reads them.
class TestCliDevice : public QObject
{
    Q_OBJECT

private:
    const QString mAddress = QStringLiteral("192.168.2.1");
    const QString mPassword = QStringLiteral("12345678");
    WorkingDir mHome;
    ShortLinkTimings mTimings; // for the controller this test reads the devices with
    SimProcess mSim;
    // The simulator's data directory, read from its output once it has started.
    QString mData;

    CliRun::Outcome cli(const QString &command, const QStringList &arguments = {},
                        const QStringList &options = {})
    {
        QProcessEnvironment env;
        env.insert("ORVANE_PASSWORD", mPassword);
        return CliRun::run(QStringList{command} + arguments +
                               QStringList{"--device", mAddress, "--model", "63K"} + options,
                           mHome.path(), env);
    }

    // One device, --json: its object, checked to be a success.
    QJsonObject json(const QString &command, const QStringList &arguments = {})
    {
        // On failure it only warns and still returns whatever object there is, possibly empty, so
        // the caller's comparison fails with the run's output printed above it.
        const CliRun::Outcome r = cli(command, arguments, {"--json"});
        const QList<QJsonObject> objects = r.objects();
        if (r.exitCode != 0 || objects.size() != 1 || !objects.first().value("ok").toBool())
            qWarning() << "failed:" << r.exitCode << r.out << r.err;
        return objects.value(0);
    }

    const DeviceStateInfo &state()
    {
        // Returned when the connect fails, so callers always get a reference; its default values
        // make the following comparisons fail.
        static DeviceStateInfo none;
        if (!CliRun::connectController(mAddress, mPassword))
            return none;
        // The controller connects again for each call, so it reads what the last CLI command left
        // on the device.
        return *MainController::getInstance()->getDeviceStateInfo(true);
    }

    QStringList dataFiles(const QString &filter)
    {
        // Files only, sorted by name, in the order the CLI's lists are compared against.
        return QDir(mData).entryList({filter}, QDir::Files, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mHome.isValid());
        QVERIFY(CliRun::startNetDevice(mSim, mAddress, mPassword, {"--restart-seconds", "1"}));
        mData = CliRun::dataDir(mSim);
        QVERIFY(QDir(mData).exists());
    }

    void search()
    {
        // No extra environment, so no password reaches this run; exactly one simulator must
        // answer.
        const CliRun::Outcome r = CliRun::run({"search", "--json"}, mHome.path());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.objects(), (QList<QJsonObject>{QJsonObject{{"name", "ORV_63K_" + mAddress},
                                                              {"address", mAddress}}}));
    }

    void statusAsTheDeviceHasIt()
    {
        const QJsonObject r = json("status");
        const QJsonObject s = r.value("status").toObject();
        QCOMPARE(r.value("device").toString(), mAddress);
        // These values are the simulator's starting state; no command before this test changes
        // them.
        QCOMPARE(s.value("versions").toObject().value("core").toString(), QString("C3.7"));
        QCOMPARE(s.value("brightness").toInt(), 8);
        QCOMPARE(s.value("playlist").toString(), QString("evening.txt"));
        QCOMPARE(s.value("player").toString(), QString("playing"));
        QVERIFY(s.value("free_bytes").toDouble() > 1e9);
    }

    void listsAsTheDeviceHoldsThem()
    {
        QJsonArray expected;
        // Sizes are compared as strings, the way the CLI reports them.
        for (const QString &name : dataFiles("*.mp4"))
            expected.append(QJsonObject{
                {"name", name}, {"size", QString::number(QFileInfo(mData + "/" + name).size())}});
        QCOMPARE(json("videos").value("videos").toArray(), expected);
        QCOMPARE(json("playlists").value("playlists").toArray(),
                 QJsonArray::fromStringList(dataFiles("*.txt")));

        // The playlist's lines on the device, item by item.
        const QJsonArray items = json("show", {"evening"}).value("items").toArray();
        const QList<QByteArray> lines = TestFiles::readFile(mData + "/evening.txt").split('\n');
        QCOMPARE(items.size(), 3);
        for (int i = 0; i < items.size(); ++i) {
            const QJsonObject item = items.at(i).toObject();
            // Each line reads "name,size,cycles," ending in \r because the file is split on \n
            // only.
            QCOMPARE(lines.at(i),
                     QString("%1,%2,%3,\r")
                         .arg(item.value("name").toString(), item.value("size").toString())
                         .arg(item.value("cycles").toInt())
                         .toUtf8());
        }
    }

    void uploadConvertsVideosAndSendsOtherFilesAsTheyAre()
    {
        const QString clip = mHome.filePath("clip.avi");
        QCOMPARE(QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                              "testsrc=duration=1:size=160x120:rate=10", clip}),
                 0);
        const QByteArray notes(5000, 'n');
        QVERIFY(TestFiles::writeFile(mHome.filePath("notes.bin"), notes));
        // clip.avi is converted and arrives as clip.mp4, while notes.bin arrives byte for byte.
        const QJsonObject r = json("upload", {clip, mHome.filePath("notes.bin")});
        QCOMPARE(r.value("files").toArray().size(), 2);
        QCOMPARE(TestFiles::readFile(mData + "/notes.bin"), notes);
        QVERIFY(QFileInfo(mData + "/clip.mp4").size() > 0);
        QVERIFY(!QFile::exists(mData + "/clip.avi"));
    }

    void savePlayListAndUseIt()
    {
        const QString size = QString::number(QFileInfo(mData + "/clip.mp4").size());
        json("save-playlist", {"mine", "notes.bin:3", "clip.mp4"});
        // "notes.bin:3" gives 3 cycles, a bare name gives 1, and each line ends in \r\n.
        QCOMPARE(TestFiles::readFile(mData + "/mine.txt"),
                 QString("notes.bin,5000,3,\r\nclip.mp4,%1,1,\r\n").arg(size).toUtf8());
        // Saving a playlist does not put it in use.
        QCOMPARE(CliRun::playListInUse(mAddress, mPassword), QString("evening.txt"));

        QCOMPARE(json("use", {"mine.txt"}).value("in_use").toString(), QString("mine.txt"));
        QCOMPARE(CliRun::playListInUse(mAddress, mPassword), QString("mine.txt"));

        // A file the device does not hold makes no playlist.
        const CliRun::Outcome r = cli("save-playlist", {"other", "missing.mp4"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(mAddress + " FAILED: missing.mp4 is not on the device"),
                 qPrintable(r.err));
        QVERIFY(!QFile::exists(mData + "/other.txt"));
    }

    void settingsReachTheDevice()
    {
        json("set", {"brightness", "12"});
        json("set", {"angle", "300"});
        json("set", {"autostart", "off"});
        json("set", {"breathing", "on"});
        json("set", {"clock", "on", "07:30", "21:00:15"});
        // A copy is taken, so the later state() call does not change the values checked here.
        const DeviceStateInfo s = state();
        QCOMPARE(int(s.lightValue), 12);
        QCOMPARE(s.angle, 300);
        QCOMPARE(int(s.autoStartSwitch), 0);
        QCOMPARE(int(s.breathLightSwitch), 1);
        QCOMPARE(int(s.clockSwitch), 1);
        // A start time given as "07:30" reads back with seconds added.
        QCOMPARE(s.clockStartTime, QString("07:30:00"));
        QCOMPARE(s.clockStopTime, QString("21:00:15"));
        json("set", {"clock", "off"});
        QCOMPARE(int(state().clockSwitch), 0);
    }

    void playerAndOutput()
    {
        MainController *c = MainController::getInstance();
        json("pause");
        // state() is called only to reconnect, so the controller's player state reflects the
        // command just sent.
        state();
        QCOMPARE(c->getPlayerState(), 4);
        json("play");
        state();
        QCOMPARE(c->getPlayerState(), 3);

        json("next");
        // next and previous are judged from the simulator's log; QTRY_VERIFY polls until the line
        // appears.
        QTRY_VERIFY(mSim.output().contains("PlaySpecificItem index=1"));
        json("previous");
        QTRY_VERIFY(mSim.output().contains("PlaySpecificItem index=0"));

        json("output", {"off"});
        state();
        QVERIFY(!c->isDeviceSwitchOn());
        json("output", {"on"});
        state();
        QVERIFY(c->isDeviceSwitchOn());
    }

    void deletions()
    {
        // notes.bin was uploaded by an earlier test.
        json("delete-video", {"notes.bin"});
        QVERIFY(!QFile::exists(mData + "/notes.bin"));
        json("delete-playlist", {"morning"});
        QVERIFY(!QFile::exists(mData + "/morning.txt"));
        QVERIFY(QFile::exists(mData + "/evening.txt"));

        // Deleting the same file again must fail, and the failure goes to standard error only.
        const CliRun::Outcome r = cli("delete-video", {"notes.bin"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("FAILED: no file notes.bin on the device"), qPrintable(r.err));
        QVERIFY2(!r.out.contains("FAILED"), qPrintable(r.out));
    }

    void logToStandardOutput()
    {
        const CliRun::Outcome r = cli("log");
        QCOMPARE(r.exitCode, 0);
        // The device's own lines, as it logged them, and nothing else.
        QVERIFY2(r.out.contains(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d [0-9:]{8} ")),
                 qPrintable(r.out));
        // Left in the device's log by the deletions test that runs earlier.
        QVERIFY(r.out.contains("DeletePlayList"));
        QVERIFY(!r.out.contains(mAddress + " OK"));
        // The OK summary goes to standard error, so standard output holds only the device's log.
        QCOMPARE(r.err, mAddress + " OK\n");
    }

    void humanOutputNamesTheDevice()
    {
        const CliRun::Outcome r = cli("status");
        QCOMPARE(r.exitCode, 0);
        // The brightness of 12 comes from settingsReachTheDevice; for status, unlike log, the
        // summary ends standard output.
        QVERIFY2(r.out.contains("brightness   12\n") && r.out.endsWith(mAddress + " OK\n"),
                 qPrintable(r.out));
    }

    void passwordNeverShown()
    {
        // The password went through ORVANE_PASSWORD in every run, so nothing may have written it
        // to the simulator's output or to a file under HOME.
        QVERIFY(!mSim.output().contains(mPassword));
        QVERIFY(!QFile::exists(mHome.filePath(".local/share/orvane/password.txt")));
    }
};

ORVANE_NETWORK_TEST_MAIN(TestCliDevice)
#include "tst_cli_device.moc"
