#include "clirun.h"
#include "netnsguard.h"
#include "simprocess.h"
#include "testfiles.h"
#include "workingdir.h"

#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <cerrno>
#include <csignal>

namespace {

// The worker processes orvane-cli `pid` runs now.
QList<qint64> workersOf(qint64 pid)
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QList<qint64> pids;
    if (!children.open(QIODevice::ReadOnly))
        return pids;
    for (const QByteArray &word : children.readAll().split(' ')) {
        if (!word.trimmed().isEmpty())
            pids.append(word.trimmed().toLongLong());
    }
    return pids;
}

bool processGone(qint64 pid)
{
    if (::kill(pid_t(pid), 0) == 0) {
        // A zombie has stopped, whoever reaps it.
        QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
        return status.open(QIODevice::ReadOnly) && status.readAll().contains(") Z ");
    }
    return errno == ESRCH;
}

bool holdsControl(const QString &text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if ((c < 0x20 && c != '\n') || (c >= 0x7F && c <= 0x9F))
            return true;
    }
    return false;
}

} // namespace

// orvane-cli against a device that sends hostile text, a user who sends
// signals, and command lines that would hurt the device.
class TestCliHostile : public QObject
{
    Q_OBJECT

private:
    const QString mAddress = QStringLiteral("192.168.2.1");
    const QString mPassword = QStringLiteral("12345678");
    const QString mHostileVideo = QStringLiteral("\x1b[2J\x1b]52:c:aGk=\x07.mp4");
    const QString mHostileList = QStringLiteral("\x1b]8;;http:e.test\x1b\\x.txt");
    WorkingDir mHome;
    QString mFile;

    QProcessEnvironment withPassword() const
    {
        QProcessEnvironment env;
        env.insert("ORVANE_PASSWORD", mPassword);
        return env;
    }

    // orvane-cli started, not waited for.
    void start(QProcess &cli, const QStringList &arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", mHome.path());
        env.remove("XDG_DATA_HOME");
        env.insert("ORVANE_PASSWORD", mPassword);
        cli.setProcessEnvironment(env);
        cli.start(QStringLiteral(ORVANE_CLI_PATH), arguments);
        cli.closeWriteChannel();
    }

