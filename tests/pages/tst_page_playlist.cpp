// The playlist page's form, what it shows after connecting, and the refresh
// and Save of the playlist in use.

#include "connectresult.h"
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
#include "searcheddevice.h"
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

// Uses the fixture f and the helpers button, playList, editList and videoList from
// PlaylistPageTest; tests that call f->start() work on a page connected to the fixture's device.
class TestPagePlayList : public PlaylistPageTest
{
    Q_OBJECT

private slots:
    // Each named widget has a fixed size, with the same QSize given as both lower and upper limit,
    // and the listed caption; an empty text means a button with no caption.
    void formHoldsTheNamedWidgets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("switch") << "btn_deviceSwitch" << QSize(95, 29) << "";
        QTest::newRow("previous") << "btn_last" << QSize(35, 33) << "";
        QTest::newRow("play") << "btn_play" << QSize(35, 33) << "";
        QTest::newRow("next") << "btn_next" << QSize(35, 33) << "";
        QTest::newRow("clock") << "btn_test" << QSize(80, 28) << "Clock";
        QTest::newRow("refresh") << "btn_refresh" << QSize(80, 28) << "Refresh";
        QTest::newRow("add") << "btn_add" << QSize(80, 28) << "Add";
        QTest::newRow("clear") << "btn_clear" << QSize(80, 28) << "Clear";
        QTest::newRow("save") << "btn_save" << QSize(80, 28) << "Save";
        QTest::newRow("multi-lists") << "btn_multiLists" << QSize(80, 28) << "Multi-lists";
        QTest::newRow("back") << "btn_back" << QSize(80, 28) << "Back";
        QTest::newRow("new list") << "btn_add_2" << QSize(80, 28) << "Add";
        QTest::newRow("video list") << "btn_videoList" << QSize(80, 28) << "Video list";
        QTest::newRow("refresh lists") << "btn_refresh_multi" << QSize(80, 28) << "Refresh";
        QTest::newRow("back videos") << "btn_back_2" << QSize(80, 28) << "Back";
        QTest::newRow("ok") << "btn_ok_videoList" << QSize(80, 28) << "OK";
        QTest::newRow("refresh videos") << "btn_refresh_videoList" << QSize(80, 28) << "Refresh";
        QTest::newRow("clear videos") << "btn_clear_videolist" << QSize(80, 28) << "Clear";
        QTest::newRow("upload videos") << "btn_add_video" << QSize(80, 28) << "Add";
        QTest::newRow("back edit") << "btn_back_editList" << QSize(80, 28) << "Back";
        QTest::newRow("save edit") << "btn_save_editList" << QSize(80, 28) << "Save";
        QTest::newRow("clear edit") << "btn_clear_editList" << QSize(80, 28) << "Clear";
        QTest::newRow("pick videos") << "btn_add_editList" << QSize(80, 28) << "Add";
        QTest::newRow("name field") << "lineEdit_playListName" << QSize(250, 30) << "";
    }

    void formHoldsTheNamedWidgets()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(QString, text);
        Page_PlayList page;
        // If the size check fails, the test returns before the text check.
        expectSizeLimits(&page, name, size, size);
        if (QTest::currentTestFailed())
            return;
        // findChild gives null for the name field, which is a line edit, so its text column is not
        // checked; the switch is a QCheckBox and must have empty text.
        if (auto *b = page.findChild<QAbstractButton *>(name))
            QCOMPARE(b->text(), text);
    }

    void construction()
    {
        Page_PlayList page;
        QCOMPARE(child<QStackedWidget>(&page, "stackedWidget")->currentIndex(), 0);
        // Four sub-pages, and a new page starts on sub-page 0.
        QCOMPARE(child<QStackedWidget>(&page, "stackedWidget")->count(), 4);
        QVERIFY(!child<QPushButton>(&page, "btn_save")->isEnabled());
        QVERIFY(child<QPushButton>(&page, "btn_multiLists")->isHidden());
        QVERIFY(child<QPushButton>(&page, "btn_test")->isHidden());
        QCOMPARE(child<QLabel>(&page, "label_deviceName")->text(), QStringLiteral("Device name"));
        QCOMPARE(child<QLabel>(&page, "label")->text(), QStringLiteral("    Multi lists"));
        // The header label is the text "File Name" preceded by exactly 20 spaces.
        QCOMPARE(child<QLabel>(&page, "label_12")->text(),
                 QString(20, QLatin1Char(' ')) + QStringLiteral("File Name"));
        QCOMPARE(child<QProgressBar>(&page, "progressBar")->value(), 0);
        // Each of the four list views must have mouse tracking on and no frame.
        for (const char *name : {"listView_playList", "listView_multiLists", "listView_editList",
                                 "listView_videoList"}) {
            auto *view = child<QListView>(&page, name);
            QVERIFY2(view->testAttribute(Qt::WA_MouseTracking), name);
            QCOMPARE(view->frameStyle(), int(QFrame::NoFrame));
        }
    }

    // What the page shows right after a connection, by the device's state.
    void afterConnecting_data()
    {
        // usingIndex is the list the device reports as in use; rows and playingRow are what
        // sub-page 0 must show for it.
        QTest::addColumn<int>("usingIndex");
        QTest::addColumn<int>("playerState");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("multiListsShown");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("playingRow");
        const QStringList first{"intro.mp4", "clip.mp4", "outro.mp4"};
        QTest::newRow("first list, playing") << 0 << 3 << true << true << first << 1;
        QTest::newRow("third list, paused")
            << 2 << 4 << true << true << QStringList{"logo.mp4", "clip.mp4"} << 1;
        QTest::newRow("output off") << 1 << 3 << false << true << QStringList{"night.mp4"} << 0;
        // Across these rows, index -1 and index 100 hide Multi-lists while 0 to 99 show it; only 0
        // to 2 name an existing list, so 99 shows the button but no rows.
        QTest::newRow("no list reported") << -1 << 3 << true << false << QStringList{} << -1;
        QTest::newRow("index 99") << 99 << 3 << true << true << QStringList{} << -1;
        QTest::newRow("index 100") << 100 << 3 << true << false << QStringList{} << -1;
    }

    void afterConnecting()
    {
        QFETCH(int, usingIndex);
        QFETCH(int, playerState);
        QFETCH(bool, switchOn);
        QFETCH(bool, multiListsShown);
        QFETCH(QStringList, rows);
        QFETCH(int, playingRow);
        f->device.change([&](PlaylistDevice::State &s) {
            // The state field takes a signed char, so -1, 99 and 100 are all held as given.
            s.usingIndex = static_cast<signed char>(usingIndex);
            s.playerState = playerState;
            s.switchOn = switchOn;
            // Rows that expect no playing row still give the device index 0; the page must show -1
            // because the list is empty.
            s.playingIndex = playingRow < 0 ? 0 : playingRow;
        });
        QVERIFY(f->start());
        QCOMPARE(f->connectionResult, int(ConnectResult::Connected));
        QCOMPARE(Fixture::namesOf(playList()->items()), rows);
        // For index 0 to 2 the name is list<index+1>.txt; for example, usingIndex 2 gives
        // "list3.txt" with rows logo and clip. Every other index gives an empty name.
        QCOMPARE(playList()->name(), usingIndex >= 0 && usingIndex < 3
                                         ? QStringLiteral("list%1.txt").arg(usingIndex + 1)
                                         : QString());
        QCOMPARE(int(playList()->playingIndex()), playingRow);
        QCOMPARE(child<QLabel>(f->page, "label_deviceName")->text(), QString());
        QCOMPARE(child<QCheckBox>(f->page, "btn_deviceSwitch")->isChecked(), switchOn);
        auto *play = button("btn_play");
        // Player state 3 must give the playing style; 4, the only other value used, gives the
        // paused style.
        QVERIFY(playerState == 3 ? isPlayingStyle(play) : isPausedStyle(play));
        QCOMPARE(button("btn_multiLists")->isVisible(), multiListsShown);
        QVERIFY(button("btn_refresh")->isEnabled());
        QVERIFY(!button("btn_save")->isEnabled());
        QCOMPARE(f->subPage(), 0);
        // The window refreshed the page before it showed it.
        QCOMPARE(f->rowsWhenShown, rows);
    }

    // Connected through the search list, the page shows the device's name.
    void deviceNameFromSearch()
    {
        // Net mode: a device with a password, found by a search.
        SearchedDevice searched("Led-120K_Lobby", "Pa55word");
        QVERIFY(searched.start());

        ShownMainWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        // Connects through the search list, answering the password prompt with the device's
        // password.
        connectFromSearch(w, QStringLiteral("Pa55word"));
        if (QTest::currentTestFailed())
            return;

        auto *page = child<Page_PlayList>(&w.window, "page_playList");
        // Here the label holds the searched name, while a connection in afterConnecting leaves it
        // empty.
        QCOMPARE(child<QLabel>(page, "label_deviceName")->text(), QStringLiteral("Led-120K_Lobby"));
        QCOMPARE(Fixture::namesOf(child<PlayList>(page, "listView_playList")->items()),
                 (QStringList{"intro.mp4", "clip.mp4", "outro.mp4"}));
    }

    void refreshReadsTheDeviceAgain()
    {
        QVERIFY(f->start());
        // The state changes after connecting, so only a refresh can bring list 2 and the paused
        // state to the page.
        f->device.change([](PlaylistDevice::State &s) {
            s.usingIndex = 1;
            s.playerState = 4;
        });
        f->click("btn_refresh");
        // The refresh sends exactly the fixture's refresh frames, in order.
        QCOMPARE(f->newFrames(), Fixture::refreshFrames());
        QCOMPARE(playList()->name(), QStringLiteral("list2.txt"));
        QCOMPARE(Fixture::namesOf(playList()->items()), QStringList{"night.mp4"});
        QVERIFY(isPausedStyle(button("btn_play")));
        QCOMPARE(noticeText(), QString());
    }

    void refreshFailureShowsNotice()
    {
        QVERIFY(f->start());
        // The device leaves frames of code 0x0B unanswered, so the refresh gets no reply.
        f->device.change([](PlaylistDevice::State &s) { s.silentCodes = {0x0B}; });
        f->click("btn_refresh");
        // No further frame follows the unanswered one.
        QCOMPARE(f->newFrames(), (Frames{frame(0x0C, bytes({3, 0})), frame(0x0B)}));
        QCOMPARE(noticeText(), kConnectFailed);
        // Rows stay as they were.
        QCOMPARE(Fixture::namesOf(playList()->items()),
                 (QStringList{"intro.mp4", "clip.mp4", "outro.mp4"}));
        Dialog *d = visibleTopLevel<Dialog>();
        const QRect g = f->window->geometry();
        // The notice's top-left lies 200 left of and 50 above the window's centre, computed with
        // integer division; for example, a geometry of left 0, right 799, top 0 and bottom 599
        // gives (199, 249).
        QCOMPARE(d->pos(),
                 QPoint((g.left() + g.right()) / 2 - 200, (g.top() + g.bottom()) / 2 - 50));
    }

    // A changed row enables Save; Save writes the list in use to the device
    // and disables it; a refresh does not enable it again.
    void saveListInUse()
    {
        QVERIFY(f->start());
        QVERIFY(!button("btn_save")->isEnabled());
        f->clickTarget(playList(), 0, CyclesAddTarget);
        // Moving row 2 (outro) up gives intro, outro, clip, the order the saved file holds.
        f->clickTarget(playList(), 2, UpTarget);
        QVERIFY(button("btn_save")->isEnabled());
        // Neither the cycle change nor the move sends a frame.
        QVERIFY(f->newFrames().isEmpty()); // changes stay local until saved

        f->click("btn_save");
        QVERIFY(!button("btn_save")->isEnabled());
        // Waits for the first bytes on the transfer port, then for a complete file.
        QVERIFY(f->transfer.waitForBytes(1, 5000));
        QTRY_COMPARE(f->transferred().size(), 1);
        const TransferPeer::Transfer file = f->transferred().first();
        QCOMPARE(file.name, QByteArray("list1.txt"));
        // One line per row: name, size and cycles, each followed by a comma, then CRLF.
        QCOMPARE(file.content, QByteArray("intro.mp4,1.2M,2,\r\noutro.mp4,800K,2,\r\n"
                                          "clip.mp4,12.5M,3,\r\n"));
        // The page answers the upload's end: it reads the playlist back from
        // the device (names, then list 0), then refreshes sub-page 0.
        const Frames readBack{frame(0x0B, bytes({2, 0})), frame(0x0B, bytes({1, 0}))};
        // Within 5 s the read-back frames must arrive, followed by the refresh frames, in this
        // order and with nothing else.
        QTRY_COMPARE_WITH_TIMEOUT(f->newFrames(), readBack + Fixture::refreshFrames(), 5000);
        QVERIFY(!button("btn_save")->isEnabled());
        f->click("btn_refresh");
        // Neither the upload's end nor a later refresh enables Save again.
        QVERIFY(!button("btn_save")->isEnabled());
    }

    // A playlist file that cannot be written starts no upload; Save stays off.
    void saveListInUseUnwritable()
    {
        QVERIFY(f->start());
        QFile::remove(QStringLiteral("list1.txt"));         // left by an earlier save
        // A directory with the playlist file's name makes writing that file fail.
        QVERIFY(QDir().mkdir(QStringLiteral("list1.txt"))); // the file's place is taken
        f->clickTarget(playList(), 0, CyclesAddTarget);
        QSignalSpy starts(MainController::getInstance(), &MainController::startSendFiles);
        f->click("btn_save");
        // The directory is removed before any check, so a failing check cannot leave it for later
        // tests.
        QDir().rmdir(QStringLiteral("list1.txt"));
        // No startSendFiles is emitted and no transfer connection is opened.
        QCOMPARE(starts.count(), 0);
        QVERIFY(!button("btn_save")->isEnabled());
        QVERIFY(button("btn_refresh")->isEnabled());
        QCOMPARE(f->transfer.connectionCount(), 0);
    }
};

ORVANE_NETWORK_TEST_MAIN(TestPagePlayList)
#include "tst_page_playlist.moc"
