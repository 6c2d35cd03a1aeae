// orvane-cli over many devices as a user at a terminal sees it: one line per
// device as it ends, failures with their reason on standard error, and one
// progress line for the whole run, not a line per device's progress.
#include "clirun.h"
#include "netnsguard.h"
#include "simprocess.h"
#include "testfiles.h"
#include "workingdir.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

class TestCliTerminal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(mHome.isValid()); }
    void linePerDeviceAndOneProgressLine();

private:
    WorkingDir mHome;
};

void TestCliTerminal::linePerDeviceAndOneProgressLine()
{
    // The third device refuses files.
    SimProcess sim;
    QVERIFY(sim.start({"--count", "3", "--first-address", "127.0.8.1", "--mode", "net", "--name",
                       "ORV_63K", "--password", "12345678", "--fault", "refuse-files@every:3"}));
    const QString file = mHome.filePath(QStringLiteral("promo.bin"));
    QVERIFY(TestFiles::writeFile(file, QByteArray(200000, 'p')));

    // Standard error on a terminal of its own, standard output a pipe.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
    const QString terminal = QString::fromLocal8Bit(::ptsname(master));
    ::fcntl(master, F_SETFL, O_NONBLOCK);

    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), mHome.path());
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.insert(QStringLiteral("ORVANE_PASSWORD"), QStringLiteral("12345678"));
    cli.setProcessEnvironment(env);
    cli.setStandardErrorFile(terminal);
    cli.start(QStringLiteral(ORVANE_CLI_PATH),
              {"deploy", "lobby", file, "--device", "127.0.8.1", "--device", "127.0.8.2",
               "--device", "127.0.8.3", "--jobs", "3"});
    QByteArray seen;
    char buffer[4096];
    const auto drain = [&] {
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            seen.append(buffer, int(n));
    };
    QDeadlineTimer deadline(120000);
    while (!cli.waitForFinished(50) && !deadline.hasExpired())
        drain();
    drain();
    QCOMPARE(cli.state(), QProcess::NotRunning);
    ::close(master);
    const QString err = QString::fromUtf8(seen);
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());

    QCOMPARE(cli.exitCode(), 1);
    const QRegularExpression good(QStringLiteral("^(ok|changed): \\[(127\\.0\\.8\\.\\d)\\]$"));
    QStringList devices;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = good.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(out));
        devices << match.captured(2);
    }
    devices.sort();
    QCOMPARE(devices, (QStringList{"127.0.8.1", "127.0.8.2"}));
    QVERIFY2(err.contains(QLatin1String("failed: [127.0.8.3]: the device refused promo.bin\r\n")),
             qPrintable(err));
    // One line for the run, redrawn in place; it ends with the totals.
    QVERIFY2(err.contains(QRegularExpression(QStringLiteral("\\r\\x1b\\[K\\d/3 done, \\d failed, "
                                                            "\\d running"))),
             qPrintable(err));
    QVERIFY2(err.trimmed().contains(QRegularExpression(QStringLiteral("2 ok, 1 failed, .* sent, in "
                                                                      "\\d+ s$"))),
             qPrintable(err));
    // No device's own progress lines.
    QVERIFY2(!err.contains(QLatin1String("127.0.8.1: promo.bin")), qPrintable(err));
}

ORVANE_NETWORK_TEST_MAIN(TestCliTerminal)
#include "tst_cli_terminal.moc"
