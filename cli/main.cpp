#include "commandline.h"
#include "devicecommands.h"
#include "devicesearch.h"
#include "devicesession.h"
#include "jobrunner.h"
#include "maincontroller.h"
#include "preparedcontent.h"
#include "resultprinter.h"
#include "sentmanifest.h"
#include "workerchannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The link and the layers above it log freely for the window's developers;
// here standard error belongs to the user.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "orvane-cli: %s\n", qPrintable(message));
}

void printLine(FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", text.toUtf8().constData());
}

int runWorker(const CliRequest &request)
{
    QJsonObject result{{QStringLiteral("event"), QStringLiteral("result")},
                       {QStringLiteral("device"), request.devices.value(0)},
                       {QStringLiteral("command"), request.command}};
    // The controller writes its playlist, log and playlist copies in the
    // working directory: each worker gets a private one, removed at its end.
    QTemporaryDir work;
    QString error;
    if (!work.isValid() || !QDir::setCurrent(work.path())) {
        error = QStringLiteral("cannot make a working directory");
    } else {
        DeviceSession session(request);
        error = session.connectToDevice();
        bool changed = false;
        if (error.isEmpty())
            error = DeviceCommands(request, session).run(result, changed);
        // In a check: whether the run would change the device.
        result.insert(QStringLiteral("changed"), changed);
        const QString name = session.controller()->getConnectedDeviceName();
        if (!name.isEmpty())
            result.insert(QStringLiteral("name"), name);
    }
    result.insert(QStringLiteral("schema"), 1);
    if (!result.contains(QStringLiteral("changed")))
        result.insert(QStringLiteral("changed"), false);
    if (request.check)
        result.insert(QStringLiteral("check"), true);
    result.insert(QStringLiteral("ok"), error.isEmpty());
    result.insert(QStringLiteral("error"), error);
    WorkerChannel::send(result);
    return 0;
}

int runSearch(const CliRequest &request)
{
    const QList<DeviceItem> devices = DeviceSearch::run();
    for (const DeviceItem &device : devices) {
        if (request.json)
            printLine(stdout,
                      QString::fromUtf8(
                          QJsonDocument(QJsonObject{{QStringLiteral("name"), device.name},
                                                    {QStringLiteral("address"), device.address}})
                              .toJson(QJsonDocument::Compact)));
        else
            printLine(stdout, QStringLiteral("%1  %2").arg(device.name, device.address));
    }
    if (devices.isEmpty() && !request.json)
        printLine(stderr, QStringLiteral("no device answered the search"));
    return 0;
}

// Only the devices whose last run of this command failed (--retry-failed).
bool keepLastFailed(CliRequest &request, const SentManifest &store)
{
    QString error;
    const QStringList failed = store.lastFailed(request.devices, request.command, error);
    if (!error.isEmpty()) {
        printLine(stderr, QStringLiteral("orvane-cli: --retry-failed needs the journal: ") + error);
        return false;
    }
    request.devices = failed;
    if (failed.isEmpty())
        printLine(
            stderr,
            QStringLiteral("orvane-cli: no device whose last %1 failed").arg(request.command));
    return true;
}

int runDevices(CliRequest &request)
{
    SentManifest store;
    if (request.retryFailed && !keepLastFailed(request, store))
        return 1;
    ResultPrinter printer(request);
    // Converted once here, for every worker, before any starts.
    PreparedContent content(request);
    if (!PreparedContent::sources(request).isEmpty()) {
        if (!store.isOpen() && !request.trustSize)
            printLine(stderr, QStringLiteral("orvane-cli: every file is sent (no manifest: %1)")
                                  .arg(store.reason()));
        const QString error = content.prepare(JobRunner::resolutions(request));
        if (!error.isEmpty()) {
            // No device can be served; each says why, as one not started.
            QList<QJsonObject> results;
            for (const QString &device : qAsConst(request.devices)) {
                results.append({{QStringLiteral("schema"), 1},
                                {QStringLiteral("command"), request.command},
                                {QStringLiteral("device"), device},
                                {QStringLiteral("ok"), false},
                                {QStringLiteral("changed"), false},
                                {QStringLiteral("started"), false},
                                {QStringLiteral("error"), error}});
                printer.result(results.constLast());
            }
            printer.summary(results);
            return 1;
        }
    }
    JobRunner runner(request, printer, &content);
    runner.setRecorded([&store](const QString &device, const ContentEntry &entry) {
        return store.recorded(device, entry.sentAs, entry.size, entry.sha256);
    });
    const QList<QJsonObject> results = runner.run();
    // What was sent is on the device whatever the manifest says; a manifest
    // that cannot be written only costs sending it again next time.
    const QString unrecorded = store.record(results);
    if (!unrecorded.isEmpty())
        printLine(stderr,
                  QStringLiteral("orvane-cli: the files sent are not recorded: ") + unrecorded);
    printer.summary(results);
    for (const QJsonObject &result : results) {
        if (!result.value(QStringLiteral("ok")).toBool())
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The window's name: the same cache for converted files.
    QCoreApplication::setApplicationName(QStringLiteral("orvane"));
    qInstallMessageHandler(quietMessages);

    CliRequest request;
    QString message;
    switch (CommandLine::parse(app.arguments(), request, message)) {
    case CommandLine::Outcome::Help:
        std::fputs(message.toUtf8().constData(), stdout);
        return 0;
    case CommandLine::Outcome::Version:
        printLine(stdout, QStringLiteral("orvane-cli " ORVANE_VERSION));
        return 0;
    case CommandLine::Outcome::UsageError:
        printLine(stderr, QStringLiteral("orvane-cli: ") + message);
        return 2;
    case CommandLine::Outcome::Run:
        break;
    }

    if (request.worker) {
        WorkerChannel::open();
        return runWorker(request);
    }
    if (request.command == QLatin1String("search"))
        return runSearch(request);

    return runDevices(request);
    return 0;
}
