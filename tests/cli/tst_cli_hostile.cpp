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

    // orvane-cli started, not waited for, with `extra` in its environment.
    void start(QProcess &cli, const QStringList &arguments,
               const QProcessEnvironment &extra = QProcessEnvironment())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", mHome.path());
        env.remove("XDG_DATA_HOME");
        env.insert("ORVANE_PASSWORD", mPassword);
        env.insert("XDG_CACHE_HOME", cacheHome());
        env.insert(extra);
        cli.setProcessEnvironment(env);
        cli.start(QStringLiteral(ORVANE_CLI_PATH), arguments);
        cli.closeWriteChannel();
    }

    QString cacheHome() const { return mHome.filePath("cache"); }

    // The folders runs stage their files in, each removed at its run's end.
    QStringList stageFolders() const
    {
        return QDir(cacheHome() + "/orvane/content").entryList({"stage-*"}, QDir::Dirs);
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
    // its failure, and only its own. The dynamic loader writes them here:
    // asked to trace its work (LD_DEBUG), it writes a line for each library
    // of every process of the run, each line with its process id, to that
    // process's standard error. Without the worker's standard error kept,
    // the worker's id shows nowhere in what orvane-cli prints.
    void killedWorkersLastLinesReported_data()
    {
        QTest::addColumn<bool>("json");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("reason");
        QTest::newRow("plain, SIGKILL")
            << false << int(SIGKILL) << "the worker ended by signal 9 (Killed)";
        // A crash's own signal; not SIGSEGV, which the sanitizers' builds
        // catch and turn into an exit status.
        QTest::newRow("plain, SIGABRT")
            << false << int(SIGABRT) << "the worker ended by signal 6 (Aborted)";
        QTest::newRow("json, SIGKILL")
            << true << int(SIGKILL) << "the worker ended by signal 9 (Killed)";
    }

    void killedWorkersLastLinesReported()
    {
        QFETCH(bool, json);
        QFETCH(int, signal);
        QFETCH(QString, reason);
        SimProcess sim;
        // The worker waits for an answer that never comes.
        QVERIFY(CliRun::startNetDevice(sim, mAddress, mPassword, {"--fault", "silent"}));
        QProcess cli;
        QProcessEnvironment tracing;
        tracing.insert("LD_DEBUG", "libs");
        QStringList arguments{"status", "--device", mAddress};
        if (json)
            arguments << "--json";
        start(cli, arguments, tracing);
        QVERIFY(cli.waitForStarted());
        const qint64 parent = cli.processId();
        QVERIFY2(waitForLine(sim, "fault silent"), qPrintable(sim.output()));
        const QList<qint64> workers = workersOf(parent);
        QCOMPARE(workers.size(), 1);
        QCOMPARE(::kill(pid_t(workers.first()), signal), 0);
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 1);
        const QString workerTag = QStringLiteral(" %1:").arg(workers.first());
        const QString parentTag = QStringLiteral(" %1:").arg(parent);
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        // The loader's lines name their process: the parent's own go to its
        // standard error as ever.
        QVERIFY2(err.contains(parentTag), qPrintable(err));

        QStringList kept;
        if (json) {
            const QList<QJsonObject> objects =
                CliRun::Outcome{1, QString::fromUtf8(cli.readAllStandardOutput()), {}}.objects();
            QCOMPARE(objects.size(), 1);
            QCOMPARE(objects.first().value("error").toString(), reason);
            const QJsonArray lines = objects.first().value("worker_stderr").toArray();
            for (const QJsonValue &line : lines)
                kept << line.toString();
        } else {
            const QString failed = mAddress + " FAILED: " + reason + '\n';
            const int at = err.indexOf(failed);
            QVERIFY2(at >= 0, qPrintable(err));
            // The lines under the failure, indented, up to the next line of
            // orvane-cli's own.
            for (const QString &line : err.mid(at + failed.size()).split('\n')) {
                if (!line.startsWith("  ") || line.contains(parentTag))
                    break;
                kept << line;
            }
        }
        QVERIFY2(!kept.isEmpty(), qPrintable(err));
        QVERIFY(kept.size() <= 20);
        for (const QString &line : qAsConst(kept)) {
            QVERIFY2(line.contains(workerTag), qPrintable(line));
            QVERIFY2(!holdsControl(line) || json, qPrintable(line));
        }
        // Only under its failure: the worker's standard error is its
        // parent's to report.
        if (!json)
            QCOMPARE(err.count(workerTag), kept.size());
        else
            QVERIFY2(!err.contains(workerTag), qPrintable(err));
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

        // A stopped run removes its stage folder; a killed one cannot, and
        // the next run removes it.
        if (signal == SIGKILL) {
            QCOMPARE(stageFolders().size(), 1);
            QProcess next;
            // Nothing listens there: it fails at once.
            start(next, {"status", "--device", "127.0.0.9"});
            QVERIFY(next.waitForFinished(60000));
        }
        QCOMPARE(stageFolders(), QStringList());
    }
};

ORVANE_NETWORK_TEST_MAIN(TestCliHostile)
#include "tst_cli_hostile.moc"
