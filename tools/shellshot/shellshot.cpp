// Opens the main window the way a user would see it and saves screenshots of
// the connection page's views and of the password prompt, then connects to the
// simulated 4G device running beside it (net mode, search, password) and
// saves the playlist page's views and the settings page; with a simulated
// fleet listed in ORVANE_SHOT_FLEET, the Displays page too.
//   shellshot <output folder> <device password>

#include "connectresult.h"
#include "dialog.h"
#include "displaysshot.h"
#include "maincontroller.h"
#include "mainwindow.h"
#include "multilist.h"
#include "multilistrowgeometry.h"
#include "mydialog.h"
#include "page_playlist.h"
#include "playlist.h"
#include "playlistrowgeometry.h"
#include "videolist.h"
#include "videolistrowgeometry.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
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

// Connects through the connection page to the simulated device as a user
// does in net mode: search, pick it, type its password.
bool connectBySearch(QWidget &window, const QString &password)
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
    // The 4G device, not one of the Displays page's fleet that answered too.
    if (auto *found = window.findChild<QComboBox *>(QStringLiteral("comboBox_searchResult")))
        found->setCurrentIndex(qMax(0, found->findText(QStringLiteral("ORV_57M_4G"))));
    click(window, "netBtn_connect");
    waitForResult();
    if (result == ConnectResult::PasswordNeeded) {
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
    if (result != ConnectResult::Connected) {
        std::fprintf(stderr, "no connection to the simulated device (%d)\n", result);
        return false;
    }
    return true;
}

// The settings page of a 4G model at the window's minimum size, at the top
// and scrolled to the end.
bool shootSettingsPage(QWidget &window, const QString &out)
{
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

// A click as the mouse makes it, at a point of a list view's viewport.
void clickAt(QAbstractItemView *view, const QPoint &at)
{
    QWidget *viewport = view->viewport();
    const QPoint global = viewport->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    settle(100);
}

QRect rowRect(QAbstractItemView *view, int row)
{
    return view->visualRect(view->model()->index(row, 0));
}

bool playListShots(QWidget &window, const QString &out)
{
    auto *page = window.findChild<Page_PlayList *>();
    auto *playList = page->findChild<PlayList *>(QStringLiteral("listView_playList"));
    auto *multiList = page->findChild<MultiList *>(QStringLiteral("listView_multiLists"));
    auto *videoList = page->findChild<VideoList *>(QStringLiteral("listView_videoList"));
    bool ok = grab(window, out + QStringLiteral("/screenshot-playlist.png"));

    // The pointer over the second row shows its targets.
    QCursor::setPos(playList->viewport()->mapToGlobal(rowRect(playList, 1).center()));
    ok &= grab(window, out + QStringLiteral("/screenshot-playlist-hover.png"));
    QCursor::setPos(window.mapToGlobal(QPoint(90, 600)));

    click(window, "btn_multiLists");
    ok &= grab(window, out + QStringLiteral("/screenshot-multilists.png"));

    // A new playlist: two videos ticked in the video list, then the edit page.
    click(window, "btn_add_2");
    click(window, "btn_add_editList");
    for (int row : {0, 2}) {
        const VideoListRowGeometry g = VideoListRowGeometry::compute(
            rowRect(videoList, row), videoList->items().value(row).name);
        clickAt(videoList, g.checkBox.center());
    }
    ok &= grab(window, out + QStringLiteral("/screenshot-videolist.png"));
    click(window, "btn_ok_videoList");
    ok &= grab(window, out + QStringLiteral("/screenshot-editlist.png"));
    click(window, "btn_back_editList");
    Q_UNUSED(multiList)
    click(window, "btn_back");

    // An upload on its way: the bar while the video is being transcoded.
    const QString video = QFileInfo(QStringLiteral("harbour.avi")).absoluteFilePath();
    if (QProcess::execute(QStringLiteral("ffmpeg"),
                          {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                           "testsrc=duration=20:size=640x480:rate=25", video}) != 0) {
        std::fprintf(stderr, "cannot make a video with ffmpeg\n");
        return false;
    }
    auto *bar = page->findChild<QProgressBar *>(QStringLiteral("progressBar"));
    bool shot = false;
    bool done = false;
    QObject::connect(MainController::getInstance(), &MainController::fileSendProgress, &window,
                     [&](QString, int progress, int) {
                         if (progress >= 100) {
                             done = true;
                         } else if (!shot && bar->value() > 0) {
                             shot = true;
                             ok &= grab(window, out + QStringLiteral("/screenshot-upload.png"));
                         }
                     });
    // What the page does once the file dialog returned the video.
    bar->setFormat(QString());
    QStringList files{video};
    MainController::getInstance()->addPlayFile(files);
    page->disablePlayListButton(true);
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    settle(1000);
    return ok && shot && done;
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
    emit controller->connectToDeviceEnd(ConnectResult::PasswordNeeded);
    ok &= grab(window, out + QStringLiteral("/screenshot-password.png"));
    emit controller->connectToDeviceEnd(ConnectResult::PasswordRefused);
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
        ok &= connectBySearch(window, QString::fromLocal8Bit(argv[2])) &&
              playListShots(window, out) && shootSettingsPage(window, out);
    // The Displays page, when a simulated fleet runs beside it.
    const QString fleet = qEnvironmentVariable("ORVANE_SHOT_FLEET");
    if (!fleet.isEmpty())
        ok &= shootDisplaysPage(window, out, fleet);
    return ok ? 0 : 1;
}
