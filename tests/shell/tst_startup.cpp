/*
 * Tests the start-up code in two ways. First, the pure helpers in Startup are given argument lists
 * that begin with the program name, plus a hand-built environment. Their answers are compared with
 * tables of expected results: the message explaining why no window can open, whether only help or
 * version text is wanted, the arguments left once the platform option is removed, and the options
 * the parser accepts. Second, the built binary is run as a child process and checked as a terminal
 * user sees it: exit code, standard output and a single line on standard error. A last test checks
 * that SIGTERM and SIGINT end a running program with a normal exit.
 */
#include "startup.h"

#include "netnsguard.h"

#include <QCommandLineParser>
#include <QFontDatabase>
#include <QFontInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

// The program's start before any window: whether a window can be opened,
// its two options, its icon; and the built program answering its command
// line as a user in a terminal sees it.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void displayProblem_data();
    void displayProblem();
    void asksForTextOnly_data();
    void asksForTextOnly();
    void withoutPlatformOption_data();
    void withoutPlatformOption();
    void parser_data();
    void parser();
    void fontSubstitute();
    void iconSizes();
    void program_data();
    void program();
    void closesOnSignal_data();
    void closesOnSignal();
};

namespace {

// Builds an environment from "NAME=value" strings. It starts empty rather than from the test's own
// environment, so a row sees only what it lists. The split is at the first '=' only:
// "QT_QPA_PLATFORM=offscreen:fontengine=freetype" gives the name QT_QPA_PLATFORM and the value
// "offscreen:fontengine=freetype", and "DISPLAY=" sets DISPLAY to an empty value.
QProcessEnvironment environment(const QStringList &settings)
{
    QProcessEnvironment env;
    for (const QString &setting : settings)
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    return env;
}

} // namespace

void TestStartup::displayProblem_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QString>("problem"); // empty: a window can open

    const QStringList none;
    // This is the message for when neither display variable has a value. Rows whose platform needs
    // no display, such as offscreen or minimal, expect an empty problem instead.
    const QString noDisplay = QStringLiteral(
        "orvane: cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set); "
        "start it from a desktop session");
    // Message for a chosen platform whose display variable is missing. The platform is quoted as
    // given, so a list such as "wayland;xcb" appears whole.
    const auto needs = [](const char *platform, const char *variable) {
        return QStringLiteral("orvane: cannot open a window: the platform \"%1\" needs a "
                              "display, but %2 is not set")
            .arg(QLatin1String(platform), QLatin1String(variable));
    };
    QTest::newRow("nothing set") << none << none << noDisplay;
    // A variable that is set but empty counts the same as one that is missing.
    QTest::newRow("DISPLAY set but empty") << none << QStringList{"DISPLAY="} << noDisplay;
    QTest::newRow("X11 display") << none << QStringList{"DISPLAY=:0"} << "";
    QTest::newRow("Wayland display") << none << QStringList{"WAYLAND_DISPLAY=wayland-0"} << "";
    QTest::newRow("offscreen by environment")
        << none << QStringList{"QT_QPA_PLATFORM=offscreen"} << "";
    QTest::newRow("offscreen with options")
        << none << QStringList{"QT_QPA_PLATFORM=offscreen:fontengine=freetype"} << "";
    QTest::newRow("offscreen by Qt's option")
        << QStringList{"-platform", "offscreen"} << none << "";
    QTest::newRow("Qt's option with two dashes")
        << QStringList{"--platform", "minimal"} << none << "";
    QTest::newRow("xcb chosen without DISPLAY")
        << none << QStringList{"QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=wayland-0"}
        << needs("xcb", "DISPLAY");
    QTest::newRow("wayland chosen without WAYLAND_DISPLAY")
        << none << QStringList{"QT_QPA_PLATFORM=wayland", "DISPLAY=:0"}
        << needs("wayland", "WAYLAND_DISPLAY");
    // With a semicolon-separated list, a problem is expected only when no entry can start. The
    // message then names the first entry's variable.
    QTest::newRow("list whose second platform can start")
        << none << QStringList{"QT_QPA_PLATFORM=wayland;xcb", "DISPLAY=:0"} << "";
    QTest::newRow("list of which none can start")
        << none << QStringList{"QT_QPA_PLATFORM=wayland;xcb"}
        << needs("wayland;xcb", "WAYLAND_DISPLAY");
    // The -platform option wins over QT_QPA_PLATFORM in both directions, as this row and the next
    // show.
    QTest::newRow("option overrides environment, needs a display")
        << QStringList{"-platform", "xcb"} << QStringList{"QT_QPA_PLATFORM=offscreen"}
        << needs("xcb", "DISPLAY");
    QTest::newRow("option overrides environment, needs none")
        << QStringList{"-platform", "offscreen"} << QStringList{"QT_QPA_PLATFORM=xcb"} << "";
    // A trailing -platform with no name chooses nothing, so the plain no-display message applies.
    QTest::newRow("option without a name") << QStringList{"-platform"} << none << noDisplay;
}

