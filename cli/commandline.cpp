/*
 * Turns orvane-cli's arguments into a checked CliRequest, and turns such a request back into
 * arguments for a worker process. parse lets QCommandLineParser split options from the command and
 * its arguments, then checks the command and its argument count, mode, jobs, model, devices file
 * and rollout options. Next come checkArguments, which rewrites files to absolute paths, playlist
 * names to end in .txt and entries to FILE:CYCLES, and checkDevices. The first failing check
 * leaves its text in message and yields UsageError. workerArguments emits the normalised request
 * for one device, so a worker's own parse accepts it.
 */
#include "commandline.h"

#include "deviceconnection.h"
#include "playlistfilename.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QHostAddress>
#include <QMap>
#include <QTime>

namespace {

// Fewest and most positional arguments a command takes after its name.
struct Arity
{
    int least;
    int most; // -1: no limit
};

const QMap<QString, Arity> &commands()
{
    // Example: set takes 2 to 4 arguments, which covers "set brightness 7" and "set clock on START
    // STOP"; upload takes one or more.
    static const QMap<QString, Arity> table{
        {QStringLiteral("search"), {0, 0}},
        {QStringLiteral("status"), {0, 0}},
        {QStringLiteral("playlists"), {0, 0}},
        {QStringLiteral("show"), {1, 1}},
        {QStringLiteral("videos"), {0, 0}},
        {QStringLiteral("upload"), {1, -1}},
        {QStringLiteral("save-playlist"), {2, -1}},
        {QStringLiteral("use"), {1, 1}},
        {QStringLiteral("play"), {0, 0}},
        {QStringLiteral("pause"), {0, 0}},
        {QStringLiteral("next"), {0, 0}},
        {QStringLiteral("previous"), {0, 0}},
        {QStringLiteral("output"), {1, 1}},
        {QStringLiteral("delete-video"), {1, 1}},
        {QStringLiteral("delete-playlist"), {1, 1}},
        {QStringLiteral("set"), {2, 4}},
        {QStringLiteral("log"), {0, 0}},
        {QStringLiteral("firmware"), {1, 1}},
        {QStringLiteral("deploy"), {2, -1}},
    };
    return table;
}

// Shown as the application description in the --help text, above the option list.
const char kDescription[] =
    "Controls LED video display devices from the command line, one device or many at once.\n"
    "\n"
    "Commands:\n"
    "  search                              list the devices a search finds\n"
    "  status                              versions, settings, playlist in use, player\n"
    "  playlists | videos                  the device's playlists | stored files\n"
    "  show PLAYLIST                       the items of a playlist\n"
    "  upload FILE...                      send files (videos and pictures converted)\n"
    "  save-playlist NAME FILE[:CYCLES]... save a playlist of files the device holds\n"
    "  deploy PLAYLIST FILE[:CYCLES]...    upload what is missing, save, check, use\n"
    "  use PLAYLIST                        make a playlist the one in use\n"
    "  play | pause | next | previous      the player\n"
    "  output on|off                       the display output\n"
    "  delete-video FILE | delete-playlist PLAYLIST\n"
    "  set brightness 0-15 | angle 0-359 | autostart on|off | breathing on|off\n"
    "  set clock on HH:MM[:SS] HH:MM[:SS] | set clock off\n"
    "  log                                 the device's log\n"
    "  firmware FILE                       update, wait for the restart, show versions\n"
    "\n"
    "Net mode passwords: remembered ones, else ORVANE_PASSWORD, else a prompt.\n"
    "Exit status: 0 every device succeeded, 1 one or more failed, 2 usage error.";

bool isOnOff(const QString &text)
{
    return text == QLatin1String("on") || text == QLatin1String("off");
}

// Returns false for text that is not a number or lies outside lowest to highest; value is written
// either way, so callers use it only after success.
bool readInt(const QString &text, int lowest, int highest, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok && value >= lowest && value <= highest;
}

// HH:MM or HH:MM:SS, as the device takes it: HH:MM:SS.
QString clockTime(const QString &text)
{
    // Example: "08:30" fails the first format, parses as hh:mm and comes back as "08:30:00"; text
    // that neither format reads gives an empty string.
    QTime time = QTime::fromString(text, QStringLiteral("hh:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(text, QStringLiteral("hh:mm"));
    return time.isValid() ? time.toString(QStringLiteral("hh:mm:ss")) : QString();
}

// Edits args in place, replacing the clock's two times with their HH:MM:SS form; an empty return
// means the arguments passed.
QString checkSet(QStringList &args)
{
    const QString what = args.value(0);
    int value = 0;
    if (what == QLatin1String("brightness")) {
        if (args.size() != 2 || !readInt(args.at(1), 0, 15, value))
            return QStringLiteral("set brightness: a number from 0 to 15");
    } else if (what == QLatin1String("angle")) {
        if (args.size() != 2 || !readInt(args.at(1), 0, 359, value))
            return QStringLiteral("set angle: a number from 0 to 359");
    } else if (what == QLatin1String("autostart") || what == QLatin1String("breathing")) {
        if (args.size() != 2 || !isOnOff(args.at(1)))
            return QStringLiteral("set %1: on or off").arg(what);
    } else if (what == QLatin1String("clock")) {
        if (args.size() == 2 && args.at(1) == QLatin1String("off"))
            return QString();
        if (args.size() != 4 || args.at(1) != QLatin1String("on"))
            return QStringLiteral("set clock: on START STOP, or off");
        for (int i = 2; i < 4; ++i) {
            args[i] = clockTime(args.at(i));
            if (args.at(i).isEmpty())
                return QStringLiteral("set clock: times as HH:MM or HH:MM:SS");
        }
    } else {
        return QStringLiteral("set: brightness, angle, autostart, breathing or clock");
    }
    return QString();
}

QString existingFile(const QString &path, QString &error)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        error = QStringLiteral("no such file: ") + path;
        return QString();
    }
    return info.absoluteFilePath();
}

// FILE[:CYCLES]; a name that exists as it is is never split.
QString readEntry(const QString &text, bool localFile, PlayListEntry &entry)
{
    QString file = text;
    // The last colon splits, so "intro.mp4:3" gives 3 cycles, "a:b" stays whole because b is not a
    // number, and ":3" is never split because the colon must come after position 0.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    // A local file that exists under the full text keeps it; combined with the last-colon split, a
    // file named x:2, rewritten as /abs/x:2:1, reads back as x:2 with 1 cycle.
    if (colon > 0 && !(localFile && QFileInfo(text).isFile())) {
        bool ok = false;
        const int cycles = text.mid(colon + 1).toInt(&ok);
        if (ok) {
            if (cycles < 1)
                return QStringLiteral("cycles must be 1 or more: ") + text;
            entry.cycles = cycles;
            file = text.left(colon);
        }
    }
    QString error;
    entry.file = localFile ? existingFile(file, error) : file;
    // Names on the device are checked as text rather than on disk: empty names and names
    // containing a comma are refused.
    if (!localFile && (file.isEmpty() || file.contains(QLatin1Char(','))))
        return QStringLiteral("not a file name the device can list: ") + file;
    return error;
}

QString checkArguments(CliRequest &r)
{
    const QString &c = r.command;
    QStringList &args = r.arguments;
    if (c == QLatin1String("set"))
        return checkSet(args);
    // The arity table guarantees exactly one argument here.
    if (c == QLatin1String("output") && !isOnOff(args.at(0)))
        return QStringLiteral("output: on or off");
    if (c == QLatin1String("upload") || c == QLatin1String("firmware")) {
        for (QString &arg : args) {
            QString error;
            arg = existingFile(arg, error);
            if (!error.isEmpty())
                return error;
            // A file counts as firmware only through HV_orb in its name, and that must match the
            // command: firmware takes only such files, upload none.
            const bool firmware = QFileInfo(arg).fileName().contains(QLatin1String("HV_orb"));
            if (firmware != (c == QLatin1String("firmware")))
                return firmware
                           ? QStringLiteral("a firmware file goes with firmware: ") + arg
                           : QStringLiteral("not a firmware file (no HV_orb in its name): ") + arg;
        }
        return QString();
    }
    const bool withPlayList = c == QLatin1String("deploy") || c == QLatin1String("save-playlist") ||
                              c == QLatin1String("show") || c == QLatin1String("use") ||
                              c == QLatin1String("delete-playlist");
    if (!withPlayList)
        return QString();
    // Example: "deploy show intro.mp4" becomes show.txt and /abs/path/intro.mp4:1; show, use and
    // delete-playlist take one argument, so the loop below does nothing for them.
    r.playList = CommandLine::playListFileName(args.at(0));
    if (!PlayListFileName::isAllowed(r.playList) || r.playList.contains(QLatin1Char(',')))
        return QStringLiteral("not a usable playlist name: ") + args.at(0);
    args[0] = r.playList;
    // Only deploy's entries are local files; save-playlist names files the device already holds.
    const bool local = c == QLatin1String("deploy");
    for (int i = 1; i < args.size(); ++i) {
        PlayListEntry entry;
        const QString error = readEntry(args.at(i), local, entry);
        if (!error.isEmpty())
            return error;
        r.entries.append(entry);
        // Writing each entry back as FILE:CYCLES lets a worker that re-parses these arguments get
        // the same entries.
        args[i] = entry.file + QLatin1Char(':') + QString::number(entry.cycles);
    }
    return QString();
}

QString readDevicesFile(const QString &path, QStringList &devices)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("cannot read the devices file: ") + path;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        // indexOf gives -1 when a line has no #, and left(-1) keeps the whole line; blank and
        // comment-only lines are dropped, and addresses are appended after those from --device.
        line = line.left(line.indexOf(QLatin1Char('#'))).trimmed();
        if (!line.isEmpty())
            devices.append(line);
    }
    return QString();
}

