/*
 * Runs simulated displays as child processes for page tests inside a temporary home, which the
 * constructor creates and exports as HOME and as the XDG data and cache directories, along with
 * the shared password. add numbers and stores each display, then start launches its simulator with
 * matching flags and reads the display's data directory from the simulator's output. stop and
 * restart act on a stored display by index, while playListInUse asks the command-line tool for a
 * device's status.
 */
#include "displaysfleet.h"

#include "fleetcli.h"
#include "simprocess.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

// The one password given both to each started simulator as --password and to the command-line tool
// through ORVANE_PASSWORD.
const char *const DisplaysFleet::kPassword = "12345678";

// Held through shared_ptr, so the reference passed to start stays valid while the list grows.
struct DisplaysFleet::Display
{
    QString address;
    QString name;
    Fault fault = Healthy;
    QString dataDir;
    SimProcess sim;
};

DisplaysFleet::DisplaysFleet()
{
    // Without a usable temporary directory nothing is exported, and isValid then reports false.
    if (!mHome.isValid())
        return;
    const QString home = mHome.path();
    QDir(home).mkpath(QStringLiteral("data"));
    QDir(home).mkpath(QStringLiteral("cache"));
    // Set on this process, so processes started later through QProcess, simulators and the
    // command-line tool alike, inherit this home.
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/cache")).toLocal8Bit());
    qputenv("ORVANE_PASSWORD", kPassword);
    FleetCli::setProgramPath(QStringLiteral(ORVANE_CLI_PATH));
}

DisplaysFleet::~DisplaysFleet() = default;

bool DisplaysFleet::isValid() const
{
    return mHome.isValid();
}

int DisplaysFleet::count() const
{
    return mDisplays.size();
}

QString DisplaysFleet::address(int i) const
{
    return mDisplays.at(i)->address;
}

QStringList DisplaysFleet::addresses() const
{
    QStringList list;
    for (const auto &d : mDisplays)
        list << d->address;
    return list;
}

QString DisplaysFleet::name(int i) const
{
    return mDisplays.at(i)->name;
}

QString DisplaysFleet::dataDir(int i) const
{
    return mDisplays.at(i)->dataDir;
}

bool DisplaysFleet::add(Fault fault)
{
    auto display = std::make_shared<Display>();
    const int n = mDisplays.size() + 1;
    display->address = QStringLiteral("127.0.0.%1").arg(20 + n);
    display->name = QStringLiteral("ORV_63K_%1").arg(n);
    display->fault = fault;
    // Appended before it is started, so a display that fails to come up still counts and keeps its
    // index.
    mDisplays.append(display);
    return start(*display);
}

bool DisplaysFleet::start(Display &d)
{
    QStringList args{QStringLiteral("--address"),  d.address,
                     QStringLiteral("--mode"),     QStringLiteral("net"),
                     QStringLiteral("--name"),     d.name,
                     QStringLiteral("--password"), QString::fromLatin1(kPassword)};
    if (d.fault == RefusesFiles)
        args << QStringLiteral("--fault") << QStringLiteral("refuse-files");
    else if (d.fault == NeverAnswers)
        args << QStringLiteral("--fault") << QStringLiteral("silent");
    // Its own scratch directory with the demo playlists, named on its first
    // line.
    if (!d.sim.start(args))
        return false;
    // Multiline, so $ ends the matched line; no match leaves dataDir empty, and start then reports
    // failure.
    static const QRegularExpression line(QStringLiteral("data in (.*)$"),
                                         QRegularExpression::MultilineOption);
    d.dataDir = line.match(d.sim.output()).captured(1);
    return !d.dataDir.isEmpty();
}

void DisplaysFleet::stop(int i)
{
    mDisplays.at(i)->sim.stop();
}

bool DisplaysFleet::restart(int i)
{
    // Restarts with the same address, name and fault, and reads the data directory again from the
    // new output.
    Display &d = *mDisplays.at(i);
    d.sim.stop();
    return start(d);
}

QString DisplaysFleet::playListInUse(const QString &address)
{
    QProcess cli;
    cli.start(QStringLiteral(ORVANE_CLI_PATH), {QStringLiteral("status"), QStringLiteral("--json"),
                                                QStringLiteral("--device"), address});
    cli.closeWriteChannel();
    // Waits up to 30 s. A timeout, or output that is not a JSON object, gives an empty string.
    if (!cli.waitForFinished(30000))
        return QString();
    const QJsonObject r = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    return r.value(QStringLiteral("status"))
        .toObject()
        .value(QStringLiteral("playlist"))
        .toString();
}
