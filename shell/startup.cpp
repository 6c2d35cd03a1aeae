/*
 * Decides, from argv and the environment alone, whether Qt can bring up a window at all, and
 * supplies the description, font substitute and icon the application uses. displayProblem reads
 * the platform choice through chosenPlatforms and compares it with DISPLAY and WAYLAND_DISPLAY.
 * asksForTextOnly and withoutPlatformOption let help and version be answered when no display is
 * there. Every member is static and takes its inputs as arguments, so nothing is shared between
 * calls.
 */
#include "startup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFont>

namespace {

// The platforms named by Qt's own "-platform" option (with one or two
// dashes, the name following), or else by QT_QPA_PLATFORM: Qt takes the first
// of a list like "wayland;xcb" that starts. Empty when none is named.
QStringList chosenPlatforms(const QStringList &arguments, const QProcessEnvironment &env)
{
    // The environment is read first, so a platform option on the command line overrides it; with
    // several options, the last one wins because the loop does not stop at a match.
    QString platform = env.value(QStringLiteral("QT_QPA_PLATFORM"));
    // Starting at 1 skips the program name, and i + 1 < size makes sure the option has a value, so
    // a trailing "-platform" is ignored.
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == QLatin1String("-platform") || arg == QLatin1String("--platform"))
            platform = arguments.at(i + 1);
    }
    QStringList names;
    // For example "wayland;xcb:opt" gives {"wayland", "xcb"}, and ";;" gives an empty list.
    for (const QString &entry : platform.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Plugin options follow a colon.
        names << entry.section(QLatin1Char(':'), 0, 0);
    }
    return names;
}

} // namespace

QString Startup::displayProblem(const QStringList &arguments, const QProcessEnvironment &env)
{
    const bool x11 = !env.value(QStringLiteral("DISPLAY")).isEmpty();
    const bool wayland = !env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    const QStringList platforms = chosenPlatforms(arguments, env);

    // With no platform named, Qt picks one on its own, so either display variable is enough.
    if (platforms.isEmpty()) {
        if (x11 || wayland)
            return QString();
        return QStringLiteral("orvane: cannot open a window: no display (DISPLAY and "
                              "WAYLAND_DISPLAY are not set); start it from a desktop session");
    }
    // For example "wayland;xcb" with only DISPLAY set: wayland fails its test, xcb passes, so the
    // result is empty.
    for (const QString &name : platforms) {
        // Any platform other than these two (offscreen, minimal, vnc, ...)
        // needs no display server; Qt itself reports a plugin that is missing.
        if ((name != QLatin1String("xcb") || x11) &&
            (!name.startsWith(QLatin1String("wayland")) || wayland))
            return QString();
    }
    // Reaching here means each named platform is xcb or wayland with its variable unset, so the
    // first one decides which variable is named: "xcb;wayland" names DISPLAY, "wayland-egl" names
    // WAYLAND_DISPLAY.
    return QStringLiteral("orvane: cannot open a window: the platform \"%1\" needs a display, but "
                          "%2 is not set")
        .arg(platforms.join(QLatin1Char(';')), platforms.constFirst() == QLatin1String("xcb")
                                                   ? QStringLiteral("DISPLAY")
                                                   : QStringLiteral("WAYLAND_DISPLAY"));
}

bool Startup::asksForTextOnly(const QStringList &arguments)
{
    static const QStringList textOptions = {QStringLiteral("-h"), QStringLiteral("--help"),
                                            QStringLiteral("--help-all"), QStringLiteral("-v"),
                                            QStringLiteral("--version")};
    for (int i = 1; i < arguments.size(); ++i) {
        // Anything after "--" is a positional argument, so "orvane -- -h" is not a help request.
        if (arguments.at(i) == QLatin1String("--"))
            break;
        if (textOptions.contains(arguments.at(i)))
            return true;
    }
    return false;
}

QStringList Startup::withoutPlatformOption(const QStringList &arguments)
{
    QStringList kept;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        // Index 0 is the program name and is always kept, and an option with no value after it is
        // kept as it stands. For example {"orvane", "-platform", "xcb", "-v"} gives {"orvane",
        // "-v"}.
        if (i > 0 && (arg == QLatin1String("-platform") || arg == QLatin1String("--platform")) &&
            i + 1 < arguments.size()) {
            ++i;
            continue;
        }
        kept << arg;
    }
    return kept;
}

void Startup::describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QCoreApplication::translate(
        "Startup", "Controls networked LED video display devices: finds and connects to a "
                   "device, manages its playlists and videos, uploads media and firmware, and "
                   "changes its settings."));
    parser.addHelpOption();
    parser.addVersionOption();
}

void Startup::substituteFonts()
{
    // A substitute is taken only when the family itself is not installed.
    QFont::insertSubstitution(QStringLiteral("Ubuntu"), ubuntuSubstitute());
}

QString Startup::ubuntuSubstitute()
{
    return QStringLiteral("Open Sans");
}

QIcon Startup::applicationIcon()
{
    QIcon icon;
    // One resource file per size, e.g. ":/appicon/orvane-16.png" registered at 16x16, so QIcon can
    // pick the closest size for each place it is drawn.
    for (const int size : iconSizes())
        icon.addFile(QStringLiteral(":/appicon/orvane-%1.png").arg(size), QSize(size, size));
    return icon;
}

QList<int> Startup::iconSizes()
{
    return {16, 22, 24, 32, 48, 64, 128, 256};
}
