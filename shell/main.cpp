#include "mainwindow.h"
#include "startup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("orvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString problem =
        Startup::displayProblem(arguments, QProcessEnvironment::systemEnvironment());
    if (!problem.isEmpty()) {
        // Help and version are answered anywhere, a terminal without a
        // desktop included.
        if (!Startup::asksForTextOnly(arguments)) {
            std::fprintf(stderr, "%s\n", qPrintable(problem));
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    // The usage line and the window class name the command users type, not
    // the private path the launcher starts.
    char command[] = "orvane";
    argv[0] = command;
    QApplication app(argc, argv);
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

    QFile style(QStringLiteral(":/icon/resources/app_style.qss"));
    if (style.open(QIODevice::ReadOnly)) {
        const QByteArray content = style.readAll();
        // The text ends at the first NUL byte, if there is one.
        app.setStyleSheet(QString::fromUtf8(content.constData()));
        style.close();
    }

    MainWindow window;
    window.show();
    return app.exec();
}
