/*
 * Runs orvane-cli as a separate process against two simulated network devices and checks inventory
 * commands, selection by tags, per-device models, the journal and revert, a damaged or unreachable
 * database, host names and remembered passwords. All runs share one home directory, so the CLI's
 * fleet database lives under it; init deletes that database before every test function and data
 * row, while the two simulators started once in initTestCase keep running and keep their playlist
 * state. The journal() helper opens the same SQLite file through FleetDatabase and Journal, so
 * tests can both read what the CLI wrote and seed rows that a later revert then acts on.
 */
#include "clirun.h"
#include "commandline.h"
#include "fleetdatabase.h"
#include "fleetselection.h"
#include "inventory.h"
#include "journal.h"
#include "netnsguard.h"
#include "simprocess.h"
#include "testfiles.h"
#include "workingdir.h"

#include <QDir>
#include <QJsonArray>
#include <QtTest>

// The inventory, selection by tags, the journal and revert, run as a user
// runs orvane-cli, against simulated devices.
class TestCliFleet : public QObject
{
    Q_OBJECT

private:
    // Used both when starting the simulators and as ORVANE_PASSWORD for every run, so the devices
    // accept each connection.
    const QString mPassword = QStringLiteral("12345678");
    const QString mFirst = QStringLiteral("192.168.2.1");
    const QString mSecond = QStringLiteral("192.168.0.1");
    WorkingDir mHome;
    // Members, so both simulators live for the whole test case rather than one test function.
    SimProcess mSims[2];

    // The data location these tests expect the CLI to use with this home and no XDG_DATA_HOME;
    // databaseProblems points XDG_DATA_HOME elsewhere to test the other case.
    QString dataDir() const { return mHome.filePath(".local/share/orvane"); }
    QString databasePath() const { return dataDir() + "/fleet.sqlite"; }

    CliRun::Outcome cli(const QStringList &arguments, const QByteArray &input = QByteArray(),
                        const QProcessEnvironment &extra = QProcessEnvironment())
    {
        // The extra variables are copied first and the password inserted after, so a password in
        // `extra` is always overwritten with mPassword.
        QProcessEnvironment env = extra;
        env.insert("ORVANE_PASSWORD", mPassword);
        // `input` is handed to CliRun::run as the run's input; passwordSetAndForget uses it to
        // type the new password.
        return CliRun::run(arguments, mHome.path(), env, input);
    }

    // Reads every row, since both filters are empty. On an open or read failure it only warns and
    // returns whatever rows it holds, so callers see a short or empty journal instead of a test
    // failure.
    QVector<JournalEntry> journal()
    {
        FleetDatabase db(databasePath());
        QVector<JournalEntry> rows;
        if (!db.open().ok() || !Journal(db).read({}, {}, rows).ok())
            qWarning() << "the journal cannot be read";
        return rows;
    }

    // True when there is no file or it was removed; false only when an existing file cannot be
    // removed, which init turns into a failure.
    bool resetDatabase() { return !QFile::exists(databasePath()) || QFile::remove(databasePath()); }

