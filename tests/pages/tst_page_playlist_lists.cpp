// The playlist page's named playlists and video list: the moves between the
// sub-pages and the rows' commands.

#include "dialog.h"
#include "maincontroller.h"
#include "mainwindow.h"
#include "multilist.h"
#include "mydialog.h"
#include "netnsguard.h"
#include "page_playlist.h"
#include "pagetest.h"
#include "playlist.h"
#include "playlistpagetest.h"
#include "playlistrecords.h"
#include "ssdpresponder.h"
#include "transferpeer.h"
#include "videolist.h"
#include "widgettest.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

// Runs on the shared playlist page fixture f: each test starts the page with f->start() and calls
// f->mark(), so that f->newFrames() returns only what the device received after that point. It
// then compares those frames, the views and the notice text.
class TestPagePlayListLists : public PlaylistPageTest
{
    Q_OBJECT

private slots:
    // Every move between the sub-pages: the steps that lead to the start,
    // the action, where it ends and what was read from the device on the way.
    void subPageMoves_data()
    {
        // path holds the clicks that reach the starting sub-page, action is the one move under
        // test, to is the expected sub-page index, and frames is what the device must receive for
        // that move alone.
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("to");
        QTest::addColumn<Frames>("frames");
        // Both reads use one code and differ only in the first payload byte; as the variable names
        // say, the first is the named playlists' read and the second the videos' read.
        const QByteArray names = frame(0x0B, bytes({2, 0}));
        const QByteArray videos = frame(0x0B, bytes({3, 0}));
        const QStringList atLists{"btn_multiLists"};
        const QStringList atNew{"btn_multiLists", "btn_add_2"};
        QTest::newRow("0 multi-lists") << QStringList{} << "btn_multiLists" << 1 << Frames{names};
        // Going back to sub-page 0 re-reads the playlist in use with exactly the frames of
        // Refresh.
        QTest::newRow("1 back") << atLists << "btn_back" << 0 << Fixture::refreshFrames();
        // Add reaches sub-page 3 without any read, while the detail target in the next row reaches
        // it with one read.
        QTest::newRow("1 add") << atLists << "btn_add_2" << 3 << Frames{};
        QTest::newRow("1 detail") << atLists << "detail:2" << 3
                                  << Frames{frame(0x0B, bytes({1, 2}))};
        QTest::newRow("1 video list") << atLists << "btn_videoList" << 2 << Frames{videos};
        QTest::newRow("2 back") << QStringList{"btn_multiLists", "btn_videoList"} << "btn_back_2"
                                << 1 << Frames{names};
        // Back from a video list opened for picking still lands on sub-page 1 and re-reads the
        // names, just as from one opened directly.
        QTest::newRow("2 back when picking")
            << QStringList{"btn_multiLists", "btn_add_2", "btn_add_editList"} << "btn_back_2" << 1
            << Frames{names};
        QTest::newRow("2 ok") << QStringList{"btn_multiLists", "btn_add_2", "btn_add_editList"}
                              << "btn_ok_videoList" << 3 << Frames{};
        QTest::newRow("3 back") << atNew << "btn_back_editList" << 1 << Frames{names};
        QTest::newRow("3 add") << atNew << "btn_add_editList" << 2 << Frames{videos};
        QTest::newRow("3 save") << atNew << "btn_save_editList" << 1 << Frames{names};
    }

    void subPageMoves()
    {
        QFETCH(QStringList, path);
        QFETCH(QString, action);
        QFETCH(int, to);
        QFETCH(Frames, frames);
        QVERIFY(f->start());
        // A step "detail:N" clicks the detail target of row N of the named playlists. "detail:"
        // has seven characters, so "detail:2" gives mid(7) = "2" and row 2. Any other step is a
        // button's object name.
        auto act = [this](const QString &step) {
            if (step.startsWith(QLatin1String("detail:")))
                f->clickTarget(multiList(), step.mid(7).toInt(), DetailTarget);
            else
                f->click(qPrintable(step));
        };
        for (const QString &step : path)
            act(step);
        // Marking after the path keeps the frames of the path's own moves out of the comparison.
        f->mark();
        act(action);
        QCOMPARE(f->subPage(), to);
        QCOMPARE(f->newFrames(), frames);
        QCOMPARE(noticeText(), QString());
        if (to == 1) {
            QStringList names{"list1.txt", "list2.txt", "list3.txt"};
            if (action == QLatin1String("btn_save_editList")) {
                // The saved playlist is listed once the device has read it back.
                names << QStringLiteral("demo.txt");
                // Polled with a five-second limit, because the list grows only when the read-back
                // answer arrives, after the click has returned.
                QTRY_COMPARE_WITH_TIMEOUT(multiList()->names(), names, 5000);
            } else {
                QCOMPARE(multiList()->names(), names);
            }
            QCOMPARE(int(multiList()->usingItem()), 0);
        }
    }

    void videoListModes()
    {
        QVERIFY(f->start());
        f->openVideoList();
        // Opened through openVideoList, OK is hidden and all five videos are listed. Reached from
        // an edit list's Add, OK is shown.
        QVERIFY(button("btn_ok_videoList")->isHidden());
        QCOMPARE(videoList()->items().size(), 5);
        f->click("btn_back_2");
        f->click("btn_add_2");
        f->click("btn_add_editList");
        QVERIFY(button("btn_ok_videoList")->isVisible());
    }

