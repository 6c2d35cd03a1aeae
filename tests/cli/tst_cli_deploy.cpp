/*
 * Each test starts its own simulators through SimProcess, runs the built CLI against them with
 * CliRun::run, and judges the run three ways: its JSON objects, its journal as read back by
 * `journal --json`, and the device's log from a mark taken just before the run. runLog waits until
 * every control connection in that stretch has ended, so a later slice never mixes two runs. env()
 * gives each test and data row its own cache and data directories, so a journal or cache from one
 * row cannot show up in another. A single picture is made with ffmpeg in initTestCase and reused.
 */
#include "clirun.h"
#include "netnsguard.h"
#include "simprocess.h"
#include "testfiles.h"
#include "workingdir.h"

#include <QJsonArray>
#include <QProcess>
#include <QtTest>

// Deploys as plans: --check against the run that follows, a second run that
// changes nothing, the manifest's rule for "already there", and rollouts
// that stop where they should.
class TestCliDeploy : public QObject
{
    Q_OBJECT

private:
    // Given to the simulators when they start and to the CLI through ORVANE_PASSWORD, so both
    // sides agree.
    const QString mPassword = QStringLiteral("12345678");
    // HOME for every run, and the directory all test files are written to.
    WorkingDir mHome;
    QString mPicture;

    // For example the row "fresh device" of checkPlanIsWhatTheRunDoes gives
    // "checkPlanIsWhatTheRunDoes-fresh-device-cache"; a test without data rows has an empty tag,
    // giving "secondRunChangesNothing--cache".
    QProcessEnvironment env() const
    {
        QProcessEnvironment e;
        e.insert("ORVANE_PASSWORD", mPassword);
        // Each test's own cache and journal.
        const QString own = QString::fromUtf8(QTest::currentTestFunction()) + '-' +
                            QString::fromUtf8(QTest::currentDataTag()).replace(' ', '-');
        e.insert("XDG_CACHE_HOME", mHome.filePath(own + "-cache"));
        e.insert("XDG_DATA_HOME", mHome.filePath(own + "-data"));
        return e;
    }

    // "DEVICE RESULT: REASON" for each row of this test's journal, oldest
    // first, as `journal --json` reads them.
    QStringList journalRows() const
    {
        // Uses env(), so it reads the journal of the test or row that is running.
        const CliRun::Outcome r = CliRun::run({"journal", "--json"}, mHome.path(), env());
        QStringList rows;
        for (const QJsonObject &o : r.objects())
            rows << o.value("device").toString() + ' ' + o.value("result").toString() + ": " +
                        o.value("reason").toString();
        return rows;
    }

    QString file(const QString &name, const QByteArray &content)
    {
        const QString path = mHome.filePath(name);
        // An empty result means the write failed; callers check for it.
        return TestFiles::writeFile(path, content) ? path : QString();
    }

    // What the device logged from `mark` on, once every control connection
    // it saw in that time has ended: nothing more of the run can come.
    static bool runLog(SimProcess &sim, int mark, QString &log)
    {
        // Polls for up to ten seconds. It returns false when no control connection was seen, so a
        // run that never reached the device fails the check. For example, two connections opened
        // with one closed and one replaced count as ended.
        return QTest::qWaitFor(
            [&] {
                log = sim.output().mid(mark);
                const int opened = log.count("control connection from");
                return opened > 0 && log.count("control connection closed") +
                                             log.count("control connection replaced") >=
                                         opened;
            },
            10000);
    }

    // Every line of a device log that writes to the device.
    static QStringList writes(const QString &log)
    {
        // Each log line containing one of these substrings counts as a write; the tests expect an
        // empty list whenever nothing may have changed on the device.
        static const QStringList kinds{"transfer connection from",
                                       "SetUsingPlayList",
                                       "DeletePlayList",
                                       "DeletePlayItem",
                                       "ClearList",
                                       "AdjustLight",
                                       "AdjustAngle",
                                       "SetBreathLight",
                                       "SetAutoStart",
                                       "SwitchOnPlayer",
                                       "SwitchOffPlayer",
                                       "SetClock",
                                       "receiving file"};
        QStringList out;
        for (const QString &line : log.split('\n')) {
            for (const QString &kind : kinds) {
                if (line.contains(kind))
                    out << line;
            }
        }
        return out;
    }

