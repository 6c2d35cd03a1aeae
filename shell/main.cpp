#include "mainwindow.h"

#include <QApplication>
#include <QFile>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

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
