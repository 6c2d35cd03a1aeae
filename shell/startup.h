#pragma once

#include <QIcon>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QCommandLineParser;

// What the program decides before and right after the Qt application
// exists: whether a window can be opened at all, its command line (help and
// version only) and its icon.
class Startup final
{
public:
    // Why no window can be opened with these arguments (argv, program name
    // first) in this environment, as one line for the user; empty when a
    // platform is there. Checked before QApplication exists, because Qt
    // aborts when its platform cannot start.
    static QString displayProblem(const QStringList &arguments, const QProcessEnvironment &env);

    // True when the arguments ask only for a text (help or version), which
    // needs no display.
    static bool asksForTextOnly(const QStringList &arguments);

    // The arguments without Qt's option naming a platform (and its value),
    // for reading the command line offscreen when no display is there.
    static QStringList withoutPlatformOption(const QStringList &arguments);

    // Gives the parser the program's description and its two options.
    static void describe(QCommandLineParser &parser);

    // The forms ask for "Ubuntu", which not every distribution ships; where
    // it is missing, the humanist sans-serif of the package's dependencies
    // takes its place rather than a wider fallback.
    static void substituteFonts();
    static QString ubuntuSubstitute();

    // The application icon in every size it is drawn in.
    static QIcon applicationIcon();
    static QList<int> iconSizes();

    Startup() = delete;
};
