/*
 * Tests of orvane-cli run against simulated devices: a deploy to several devices where one refuses
 * files, a single worker serving five devices in turn, a transfer dropped half-way, passwords
 * remembered in password.txt or typed at a prompt, and a device reached in normal mode. Each test
 * starts SimProcess devices, runs the CLI with mHome as its working home, then checks the exit
 * code, the text or JSON objects it printed, the files in the simulator's data directory and the
 * playlist the device uses. mHome is shared by every test, so each one writes its files under its
 * own name or folder. The Terminal helper stands in for a user: the CLI reads the slave side as
 * its standard input, and the test types on the master side once the prompt has switched echo off.
 */
#include "clirun.h"
#include "netnsguard.h"
#include "shortlinktimings.h"
#include "simprocess.h"
#include "testfiles.h"
#include "workingdir.h"

#include <QDir>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A pseudo-terminal for orvane-cli's standard input, so that it prompts;
// the test types on the other side.
class Terminal
{
public:
    // O_NOCTTY keeps the new master from becoming the test process's controlling terminal.
    Terminal() : mMaster(::posix_openpt(O_RDWR | O_NOCTTY))
    {
        // The slave cannot be opened by name until grantpt and unlockpt succeed. On failure the
        // master is closed and set to -1, so isOpen reports false.
        if (mMaster >= 0 && (::grantpt(mMaster) != 0 || ::unlockpt(mMaster) != 0)) {
            ::close(mMaster);
            mMaster = -1;
        }
    }
    ~Terminal()
    {
        if (mMaster >= 0)
            ::close(mMaster);
    }
    // Copying is deleted so that only one object closes the descriptor.
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    bool isOpen() const { return mMaster >= 0; }
    // The slave's path, which the CLI opens as standard input. It only means something while
    // isOpen is true.
    QString deviceName() const { return QString::fromLatin1(::ptsname(mMaster)); }
    bool echoes() const
    {
        termios t;
        // A failed tcgetattr counts as echoing, so a wait for echo to go off keeps waiting instead
        // of typing too early.
        return ::tcgetattr(mMaster, &t) != 0 || (t.c_lflag & ECHO) != 0;
    }
    bool type(const QByteArray &text) const
    {
        // Bytes written to the master arrive as input on the slave. The result is true only if one
        // write took the whole text.
        return ::write(mMaster, text.constData(), size_t(text.size())) == text.size();
    }

private:
    int mMaster = -1;
};

} // namespace

// Many devices at once, devices that fail half-way, and the passwords the
// window remembers.
class TestCliMany : public QObject
{
    Q_OBJECT

private:
    // The password every simulated device is started with, and the one the CLI gets through the
    // environment.
    const QString mPassword = QStringLiteral("12345678");
    WorkingDir mHome;
    ShortLinkTimings mTimings; // for the controller this test reads the devices with

    // A fresh environment holding only ORVANE_PASSWORD, which the tests pass to CliRun::run.
    QProcessEnvironment withPassword() const
    {
        QProcessEnvironment env;
        env.insert("ORVANE_PASSWORD", mPassword);
        return env;
    }

    QString randomFile(const QString &name, int size)
    {
        QByteArray content(size, '\0');
        // fillRange writes size/4 random 32-bit words, so bytes past a multiple of four stay zero.
        // For 300000 bytes that is 75000 words, which covers every byte. Random content makes the
        // later byte-for-byte comparison meaningful.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(content.data()),
                                              size / 4);
        const QString path = mHome.filePath(name);
        // An empty path means the write failed, and callers check for that with isEmpty.
        return TestFiles::writeFile(path, content) ? path : QString();
    }