QString checkDevices(CliRequest &r)
{
    for (const QString &device : qAsConst(r.devices)) {
        // Every entry must parse as an IP address; duplicates are removed afterwards, keeping the
        // first occurrence.
        if (QHostAddress(device).isNull())
            return QStringLiteral("not an address: ") + device;
    }
    r.devices.removeDuplicates();
    // search needs no device, so it passes with any number of addresses, including none.
    if (r.command == QLatin1String("search"))
        return QString();
    if (r.normalMode) {
        if (r.model.isEmpty())
            return QStringLiteral("normal mode needs --model");
        if (!r.devices.isEmpty())
            return QStringLiteral("normal mode reaches the model's own address; no --device");
        // In normal mode the single target is the address that DeviceInfo holds for the model.
        DeviceInfo info;
        info.setDeviceInfo(r.model);
        r.devices = QStringList{info.ipAddress()};
    } else if (r.devices.isEmpty()) {
        return QStringLiteral("no device: give --device ADDRESS or --devices FILE");
    }
    // Worker requests must end with exactly one address.
    if (r.worker && r.devices.size() != 1)
        return QStringLiteral("a worker serves one device");
    return QString();
}

// The model as the model list writes it, or empty.
QString knownModel(const QString &text)
{
    // Matching ignores case but returns the list's own spelling, so --model given in any case is
    // stored as the list writes it.
    const QStringList models = QString::fromLatin1(DeviceConnection::kModelList).split(',');
    for (const QString &model : models) {
        if (model.compare(text, Qt::CaseInsensitive) == 0)
            return model;
    }
    return QString();
}

