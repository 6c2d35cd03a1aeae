#include "commandline.h"
#include "devicecommands.h"
#include "devicesearch.h"
#include "devicesession.h"
#include "jobrunner.h"
#include "maincontroller.h"
#include "resultprinter.h"
#include "signalguard.h"
#include "terminaltext.h"
#include "workerchannel.h"

#include <QCoreApplication>
#include <QDir>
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
        DeviceSession session(request);
        // The controller retries a failed read; a device that went silent
        // would keep a job waiting through dozens of requests.
        session.controller()->setSilenceLimit(2);
        error = session.connectToDevice();
        if (error.isEmpty())
            error = SignalGuard::stopReason();
        if (error.isEmpty())
            error = DeviceCommands(request, session).run(result);
    }
    if (!error.isEmpty() && MainController::getInstance()->hasDeviceFallenSilent())
        error = QStringLiteral("the device stopped answering");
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
            printLine(stdout, QStringLiteral("%1  %2").arg(TerminalText::escaped(device.name),
                                                           TerminalText::escaped(device.address)));
    }
    if (devices.isEmpty() && !request.json)
        printLine(stderr, QStringLiteral("no device answered the search"));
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
        return runWorker(request);
    }
    if (request.command == QLatin1String("search"))
        return runSearch(request);

    ResultPrinter printer(request);
    JobRunner runner(request, printer);
    const QList<QJsonObject> results = runner.run();
    printer.summary(results);
    if (runner.stopSignal() != 0)
        return 128 + runner.stopSignal();
    for (const QJsonObject &result : results) {
        if (!result.value(QStringLiteral("ok")).toBool())
            return 1;
    }
    return 0;
}
