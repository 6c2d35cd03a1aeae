/*
 * Helpers for end-to-end tests that drive a MainController against a SimProcess device simulator.
 * They start the simulator in normal mode and connect to it, write input files, find the newest
 * transcoded output and upload files while collecting every fileSendProgress report. The
 * connection helpers return the first argument of connectToDeviceEnd as an int, -1 when no signal
 * arrives in time, and SimNotStarted when the simulator does not start.
 */
#include "e2e.h"

#include "maincontroller.h"
#include "simprocess.h"
#include "uploadresult.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

namespace E2e {

namespace {

// The result is -1 on timeout, and otherwise the first argument of the first emission recorded,
// converted to int.
int firstResult(QSignalSpy &end, int timeoutMs)
{
    if (!end.wait(timeoutMs))
        return -1;
    return end.first().first().toInt();
}

} // namespace

int waitForConnectEnd(MainController *controller, int timeoutMs)
{
    QSignalSpy end(controller, &MainController::connectToDeviceEnd);
    return firstResult(end, timeoutMs);
}

int connectInNormalMode(MainController *controller, const QString &model)
{
    QSignalSpy end(controller, &MainController::connectToDeviceEnd);
    controller->connectToDeviceInNormalMode(model);
    // The normal-mode connection is given a fixed 20 seconds.
    return firstResult(end, 20000);
}

int startAndConnect(SimProcess &sim, MainController *controller, const QString &address,
                    const QString &model, const QStringList &extra)
{
    // The simulator's name is "ORV_" followed by the model. extra is appended after these options,
    // so callers can add their own.
    const QStringList options{QStringLiteral("--address"), address,
                              QStringLiteral("--mode"),    QStringLiteral("normal"),
                              QStringLiteral("--name"),    QStringLiteral("ORV_") + model};
    if (!sim.start(options + extra))
        return SimNotStarted;
    return connectInNormalMode(controller, model);
}

QString writeFile(const QString &name, const QByteArray &content)
{
    QFile file(name);
    // An empty string means the file could not be opened or was written only in part. Otherwise
    // the absolute path is returned.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return QFileInfo(file).absoluteFilePath();
}

QString transcodeOutput(const QString &name)
{
    // Other test binaries convert in the same directory at the same time,
    // each in a run folder of its own: this run's file is the newest.
    QFileInfo newest;
    // The search runs recursively under the transcode folder beside the test executable, matching
    // name only.
    QDirIterator it(QCoreApplication::applicationDirPath() + QStringLiteral("/transcode"), {name},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo found(it.next());
        // A file counts only if its own parent folder is named run-something. Among those, the
        // latest modification time wins.
        if (found.dir().dirName().startsWith(QLatin1String("run-")) &&
            (!newest.exists() || found.lastModified() > newest.lastModified()))
            newest = found;
    }
    return newest.exists() ? newest.filePath() : QString();
}

QList<QList<QVariant>> upload(MainController *controller, const QStringList &files, int timeoutMs)
{
    QList<QList<QVariant>> reports;
    QStringList pending = files;
    // The lambda captures reports and pending by reference, so it must be disconnected before
    // upload returns and those locals are gone.
    auto c = QObject::connect(controller, &MainController::fileSendProgress, controller,
                              [&](QString fileName, int progress, int ret) {
                                  reports << QList<QVariant>{fileName, progress, ret};
                                  // A file is finished only on a report with progress 100 and a
                                  // result of Sent or NotSent. Any other result at 100 leaves it
                                  // pending. removeOne drops a single entry, so a file listed
                                  // twice needs two final reports.
                                  if (progress == 100 &&
                                      (ret == UploadResult::Sent || ret == UploadResult::NotSent))
                                      pending.removeOne(fileName);
                              });
    QStringList list = files;
    controller->addPlayFile(list);
    // What came by then is returned either way: the callers check the reports.
    if (!QTest::qWaitFor([&] { return pending.isEmpty(); }, timeoutMs))
        qWarning() << "no final report in time for" << pending;
    QObject::disconnect(c);
    return reports;
}

} // namespace E2e