    // One entry per JSON object in output order; an object without "device" gives an empty string,
    // so order and count both matter to the comparisons.
    static QStringList devicesOf(const CliRun::Outcome &r)
    {
        QStringList devices;
        for (const QJsonObject &object : r.objects())
            devices << object.value("device").toString();
        return devices;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mHome.isValid());
        QVERIFY(CliRun::startNetDevice(mSims[0], mFirst, mPassword));
        QVERIFY(CliRun::startNetDevice(mSims[1], mSecond, mPassword));
    }

    // Runs before each test function and each data row, so every case starts with an empty
    // inventory and journal.
    void init() { QVERIFY(resetDatabase()); }

    // Each row is a command line with a usage error and a fragment its standard error must
    // contain; several rows use commands that would change the device if they got that far.
    void usageErrorsBeforeAnythingIsSent_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString d = "--device=" + mFirst;
        QTest::newRow("tag without '='")
            << QStringList{"use", "morning", "--tag", "site"} << "not a tag";
        QTest::newRow("tag with an escape")
            << QStringList{"use", "morning", "--tag", "site=a\x1b[2J"} << "control character";
        QTest::newRow("not-tag without key")
            << QStringList{"use", "morning", d, "--not-tag", "=x"} << "key";
        QTest::newRow("inventory add, bad tag")
            << QStringList{"inventory", "add", mFirst, "--tag", "lobby"} << "not a tag";
        QTest::newRow("inventory tag, bad tag")
            << QStringList{"inventory", "tag", mFirst, "site=a b"} << "space";
        QTest::newRow("inventory unknown")
            << QStringList{"inventory", "rename", mFirst} << "inventory:";
        QTest::newRow("inventory add, bad address")
            << QStringList{"inventory", "add", "10.0.0.1;reboot"} << "not an address";
        QTest::newRow("journal since")
            << QStringList{"journal", "--since", "yesterday"} << "--since";
        QTest::newRow("since elsewhere")
            << QStringList{"use", "morning", d, "--since", "2026-01-01"}
            << "--since goes with journal";
        QTest::newRow("add elsewhere") << QStringList{"status", d, "--add"} << "--add";
        QTest::newRow("note elsewhere") << QStringList{"status", d, "--note", "x"} << "--note";
        QTest::newRow("note with a line break")
            << QStringList{"inventory", "add", mFirst, "--note", "a\nb"} << "control";
        QTest::newRow("password word") << QStringList{"password", "keep", mFirst} << "password:";
        QTest::newRow("selection in normal mode")
            << QStringList{"status", "--mode", "normal", "--model", "63K", "--all"}
            << "normal mode";
    }

    void usageErrorsBeforeAnythingIsSent()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const CliRun::Outcome r = cli(arguments);
        // Exit code 2 is a usage error. Together with the empty output, the first device still
        // playing evening.txt and an empty journal, it shows the command was refused before any
        // connection or journal row.
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QCOMPARE(CliRun::playListInUse(mFirst, mPassword), QString("evening.txt"));
        QVERIFY(journal().isEmpty());
    }

    // Rows pair selection options with the devices expected, in order, and the exit code; "none
    // holds it" expects no device and exit 2.
    void selectionByTags_data()
    {
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("one tag") << QStringList{"--tag", "site=hall"}
                                 << QStringList{mFirst, mSecond} << 0;
        QTest::newRow("two tags") << QStringList{"--tag", "site=hall", "--tag", "floor=2"}
                                  << QStringList{mSecond} << 0;
        QTest::newRow("all less one")
            << QStringList{"--all", "--not-tag", "floor=2"} << QStringList{mFirst} << 0;
        QTest::newRow("none holds it") << QStringList{"--tag", "site=yard"} << QStringList() << 2;
        QTest::newRow("named and tagged") << QStringList{"--device", mSecond, "--tag", "floor=1"}
                                          << QStringList{mSecond, mFirst} << 0;
    }

    // Both devices hold site=hall; floor tells them apart. Worked: "two tags" needs site=hall and
    // floor=2, so only the second; "all less one" drops floor=2 and leaves the first; "named and
    // tagged" lists the named second device before the first, found by floor=1.
    void selectionByTags()
    {
        QFETCH(QStringList, selection);
        QFETCH(QStringList, devices);
        QFETCH(int, exitCode);
        QCOMPARE(
            cli({"inventory", "add", mFirst, "--tag", "site=hall", "--tag", "floor=1"}).exitCode,
            0);
        QCOMPARE(
            cli({"inventory", "add", mSecond, "--tag", "site=hall", "--tag", "floor=2"}).exitCode,
            0);
        const CliRun::Outcome r = cli(QStringList{"status", "--json", "--jobs", "1"} + selection);
        QCOMPARE(r.exitCode, exitCode);
        QStringList got = devicesOf(r);
        QCOMPARE(got, devices);
    }

    // The inventory's model wins over the devices file's, and --model wins over both; the
    // lowercase "63k" comes back as "63K", so the value is normalized.
    void modelsPerDevice_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("firstModel");
        QTest::addColumn<QString>("secondModel");
        // The first device is in the inventory as a 44K, the file says 120K;
        // the second is only in the file, as a 27R.
        QTest::newRow("inventory, else the file") << QStringList() << "44K"
                                                  << "27R";
        QTest::newRow("--model over both") << QStringList{"--model", "63k"} << "63K"
                                           << "63K";
    }

    // The first half runs the parent's steps in this process, so the model each worker is given
    // can be read directly; the second half runs the real CLI with the same options.
    void modelsPerDevice()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, firstModel);
        QFETCH(QString, secondModel);
        QCOMPARE(cli({"inventory", "add", mFirst, "--model", "44k"}).exitCode, 0);
        const QString list = mHome.filePath("screens.txt");
        QVERIFY(TestFiles::writeFile(
            list, (mFirst + " model=120K\n" + mSecond + " model=27R site=bar\n").toUtf8()));

        // What the workers are started with, as the parent works it out.
        qputenv("HOME", mHome.path().toUtf8());
        // HOME is set and XDG_DATA_HOME removed in this process so FleetSelection::resolve opens
        // the same database the CLI runs above wrote to.
        qunsetenv("XDG_DATA_HOME");
        CliRequest request;
        QString message;
        QCOMPARE(
            CommandLine::parse(QStringList{"orvane-cli", "status", "--devices", list} + options,
                               request, message),
            CommandLine::Outcome::Run);
        QCOMPARE(FleetSelection::resolve(request, message), FleetSelection::Outcome::Ready);
        QCOMPARE(request.devices, (QStringList{mFirst, mSecond}));
        const QStringList first = CommandLine::workerArguments(request, mFirst);
        const QStringList second = CommandLine::workerArguments(request, mSecond);
        // If a worker had no --model, indexOf gives -1 and value(0) returns the program's first
        // argument, so the comparison fails instead of reading out of range.
        QCOMPARE(first.value(first.indexOf("--model") + 1), firstModel);
        QCOMPARE(second.value(second.indexOf("--model") + 1), secondModel);

        // The devices file's tags are not the inventory's: nothing is added.
        const CliRun::Outcome r =
            cli(QStringList{"status", "--devices", list, "--json", "--jobs", "1"} + options);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(devicesOf(r), (QStringList{mFirst, mSecond}));
        // Only the entry added by "inventory add" remains: running with --devices adds nothing
        // from the file.
        QCOMPARE(cli({"inventory", "list", "--json"}).objects().size(), 1);
    }

    // The first device is kept beforehand with a model and a tag; search --add must merge into
    // that entry and add the second device as a new one.
    void searchAddsWhatItFinds()
    {
        QCOMPARE(cli({"inventory", "add", mFirst, "--model", "63K", "--tag", "site=hall"}).exitCode,
                 0);
        const CliRun::Outcome r = cli({"search", "--add"});
        QCOMPARE(r.exitCode, 0);
        const QList<QJsonObject> devices = cli({"inventory", "list", "--json"}).objects();
        QCOMPARE(devices.size(), 2);
        // A device already kept keeps its model and tags and gains its name.
        QCOMPARE(devices.at(0).value("address").toString(), mFirst);
        QCOMPARE(devices.at(0).value("model").toString(), QString("63K"));
        QCOMPARE(devices.at(0).value("tags").toObject().value("site").toString(), QString("hall"));
        QCOMPARE(devices.at(0).value("name").toString(), "ORV_63K_" + mFirst);
        QCOMPARE(devices.at(1).value("address").toString(), mSecond);
        QCOMPARE(devices.at(1).value("name").toString(), "ORV_63K_" + mSecond);
    }

    void inventoryImportExport()
    {
        const QString file = mHome.filePath("fleet.txt");
        QVERIFY(TestFiles::writeFile(file, "# shop\n10.7.0.1 model=63k site=hall\n"
                                           "screen-2.example mode=normal\n10.7.0.1 floor=1\n"));
        const CliRun::Outcome imported = cli({"inventory", "import", file});
        QCOMPARE(imported.exitCode, 0);
        QCOMPARE(cli({"inventory", "export"}).out,
                 QString("10.7.0.1 model=63K mode=net floor=1 site=hall\n"
                         "screen-2.example mode=normal\n"));
        QCOMPARE(cli({"inventory", "export", "--not-tag", "site=hall"}).out,
                 QString("screen-2.example mode=normal\n"));
        // A file with a bad line adds nothing at all.
        QVERIFY(TestFiles::writeFile(file, "10.7.0.9\n10.7.0.8 model=99Z\n"));
        const CliRun::Outcome refused = cli({"inventory", "import", file});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains("line 2: unknown model"), qPrintable(refused.err));
        QCOMPARE(cli({"inventory", "list", "--json"}).objects().size(), 2);
        QCOMPARE(cli({"inventory", "untag", "10.7.0.1", "site"}).exitCode, 0);
        // An add on an address already kept updates its note and keeps its model and its remaining
        // tag.
        QCOMPARE(cli({"inventory", "add", "10.7.0.1", "--note", "behind the bar"}).out,
                 QString("10.7.0.1  63K  net  -  floor=1  # behind the bar\n"));
        QCOMPARE(cli({"inventory", "remove", "screen-2.example"}).exitCode, 0);
        // Removing an address a second time fails with exit 1, not silently.
        const CliRun::Outcome gone = cli({"inventory", "remove", "screen-2.example"});
        QCOMPARE(gone.exitCode, 1);
        QVERIFY(gone.err.contains("not in the inventory"));
        QCOMPARE(cli({"inventory", "export", "--json"}).out.trimmed(),
                 QString(R"({"address":"10.7.0.1","mode":"net","model":"63K","name":"",)"
                         R"("note":"behind the bar","tags":{"floor":"1"}})"));
    }

    // The journal grows step by step: one failed revert, two uses, one seeded change, three
    // reverts and one more use, with a seeded row before the last revert.
    void journalAndRevert()
    {
        // Nothing to revert yet: a failure with its reason, journaled too.
        CliRun::Outcome r = cli({"revert", "--device", mFirst});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("holds no change"), qPrintable(r.out + r.err));
        QCOMPARE(journal().size(), 1);
        QCOMPARE(journal().at(0).result, QString("failed"));

        QCOMPARE(cli({"use", "morning", "--device", mFirst, "--device", mSecond}).exitCode, 0);
        QCOMPARE(CliRun::playListInUse(mFirst, mPassword), QString("morning.txt"));
        QVector<JournalEntry> rows = journal();
        QCOMPARE(rows.size(), 3);
        const QVector<JournalEntry> uses = rows.mid(1);
        for (const JournalEntry &row : uses) {
            QCOMPARE(row.command, QString("use"));
            QCOMPARE(row.program, QString("cli"));
            QCOMPARE(row.user, JournalEntry::osUser());
            QCOMPARE(row.result, QString("changed"));
        }
        // A change that recorded what it replaced, as deploy and use do.
        {
            FleetDatabase db(databasePath());
            QVERIFY(db.open().ok());
            JournalEntry change = rows.at(1);
            // Id and time are cleared from the copied row so the append records it as a new entry.
            change.id = 0;
            change.time = QDateTime();
            change.device = mFirst;
            // A change only becomes revertible through its before and after values; the seeded row
            // gives the first device a recorded change from evening.txt to morning.txt.
            change.before = QJsonObject{{"in_use", "evening.txt"}};
            change.after = QJsonObject{{"in_use", "morning.txt"}};
            QVector<JournalEntry> seeded{change};
            QVERIFY(Journal(db).append(seeded).ok());
        }

        // The window's runs are journaled as the window's.
        QProcessEnvironment window;
        // ORVANE_JOURNAL_PROGRAM sets the program field written to the journal, checked as
        // "window" below.
        window.insert("ORVANE_JOURNAL_PROGRAM", "window");
        r = cli({"revert", "--device", mFirst, "--json"}, {}, window);
        QCOMPARE(r.exitCode, 0);
        QJsonObject object = r.objects().value(0);
        QCOMPARE(object.value("changed").toBool(), true);
        QCOMPARE(object.value("diff").toObject().value("before").toObject().value("in_use"),
                 QJsonValue("morning.txt"));
        QCOMPARE(object.value("diff").toObject().value("after").toObject().value("in_use"),
                 QJsonValue("evening.txt"));
        QCOMPARE(CliRun::playListInUse(mFirst, mPassword), QString("evening.txt"));
        // Revert touches only the device named; the second stays on morning.txt.
        QCOMPARE(CliRun::playListInUse(mSecond, mPassword), QString("morning.txt"));
        rows = journal();
        QCOMPARE(rows.last().command, QString("revert"));
        QCOMPARE(rows.last().program, QString("window"));
        QCOMPARE(rows.last().before.value("in_use").toString(), QString("morning.txt"));

        // The last change is now the revert: a second one undoes it.
        r = cli({"revert", "--device", mFirst, "--json"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(CliRun::playListInUse(mFirst, mPassword), QString("morning.txt"));

        // A device that already plays what a revert would put back is left
        // as it is, and that is said.
        r = cli({"use", "evening", "--device", mFirst});
        QCOMPARE(r.exitCode, 0);
        {
            FleetDatabase db(databasePath());
            QVERIFY(db.open().ok());
            JournalEntry change = journal().last();
            change.id = 0;
            // This seeded row claims the device was on evening.txt before, which it already plays,
            // so the revert has nothing to change.
            change.before = QJsonObject{{"in_use", "evening.txt"}};
            QVector<JournalEntry> seeded{change};
            QVERIFY(Journal(db).append(seeded).ok());
        }
        r = cli({"revert", "--device", mFirst, "--json"});
        QCOMPARE(r.exitCode, 0);
        // toBool(true) makes a missing "changed" key read as true and fail the comparison.
        QCOMPARE(r.objects().value(0).value("changed").toBool(true), false);
        QCOMPARE(journal().last().result, QString("unchanged"));

        // Read back: every row of one device, as JSON with its fields.
        r = cli({"journal", "--device", mSecond, "--json"});
        QCOMPARE(r.exitCode, 0);
        // The second device has exactly one row, its use; the rows seeded or written by revert all
        // name the first device.
        QCOMPARE(r.objects().size(), 1);
        QStringList keys = r.objects().at(0).keys();
        keys.sort();
        QCOMPARE(keys, (QStringList{"after", "before", "command", "device", "name", "program",
                                    "reason", "result", "time", "user"}));
        QCOMPARE(r.objects().at(0).value("command").toString(), QString("use"));
        const QDateTime written =
            QDateTime::fromString(r.objects().at(0).value("time").toString(), Qt::ISODate);
        // The stored time has to parse as an ISO date and lie within five minutes of now.
        QVERIFY(qAbs(written.secsTo(QDateTime::currentDateTime())) < 300);

        // --since: from a day and minute on, in local time.
        const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
        QCOMPARE(cli({"journal", "--since", tomorrow, "--json"}).out, QString());
        // Despite its name the value is one hour back, written to the minute, so every row of this
        // test falls after it.
        const QString minuteAgo =
            QDateTime::currentDateTime().addSecs(-3600).toString("yyyy-MM-ddTHH:mm");
        QCOMPARE(cli({"journal", "--since", minuteAgo, "--json"}).objects().size(),
                 journal().size());
        const CliRun::Outcome text = cli({"journal", "--device", mFirst});
        // Worked: of the nine rows, eight name the first device, one line each, hence the journal
        // size minus 1.
        QCOMPARE(text.out.count('\n'), journal().size() - 1);
        QVERIFY2(text.out.contains("in_use morning.txt -> evening.txt"), qPrintable(text.out));
    }

    void databaseProblems()
    {
        // A damaged database: the command stops before the device is
        // touched, and the file stays as it was.
        QVERIFY(QDir().mkpath(dataDir()));
        // 8192 bytes of 'x' are not an SQLite database.
        QVERIFY(TestFiles::writeFile(databasePath(), QByteArray(8192, 'x')));
        CliRun::Outcome r = cli({"use", "morning", "--device", mFirst});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("not a fleet database"), qPrintable(r.err));
        // The file is still byte for byte what was written, and the device still plays
        // evening.txt.
        QCOMPARE(TestFiles::readFile(databasePath()), QByteArray(8192, 'x'));
        QCOMPARE(CliRun::playListInUse(mFirst, mPassword), QString("evening.txt"));
        QCOMPARE(cli({"inventory", "list"}).exitCode, 1);
        QVERIFY(QFile::remove(databasePath()));

        // A data directory that cannot be made: the journal is off, the
        // command runs.
        WorkingDir elsewhere;
        QVERIFY(TestFiles::writeFile(elsewhere.filePath("data"), "not a directory"));
        QProcessEnvironment env;
        // XDG_DATA_HOME names a regular file, so no data directory can be made beneath it.
        env.insert("XDG_DATA_HOME", elsewhere.filePath("data"));
        r = cli({"use", "morning", "--device", mFirst}, {}, env);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.contains("the journal is off"), qPrintable(r.err));
        QCOMPARE(CliRun::playListInUse(mFirst, mPassword), QString("morning.txt"));
        // Puts the first device back on evening.txt, the playlist the usage-error rows expect.
        QVERIFY(cli({"use", "evening", "--device", mFirst}).exitCode == 0);
    }

    void hostNames()
    {
        SimProcess loopback;
        // A third simulator on the loopback address, so "localhost" resolves to a device that
        // answers.
        QVERIFY(CliRun::startNetDevice(loopback, "127.0.0.1", mPassword));
        CliRun::Outcome r = cli({"use", "morning", "--device", "localhost", "--json"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.objects().value(0).value("device").toString(), QString("localhost"));
        QCOMPARE(CliRun::playListInUse("127.0.0.1", mPassword), QString("morning.txt"));
        // The output and the journal keep the name as given, not the address it resolved to.
        QCOMPARE(journal().last().device, QString("localhost"));

        // The .invalid domain is reserved and never resolves; that device fails while localhost
        // still reports OK, and the whole run exits with 1.
        r = cli({"status", "--device", "no-such-screen.invalid", "--device", "localhost"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("no-such-screen.invalid FAILED: cannot look up"),
                 qPrintable(r.err));
        QVERIFY2(r.out.contains("localhost OK"), qPrintable(r.out));
    }

    void passwordSetAndForget()
    {
        const QString store = dataDir() + "/password.txt";
        // Added without a name, so the inventory holds none for this device.
        QCOMPARE(cli({"inventory", "add", mFirst}).exitCode, 0);
        // The name comes from a search when the inventory has none.
        CliRun::Outcome r = cli({"password", "set", mFirst}, "87654321\n");
        QCOMPARE(r.exitCode, 0);
        // The store holds the password followed by a comma and the address, and group and others
        // cannot read the file.
        QVERIFY(TestFiles::readFile(store).contains("87654321," + mFirst.toUtf8()));
        QCOMPARE(QFileInfo(store).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
        // The password goes only to the store, never into the fleet database.
        QVERIFY(!TestFiles::readFile(databasePath()).contains("87654321"));

        // Passwords shorter than 8 characters are refused with exit 1.
        r = cli({"password", "set", mFirst}, "short\n");
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains("8 characters"));

        QCOMPARE(cli({"password", "forget", mFirst}).exitCode, 0);
        QVERIFY(!TestFiles::readFile(store).contains("87654321"));
        // A second forget fails with exit 1 since nothing is remembered any more.
        r = cli({"password", "forget", mFirst});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains("no password is remembered"));
    }
};

ORVANE_NETWORK_TEST_MAIN(TestCliFleet)
#include "tst_cli_fleet.moc"