void TestStartup::displayProblem()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, env);
    QFETCH(QString, problem);

    // Every row's arguments follow the program name, which is the shape of a real command line.
    QCOMPARE(Startup::displayProblem(QStringList{"orvane"} + arguments, environment(env)), problem);
}

void TestStartup::asksForTextOnly_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("textOnly");
    QTest::newRow("no arguments") << QStringList{} << false;
    QTest::newRow("--help") << QStringList{"--help"} << true;
    QTest::newRow("-h") << QStringList{"-h"} << true;
    QTest::newRow("--help-all") << QStringList{"--help-all"} << true;
    QTest::newRow("--version") << QStringList{"--version"} << true;
    // Help and version are recognised anywhere, even after a Qt option and its value. "--helper"
    // shows that the match is on the whole word, and anything after "--" is no longer an option.
    QTest::newRow("-v after a Qt option") << QStringList{"-platform", "xcb", "-v"} << true;
    QTest::newRow("only a Qt option") << QStringList{"-style", "fusion"} << false;
    QTest::newRow("look-alike") << QStringList{"--helper"} << false;
    QTest::newRow("after the end of options") << QStringList{"--", "--help"} << false;
}

void TestStartup::asksForTextOnly()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, textOnly);
    QCOMPARE(Startup::asksForTextOnly(QStringList{"orvane"} + arguments), textOnly);
}

void TestStartup::withoutPlatformOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("none") << QStringList{} << QStringList{};
    // The option and the name after it are both removed, while other options keep their order.
    QTest::newRow("platform and its name")
        << QStringList{"-platform", "xcb", "--help"} << QStringList{"--help"};
    QTest::newRow("two dashes") << QStringList{"--bogus", "--platform", "wayland"}
                                << QStringList{"--bogus"};
    QTest::newRow("other Qt options stay")
        << QStringList{"-style", "fusion", "-v"} << QStringList{"-style", "fusion", "-v"};
    // A -platform with nothing after it is kept, since there is no name to pair it with.
    QTest::newRow("option without a name stays")
        << QStringList{"-platform"} << QStringList{"-platform"};
}

void TestStartup::withoutPlatformOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, kept);
    // The program name must still be at the front of the result.
    QCOMPARE(Startup::withoutPlatformOption(QStringList{"orvane"} + arguments),
             QStringList{"orvane"} + kept);
}

void TestStartup::parser_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<QString>("set"); // the option found set, if any
    // Each row that parses expects at most one of help and version to be set, and "-h" and "-v"
    // must set the same options as their long forms.
    QTest::newRow("none") << QStringList{} << true << "";
    QTest::newRow("--help") << QStringList{"--help"} << true << "help";
    QTest::newRow("-h") << QStringList{"-h"} << true << "help";
    QTest::newRow("--version") << QStringList{"--version"} << true << "version";
    QTest::newRow("-v") << QStringList{"-v"} << true << "version";
    QTest::newRow("unknown long option") << QStringList{"--verbose"} << false << "";
    QTest::newRow("unknown short option") << QStringList{"-x"} << false << "";
}

void TestStartup::parser()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, parses);
    QFETCH(QString, set);

    QCommandLineParser parser;
    // describe must register the options before parse is called, or --help would be reported as
    // unknown.
    Startup::describe(parser);
    QCOMPARE(parser.parse(QStringList{"orvane"} + arguments), parses);
    if (!parses) {
        // The error text must begin with "Unknown option"; program() later expects this same text
        // after the program's own prefix.
        QVERIFY2(parser.errorText().startsWith(QLatin1String("Unknown option")),
                 qPrintable(parser.errorText()));
        return;
    }
    // Both names are checked in every row, so a row that sets help also proves version is unset,
    // and the "none" row proves neither is set.
    for (const QString &name : {QStringLiteral("help"), QStringLiteral("version")})
        QCOMPARE(parser.isSet(name), name == set);
}