// The commands that change a device, and so take --check.
bool takesCheck(const QString &command)
{
    static const QStringList commands{
        QStringLiteral("deploy"),       QStringLiteral("upload"),
        QStringLiteral("use"),          QStringLiteral("set"),
        QStringLiteral("output"),       QStringLiteral("firmware"),
        QStringLiteral("delete-video"), QStringLiteral("delete-playlist")};
    return commands.contains(command);
}

// The order of this list matters: readRolloutOptions reads the options by index, from 0 for check
// to 5 for retry-failed.
QList<QCommandLineOption> addRolloutOptions(QCommandLineParser &parser)
{
    const QList<QCommandLineOption> options{
        {QStringLiteral("check"),
         QStringLiteral("Read each device and print the plan; change nothing.")},
        {QStringLiteral("trust-size"),
         QStringLiteral("A file the device lists with the same name and size is there, "
                        "whatever sent it.")},
        {QStringLiteral("canary"),
         QStringLiteral("Serve the first n devices first; stop if one of them fails."),
         QStringLiteral("n")},
        {QStringLiteral("batch"), QStringLiteral("Serve the devices in groups of n."),
         QStringLiteral("n")},
        {QStringLiteral("max-fail"),
         QStringLiteral("Start no device once more than pct % of those ended failed."),
         QStringLiteral("pct")},
        {QStringLiteral("retry-failed"),
         QStringLiteral("Serve only devices whose last run of this command failed.")},
    };
    parser.addOptions(options);
    return options;
}

