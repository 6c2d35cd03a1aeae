// Opens the main window the way a user would see it and saves screenshots of
// the connection page's views and of the password prompt; given the password
// of the simulated device running beside it, also of the settings page.
//   shellshot <output folder> [device password]

#include "dialog.h"
#include "maincontroller.h"
#include "mainwindow.h"
#include "mydialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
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

// The settings page of a 4G model: connects through the connection page to
// the simulated device (net mode, search, password) and shoots the page at
// the window's minimum size, at the top and scrolled to the end.
bool shootSettingsPage(MainWindow &window, const QString &out, const QString &password)
{
    MainController *controller = MainController::getInstance();
    int result = -1;
    const auto connection = QObject::connect(controller, &MainController::connectToDeviceEnd,
                                             [&result](int ret) { result = ret; });
    auto waitForResult = [&result] {
        QElapsedTimer t;
        t.start();
        while (result < 0 && t.elapsed() < 15000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    };

    click(window, "menuBtn_connect");
    click(window, "btn_conBack");
    click(window, "btn_netMode");
    click(window, "btn_search");
    click(window, "netBtn_connect");
    waitForResult();
    if (result == 7) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *prompt = qobject_cast<Dialog *>(w);
            if (prompt && prompt->isVisible()) {
                result = -1;
                prompt->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(password);
                prompt->findChild<QPushButton *>(QStringLiteral("btn_ok"))->click();
                waitForResult();
            }
        }
    }
    QObject::disconnect(connection);
    if (result != 0) {
        std::fprintf(stderr, "no connection to the simulated device (%d)\n", result);
        return false;
    }

    click(window, "menuBtn_configuration");
    window.resize(window.minimumSize());
    bool ok = grab(window, out + QStringLiteral("/screenshot-settings.png"));
    auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    if (!scroll)
        return false;
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    ok &= grab(window, out + QStringLiteral("/screenshot-settings-scrolled.png"));
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: shellshot <output folder> [device password]\n");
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

    if (argc == 3)
        ok &= shootSettingsPage(window, out, QString::fromLocal8Bit(argv[2]));
    return ok ? 0 : 1;
}