    // Collects the "sent_as" names, which can differ from the source name: logo.png is sent as
    // logo.mp4.
    static QStringList namesWith(const QJsonArray &files, const QString &key, const QString &value)
    {
        QStringList out;
        for (const QJsonValue &f : files) {
            if (f.toObject().value(key).toString() == value)
                out << f.toObject().value("sent_as").toString();
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mHome.isValid());
        mPicture = mHome.filePath("logo.png");
        QProcess ffmpeg;
        // One 120x90 frame of ffmpeg's lavfi test pattern; -y overwrites a file left from an
        // earlier run. The test case fails when ffmpeg is missing or exits non-zero.
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=120x90",
                                "-frames:v", "1", mPicture});
        QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    }

    // "before" is an optional deploy run first (empty means a fresh device), "deploy" is the
    // playlist name followed by its sources with optional ":cycles", "changes" is the expected
    // "changed" flag, and "sends" is the expected sent names. "other cycles" differs only in a
    // cycle count, so something changes although no media file is sent.
    void checkPlanIsWhatTheRunDoes_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("deploy");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<QStringList>("sends");

        const QString clip = QStringLiteral("clip.bin");
        QTest::newRow("fresh device")
            << QStringList() << QStringList{"lobby", clip + ":2", "logo.png"} << true
            << QStringList{"clip.bin", "logo.mp4"};
        QTest::newRow("all there already")
            << QStringList{"lobby", clip + ":2", "logo.png"}
            << QStringList{"lobby", clip + ":2", "logo.png"} << false << QStringList();
        QTest::newRow("other cycles")
            << QStringList{"lobby", clip + ":2", "logo.png"}
            << QStringList{"lobby", clip + ":3", "logo.png"} << true << QStringList();
        QTest::newRow("one file more, another playlist")
            << QStringList{"lobby", clip} << QStringList{"hall", clip, "logo.png"} << true
            << QStringList{"logo.mp4"};
    }

    void checkPlanIsWhatTheRunDoes()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, deploy);
        QFETCH(bool, changes);
        QFETCH(QStringList, sends);
        // Rewritten with the same content for every row, so the "before" deploy and the one under
        // test see the same file.
        QVERIFY(!file("clip.bin", QByteArray(70000, 'c')).isEmpty());
        // The first argument, the playlist name, is kept; the rest become paths under mHome with
        // any ":cycles" suffix left attached, e.g. "clip.bin:2" becomes "<home>/clip.bin:2".
        const auto local = [this](QStringList args) {
            for (int i = 1; i < args.size(); ++i)
                args[i] = mHome.filePath(args.at(i));
            return args;
        };
        SimProcess sim;
        QVERIFY(CliRun::startNetDevice(sim, "192.168.2.1", mPassword));
        const QStringList target{"--device", "192.168.2.1", "--json"};
        if (!before.isEmpty()) {
            const CliRun::Outcome r =
                CliRun::run(QStringList{"deploy"} + local(before) + target, mHome.path(), env());
            QCOMPARE(r.exitCode, 0);
            QString previous;
            // Waiting for the earlier run's connections to end keeps its log lines out of the
            // slice taken below.
            QVERIFY(runLog(sim, 0, previous));
        }

        QString log;
        // Only output after this offset belongs to the --check run.
        int mark = sim.output().size();
        const CliRun::Outcome check =
            CliRun::run(QStringList{"deploy"} + local(deploy) + target + QStringList{"--check"},
                        mHome.path(), env());
        QCOMPARE(check.exitCode, 0);
        QVERIFY(runLog(sim, mark, log));
        QCOMPARE(writes(log), QStringList());
        // value(0) gives an empty object when there was no output, so the comparisons below fail
        // instead of crashing.
        const QJsonObject planned = check.objects().value(0);
        QCOMPARE(planned.value("schema").toInt(), 1);
        QCOMPARE(planned.value("check").toBool(), true);
        QCOMPARE(planned.value("changed").toBool(), changes);
        const QJsonArray planFiles = planned.value("plan").toObject().value("files").toArray();
        QCOMPARE(namesWith(planFiles, "action", "send"), sends);

        mark = sim.output().size();
        const CliRun::Outcome run =
            CliRun::run(QStringList{"deploy"} + local(deploy) + target, mHome.path(), env());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(runLog(sim, mark, log));
        const QJsonObject done = run.objects().value(0);
        QCOMPARE(done.value("changed").toBool(), changes);
        QCOMPARE(namesWith(done.value("files").toArray(), "result", "sent"), sends);
        // The real run must report the same diff the check predicted.
        QCOMPARE(done.value("diff"), planned.value("diff"));
        // A deploy puts its playlist in use under its name plus ".txt", e.g. "lobby.txt".
        const QString name = deploy.at(0) + ".txt";
        QCOMPARE(done.value("diff").toObject().value("after").toObject().value("in_use").toString(),
                 name);
        // The files the plan sends, and the playlist file when it changes.
        const QJsonObject list = planned.value("plan").toObject().value("playlist").toObject();
        // For example "all there already": before equals after, so 0 is added to no sends and no
        // "receiving file name=" line is expected; "other cycles" expects exactly 1, the playlist
        // file.
        const int listSent = list.value("before") == list.value("after") ? 0 : 1;
        QCOMPARE(log.count("receiving file name="), sends.size() + listSent);
        QCOMPARE(writes(log).isEmpty(), !changes);
        // Read back through the controller, so the result does not rest on the CLI's own report.
        QCOMPARE(CliRun::playListInUse("192.168.2.1", mPassword), name);
    }

    // A second identical run: nothing sent, nothing written, and the
    // playlist in use not chosen again.
    void secondRunChangesNothing()
    {
        const QString clip = file("promo.bin", QByteArray(300000, 'p'));
        SimProcess sim;
        QVERIFY(CliRun::startNetDevice(sim, "192.168.2.1", mPassword));
        const QStringList args{"deploy",   "lobby",       clip + ":3", mPicture,
                               "--device", "192.168.2.1", "--json"};
        const CliRun::Outcome first = CliRun::run(args, mHome.path(), env());
        QCOMPARE(first.exitCode, 0);
        // On a fresh simulator the first run must change something; otherwise the second run would
        // prove nothing.
        QCOMPARE(first.objects().value(0).value("changed").toBool(), true);
        QString log;
        QVERIFY(runLog(sim, 0, log));

        const int mark = sim.output().size();
        const CliRun::Outcome second = CliRun::run(args, mHome.path(), env());
        QCOMPARE(second.exitCode, 0);
        const QJsonObject o = second.objects().value(0);
        QCOMPARE(o.value("ok").toBool(), true);
        QCOMPARE(o.value("changed").toBool(), false);
        // mPicture is reported under its sent name, logo.mp4.
        QCOMPARE(namesWith(o.value("files").toArray(), "result", "skipped"),
                 (QStringList{"promo.bin", "logo.mp4"}));
        QVERIFY(runLog(sim, mark, log));
        QCOMPARE(writes(log), QStringList());
    }

    // The device lists a file of that name and size, but the manifest holds
    // other content under it: it is sent, unless --trust-size.
    void sameNameAndSizeOtherContentIsSent()
    {
        // The source sits in a subdirectory, but its sent name is still promo.bin.
        const QString path = mHome.filePath("manifest/promo.bin");
        QVERIFY(QDir().mkpath(mHome.filePath("manifest")));
        QVERIFY(TestFiles::writeFile(path, QByteArray(50000, 'a')));
        SimProcess sim;
        QVERIFY(CliRun::startNetDevice(sim, "192.168.2.1", mPassword));
        const QStringList args{"deploy", "lobby", path, "--device", "192.168.2.1", "--json"};
        QCOMPARE(CliRun::run(args, mHome.path(), env()).exitCode, 0);

        // Same name and same size (50000 bytes) as the copy on the device, only the content
        // differs.
        QVERIFY(TestFiles::writeFile(path, QByteArray(50000, 'b')));
        const CliRun::Outcome trusting =
            CliRun::run(args + QStringList{"--trust-size"}, mHome.path(), env());
        QCOMPARE(
            namesWith(trusting.objects().value(0).value("files").toArray(), "result", "skipped"),
            QStringList{"promo.bin"});
        // With --trust-size the device keeps the first content.
        QCOMPARE(TestFiles::readFile(CliRun::dataDir(sim) + "/promo.bin"), QByteArray(50000, 'a'));

        // Without --trust-size the manifest shows the content has changed, so the file is sent
        // again.
        const CliRun::Outcome r = CliRun::run(args, mHome.path(), env());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(namesWith(r.objects().value(0).value("files").toArray(), "result", "sent"),
                 QStringList{"promo.bin"});
        QCOMPARE(TestFiles::readFile(CliRun::dataDir(sim) + "/promo.bin"), QByteArray(50000, 'b'));
    }

    void rolloutStopsWhereItShould_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("reason");
        // With --canary 1 the first device goes alone and fails, so the other two are never
        // started. With --max-fail 30 and one job, the first device ends failed, 1 of 1 is 100%,
        // over 30%, so the rest are not started.
        QTest::newRow("canary") << QStringList{"--canary", "1"}
                                << QStringLiteral(
                                       "not started: the canary device 192.168.2.1 failed");
        QTest::newRow("max-fail")
            << QStringList{"--max-fail", "30", "--jobs", "1"}
            << QStringLiteral(
                   "not started: 1 of 1 devices that ended failed, more than --max-fail 30%");
    }

    void rolloutStopsWhereItShould()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, reason);
        const QStringList addresses{"192.168.2.1", "192.168.0.1", "192.168.43.1"};
        // Only the first device refuses files, so every later failure comes from the rollout rule
        // and not from a device.
        SimProcess sims[3];
        QVERIFY(CliRun::startNetDevice(sims[0], addresses.at(0), mPassword,
                                       {"--fault", "refuse-files"}));
        for (int i = 1; i < 3; ++i)
            QVERIFY(CliRun::startNetDevice(sims[i], addresses.at(i), mPassword));
        const QString clip = file("canary.bin", QByteArray(20000, 'k'));
        const QStringList args =
            QStringList{"deploy",   "lobby",         clip,       "--device",     addresses.at(0),
                        "--device", addresses.at(1), "--device", addresses.at(2)} +
            options;
        const CliRun::Outcome r = CliRun::run(args, mHome.path(), env());
        QCOMPARE(r.exitCode, 1);
        // FAILED lines go to standard error, in the order of the devices.
        const QStringList summary = r.err.split('\n', Qt::SkipEmptyParts).filter(" FAILED: ");
        QCOMPARE(summary.value(0), addresses.at(0) + " FAILED: the device refused canary.bin");
        QCOMPARE(summary.value(1), addresses.at(1) + " FAILED: " + reason);
        QCOMPARE(summary.value(2), addresses.at(2) + " FAILED: " + reason);
        // A device that was not started must not have seen even a control connection.
        for (int i = 1; i < 3; ++i)
            QVERIFY2(!sims[i].output().contains("control connection from"),
                     qPrintable(sims[i].output()));
        // Every device has its journal row, those never started too.
        QCOMPARE(journalRows(),
                 (QStringList{addresses.at(0) + " failed: the device refused canary.bin",
                              addresses.at(1) + " failed: " + reason,
                              addresses.at(2) + " failed: " + reason}));

        // Run again with --json; the journal was already checked above.
        const CliRun::Outcome json = CliRun::run(args + QStringList{"--json"}, mHome.path(), env());
        const QList<QJsonObject> objects = json.objects();
        QCOMPARE(objects.size(), 3);
        int notStarted = 0;
        for (const QJsonObject &o : objects) {
            // Only devices that were never started carry "started"; the failing first device is
            // skipped here.
            if (!o.contains("started"))
                continue;
            ++notStarted;
            QCOMPARE(o.value("started").toBool(), false);
            QCOMPARE(o.value("ok").toBool(), false);
            QCOMPARE(o.value("error").toString(), reason);
        }
        QCOMPARE(notStarted, 2);
    }

    // A source that cannot be converted stops the run before any device is
    // reached; each device says why.
    void unconvertibleSourceStartsNoDevice()
    {
        // Bytes that are not a video under a .mp4 name, so conversion fails before any device is
        // contacted.
        const QString broken = file("broken.mp4", "no video in here");
        const CliRun::Outcome r = CliRun::run({"deploy", "lobby", broken, "--device", "192.168.2.1",
                                               "--device", "192.168.0.1", "--json"},
                                              mHome.path(), env());
        QCOMPARE(r.exitCode, 1);
        const QList<QJsonObject> objects = r.objects();
        QCOMPARE(objects.size(), 2);
        for (const QJsonObject &o : objects) {
            QCOMPARE(o.value("ok").toBool(), false);
            // The default of true makes a missing "started" key fail the check, so the key must be
            // present and false.
            QCOMPARE(o.value("started").toBool(true), false);
            QCOMPARE(o.value("error").toString(),
                     QStringLiteral("cannot convert %1 (ffmpeg failed)").arg(broken));
        }
        const QString why = QStringLiteral("cannot convert %1 (ffmpeg failed)").arg(broken);
        QCOMPARE(journalRows(),
                 (QStringList{"192.168.2.1 failed: " + why, "192.168.0.1 failed: " + why}));
    }

    void refusedConnectionSaysSo()
    {
        // Nothing listens on this address inside the namespace.
        const CliRun::Outcome r =
            CliRun::run({"status", "--device", "127.0.0.9"}, mHome.path(), env());
        // The failure names port 8000 along with the address.
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err.trimmed(),
                 QString("127.0.0.9 FAILED: connection refused by 127.0.0.9:8000"));
    }

    // Each expected plan is written against the simulator's starting state: brightness 8, output
    // on, evening.txt in use, and city.mp4 of 4096 bytes, given as a string.
    void checkWritesNothing_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("plan");
        QTest::newRow("set")
            << QStringList{"set", "brightness", "3"}
            << "{\"settings\":{\"after\":{\"brightness\":3},\"before\":{\"brightness\":8}}}";
        QTest::newRow("output")
            << QStringList{"output", "off"}
            << "{\"output\":{\"after\":{\"output\":false},\"before\":{\"output\":true}}}";
        QTest::newRow("use") << QStringList{"use", "morning"}
                             << "{\"in_use\":{\"after\":{\"in_use\":\"morning.txt\"},\"before\":{"
                                "\"in_use\":\"evening.txt\"}}}";
        QTest::newRow("delete-video") << QStringList{"delete-video", "city.mp4"}
                                      << "{\"delete\":\"city.mp4\",\"bytes\":\"4096\"}";
        QTest::newRow("delete-playlist")
            << QStringList{"delete-playlist", "morning"} << "{\"delete\":\"morning.txt\"}";
    }

    void checkWritesNothing()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, plan);
        SimProcess sim;
        QVERIFY(CliRun::startNetDevice(sim, "192.168.2.1", mPassword));
        // Taken before the run, so only the --check run's log lines are inspected.
        const int mark = sim.output().size();
        const CliRun::Outcome r =
            CliRun::run(command + QStringList{"--device", "192.168.2.1", "--check", "--json"},
                        mHome.path(), env());
        QCOMPARE(r.exitCode, 0);
        QString log;
        QVERIFY(runLog(sim, mark, log));
        QCOMPARE(writes(log), QStringList());
        const QJsonObject o = r.objects().value(0);
        QCOMPARE(o.value("changed").toBool(), true);
        // The whole plan object must match, so any extra or missing key fails.
        QCOMPARE(o.value("plan").toObject(), QJsonDocument::fromJson(plan.toUtf8()).object());
    }
};

ORVANE_NETWORK_TEST_MAIN(TestCliDeploy)
#include "tst_cli_deploy.moc"