QString readRolloutOptions(const QCommandLineParser &parser,
                           const QList<QCommandLineOption> &options, CliRequest &r)
{
    // Unset numeric options keep the CliRequest defaults: canary 0, batch 0, max-fail -1.
    r.check = parser.isSet(options.at(0));
    r.trustSize = parser.isSet(options.at(1));
    r.retryFailed = parser.isSet(options.at(5));
    // --check is refused for commands that only read, such as status or playlists.
    if (r.check && !takesCheck(r.command))
        return QStringLiteral("--check: not for %1").arg(r.command);
    if (parser.isSet(options.at(2)) && !readInt(parser.value(options.at(2)), 1, 100000, r.canary))
        return QStringLiteral("--canary: a number of devices, 1 or more");
    if (parser.isSet(options.at(3)) && !readInt(parser.value(options.at(3)), 1, 100000, r.batch))
        return QStringLiteral("--batch: a number of devices, 1 or more");
    if (parser.isSet(options.at(4)) &&
        !readInt(parser.value(options.at(4)), 0, 100, r.maxFailPercent))
        return QStringLiteral("--max-fail: a percentage from 0 to 100");
    return QString();
}

} // namespace

QString CommandLine::playListFileName(const QString &name)
{
    // Example: show becomes show.txt, and show.txt is kept as it is.
    return name.endsWith(QLatin1String(".txt")) ? name : name + QStringLiteral(".txt");
}

