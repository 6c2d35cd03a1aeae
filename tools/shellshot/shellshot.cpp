// Opens the main window the way a user would see it and saves screenshots of
// the connection page's views and of the password prompt.
//   shellshot <output folder>

#include "maincontroller.h"
#include "mainwindow.h"
#include "mydialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdio>

namespace {

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool grab(const QWidget &window, const QString &path)
{
    settle(400);
    const QRect r = window.frameGeometry();
    const QPixmap shot =
        QApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
    if (shot.isNull() || !shot.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

void click(QWidget &window, const char *name)
{
    if (auto *button = window.findChild<QPushButton *>(QLatin1String(name)))
        button->click();
    else
        std::fprintf(stderr, "no button %s\n", name);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: shellshot <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    QFile style(QStringLiteral(":/icon/resources/app_style.qss"));
    if (style.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(style.readAll().constData()));

    MainWindow window;
    window.move(0, 0);
    window.show();
    bool ok = grab(window, out + QStringLiteral("/screenshot-connection.png"));

    click(window, "btn_normalMode");
    ok &= grab(window, out + QStringLiteral("/screenshot-normalmode.png"));

    click(window, "btn_conBack");
    click(window, "btn_netMode");
    // Two devices as a search would list them.
    MainController *controller = MainController::getInstance();
    emit controller->deviceSearchResult(QStringLiteral("Led-120K_3F2A"));
    emit controller->deviceSearchResult(QStringLiteral("Led-63M_0C11"));
    ok &= grab(window, out + QStringLiteral("/screenshot-netmode.png"));

    // The device asks for its password.
    emit controller->connectToDeviceEnd(7);
    ok &= grab(window, out + QStringLiteral("/screenshot-password.png"));
    emit controller->connectToDeviceEnd(4);
    ok &= grab(window, out + QStringLiteral("/screenshot-wrongpassword.png"));
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != &window && w->inherits("Dialog"))
            w->hide();

    click(window, "btn_conBack");
    click(window, "btn_netMode");
    click(window, "netBtn_manual");
    ok &= grab(window, out + QStringLiteral("/screenshot-manual.png"));

    // The notice for a page that needs a connection first.
    QTimer::singleShot(300, [&] {
        ok &= grab(window, out + QStringLiteral("/screenshot-notconnected.png"));
        if (QWidget *modal = QApplication::activeModalWidget())
            static_cast<QDialog *>(modal)->accept();
    });
    click(window, "menuBtn_playList");
    return ok ? 0 : 1;
}
