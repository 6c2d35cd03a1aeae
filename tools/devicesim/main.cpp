/*
 * Command-line entry point that checks the options, prepares data directories and runs one or many
 * SimDevice instances until the event loop ends. Each option is checked in turn, and a bad value
 * ends the process through fail with status 2 before any device starts. With --count above one,
 * the devices get consecutive IPv4 addresses, numbered names, per-address data folders and log
 * prefixes, and are spread over up to eight worker threads. A single device runs on the main
 * thread. SIGINT and SIGTERM reach the event loop through a pipe, so the devices and then the
 * threads are stopped before a temporary directory is removed.
 */
#include "simdevice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// Index 0 is the read end watched by the notifier, and index 1 is the write end used by the signal
// handler. Both stay -1 when pipe fails.
int gSignalPipe[2] = {-1, -1};

// Only write is called here, because it is async-signal-safe. The notifier picks the byte up later
// inside the event loop. The result is dropped, since a handler has no useful way to react.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the event loop, so that a temporary data directory
// is removed on the way out.
void quitOnSignals(QCoreApplication &app)
{
    // Without a pipe no handlers are installed, and the signals keep their default action.
    if (::pipe(gSignalPipe) != 0)
        return;
    // The notifier is parented to the application and is deleted with it.
    auto *notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

// Flushing after every line lets a process that reads stdout through a pipe see lines such as
// "ready" at once.
void printLine(const QString &line)
{
    const QByteArray out = line.toUtf8() + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
}

// Returns 2 so that main can return the call directly as its exit status.
int fail(const QString &message)
{
    std::fprintf(stderr, "orvane-devicesim: %s\n", qPrintable(message));
    return 2;
}

// Eight decimal digits from the system generator, which always satisfy isPlainPassword.
QString randomPassword()
{
    QString password;
    for (int i = 0; i < 8; ++i)
        password += QChar(QLatin1Char('0' + char(QRandomGenerator::system()->bounded(10))));
    return password;
}

// Accepts exactly 8 characters from 0x21 to 0x7E, which is printable ASCII without the space.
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

// Each device holds three sockets and its clients' connections: many
// devices need more descriptors than the usual soft limit.
void raiseDescriptorLimit()
{
    rlimit limit{};
    // The soft limit is raised to the hard limit only when it is lower. A failure of either call
    // is ignored, leaving the limit as it was.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// The addresses of count devices from first on; false (with the reason)
// when they do not fit.
bool deviceAddresses(const QHostAddress &first, int count, QList<QHostAddress> *addresses,
                     QString *error)
{
    // A single device may use any protocol, IPv6 included. Only ranges are restricted to IPv4.
    if (count == 1) {
        *addresses = {first};
        return true;
    }
    if (first.protocol() != QAbstractSocket::IPv4Protocol) {
        *error = QStringLiteral("--first-address: many devices need an IPv4 address");
        return false;
    }
    const quint64 start = first.toIPv4Address();
    if (start + quint64(count) - 1 > 0xFFFFFFFFULL) {
        *error = QStringLiteral("--count: %1 addresses from %2 go past 255.255.255.255")
                     .arg(count)
                     .arg(first.toString());
        return false;
    }
    for (int i = 0; i < count; ++i)
        addresses->append(QHostAddress(quint32(start + quint64(i))));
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
    const QCommandLineOption faultOption(
        QStringLiteral("fault"),
        QStringLiteral("Misbehave for tests: %1 (see above); MODE@every:K gives the mode to "
                       "devices K, 2K, 3K, ... only.")
            .arg(faultModeNames().join(QStringLiteral(", "))),
        QStringLiteral("fault"), QStringLiteral("none"));
    const QCommandLineOption countOption(
        QStringLiteral("count"),
        QStringLiteral("Serve this many devices from one process, on consecutive addresses "
                       "from --first-address, each with its own ports, name (NAME_1, "
                       "NAME_2, ...) and data directory (DIR/ADDRESS)."),
        QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption firstAddressOption(
        QStringLiteral("first-address"),
        QStringLiteral("Address of the first of --count devices (default: --address)."),
        QStringLiteral("address"));
    const QCommandLineOption hashesOption(
        QStringLiteral("keep-hashes-only"),
        QStringLiteral("Keep only the name, size and SHA-256 of each received video (in "
                       "the data directory's .received-sha256); the file stays empty."));
    parser.addOptions({addressOption, nameOption, modeOption, passwordOption, dataDirOption,
                       restartOption, faultOption, countOption, firstAddressOption, hashesOption});
    parser.process(app);

    SimDevice::Options options;
    // --first-address takes precedence over --address and gives the first device's address.
    const QString firstText = parser.isSet(firstAddressOption) ? parser.value(firstAddressOption)
                                                               : parser.value(addressOption);
    if (!options.address.setAddress(firstText))
        return fail(QStringLiteral("--address: not an address: ") + firstText);
    bool countOk = false;
    const int count = parser.value(countOption).toInt(&countOk);
    // The count is limited to the range 1 to 10000.
    if (!countOk || count < 1 || count > 10000)
        return fail(QStringLiteral("--count: a number of devices from 1 to 10000"));
    QList<QHostAddress> addresses;
    QString rangeError;
    if (!deviceAddresses(options.address, count, &addresses, &rangeError))
        return fail(rangeError);
    options.keepHashesOnly = parser.isSet(hashesOption);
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
    // With the default of 1, (i + 1) % 1 is always 0, so every device gets the fault mode.
    int faultEvery = 1;
    if (!faultPlanFromText(parser.value(faultOption), &options.fault, &faultEvery))
        return fail(QStringLiteral("--fault: one of ") +
                    faultModeNames().join(QStringLiteral(", ")) +
                    QStringLiteral(", optionally followed by @every:K"));

    bool generatedPassword = false;
    if (parser.isSet(passwordOption)) {
        options.password = parser.value(passwordOption);
        if (!isPlainPassword(options.password))
            return fail(QStringLiteral("--password: exactly 8 printable ASCII characters"));
    } else {
        options.password = randomPassword();
        generatedPassword = true;
    }

    // Held in a unique_ptr so that the directory is removed only when main returns, after the
    // devices are stopped.
    std::unique_ptr<QTemporaryDir> tempDir;
    QString baseDir;
    if (parser.isSet(dataDirOption)) {
        baseDir = QDir(parser.value(dataDirOption)).absolutePath();
    } else {
        tempDir = std::make_unique<QTemporaryDir>();
        if (!tempDir->isValid())
            return fail(QStringLiteral("cannot create a temporary data directory"));
        baseDir = tempDir->path();
    }

    quitOnSignals(app);
    raiseDescriptorLimit();
    const FaultMode fault = options.fault;
    // Many devices share a few threads, so that one busy upload does not
    // hold up the others' answers; a single device keeps the main thread.
    std::vector<std::unique_ptr<QThread>> threads;
    if (count > 1) {
        // Between 1 and 8 worker threads, however many cores are reported.
        const int threadCount = qBound(1, QThread::idealThreadCount(), 8);
        for (int t = 0; t < threadCount; ++t) {
            threads.push_back(std::make_unique<QThread>());
            threads.back()->start();
        }
    }
    std::vector<std::unique_ptr<SimDevice>> devices;
    // A device is deleted on its own thread, where its sockets live.
    const auto stopDevices = [&devices] {
        for (std::unique_ptr<SimDevice> &device : devices) {
            SimDevice *raw = device.release();
            if (raw->thread() == QThread::currentThread())
                delete raw;
            else
                QMetaObject::invokeMethod(
                    raw, [raw] { delete raw; }, Qt::BlockingQueuedConnection);
        }
        devices.clear();
    };
    // quit only asks each thread's event loop to end, and wait then blocks until it has.
    const auto stopThreads = [&threads] {
        for (std::unique_ptr<QThread> &thread : threads) {
            thread->quit();
            thread->wait();
        }
    };
    for (int i = 0; i < count; ++i) {
        // Each device gets its own copy of the options, so the per-device changes below do not
        // reach the others.
        SimDevice::Options one = options;
        one.address = addresses.at(i);
        // With faultEvery 3, only devices 3, 6, 9 and so on (i = 2, 5, 8) get the fault mode.
        one.fault = (i + 1) % faultEvery == 0 ? fault : FaultMode::None;
        one.dataDir = baseDir;
        if (count > 1) {
            one.name = QStringLiteral("%1_%2").arg(options.name).arg(i + 1);
            one.dataDir = QDir(baseDir).filePath(one.address.toString());
            one.logPrefix = QStringLiteral("[%1] ").arg(one.address.toString());
        }
        QString error;
        if (count > 1 && !QDir().mkpath(one.dataDir))
            return fail(QStringLiteral("cannot create %1").arg(one.dataDir));
        // A temporary device starts with demo content; a given folder (and a
        // device folder made in it) is used as it is.
        if (tempDir && !SimState::writeDemoContent(one.dataDir, &error))
            return fail(error);
        // The device is stored before it starts, so a failed start is still deleted by
        // stopDevices.
        devices.push_back(std::make_unique<SimDevice>(one));
        SimDevice *device = devices.back().get();
        bool started = false;
        if (threads.empty()) {
            started = device->start(&error);
        } else {
            // Devices are handed out round-robin: with 4 threads, the fifth device (i = 4) goes
            // back to thread 0.
            device->moveToThread(threads.at(size_t(i) % threads.size()).get());
            // The lambda captures by reference, which is only valid because the blocking call
            // returns after start has set started and error.
            QMetaObject::invokeMethod(
                device, [&] { started = device->start(&error); }, Qt::BlockingQueuedConnection);
        }
        // Every device created so far, the failed one included, is stopped before the threads are
        // ended and the error is printed.
        if (!started) {
            stopDevices();
            stopThreads();
            return fail(error);
        }
    }

    if (count == 1)
        printLine(QStringLiteral("device %1 at %2, %3 mode, data in %4")
                      .arg(options.name, options.address.toString(), mode, baseDir));
    else
        printLine(QStringLiteral("%1 devices %2_1 to %2_%1 at %3 to %4, %5 mode, data in %6")
                      .arg(count)
                      .arg(options.name, addresses.first().toString(), addresses.last().toString(),
                           mode, baseDir));
    if (fault != FaultMode::None)
        printLine(QStringLiteral("fault mode %1").arg(parser.value(faultOption)));
    // The one place the password is shown: the user has to type it.
    if (options.netMode && generatedPassword)
        printLine(QStringLiteral("password: ") + options.password);
    // Printed only after every device has started, so a script reading stdout can wait for this
    // line.
    printLine(QStringLiteral("ready"));
    const int status = app.exec();
    // The devices log into their own members; they go before the folders.
    stopDevices();
    // The threads end only after the devices on them have been deleted.
    stopThreads();
    return status;
}