CommandLine::Outcome CommandLine::parse(const QStringList &arguments, CliRequest &r,
                                        QString &message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Print this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Print the version and exit."));
    const QCommandLineOption device(QStringLiteral("device"),
                                    QStringLiteral("A device's address (repeatable)."),
                                    QStringLiteral("address"));
    const QCommandLineOption devices(
        QStringLiteral("devices"),
        QStringLiteral("A file of device addresses, one a line, # comments."),
        QStringLiteral("file"));
    const QCommandLineOption mode(QStringLiteral("mode"),
                                  QStringLiteral("net (default) or normal."),
                                  QStringLiteral("mode"), QStringLiteral("net"));
    const QCommandLineOption model(QStringLiteral("model"),
                                   QStringLiteral("The device model (%1).")
                                       .arg(QString::fromLatin1(DeviceConnection::kModelList)),
                                   QStringLiteral("model"));
    const QCommandLineOption jobs(QStringLiteral("jobs"),
                                  QStringLiteral("Devices served at once (default 4)."),
                                  QStringLiteral("n"), QStringLiteral("4"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON object per device on standard output."));
    // Hidden options, left out of --help; workerArguments passes them to worker processes.
    QCommandLineOption worker(QStringLiteral("worker"));
    worker.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption prepared(QStringLiteral("prepared"), QString(), QStringLiteral("json"));
    prepared.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({help, version, device, devices, mode, model, jobs, json, worker, prepared});
    const QList<QCommandLineOption> rollout = addRolloutOptions(parser);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("What to do (below)."),
                                 QStringLiteral("command [arguments]"));

    // Fails on unknown options or an option missing its value.
    if (!parser.parse(arguments)) {
        message = parser.errorText();
        return Outcome::UsageError;
    }
    if (parser.isSet(help)) {
        message = parser.helpText();
        return Outcome::Help;
    }
    // Returns before any command is looked at, so --version needs no command.
    if (parser.isSet(version))
        return Outcome::Version;

    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        message = QStringLiteral("no command; see orvane-cli --help");
        return Outcome::UsageError;
    }
    r.command = positional.takeFirst();
    r.arguments = positional;
    r.json = parser.isSet(json);
    r.worker = parser.isSet(worker);
    r.devices = parser.values(device);

    const auto arity = commands().constFind(r.command);
    // The checks below form one else-if chain, so only the first failure is reported; r.model is
    // assigned inside its condition, so a valid --model is stored as the list spells it.
    const QString modeText = parser.value(mode);
    if (arity == commands().constEnd())
        message = QStringLiteral("unknown command: ") + r.command;
    else if (r.arguments.size() < arity->least ||
             (arity->most >= 0 && r.arguments.size() > arity->most))
        message = QStringLiteral("%1: wrong number of arguments").arg(r.command);
    else if (modeText != QLatin1String("net") && modeText != QLatin1String("normal"))
        message = QStringLiteral("--mode: net or normal");
    else if (!readInt(parser.value(jobs), 1, 256, r.jobs))
        message = QStringLiteral("--jobs: a number from 1 to 256");
    else if (parser.isSet(model) && (r.model = knownModel(parser.value(model))).isEmpty())
        message =
            QStringLiteral("--model: one of ") + QString::fromLatin1(DeviceConnection::kModelList);
    else if (parser.isSet(devices))
        message = readDevicesFile(parser.value(devices), r.devices);
    // Rollout options are read only when the checks above passed, while prepared is taken either
    // way.
    if (message.isEmpty())
        message = readRolloutOptions(parser, rollout, r);
    r.prepared = parser.value(prepared);
    if (message.isEmpty()) {
        // normalMode must be set before checkDevices, which derives the address from the model in
        // that mode.
        r.normalMode = modeText == QLatin1String("normal");
        message = checkArguments(r);
    }
    if (message.isEmpty())
        message = checkDevices(r);
    return message.isEmpty() ? Outcome::Run : Outcome::UsageError;
}

QStringList CommandLine::workerArguments(const CliRequest &r, const QString &device,
                                         const QString &prepared)
{
    // Mode, model, --check and --trust-size are carried over; jobs, json, canary, batch, max-fail
    // and retry-failed are not.
    QStringList args{QStringLiteral("--worker"), QStringLiteral("--mode"),
                     r.normalMode ? QStringLiteral("normal") : QStringLiteral("net")};
    if (!r.model.isEmpty())
        args << QStringLiteral("--model") << r.model;
    // Normal mode passes no --device, because the worker's checkDevices refuses one there and
    // takes the address from --model.
    if (!r.normalMode)
        args << QStringLiteral("--device") << device;
    if (r.check)
        args << QStringLiteral("--check");
    if (r.trustSize)
        args << QStringLiteral("--trust-size");
    if (!prepared.isEmpty())
        args << QStringLiteral("--prepared") << prepared;
    // "--" keeps arguments that begin with a dash from being read as options.
    return args << QStringLiteral("--") << r.command << r.arguments;
}
