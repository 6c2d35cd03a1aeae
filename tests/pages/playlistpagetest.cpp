/*
 * Implements the helpers shared by the playlist page suites. Each test function gets a new fixture
 * in init(), which cleanup() destroys again. The accessors fetch the page's views and buttons by
 * the names the page gives them. The answer helpers build callbacks that close a modal dialog with
 * a chosen button, after copying its text into a string the test owns.
 */
#include "playlistpagetest.h"

#include "multilist.h"
#include "mydialog.h"
#include "page_playlist.h"
#include "pagetest.h"
#include "playlist.h"
#include "videolist.h"
#include "widgettest.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

const QString PlaylistPageTest::kConnectFailed =
    QStringLiteral("Connect failed, please check the network!");

QByteArray PlaylistPageTest::frame(quint8 code, const QByteArray &payload)
{
    return PlaylistDevice::frame(code, payload);
}

// The two style checks exclude each other: a style sheet that names both pictures, or neither,
// counts as neither playing nor paused.
bool PlaylistPageTest::isPlayingStyle(QPushButton *play)
{
    return play->styleSheet().contains(QLatin1String("continue.png")) &&
           !play->styleSheet().contains(QLatin1String("pause.png"));
}

bool PlaylistPageTest::isPausedStyle(QPushButton *play)
{
    return play->styleSheet().contains(QLatin1String("pause.png")) &&
           !play->styleSheet().contains(QLatin1String("continue.png"));
}

std::function<void(QWidget *)> PlaylistPageTest::answerBox(QMessageBox::StandardButton button,
                                                           QString *text)
{
    // When the widget is not a message box, the callback warns and returns without clicking, so
    // the test fails on the wrong dialog instead of using a null pointer. `text` must stay valid
    // until the dialog appears.
    return [button, text](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box) {
            qWarning("expected a message box, got %s", w->metaObject()->className());
            return;
        }
        *text = box->text();
        box->button(button)->click();
    };
}

std::function<void(QWidget *)> PlaylistPageTest::answerMyDialog(bool ok, QString *text)
{
    return [ok, text](QWidget *w) {
        auto *d = qobject_cast<MyDialog *>(w);
        if (!d) {
            qWarning("expected MyDialog, got %s", w->metaObject()->className());
            return;
        }
        *text = child<QLabel>(d, "label")->text();
        child<QPushButton>(d, ok ? "btn_ok" : "btn_cancel")->click();
    };
}

PlayList *PlaylistPageTest::playList()
{
    return child<PlayList>(f->page, "listView_playList");
}

PlayList *PlaylistPageTest::editList()
{
    return child<PlayList>(f->page, "listView_editList");
}

MultiList *PlaylistPageTest::multiList()
{
    return child<MultiList>(f->page, "listView_multiLists");
}

VideoList *PlaylistPageTest::videoList()
{
    return child<VideoList>(f->page, "listView_videoList");
}

QPushButton *PlaylistPageTest::button(const char *name)
{
    return child<QPushButton>(f->page, name);
}

void PlaylistPageTest::newPlaylistWith(const QList<int> &ticked)
{
    f->newPlaylistWith(ticked);
}

void PlaylistPageTest::init()
{
    // The fixture shortens the link's waits for the test's length.
    f = std::make_unique<Fixture>();
    // Removing the password file gives every test the same start, whatever an earlier test left in
    // the working directory.
    QFile::remove(QStringLiteral("password.txt"));
}

void PlaylistPageTest::cleanup()
{
    // The window and its device peers are destroyed before any leftover notices are hidden.
    f.reset();
    hideNotices();
}