    // Use and Delete on a row of the named playlists act on the view only
    // after the device answered.
    void multiListRowCommands_data()
    {
        // target holds a RowTarget value stored as an int; refused makes the device stay silent on
        // the row commands; usingRow and names are what the view must show afterwards.
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<Frames>("frames");
        QTest::addColumn<int>("usingRow");
        QTest::addColumn<QStringList>("names");
        const QStringList all{"list1.txt", "list2.txt", "list3.txt"};
        QTest::newRow("use") << int(UseTarget) << false << Frames{frame(0x35, bytes({0, 1}))} << 1
                             << all;
        QTest::newRow("use refused")
            << int(UseTarget) << true << Frames{frame(0x35, bytes({0, 1}))} << 0 << all;
        QTest::newRow("delete") << int(DeleteTarget) << false << Frames{frame(0x34, bytes({0, 1}))}
                                << 0 << QStringList{"list1.txt", "list3.txt"};
        QTest::newRow("delete refused")
            << int(DeleteTarget) << true << Frames{frame(0x34, bytes({0, 1}))} << 0 << all;
    }

    void multiListRowCommands()
    {
        QFETCH(int, target);
        QFETCH(bool, refused);
        QFETCH(Frames, frames);
        QFETCH(int, usingRow);
        QFETCH(QStringList, names);
        QVERIFY(f->start());
        f->click("btn_multiLists");
        // With these codes silent, the frame still goes out once but gets no answer, so the view
        // keeps row 0 in use and all three names, and the connect-failure notice appears.
        if (refused)
            f->device.change([](PlaylistDevice::State &s) { s.silentCodes = {0x34, 0x35}; });
        f->mark();
        f->clickTarget(multiList(), 1, RowTarget(target));
        QCOMPARE(f->newFrames(), frames);
        QCOMPARE(int(multiList()->usingItem()), usingRow);
        QCOMPARE(multiList()->names(), names);
        QCOMPARE(noticeText(), refused ? kConnectFailed : QString());
        // Sub-page 0 shows a new list in use only after its refresh.
        QCOMPARE(playList()->name(), QStringLiteral("list1.txt"));
    }

    // A video row's delete target: the view asks, the page deletes and re-reads.
    void deleteVideo_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<Frames>("frames");
        QTest::addColumn<int>("rows");
        QTest::newRow("yes") << true
                             << Frames{frame(0x04, bytes({1, 1})), frame(0x0B, bytes({3, 0}))} << 4;
        QTest::newRow("cancel") << false << Frames{} << 5;
    }

    void deleteVideo()
    {
        QFETCH(bool, yes);
        QFETCH(Frames, frames);
        QFETCH(int, rows);
        QVERIFY(f->start());
        f->openVideoList();
        f->mark();
        QString asked;
        // The answerer replies to the modal box with Yes or Cancel and records its text in asked;
        // count() confirms that exactly one box came up.
        ModalAnswerer answerer(answerBox(yes ? QMessageBox::Yes : QMessageBox::Cancel, &asked));
        f->clickTarget(videoList(), 1, DeleteTarget);
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(asked, QStringLiteral("Are you sure to delete clip.mp4"));
        QCOMPARE(f->newFrames(), frames);
        QCOMPARE(videoList()->items().size(), rows);
    }

    void clearVideos_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<Frames>("frames");
        QTest::addColumn<int>("rows");
        const QByteArray reread = frame(0x0B, bytes({3, 0}));
        QTest::newRow("ok") << true << Frames{frame(0x05, bytes({1, 0})), reread} << 0;
        // Unlike the player's Clear, cancelling here still re-reads the videos once, and the five
        // rows stay.
        QTest::newRow("cancel") << false << Frames{reread} << 5;
    }

    void clearVideos()
    {
        QFETCH(bool, ok);
        QFETCH(Frames, frames);
        QFETCH(int, rows);
        QVERIFY(f->start());
        f->openVideoList();
        f->mark();
        QString asked;
        QRect placed;
        auto answer = answerMyDialog(ok, &asked);
        // The wrapper records the dialog's geometry before the answer closes it, so its placement
        // can be checked afterwards.
        ModalAnswerer answerer([&](QWidget *w) {
            placed = w->geometry();
            answer(w);
        });
        f->click("btn_clear_videolist");
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(asked, QStringLiteral("Confirm to delete all the videos?"));
        // 350 x 120, centred on the window as the page's notices are.
        const QRect g = f->window->geometry();
        // Take a window at (100, 100) sized 800 x 600: its right edge is 899 and its bottom 699,
        // so with integer division x = 999 / 2 - 200 = 299 and y = 799 / 2 - 50 = 349, and the
        // dialog is expected at (299, 349), sized 350 x 120.
        QCOMPARE(placed, QRect((g.left() + g.right()) / 2 - 200, (g.top() + g.bottom()) / 2 - 50,
                               350, 120));
        QCOMPARE(f->newFrames(), frames);
        QCOMPARE(videoList()->items().size(), rows);
    }
};

ORVANE_NETWORK_TEST_MAIN(TestPagePlayListLists)
#include "tst_page_playlist_lists.moc"