// Where "Ubuntu" is not installed, the forms' font is the humanist
// substitute the package depends on, not the platform's wider fallback.
void TestStartup::fontSubstitute()
{
    // A missing substitute fails the test rather than skipping it, because the comparisons below
    // can only pass if that family is installed.
    const QString substitute = Startup::ubuntuSubstitute();
    QVERIFY2(QFontDatabase().families().contains(substitute),
             qPrintable(substitute + QStringLiteral(" is not installed")));
    // When the requested family itself is installed, fonts resolve to it directly and no
    // substitution can be seen, so the test is skipped.
    if (QFontDatabase().families().contains(QStringLiteral("Ubuntu")))
        QSKIP("Ubuntu itself is installed");
    Startup::substituteFonts();
    // QFontInfo reports the family actually matched. Both the regular 11-point request and the
    // bold 10-point request must land on the substitute.
    QCOMPARE(QFontInfo(QFont(QStringLiteral("Ubuntu"), 11)).family(), substitute);
    QFont bold(QStringLiteral("Ubuntu"), 10);
    bold.setBold(true);
    QCOMPARE(QFontInfo(bold).family(), substitute);
}

// Desktops pick the size they show; each must be drawn, not scaled from
// another one.
void TestStartup::iconSizes()
{
    // The icon's available sizes must equal iconSizes() in the same order, so an extra, missing or
    // reordered size fails the list comparison.
    const QIcon icon = Startup::applicationIcon();
    QVERIFY(!icon.isNull());
    QList<QSize> expected;
    for (const int size : Startup::iconSizes())
        expected << QSize(size, size);
    QCOMPARE(icon.availableSizes(), expected);
    for (const QSize &size : expected) {
        // Each size is read from its own resource file, so checking the image's size proves that
        // this file was drawn at that size.
        const QImage image(QStringLiteral(":/appicon/orvane-%1.png").arg(size.width()));
        QCOMPARE(image.size(), size);
        // The corners are rounded off, the middle is painted.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        // The probe sits just above the centre. For a size of 48, for example, the pixel at (24,
        // 23) must have some coverage.
        QCOMPARE(qAlpha(image.pixel(size.width() / 2, size.height() / 2 - 1)) > 0, true);
    }
}

void TestStartup::program_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // expected start of standard output
    QTest::addColumn<QString>("err"); // expected start of the one line on standard error

    // This list is empty, and environment() starts empty, so the child has neither DISPLAY nor
    // WAYLAND_DISPLAY.
    const QStringList noDisplay;
    const QStringList offscreen{"QT_QPA_PLATFORM=offscreen"};
    const QString usage = QStringLiteral("Usage: orvane [options]\n");
    // Version and help answer with exit code 0 without a display, even when -platform names a
    // platform that needs one, because only text is asked for.
    QTest::newRow("version without a display")
        << QStringList{"--version"} << noDisplay << 0 << "orvane 1.1.0\n"
        << "";
    QTest::newRow("-v offscreen") << QStringList{"-v"} << offscreen << 0 << "orvane 1.1.0\n"
                                  << "";
    QTest::newRow("version with Qt's own option")
        << QStringList{"-platform", "offscreen", "--version"} << noDisplay << 0 << "orvane 1.1.0\n"
        << "";
    QTest::newRow("help without a display")
        << QStringList{"--help"} << noDisplay << 0 << usage << "";
    QTest::newRow("no display") << QStringList{} << noDisplay << 1 << ""
                                << "orvane: cannot open a window: no display";
    QTest::newRow("xcb chosen, no display")
        << QStringList{} << QStringList{"QT_QPA_PLATFORM=xcb"} << 1 << ""
        << "orvane: cannot open a window: the platform \"xcb\"";
    // Unknown options and stray arguments fail with exit code 1 whether or not a display exists,
    // so the display check does not mask the argument check.
    QTest::newRow("unknown option") << QStringList{"--verbose"} << offscreen << 1 << ""
                                    << "orvane: Unknown option 'verbose'.";
    QTest::newRow("unknown option without a display")
        << QStringList{"--bogus"} << noDisplay << 1 << ""
        << "orvane: Unknown option 'bogus'.";
    QTest::newRow("stray argument without a display")
        << QStringList{"clip.mp4"} << noDisplay << 1 << ""
        << "orvane: unexpected argument 'clip.mp4'";
    QTest::newRow("help with a platform that needs a display")
        << QStringList{"-platform", "xcb", "--help"} << noDisplay << 0 << usage << "";
    // A Qt option that is neither help nor version still needs a window, so the display message is
    // expected.
    QTest::newRow("Qt's own option without a display")
        << QStringList{"-style", "fusion"} << noDisplay << 1 << ""
        << "orvane: cannot open a window: no display";
    QTest::newRow("stray argument") << QStringList{"clip.mp4"} << offscreen << 1 << ""
                                    << "orvane: unexpected argument 'clip.mp4'";
}