    static bool waitForLine(SimProcess &sim, const QString &text, int ms = 60000)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (sim.output().contains(text))
                return true;
            QTest::qWait(5);
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mHome.isValid());
        QByteArray content(2 * 1024 * 1024, '\0');
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(content.data()),
                                              content.size() / 4);
        mFile = mHome.filePath("promo.bin");
        QVERIFY(TestFiles::writeFile(mFile, content));
    }

    // Names the device lists reach the terminal with their control
    // characters shown, and a --json reader exactly as the device sent them.
    void hostileNamesFromADevice()
    {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        QVERIFY(TestFiles::writeFile(QDir(data.path()).filePath(mHostileVideo), "0123"));
        QVERIFY(TestFiles::writeFile(QDir(data.path()).filePath(mHostileList),
                                     QByteArray("x,4,1,\r\n")));
        SimProcess sim;
        QVERIFY(CliRun::startNetDevice(sim, mAddress, mPassword, {"--data-dir", data.path()}));
        for (const char *command : {"videos", "playlists", "status"}) {
            const CliRun::Outcome plain =
                CliRun::run({command, "--device", mAddress}, mHome.path(), withPassword());
            QCOMPARE(plain.exitCode, 0);
            QVERIFY2(!holdsControl(plain.out), qPrintable(plain.out));
            QVERIFY2(plain.out.contains(QStringLiteral("\\x1b")), qPrintable(plain.out));
        }
        const CliRun::Outcome json =
            CliRun::run({"videos", "--json", "--device", mAddress}, mHome.path(), withPassword());
        QCOMPARE(json.exitCode, 0);
        QCOMPARE(json.objects().size(), 1);
        QCOMPARE(json.objects().first().value("videos").toArray().first().toObject().value("name"),
                 QJsonValue(mHostileVideo));
    }

    // On the device a ".txt" is a playlist: given as content it is refused
    // before anything is sent.
    void textFileRefusedAsContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("notes.txt") << "notes.txt";
        QTest::newRow("NOTES.TXT") << "NOTES.TXT";
    }

    void textFileRefusedAsContent()
    {
        QFETCH(QString, name);
        const QString path = mHome.filePath(name);
        QVERIFY(TestFiles::writeFile(path, "a,1,1,\r\n"));
        SimProcess sim;
        QVERIFY(CliRun::startNetDevice(sim, mAddress, mPassword));
        const CliRun::Outcome r = CliRun::run(
            {"deploy", "lobby", mFile, path, "--device", mAddress}, mHome.path(), withPassword());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("playlist"), qPrintable(r.err));
        QVERIFY(!sim.output().contains("control connection from"));
    }

    // One device under two spellings is served once.
    void oneDeviceTwoSpellings()
    {
        SimProcess sim;
        QVERIFY(CliRun::startNetDevice(sim, mAddress, mPassword));
        const CliRun::Outcome r = CliRun::run(
            {"status", "--json", "--device", mAddress, "--device", "::ffff:" + mAddress},
            mHome.path(), withPassword());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.objects().size(), 1);
        QCOMPARE(r.objects().first().value("device").toString(), mAddress);
    }

    // The password from the environment reaches a worker on its standard
    // input only, and a worker holding it leaves no core.
    void passwordOutOfTheWorkersEnvironment()
    {
        SimProcess sim;
        QVERIFY(CliRun::startNetDevice(sim, mAddress, mPassword, {"--fault", "split"}));
        QProcess cli;
        start(cli, {"deploy", "lobby", mFile, "--device", mAddress});
        QVERIFY(cli.waitForStarted());
        QList<qint64> workers;
        QTRY_VERIFY_WITH_TIMEOUT(!(workers = workersOf(cli.processId())).isEmpty(), 20000);
        QVERIFY(waitForLine(sim, "password accepted"));
        QFile environment(QStringLiteral("/proc/%1/environ").arg(workers.first()));
        QVERIFY(environment.open(QIODevice::ReadOnly));
        const QByteArray variables = environment.readAll();
        QVERIFY(variables.contains("ORVANE_CLI_PARENT="));
        QVERIFY(!variables.contains("ORVANE_PASSWORD"));
        QVERIFY(!variables.contains(mPassword.toLatin1()));
        QFile limits(QStringLiteral("/proc/%1/limits").arg(workers.first()));
        QVERIFY(limits.open(QIODevice::ReadOnly));
        const QString coreLine = QString::fromLatin1(limits.readAll())
                                     .split('\n')
                                     .filter(QStringLiteral("Max core file size"))
                                     .value(0);
        QVERIFY2(coreLine.simplified().startsWith("Max core file size 0 0"), qPrintable(coreLine));
        QVERIFY(cli.waitForFinished(120000));
    }

    // A worker that dies names the signal that ended it.
    void killedWorkerNamesItsSignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("reason");
        QTest::newRow("SIGKILL") << int(SIGKILL) << "the worker ended by signal 9 (Killed)";
        QTest::newRow("SIGABRT") << int(SIGABRT) << "the worker ended by signal 6 (Aborted)";
    }

    void killedWorkerNamesItsSignal()
    {
        QFETCH(int, signal);
        QFETCH(QString, reason);
        SimProcess sim;
        QVERIFY(CliRun::startNetDevice(sim, mAddress, mPassword, {"--fault", "split"}));
        QProcess cli;
        start(cli, {"deploy", "fresh", mFile, "--json", "--device", mAddress});
        QVERIFY(cli.waitForStarted());
        QVERIFY(waitForLine(sim, "password accepted"));
        const QList<qint64> workers = workersOf(cli.processId());
        QCOMPARE(workers.size(), 1);
        QCOMPARE(::kill(pid_t(workers.first()), signal), 0);
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 1);
        const QList<QJsonObject> objects =
            CliRun::Outcome{1, QString::fromUtf8(cli.readAllStandardOutput()), {}}.objects();
        QCOMPARE(objects.size(), 1);
        QCOMPARE(objects.first().value("error").toString(), reason);
    }

    // A worker that dies has its last words on standard error reported with
    // its failure: here the converter's, which writes to the worker's.
    void killedWorkersLastLinesReported()
    {
        QSKIP("Media are now converted in the parent before any worker starts, so no converter "
              "writes to a worker's standard error any more; this needs another writer.");
        const QString clip = mHome.filePath("clip.mp4");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                "testsrc=size=1280x720:rate=30:duration=20", clip});
        QVERIFY(ffmpeg.waitForFinished(120000));
        QCOMPARE(ffmpeg.exitCode(), 0);
        SimProcess sim;
        QVERIFY(CliRun::startNetDevice(sim, mAddress, mPassword));
        QProcess cli;
        start(cli, {"upload", clip, "--model", "63K", "--device", mAddress});
        QVERIFY(cli.waitForStarted());
        QList<qint64> workers;
        QTRY_VERIFY_WITH_TIMEOUT(!(workers = workersOf(cli.processId())).isEmpty(), 20000);
        QList<qint64> converters;
        QTRY_VERIFY_WITH_TIMEOUT(!(converters = workersOf(workers.first())).isEmpty(), 30000);
        // The converter has written its first words.
        const auto written = [&converters] {
            QFile io(QStringLiteral("/proc/%1/io").arg(converters.first()));
            return io.open(QIODevice::ReadOnly) && !io.readAll().contains("\nwchar: 0\n");
        };
        QTRY_VERIFY_WITH_TIMEOUT(written(), 30000);
        QCOMPARE(::kill(pid_t(workers.first()), SIGKILL), 0);
        QVERIFY(cli.waitForFinished(60000));
        ::kill(pid_t(converters.first()), SIGKILL);
        QCOMPARE(cli.exitCode(), 1);
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        QVERIFY2(err.startsWith(mAddress + " FAILED: the worker ended by signal 9 (Killed)\n"),
                 qPrintable(err));
        QVERIFY2(err.contains("\n  ffmpeg version"), qPrintable(err));
    }

    // A signal during a deploy: the workers stop at their next safe step,
    // the playlist in use never changes after it, the workers are gone when
    // orvane-cli ends, and it ends with 128 + the signal.
    void signalDuringDeploy_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("step"); // the device's line that marks it
        QTest::newRow("no signal") << 0 << "password accepted";
        const struct
        {
            const char *name;
            const char *line;
        } steps[] = {
            {"connecting", "password accepted"},
            {"sending", "receiving file name=promo.bin"},
            {"saving", "file stored name=fresh.txt"},
        };
        const struct
        {
            const char *name;
            int number;
        } signals_[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
        for (const auto &s : signals_) {
            for (const auto &step : steps)
                QTest::addRow("%s while %s", s.name, step.name) << s.number << step.line;
        }
        // The parent killed outright: its worker stops by itself.
        QTest::newRow("SIGKILL while sending") << int(SIGKILL) << "receiving file name=promo.bin";
    }

    void signalDuringDeploy()
    {
        QFETCH(int, signal);
        QFETCH(QString, step);
        SimProcess sim;
        // Answers in pieces: each step lasts long enough to be hit.
        QVERIFY(CliRun::startNetDevice(sim, mAddress, mPassword, {"--fault", "split"}));
        QProcess cli;
        start(cli, {"deploy", "fresh", mFile + ":2", "--device", mAddress});
        QVERIFY(cli.waitForStarted());
        QVERIFY2(waitForLine(sim, step), qPrintable(sim.output()));
        const QList<qint64> workers = workersOf(cli.processId());
        if (signal != 0)
            QCOMPARE(::kill(pid_t(cli.processId()), signal), 0);
        QVERIFY(cli.waitForFinished(60000));
        if (signal == 0) {
            // Unstopped, the same run switches the playlist.
            QTRY_VERIFY(sim.output().contains("SetUsingPlayList"));
            return;
        }
        if (signal == SIGKILL) {
            QCOMPARE(cli.exitStatus(), QProcess::CrashExit);
        } else {
            QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
            QCOMPARE(cli.exitCode(), 128 + signal);
            const QString err = QString::fromUtf8(cli.readAllStandardError());
            QVERIFY2(err.contains("stopped by signal"), qPrintable(err));
        }
        QVERIFY(!workers.isEmpty());
        for (const qint64 worker : workers)
            QTRY_VERIFY_WITH_TIMEOUT(processGone(worker), 20000);
        // Everything the worker sent was handled before its connection's end.
        QTRY_VERIFY(sim.output().contains("control connection closed"));
        QVERIFY2(!sim.output().contains("SetUsingPlayList"), qPrintable(sim.output()));
    }
};

ORVANE_NETWORK_TEST_MAIN(TestCliHostile)
#include "tst_cli_hostile.moc"
