/*
 * Runs the built CLI as a child process with a controlled environment, collects its exit code and
 * both output streams, and parses its JSON lines. The remaining helpers start a net-mode simulator
 * through SimProcess, read its data directory, and connect the in-process MainController singleton
 * to it. This gives a test a second way, apart from the CLI, to read the device's state.
 * connectController must succeed before the controller's playlist is read.
 */
#include "clirun.h"

#include "e2e.h"
#include "maincontroller.h"
#include "shortlinktimings.h"
#include "simprocess.h"

#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>

namespace CliRun {

QList<QJsonObject> Outcome::objects() const
{
    QList<QJsonObject> list;
    // Each non-empty line yields one entry; a line that is not a JSON object gives an empty
    // QJsonObject, so the count still matches the output's lines.
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        list.append(QJsonDocument::fromJson(line.toUtf8()).object());
    return list;
}

Outcome run(const QStringList &arguments, const QString &home, const QProcessEnvironment &extra,
            const QByteArray &input)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    // The caller's own data directory and remembered password must not reach the run; `extra` is
    // inserted afterwards, so a test can set them again.
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("ORVANE_PASSWORD"));
    env.insert(QStringLiteral("ORVANE_TEST_LINK_TIMINGS"),
               QStringLiteral("%1,%2")
                   .arg(ShortLinkTimings::kFirstAnswerMs)
                   .arg(ShortLinkTimings::kCollectWindowMs));
    // Inserted last, so any variable in `extra` replaces the ones set above.
    env.insert(extra);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ORVANE_CLI_PATH), arguments);
    // The whole input is written and the channel closed at once, so a program that reads standard
    // input to its end sees end-of-file.
    process.write(input);
    process.closeWriteChannel();
    Outcome outcome;
    // A run gets up to four minutes; on a timeout it is killed and the Outcome keeps exitCode -1
    // with empty output.
    if (!process.waitForFinished(240000)) {
        process.kill();
        process.waitForFinished();
        return outcome;
    }
    // A crash is reported as -1, the same as a timeout, rather than as its undefined exit code.
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = QString::fromUtf8(process.readAllStandardOutput());
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

QString dataDir(SimProcess &sim)
{
    // MultilineOption lets $ match at each line end, so the capture is the rest of the first line
    // containing "data in "; with no such line the result is empty.
    static const QRegularExpression line(QStringLiteral("data in (.*)$"),
                                         QRegularExpression::MultilineOption);
    return line.match(sim.output()).captured(1);
}

bool startNetDevice(SimProcess &sim, const QString &address, const QString &password,
                    const QStringList &extra)
{
    return sim.start(QStringList{QStringLiteral("--address"), address, QStringLiteral("--mode"),
                                 QStringLiteral("net"), QStringLiteral("--name"),
                                 QStringLiteral("ORV_63K_") + address, QStringLiteral("--password"),
                                 password} +
                     extra);
}

bool connectController(const QString &address, const QString &password)
{
    MainController *c = MainController::getInstance();
    c->connectToDeviceInNetMode(address, QStringLiteral("63K"));
    if (E2e::waitForConnectEnd(c) != 7)
        return false;
    // The spy is created after the connect has ended, so it only counts the end that follows the
    // password.
    QSignalSpy end(c, &MainController::connectToDeviceEnd);
    // The count is checked right after sendPassword returns, so the end signal must be emitted
    // during that call, exactly once, with 0 as its first argument.
    return c->sendPassword(password) == 0 && end.count() == 1 && end.first().first().toInt() == 0;
}

QString playListInUse(const QString &address, const QString &password)
{
    if (!connectController(address, password))
        return QString();
    QString name;
    QList<PlayListItem> items;
    int playing = 0;
    MainController::getInstance()->getUsingPlayList(name, items, playing);
    return name;
}

} // namespace CliRun