void TestStartup::program()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, env);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    // The temporary directory is used as the working directory, HOME and XDG_RUNTIME_DIR, so
    // anything the program writes lands there, where the final check looks.
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QProcess process;
    process.setWorkingDirectory(work.path());
    // PATH is fixed and nothing else from the test's environment is passed on, so the outcome does
    // not depend on the session running the tests.
    QProcessEnvironment childEnv =
        environment(env + QStringList{"PATH=/usr/bin:/bin", "HOME=" + work.path(),
                                      "XDG_RUNTIME_DIR=" + work.path()});
    // A sanitizer build keeps its options (the leak suppressions) in the child.
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (own.contains(QLatin1String(name)))
            childEnv.insert(QLatin1String(name), own.value(QLatin1String(name)));
    }
    process.setProcessEnvironment(childEnv);
    // ORVANE_PROGRAM must expand to a string literal, because it is wrapped in QStringLiteral.
    process.start(QStringLiteral(ORVANE_PROGRAM), arguments);
    // Waits up to 30 seconds, so a child that never finishes fails the row instead of hanging the
    // suite.
    QVERIFY(process.waitForFinished(30000));

    const QString stdOut = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString stdErr = QString::fromLocal8Bit(process.readAllStandardError());
    // An abort would end it by a signal.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    // An empty expected output means no output at all, not any output.
    if (out.isEmpty())
        QVERIFY2(stdOut.isEmpty(), qPrintable(stdOut));
    else
        QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
    // The usage text must also mention both options and the program's description phrase.
    if (out.startsWith(QLatin1String("Usage: "))) {
        for (const char *word : {"--help", "--version", "LED video display"})
            QVERIFY2(stdOut.contains(QLatin1String(word)), qPrintable(stdOut));
    }
    if (err.isEmpty()) {
        QCOMPARE(stdErr, QString());
    } else {
        QVERIFY2(stdErr.startsWith(err), qPrintable(stdErr));
        // There must be exactly one newline and it must be the last character, so the error is one
        // complete line.
        QCOMPARE(stdErr.count(QLatin1Char('\n')), 1);
        QVERIFY(stdErr.endsWith(QLatin1Char('\n')));
    }
    // None of these opens the window, so none leaves a file behind.
    QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

namespace {

// The window's search socket is bound once the window is built: the
// program has started. The namespace holds no other program.
bool searchPortBound()
{
    // Reads the UDP socket tables for IPv4 and IPv6 and looks for the text ":076D ". The colon and
    // the trailing space delimit a whole port field, so digits inside an address do not match. A
    // table that cannot be opened is skipped.
    for (const char *table : {"/proc/net/udp", "/proc/net/udp6"}) {
        QFile file{QString::fromLatin1(table)};
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(":076D "))
            return true;
    }
    return false;
}

} // namespace

void TestStartup::closesOnSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// A stop asked for by a signal ends the program as closing its window does:
// a normal exit, not a death where it stood.
void TestStartup::closesOnSignal()
{
    QFETCH(int, signal);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QProcess process;
    process.setWorkingDirectory(work.path());
    // Unlike program(), this child inherits the test's whole environment. It is then forced
    // offscreen and given the temporary HOME and runtime directory.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", work.path());
    env.insert("XDG_RUNTIME_DIR", work.path());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ORVANE_PROGRAM), QStringList());
    QVERIFY(process.waitForStarted());
    // Polls for up to 20 seconds until the socket is bound, so the signal reaches a program whose
    // window is built rather than one still starting up.
    QTRY_VERIFY_WITH_TIMEOUT(searchPortBound(), 20000);
    // kill returns 0 when the signal could be sent to the child's process id.
    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
    QVERIFY(process.waitForFinished(20000));
    // A normal exit with code 0 shows the signal was turned into an orderly close. A process
    // killed by the signal would report CrashExit instead.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

ORVANE_NETWORK_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