private slots:
    void initTestCase() { QVERIFY(mHome.isValid()); }

    void deployGoesOnWhereOneDeviceRefuses()
    {
        const QStringList addresses{"192.168.2.1", "192.168.0.1", "192.168.43.1"};
        SimProcess sims[3];
        for (int i = 0; i < 3; ++i) {
            const QStringList fault =
                i == 2 ? QStringList{"--fault", "refuse-files"} : QStringList();
            QVERIFY(CliRun::startNetDevice(sims[i], addresses.at(i), mPassword, fault));
        }
        const QString file = randomFile("promo.bin", 300000);
        QVERIFY(!file.isEmpty());

        // The ":2" after the file turns up as the third field of the playlist line checked below
        // ("promo.bin,300000,2,").
        const CliRun::Outcome r =
            CliRun::run({"deploy", "fresh", file + ":2", "--device", addresses.at(0), "--device",
                         addresses.at(1), "--device", addresses.at(2), "--jobs", "3"},
                        mHome.path(), withPassword());
        // The run exits with 1 if any device fails, even though the other two succeed.
        QCOMPARE(r.exitCode, 1);
        // Results on standard output, the failure on standard error.
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QVERIFY(lines.size() >= 2);
        // The last two lines of standard output must be the good devices in their --device order,
        // even though three jobs run at once.
        const QStringList summary = lines.mid(lines.size() - 2);
        QCOMPARE(summary.at(0), addresses.at(0) + " OK");
        QCOMPARE(summary.at(1), addresses.at(1) + " OK");
        QVERIFY2(!r.out.contains("FAILED"), qPrintable(r.out));
        QVERIFY2(r.err.startsWith(addresses.at(2) + " FAILED: the device refused promo.bin"),
                 qPrintable(r.err));

        const QByteArray content = TestFiles::readFile(file);
        for (int i = 0; i < 2; ++i) {
            const QString data = CliRun::dataDir(sims[i]);
            QCOMPARE(TestFiles::readFile(data + "/promo.bin"), content);
            QCOMPARE(TestFiles::readFile(data + "/fresh.txt"),
                     QByteArray("promo.bin,300000,2,\r\n"));
            QCOMPARE(CliRun::playListInUse(addresses.at(i), mPassword), QString("fresh.txt"));
        }
        // The refusing device keeps neither file and still uses evening.txt.
        const QString refusing = CliRun::dataDir(sims[2]);
        QVERIFY(!QFile::exists(refusing + "/promo.bin"));
        QVERIFY(!QFile::exists(refusing + "/fresh.txt"));
        QCOMPARE(CliRun::playListInUse(addresses.at(2), mPassword), QString("evening.txt"));

        // Again, to the good ones from a list: what they hold is not sent twice.
        QVERIFY(TestFiles::writeFile(mHome.filePath("screens.txt"),
                                     "# lobby\n192.168.2.1\n\n  192.168.0.1  # bar\n"));
        // The list has a comment line, a blank line, surrounding spaces and a trailing comment,
        // yet it must give exactly the two addresses, hence two JSON objects.
        const CliRun::Outcome again = CliRun::run(
            {"deploy", "fresh", file + ":2", "--devices", mHome.filePath("screens.txt"), "--json"},
            mHome.path(), withPassword());
        QCOMPARE(again.exitCode, 0);
        const QList<QJsonObject> objects = again.objects();
        QCOMPARE(objects.size(), 2);
        for (const QJsonObject &o : objects) {
            QVERIFY(o.value("ok").toBool());
            QVERIFY(o.value("in_use").toBool());
            // The device already holds promo.bin, so the first file's result is "skipped".
            QCOMPARE(o.value("files").toArray().first().toObject().value("result").toString(),
                     QString("skipped"));
        }
        // Waiting for the second run's playlist query in the simulator's log makes the count below
        // include that run. A single "file stored" over both runs shows that promo.bin was not
        // sent again.
        QTRY_VERIFY(sims[0].output().contains("GetUsingPlayList"));
        QCOMPARE(sims[0].output().count("file stored name=promo.bin"), 1);
    }

    // One job: a single worker serves the devices in turn. Each device's
    // result is its own (files, playlist), a device that fails lets
    // its worker go and the next one is still served, and no device's
    // control connection opens before the previous one closed.
    void oneWorkerServesDevicesInTurn()
    {
        SimProcess sim;
        QVERIFY(
            sim.start({"--count", "5", "--first-address", "127.0.9.1", "--mode", "net", "--name",
                       "ORV_63K", "--password", mPassword, "--fault", "refuse-files@every:3"}));
        const QString file = randomFile("turn.bin", 100000);
        QVERIFY(!file.isEmpty());
        QStringList arguments{"deploy", "turn", file, "--jobs", "1", "--json"};
        for (int i = 1; i <= 5; ++i)
            arguments << "--device" << QStringLiteral("127.0.9.%1").arg(i);
        const CliRun::Outcome r = CliRun::run(arguments, mHome.path(), withPassword());
        QCOMPARE(r.exitCode, 1);
        const QList<QJsonObject> objects = r.objects();
        // One object per device, in the order the devices were given.
        QCOMPARE(objects.size(), 5);
        const QString data = CliRun::dataDir(sim);
        const QByteArray content = TestFiles::readFile(file);
        for (int i = 1; i <= 5; ++i) {
            const QJsonObject &o = objects.at(i - 1);
            const QString address = QStringLiteral("127.0.9.%1").arg(i);
            QCOMPARE(o.value("device").toString(), address);
            // A simulator serving several devices keeps each device's files in a folder named
            // after its address.
            const QString folder = data + QLatin1Char('/') + address;
            if (i == 3) {
                QVERIFY(!o.value("ok").toBool());
                QVERIFY2(o.value("error").toString().contains("refused"),
                         qPrintable(o.value("error").toString()));
                QVERIFY(!QFile::exists(folder + "/turn.txt"));
                continue;
            }
            QVERIFY2(o.value("ok").toBool(), qPrintable(o.value("error").toString()));
            QVERIFY(o.value("in_use").toBool());
            QCOMPARE(TestFiles::readFile(folder + "/turn.bin"), content);
            QCOMPARE(TestFiles::readFile(folder + "/turn.txt"),
                     QByteArray("turn.bin,100000,1,\r\n"));
        }
        // "[ADDRESS] control connection from ..." and "... closed": at most
        // one device holds a control connection at any moment.
        static const QRegularExpression control(
            QStringLiteral("^\\[([0-9.]+)\\] control connection (from|closed)"));
        // Holds the addresses whose control connection has opened and not yet closed. A new
        // connection from another address while this set is not empty fails the test; the same
        // address reconnecting does not.
        QSet<QString> open;
        for (const QString &line : sim.outputLines()) {
            const QRegularExpressionMatch match = control.match(line);
            if (!match.hasMatch())
                continue;
            if (match.captured(2) == QLatin1String("closed")) {
                open.remove(match.captured(1));
                continue;
            }
            QVERIFY2(open.isEmpty() || open.contains(match.captured(1)),
                     qPrintable(QStringLiteral("%1 connected while %2 was held")
                                    .arg(match.captured(1), open.values().join(' '))));
            open.insert(match.captured(1));
        }
    }

    void transferDroppedHalfWayKeepsTheOldPlayList()
    {
        SimProcess sim;
        QVERIFY(
            CliRun::startNetDevice(sim, "192.168.2.1", mPassword, {"--fault", "drop-transfer"}));
        const QString file = randomFile("big.bin", 2000000);
        const CliRun::Outcome r =
            CliRun::run({"deploy", "fresh", file, "--device", "192.168.2.1", "--json"},
                        mHome.path(), withPassword());
        QCOMPARE(r.exitCode, 1);
        // value(0) gives an empty object if nothing was printed, so the checks below fail instead
        // of reading out of range.
        const QJsonObject o = r.objects().value(0);
        QCOMPARE(o.value("ok").toBool(), false);
        QCOMPARE(o.value("in_use").toBool(), false);
        QVERIFY(!o.value("error").toString().isEmpty());
        // The simulator's log confirms that the failure came from the dropped transfer.
        QTRY_VERIFY(sim.output().contains("fault drop-transfer"));
        QVERIFY(!QFile::exists(CliRun::dataDir(sim) + "/fresh.txt"));
        // The playlist in use is still evening.txt, the one the device had before the deploy.
        QCOMPARE(CliRun::playListInUse("192.168.2.1", mPassword), QString("evening.txt"));
    }

    void rememberedPasswordGoesOnlyToItsAddress()
    {
        // XDG_DATA_HOME points at mHome/xdg, so the CLI reads xdg/orvane/password.txt. The
        // environment has no ORVANE_PASSWORD, so that file is the only source of a password.
        const QString data = mHome.filePath("xdg/orvane");
        QVERIFY(QDir().mkpath(data));
        QProcessEnvironment env;
        env.insert("XDG_DATA_HOME", mHome.filePath("xdg"));
        {
            SimProcess sim;
            QVERIFY(CliRun::startNetDevice(sim, "192.168.2.1", mPassword));
            QVERIFY(
                TestFiles::writeFile(data + "/password.txt", "ORV_63K_A,12345678,192.168.2.1\n"));
            const CliRun::Outcome r =
                CliRun::run({"status", "--device", "192.168.2.1"}, mHome.path(), env);
            QCOMPARE(r.exitCode, 0);
            QTRY_VERIFY(sim.output().contains("password accepted"));
        }
        SimProcess sim;
        QVERIFY(CliRun::startNetDevice(sim, "192.168.2.1", mPassword));
        QVERIFY(TestFiles::writeFile(data + "/password.txt", "ORV_63K_A,12345678,192.168.0.1\n"));
        const CliRun::Outcome r =
            CliRun::run({"status", "--device", "192.168.2.1"}, mHome.path(), env);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("192.168.2.1 FAILED: the device wants its password"),
                 qPrintable(r.err));
        QTRY_VERIFY(sim.output().contains("control connection from"));
        // The device saw a connection but no password at all, neither accepted nor refused.
        QVERIFY(!sim.output().contains("password accepted"));
        QVERIFY(!sim.output().contains("password refused"));
    }

    // What a worker does with the password its parent gives it: it asks on
    // its channel, says when the device took it, and remembers nothing
    // itself (the parent does, for typed passwords only).
    void workerAsksForItsPassword()
    {
        SimProcess sim;
        QVERIFY(CliRun::startNetDevice(sim, "192.168.0.1", mPassword));
        QProcessEnvironment env;
        env.insert("XDG_DATA_HOME", mHome.filePath("worker"));
        const CliRun::Outcome r =
            CliRun::run({"--worker", "--device", "192.168.0.1", "--", "status"}, mHome.path(), env,
                        mPassword.toUtf8() + '\n');
        QCOMPARE(r.exitCode, 0);
        const QList<QJsonObject> events = r.objects();
        QCOMPARE(events.size(), 3);
        QCOMPARE(events.at(0), (QJsonObject{{"event", "password"}}));
        QCOMPARE(events.at(1), (QJsonObject{{"event", "password_accepted"}}));
        QCOMPARE(events.at(2).value("event").toString(), QString("result"));
        QVERIFY(events.at(2).value("ok").toBool());
        // The password must not appear among the events the worker prints.
        QVERIFY(!r.out.contains(mPassword));
        // The worker writes no password file of its own.
        QVERIFY(!QFile::exists(mHome.filePath("worker/orvane/password.txt")));
    }

    // Passwords typed at the prompt for several devices served at once are
    // all remembered, each under the name its device answers a search
    // with, for its address only.
    void typedPasswordsAreRemembered()
    {
        const QStringList addresses{"192.168.2.1", "192.168.0.1"};
        const QStringList passwords{"12345678", "87654321"};
        SimProcess sims[2];
        for (int i = 0; i < 2; ++i)
            QVERIFY(CliRun::startNetDevice(sims[i], addresses.at(i), passwords.at(i)));
        Terminal terminal;
        QVERIFY(terminal.isOpen());
        QProcess cli;
        // HOME and XDG_DATA_HOME point into mHome, and ORVANE_PASSWORD is removed, so the CLI has
        // to prompt on the terminal.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", mHome.path());
        env.insert("XDG_DATA_HOME", mHome.filePath("typed"));
        env.remove("ORVANE_PASSWORD");
        cli.setProcessEnvironment(env);
        // The slave side becomes the CLI's standard input, so the CLI sees a terminal and prompts
        // there.
        cli.setStandardInputFile(terminal.deviceName());
        cli.start(QStringLiteral(ORVANE_CLI_PATH), {"status", "--jobs", "2", "--device",
                                                    addresses.at(0), "--device", addresses.at(1)});
        QVERIFY(cli.waitForStarted());
        QByteArray err;
        for (int answered = 0; answered < 2; ++answered) {
            QTRY_VERIFY_WITH_TIMEOUT(
                (err += cli.readAllStandardError()).count("Password for ") > answered, 30000);
            const int at = err.lastIndexOf("Password for ") + 13;
            const int index = addresses.indexOf(QString::fromLatin1(err.mid(at).split(':').at(0)));
            QVERIFY2(index >= 0, err.constData());
            // The prompt has switched echo off, so what comes now is kept.
            QTRY_VERIFY(!terminal.echoes());
            QVERIFY(terminal.type(passwords.at(index).toLatin1() + '\n'));
        }
        // Both devices are served after both answers, within 120 s.
        QVERIFY(cli.waitForFinished(120000));
        QCOMPARE(cli.exitCode(), 0);
        const QString file = mHome.filePath("typed/orvane/password.txt");
        QStringList entries =
            QString::fromUtf8(TestFiles::readFile(file)).split('\n', Qt::SkipEmptyParts);
        // Sorting removes the order in which the two prompts happened to come.
        entries.sort();
        QCOMPARE(entries, (QStringList{"ORV_63K_192.168.0.1,87654321,192.168.0.1",
                                       "ORV_63K_192.168.2.1,12345678,192.168.2.1"}));
        // The password file must be readable by its owner only (0600), and its folder accessible
        // by its owner only (0700).
        QCOMPARE(TestFiles::fileMode(file), 0600);
        QCOMPARE(TestFiles::fileMode(mHome.filePath("typed/orvane")), 0700);
    }

    void normalModeReachesTheModelsOwnAddress()
    {
        SimProcess sim;
        // A normal-mode device with no password, at 192.168.43.1.
        QVERIFY(sim.start({"--address", "192.168.43.1", "--mode", "normal", "--name", "ORV_57M"}));
        // No --device is given and no environment is passed, so the CLI must derive the address
        // from --model 57m alone and reach the simulator.
        const CliRun::Outcome r =
            CliRun::run({"set", "brightness", "3", "--mode", "normal", "--model", "57m", "--json"},
                        mHome.path());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.objects().value(0).value("device").toString(), QString("192.168.43.1"));
        QTRY_VERIFY(sim.output().contains("AdjustLight level=3"));
        // Normal mode involves no password step at all.
        QVERIFY(!sim.output().contains("password"));
    }
};

ORVANE_NETWORK_TEST_MAIN(TestCliMany)
#include "tst_cli_many.moc"
