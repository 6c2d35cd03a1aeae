#include "simdevice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

int gSignalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the event loop, so that a temporary data directory
// is removed on the way out.
void quitOnSignals(QCoreApplication &app)
{
    if (::pipe(gSignalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

void printLine(const QString &line)
{
    const QByteArray out = line.toUtf8() + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
}

int fail(const QString &message)
{
    std::fprintf(stderr, "orvane-devicesim: %s\n", qPrintable(message));
    return 2;
}

QString randomPassword()
{
    QString password;
    for (int i = 0; i < 8; ++i)
        password += QChar(QLatin1Char('0' + char(QRandomGenerator::system()->bounded(10))));
    return password;
}

bool isPlainPassword(const QString &password)
{
    if (password.size() != 8)
        return false;
    for (const QChar c : password) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvane-devicesim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral(
            "A simulated LED display device for trying and testing Orvane without hardware.\n\n") +
        faultModeHelp());
    parser.addHelpOption();
    const QCommandLineOption addressOption(
        QStringLiteral("address"), QStringLiteral("Address to listen on and advertise."),
        QStringLiteral("address"), QStringLiteral("192.168.2.1"));
    const QCommandLineOption nameOption(QStringLiteral("name"),
                                        QStringLiteral("Device name the search reports."),
                                        QStringLiteral("name"), QStringLiteral("ORV_57M_4G"));
    const QCommandLineOption modeOption(
        QStringLiteral("mode"),
        QStringLiteral("normal (own hotspot, no password) or net (searchable, password)."),
        QStringLiteral("mode"), QStringLiteral("net"));
    const QCommandLineOption passwordOption(
        QStringLiteral("password"),
        QStringLiteral("Password of net mode, 8 ASCII characters (default: random, printed)."),
        QStringLiteral("password"));
    const QCommandLineOption dataDirOption(
        QStringLiteral("data-dir"),
        QStringLiteral("Directory holding the device's playlists and videos (default: a "
                       "temporary one with demo content)."),
        QStringLiteral("dir"));
    const QCommandLineOption restartOption(
        QStringLiteral("restart-seconds"),
        QStringLiteral("How long a firmware update keeps the device down."),
        QStringLiteral("seconds"), QStringLiteral("5"));
    const QCommandLineOption faultOption(QStringLiteral("fault"),
                                         QStringLiteral("Misbehave for tests: %1 (see above).")
                                             .arg(faultModeNames().join(QStringLiteral(", "))),
                                         QStringLiteral("fault"), QStringLiteral("none"));
    parser.addOptions({addressOption, nameOption, modeOption, passwordOption, dataDirOption,
                       restartOption, faultOption});
    parser.process(app);

    SimDevice::Options options;
    if (!options.address.setAddress(parser.value(addressOption)))
        return fail(QStringLiteral("--address: not an address: ") + parser.value(addressOption));
    options.name = parser.value(nameOption);
    if (options.name.isEmpty() || options.name.contains(QLatin1Char('\r')) ||
        options.name.contains(QLatin1Char('\n')))
        return fail(QStringLiteral("--name: must be one non-empty line"));
    const QString mode = parser.value(modeOption);
    if (mode != QLatin1String("net") && mode != QLatin1String("normal"))
        return fail(QStringLiteral("--mode: normal or net"));
    options.netMode = mode == QLatin1String("net");
    bool ok = false;
    options.restartSeconds = parser.value(restartOption).toInt(&ok);
    if (!ok || options.restartSeconds < 0 || options.restartSeconds > 3600)
        return fail(QStringLiteral("--restart-seconds: a number of seconds from 0 to 3600"));
    if (!faultModeFromName(parser.value(faultOption), &options.fault))
        return fail(QStringLiteral("--fault: one of ") +
                    faultModeNames().join(QStringLiteral(", ")));

    bool generatedPassword = false;
    if (parser.isSet(passwordOption)) {
        options.password = parser.value(passwordOption);
        if (!isPlainPassword(options.password))
            return fail(QStringLiteral("--password: exactly 8 printable ASCII characters"));
    } else {
        options.password = randomPassword();
        generatedPassword = true;
    }

    std::unique_ptr<QTemporaryDir> tempDir;
    if (parser.isSet(dataDirOption)) {
        options.dataDir = QDir(parser.value(dataDirOption)).absolutePath();
    } else {
        tempDir = std::make_unique<QTemporaryDir>();
        QString error;
        if (!tempDir->isValid())
            return fail(QStringLiteral("cannot create a temporary data directory"));
        if (!SimState::writeDemoContent(tempDir->path(), &error))
            return fail(error);
        options.dataDir = tempDir->path();
    }

    quitOnSignals(app);
    SimDevice device(options);
    QString error;
    if (!device.start(&error))
        return fail(error);

    printLine(QStringLiteral("device %1 at %2, %3 mode, data in %4")
                  .arg(options.name, options.address.toString(), mode, options.dataDir));
    if (options.fault != FaultMode::None)
        printLine(QStringLiteral("fault mode %1").arg(parser.value(faultOption)));
    // The one place the password is shown: the user has to type it.
    if (options.netMode && generatedPassword)
        printLine(QStringLiteral("password: ") + options.password);
    printLine(QStringLiteral("ready"));
    return app.exec();
}
