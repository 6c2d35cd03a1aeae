// Opens the main window the way a user would see it and saves screenshots of
// the connection page's views, the password prompt and, connected to the
// simulated device at 192.168.2.1 (normal mode), the playlist page.
//   shellshot <output folder>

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
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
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

// Connects through the connection page; true once the playlist page shows.
bool connectToSimulator(QWidget &window)
{
    MainController *controller = MainController::getInstance();
    bool ended = false;
    int result = -1;
    QObject::connect(controller, &MainController::connectToDeviceEnd, &window, [&](int ret) {
        ended = true;
        result = ret;
    });
    click(window, "menuBtn_connect");
    click(window, "btn_conBack");
    click(window, "btn_normalMode");
    if (auto *models = window.findChild<QComboBox *>(QStringLiteral("comboBox_deviceType_ap")))
        models->setCurrentText(QStringLiteral("63K"));
    click(window, "normalBtn_connect");
    QElapsedTimer t;
    t.start();
    while (!ended && t.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (result != 0)
        std::fprintf(stderr, "connection to the simulated device failed: %d\n", result);
    return result == 0;
}

bool playListShots(QWidget &window, const QString &out)
{
    if (!connectToSimulator(window))
        return false;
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

    ok &= playListShots(window, out);
    return ok ? 0 : 1;
}
