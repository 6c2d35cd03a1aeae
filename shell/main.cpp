#include "closesignals.h"
#include "mainwindow.h"
#include "startup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("orvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString problem =
        Startup::displayProblem(arguments, QProcessEnvironment::systemEnvironment());

    // Without a display a command line is still read (offscreen, without
    // any platform it names), so that help, version and a mistyped option
    // are answered before the missing display is.
    if (!problem.isEmpty() && arguments.size() == 1) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 1;
    }
    std::vector<QByteArray> kept;
    for (const QString &argument :
         problem.isEmpty() ? arguments : Startup::withoutPlatformOption(arguments))
        kept.push_back(argument.toLocal8Bit());
    // The usage line and the window class name the command users type, not
    // the private path the launcher starts.
    kept.front() = QByteArrayLiteral("orvane");
    std::vector<char *> keptArgv;
    for (QByteArray &argument : kept)
        keptArgv.push_back(argument.data());
    keptArgv.push_back(nullptr);
    int keptArgc = int(kept.size());
    if (!problem.isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(keptArgc, keptArgv.data());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.orvane.Orvane"));
    app.setWindowIcon(Startup::applicationIcon());

    // Qt has taken its own options (-platform, -style, ...) out already.
    QCommandLineParser parser;
    Startup::describe(parser);
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "orvane: unexpected argument '%s'; see orvane --help\n",
                     qPrintable(parser.positionalArguments().constFirst()));
        return 1;
    }
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 1;
    }

    Startup::substituteFonts();
    QFile style(QStringLiteral(":/icon/resources/app_style.qss"));
    if (style.open(QIODevice::ReadOnly)) {
        const QByteArray content = style.readAll();
        // The text ends at the first NUL byte, if there is one.
        app.setStyleSheet(QString::fromUtf8(content.constData()));
        style.close();
    }

    // Before the window: a stop asked for while it is built still counts.
    CloseSignals closeSignals;
    MainWindow window;
    QObject::connect(&closeSignals, &CloseSignals::closeRequested, &window, &QWidget::close);
    window.show();
    return app.exec();
}
