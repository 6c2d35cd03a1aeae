#include "commandline.h"
#include "devicecommands.h"
#include "devicesearch.h"
#include "devicesession.h"
#include "fleetcommands.h"
#include "fleetoptions.h"
#include "fleetselection.h"
#include "hostlookup.h"
#include "jobrunner.h"
#include "journalwriter.h"
#include "maincontroller.h"
#include "preparedcontent.h"
#include "resultprinter.h"
#include "sentmanifest.h"
#include "signalguard.h"
#include "terminaltext.h"
#include "workerchannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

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

// A worker stops at its next safe step on the signals its parent stops on,
// and when its parent dies. It holds passwords: it never leaves a core.
void prepareWorker()
{
    SignalGuard::install();
    SignalGuard::stopWithParent(qEnvironmentVariable("ORVANE_CLI_PARENT").toLongLong());
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // Passwords reach a worker on its standard input only.
    qunsetenv("ORVANE_PASSWORD");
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
        // A host name is looked up here, at the start of its device's job.
        CliRequest target = request;
        bool changed = false;
        error = HostLookup::resolve(request.devices.value(0), target.resolvedAddress);
        if (error.isEmpty()) {
            DeviceSession session(target);
            // The controller retries a failed read; a device that went silent
            // would keep a job waiting through dozens of requests.
            session.controller()->setSilenceLimit(2);
            error = session.connectToDevice();
            if (error.isEmpty())
                error = SignalGuard::stopReason();
            if (error.isEmpty())
                error = DeviceCommands(target, session).run(result, changed);
            const QString name = session.controller()->getConnectedDeviceName();
            if (!name.isEmpty())
                result.insert(QStringLiteral("name"), name);
        }
        // In a check: whether the run would change the device.
        result.insert(QStringLiteral("changed"), changed);
    }
    if (!error.isEmpty() && MainController::getInstance()->hasDeviceFallenSilent())
        error = QStringLiteral("the device stopped answering");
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

// One device, then each next one the parent gives, until it gives none or
// a signal stops the run. A next device's arguments are read as a fresh
// worker's would be.
int runWorkerInTurn(const CliRequest &first)
{
    CliRequest request = first;
    for (;;) {
        runWorker(request);
        if (!SignalGuard::stopReason().isEmpty())
            return 0;
        const QStringList next = WorkerChannel::nextDevice();
        if (next.isEmpty())
            return 0;
        CliRequest following;
        QString message;
        if (CommandLine::parse(QStringList{QCoreApplication::applicationFilePath()} + next,
                               following, message) != CommandLine::Outcome::Run ||
            !following.worker) {
            // The parent reports the device as ended without a result.
            std::fprintf(stderr, "orvane-cli: worker: %s\n", qPrintable(message));
            return 2;
        }
        request = following;
    }
}

int runSearch(const CliRequest &request)
{
    QElapsedTimer searching;
    searching.start();
    const QList<DeviceItem> devices = DeviceSearch::run();
    for (const DeviceItem &device : devices) {
        if (request.json)
            printLine(stdout,
                      QString::fromUtf8(
                          QJsonDocument(QJsonObject{{QStringLiteral("name"), device.name},
                                                    {QStringLiteral("address"), device.address}})
                              .toJson(QJsonDocument::Compact)));
        else
            printLine(stdout, QStringLiteral("%1  %2").arg(TerminalText::escaped(device.name),
                                                           TerminalText::escaped(device.address)));
    }
    if (devices.isEmpty() && !request.json)
        printLine(stderr, QStringLiteral("no device answered the search"));
    else if (!request.json)
        printLine(stderr, QStringLiteral("%1 devices answered in %2 s")
                              .arg(devices.size())
                              .arg(double(searching.elapsed()) / 1000.0, 0, 'f', 1));
    return request.addFound ? FleetCommands::addFound(devices) : 0;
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

int runDevices(CliRequest &request, JournalWriter &journal)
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
                journal.add(results.constLast());
            }
            printer.summary(results);
            return 1;
        }
    }
    JobRunner runner(request, printer, &content);
    runner.setRecorded([&store](const QString &device, const ContentEntry &entry) {
        return store.recorded(device, entry.sentAs, entry.size, entry.sha256);
    });
    QObject::connect(&runner, &JobRunner::deviceEnded, &journal, &JournalWriter::add);
    const QList<QJsonObject> results = runner.run();
    journal.flush();
    // What was sent is on the device whatever the manifest says; a manifest
    // that cannot be written only costs sending it again next time.
    const QString unrecorded = store.record(results);
    if (!unrecorded.isEmpty())
        printLine(stderr,
                  QStringLiteral("orvane-cli: the files sent are not recorded: ") + unrecorded);
    printer.summary(results);
    if (runner.stopSignal() != 0)
        return 128 + runner.stopSignal();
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
        prepareWorker();
        WorkerChannel::open();
        return runWorkerInTurn(request);
    }
    if (FleetOptions::isLocal(request.command))
        return FleetCommands::run(request);
    if (request.command == QLatin1String("search"))
        return runSearch(request);

    switch (FleetSelection::resolve(request, message)) {
    case FleetSelection::Outcome::NothingSelected:
        printLine(stderr, QStringLiteral("orvane-cli: ") + message);
        return 2;
    case FleetSelection::Outcome::StoreFailed:
        printLine(stderr, QStringLiteral("orvane-cli: ") + message);
        return 1;
    case FleetSelection::Outcome::Ready:
        break;
    }
    JournalWriter journal(request);
    const StoreResult journalOpened = journal.open();
    // A damaged or newer database is the user's to look at before any
    // change goes unrecorded; one that cannot be written turns the journal off.
    if (journalOpened.code == StoreCode::Corrupt || journalOpened.code == StoreCode::NewerSchema) {
        printLine(stderr, QStringLiteral("orvane-cli: ") + journalOpened.reason);
        return 1;
    }
    return runDevices(request, journal);
}
