#include "dialog.h"
#include "maincontroller.h"
#include "mainwindow.h"
#include "multilist.h"
#include "mydialog.h"
#include "page_playlist.h"
#include "playlist.h"
#include "videolist.h"

#include "devicebytes.h"
#include "netnsguard.h"
#include "pagetest.h"
#include "playlistdevice.h"
#include "playlistpagefixture.h"
#include "playlistrecords.h"
#include "ssdpresponder.h"
#include "transferpeer.h"
#include "widgettest.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

using Fixture = PlaylistPageFixture;
using Frames = QList<QByteArray>;

namespace {

const QString kConnectFailed = QStringLiteral("Connect failed, please check the network!");

QByteArray frame(quint8 code, const QByteArray &payload = QByteArray())
{
    return PlaylistDevice::frame(code, payload);
}

using DeviceBytes::bytes;

bool isPlayingStyle(QPushButton *play)
{
    return play->styleSheet().contains(QLatin1String("continue.png")) &&
           !play->styleSheet().contains(QLatin1String("pause.png"));
}

bool isPausedStyle(QPushButton *play)
{
    return play->styleSheet().contains(QLatin1String("pause.png")) &&
           !play->styleSheet().contains(QLatin1String("continue.png"));
}

// Answers a platform message box with the given button, remembering its text.
std::function<void(QWidget *)> answerBox(QMessageBox::StandardButton button, QString *text)
{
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

// Answers a MyDialog with OK or Cancel, remembering its text.
std::function<void(QWidget *)> answerMyDialog(bool ok, QString *text)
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

} // namespace

class TestPagePlayList : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Fixture> f;

    PlayList *playList() { return child<PlayList>(f->page, "listView_playList"); }
    PlayList *editList() { return child<PlayList>(f->page, "listView_editList"); }
    MultiList *multiList() { return child<MultiList>(f->page, "listView_multiLists"); }
    VideoList *videoList() { return child<VideoList>(f->page, "listView_videoList"); }
    QPushButton *button(const char *name) { return child<QPushButton>(f->page, name); }

    // Starts the fixture with the device state changed by `setup`.
    template <typename F> bool startWith(F setup)
    {
        f->device.change(setup);
        return f->start();
    }

    void newPlaylistWith(const QList<int> &ticked) { f->newPlaylistWith(ticked); }

private slots:
    void init()
    {
        f = std::make_unique<Fixture>();
        QFile::remove(QStringLiteral("password.txt"));
    }

    void cleanup()
    {
        f.reset();
        hideNotices();
    }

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
        expectSizeLimits(&page, name, size, size);
        if (QTest::currentTestFailed())
            return;
        if (auto *b = page.findChild<QAbstractButton *>(name))
            QCOMPARE(b->text(), text);
    }

    void construction()
    {
        Page_PlayList page;
        QCOMPARE(child<QStackedWidget>(&page, "stackedWidget")->currentIndex(), 0);
        QCOMPARE(child<QStackedWidget>(&page, "stackedWidget")->count(), 4);
        QVERIFY(!child<QPushButton>(&page, "btn_save")->isEnabled());
        QVERIFY(child<QPushButton>(&page, "btn_multiLists")->isHidden());
        QVERIFY(child<QPushButton>(&page, "btn_test")->isHidden());
        QCOMPARE(child<QLabel>(&page, "label_deviceName")->text(), QStringLiteral("Device name"));
        QCOMPARE(child<QLabel>(&page, "label")->text(), QStringLiteral("    Multi lists"));
        QCOMPARE(child<QLabel>(&page, "label_12")->text(),
                 QString(20, QLatin1Char(' ')) + QStringLiteral("File Name"));
        QCOMPARE(child<QProgressBar>(&page, "progressBar")->value(), 0);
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
            s.usingIndex = static_cast<signed char>(usingIndex);
            s.playerState = playerState;
            s.switchOn = switchOn;
            s.playingIndex = playingRow < 0 ? 0 : playingRow;
        });
        QVERIFY(f->start());
        QCOMPARE(f->connectionResult, 0);
        QCOMPARE(Fixture::namesOf(playList()->items()), rows);
        QCOMPARE(playList()->name(), usingIndex >= 0 && usingIndex < 3
                                         ? QStringLiteral("list%1.txt").arg(usingIndex + 1)
                                         : QString());
        QCOMPARE(int(playList()->playingIndex()), playingRow);
        QCOMPARE(child<QLabel>(f->page, "label_deviceName")->text(), QString());
        QCOMPARE(child<QCheckBox>(f->page, "btn_deviceSwitch")->isChecked(), switchOn);
        auto *play = button("btn_play");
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
        FakeDevice device(QStringLiteral("192.168.0.1"), 8000);
        PlaylistDevice content;
        device.setHandler(
            device.controlHandler(content.responder(), [](const FakeDevice::Session &s) {
                return s.password == "Pa55word" ? QByteArray("1") : QByteArray("0");
            }));
        QVERIFY(device.listen());
        SsdpResponder search({QByteArray("SERVER:Led-120K_Lobby\r\nLOCATION:192.168.0.1\r\n")});
        QVERIFY(search.start());

        ShownMainWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        connectFromSearch(w, QStringLiteral("Pa55word"));
        if (QTest::currentTestFailed())
            return;

        auto *page = child<Page_PlayList>(&w.window, "page_playList");
        QCOMPARE(child<QLabel>(page, "label_deviceName")->text(), QStringLiteral("Led-120K_Lobby"));
        QCOMPARE(Fixture::namesOf(child<PlayList>(page, "listView_playList")->items()),
                 (QStringList{"intro.mp4", "clip.mp4", "outro.mp4"}));
    }

    // The player buttons, each by the frames the device receives.
    void playerButtons_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<int>("playerState");
        QTest::addColumn<int>("playing");
        QTest::addColumn<Frames>("frames");
        QTest::addColumn<bool>("playingStyle");
        QTest::addColumn<int>("playingRow");
        const QByteArray ask = frame(0x0C);
        const QByteArray resume = frame(0x07);
        QTest::newRow("pause while playing")
            << "btn_play" << 3 << 1 << Frames{frame(0x06)} << false << 1;
        QTest::newRow("continue while paused")
            << "btn_play" << 4 << 1 << Frames{resume} << true << 1;
        QTest::newRow("next") << "btn_next" << 4 << 1
                              << Frames{ask, frame(0x08, bytes({0, 2})), resume} << true << 2;
        QTest::newRow("next wraps")
            << "btn_next" << 3 << 2 << Frames{ask, frame(0x08, bytes({0, 0})), resume} << true << 0;
        QTest::newRow("previous") << "btn_last" << 4 << 2
                                  << Frames{ask, frame(0x08, bytes({0, 1})), resume} << true << 1;
        QTest::newRow("previous wraps")
            << "btn_last" << 3 << 0 << Frames{ask, frame(0x08, bytes({0, 2})), resume} << true << 2;
    }

    void playerButtons()
    {
        QFETCH(QString, buttonName);
        QFETCH(int, playerState);
        QFETCH(int, playing);
        QFETCH(Frames, frames);
        QFETCH(bool, playingStyle);
        QFETCH(int, playingRow);
        QVERIFY(startWith([&](PlaylistDevice::State &s) {
            s.playerState = playerState;
            s.playingIndex = playing;
        }));
        f->click(qPrintable(buttonName));
        QVERIFY(f->waitForNewFrames(frames.size()));
        QCOMPARE(f->newFrames(), frames);
        QCOMPARE(playingStyle ? isPlayingStyle(button("btn_play"))
                              : isPausedStyle(button("btn_play")),
                 true);
        QCOMPARE(int(playList()->playingIndex()), playingRow);
        QCOMPARE(noticeText(), QString());
    }

    // Pausing and continuing again swaps the pictures each time.
    void playTogglesBackAndForth()
    {
        QVERIFY(startWith([](PlaylistDevice::State &s) { s.playerState = 3; }));
        f->click("btn_play");
        QVERIFY(isPausedStyle(button("btn_play")));
        f->click("btn_play");
        QVERIFY(isPlayingStyle(button("btn_play")));
        QCOMPARE(f->newFrames(), (Frames{frame(0x06), frame(0x07)}));
    }

    // A row's play target, clicked where it is painted, plays that row.
    void rowPlayTarget_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QByteArray>("index");
        QTest::newRow("first") << 0 << bytes({0, 0});
        QTest::newRow("last") << 2 << bytes({0, 2});
    }

    void rowPlayTarget()
    {
        QFETCH(int, row);
        QFETCH(QByteArray, index);
        QVERIFY(startWith([](PlaylistDevice::State &s) {
            s.playerState = 4;
            s.playingIndex = 1;
        }));
        QVERIFY(isPausedStyle(button("btn_play")));
        f->clickTarget(playList(), row, PlayTarget);
        QVERIFY(f->waitForNewFrames(2));
        QCOMPARE(f->newFrames(), (Frames{frame(0x08, index), frame(0x07)}));
        QCOMPARE(int(playList()->playingIndex()), row);
        QVERIFY(isPlayingStyle(button("btn_play")));
    }

    // The output switch: accepted by the device, or refused (no answer), in
    // which case the box keeps what the click made of it.
    void deviceSwitch_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<Frames>("frames");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("notice");
        QTest::newRow("switch off") << true << false << Frames{frame(0x02)} << false << "";
        QTest::newRow("switch on")
            << false << false << Frames{frame(0x01), frame(0x07)} << true << "";
        QTest::newRow("off refused")
            << true << true << Frames{frame(0x02)} << false << kConnectFailed;
        QTest::newRow("on refused")
            << false << true << Frames{frame(0x01)} << true << kConnectFailed;
    }

    void deviceSwitch()
    {
        QFETCH(bool, on);
        QFETCH(bool, refused);
        QFETCH(Frames, frames);
        QFETCH(bool, checked);
        QFETCH(QString, notice);
        QVERIFY(startWith([&](PlaylistDevice::State &s) {
            s.switchOn = on;
            s.playerState = 4;
        }));
        auto *box = child<QCheckBox>(f->page, "btn_deviceSwitch");
        QCOMPARE(box->isChecked(), on);
        if (refused)
            f->device.change([](PlaylistDevice::State &s) { s.silentCodes = {0x01, 0x02}; });
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(47, 14));
        QVERIFY(f->waitForNewFrames(frames.size()));
        QCOMPARE(f->newFrames(), frames);
        QCOMPARE(box->isChecked(), checked);
        QCOMPARE(noticeText(), notice);
        // Only a switch that came on resumes the player.
        QCOMPARE(isPlayingStyle(button("btn_play")), !on && !refused);
    }

    void refreshReadsTheDeviceAgain()
    {
        QVERIFY(f->start());
        f->device.change([](PlaylistDevice::State &s) {
            s.usingIndex = 1;
            s.playerState = 4;
        });
        f->click("btn_refresh");
        QCOMPARE(f->newFrames(), Fixture::refreshFrames());
        QCOMPARE(playList()->name(), QStringLiteral("list2.txt"));
        QCOMPARE(Fixture::namesOf(playList()->items()), QStringList{"night.mp4"});
        QVERIFY(isPausedStyle(button("btn_play")));
        QCOMPARE(noticeText(), QString());
    }

    void refreshFailureShowsNotice()
    {
        QVERIFY(f->start());
        f->device.change([](PlaylistDevice::State &s) { s.silentCodes = {0x0B}; });
        f->click("btn_refresh");
        QCOMPARE(f->newFrames(), (Frames{frame(0x0C, bytes({3, 0})), frame(0x0B)}));
        QCOMPARE(noticeText(), kConnectFailed);
        // Rows stay as they were.
        QCOMPARE(Fixture::namesOf(playList()->items()),
                 (QStringList{"intro.mp4", "clip.mp4", "outro.mp4"}));
        Dialog *d = visibleTopLevel<Dialog>();
        const QRect g = f->window->geometry();
        QCOMPARE(d->pos(),
                 QPoint((g.left() + g.right()) / 2 - 200, (g.top() + g.bottom()) / 2 - 50));
    }

    // Clear and row delete ask first; Yes sends and re-reads, Cancel sends nothing.
    void confirmedCommands_data()
    {
        QTest::addColumn<bool>("rowDelete");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("question");
        QTest::addColumn<Frames>("frames");
        QTest::addColumn<QStringList>("rows");
        const QStringList all{"intro.mp4", "clip.mp4", "outro.mp4"};
        QTest::newRow("clear, yes")
            << false << true << "Are you sure to clear all of items?"
            << (Frames{frame(0x05)} + Fixture::refreshFrames()) << QStringList{};
        QTest::newRow("clear, cancel")
            << false << false << "Are you sure to clear all of items?" << Frames{} << all;
        QTest::newRow("delete, yes")
            << true << true << "Are you sure to delete clip.mp4?"
            << (Frames{frame(0x04, bytes({0, 1}))} + Fixture::refreshFrames())
            << QStringList{"intro.mp4", "outro.mp4"};
        QTest::newRow("delete, cancel")
            << true << false << "Are you sure to delete clip.mp4?" << Frames{} << all;
    }

    void confirmedCommands()
    {
        QFETCH(bool, rowDelete);
        QFETCH(bool, yes);
        QFETCH(QString, question);
        QFETCH(Frames, frames);
        QFETCH(QStringList, rows);
        QVERIFY(f->start());
        QString asked;
        ModalAnswerer answerer(answerBox(yes ? QMessageBox::Yes : QMessageBox::Cancel, &asked));
        if (rowDelete)
            f->clickTarget(playList(), 1, DeleteTarget);
        else
            f->click("btn_clear");
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(asked, question);
        QCOMPARE(f->newFrames(), frames);
        QCOMPARE(Fixture::namesOf(playList()->items()), rows);
        QCOMPARE(noticeText(), QString());
    }

    void clearRefusedShowsNoticeAndRereads()
    {
        QVERIFY(f->start());
        f->device.change([](PlaylistDevice::State &s) { s.silentCodes = {0x05}; });
        QString asked;
        ModalAnswerer answerer(answerBox(QMessageBox::Yes, &asked));
        f->click("btn_clear");
        QCOMPARE(f->newFrames(), Frames{frame(0x05)} + Fixture::refreshFrames());
        QCOMPARE(noticeText(), kConnectFailed);
        QCOMPARE(playList()->items().size(), 3);
    }

    // A changed row enables Save; Save writes the list in use to the device
    // and disables it; a refresh does not enable it again.
    void saveListInUse()
    {
        QVERIFY(f->start());
        QVERIFY(!button("btn_save")->isEnabled());
        f->clickTarget(playList(), 0, CyclesAddTarget);
        f->clickTarget(playList(), 2, UpTarget);
        QVERIFY(button("btn_save")->isEnabled());
        QVERIFY(f->newFrames().isEmpty()); // changes stay local until saved

        f->click("btn_save");
        QVERIFY(!button("btn_save")->isEnabled());
        QVERIFY(f->transfer.waitForBytes(1, 5000));
        QTRY_COMPARE(f->transferred().size(), 1);
        const TransferPeer::Transfer file = f->transferred().first();
        QCOMPARE(file.name, QByteArray("list1.txt"));
        QCOMPARE(file.content, QByteArray("intro.mp4,1.2M,2,\r\noutro.mp4,800K,2,\r\n"
                                          "clip.mp4,12.5M,3,\r\n"));
        // The page answers the upload's end: it reads the playlist back from
        // the device (names, then list 0), then refreshes sub-page 0.
        const Frames readBack{frame(0x0B, bytes({2, 0})), frame(0x0B, bytes({1, 0}))};
        QTRY_COMPARE_WITH_TIMEOUT(f->newFrames(), readBack + Fixture::refreshFrames(), 5000);
        QVERIFY(!button("btn_save")->isEnabled());
        f->click("btn_refresh");
        QVERIFY(!button("btn_save")->isEnabled());
    }

    // A playlist file that cannot be written starts no upload; Save stays off.
    void saveListInUseUnwritable()
    {
        QVERIFY(f->start());
        QFile::remove(QStringLiteral("list1.txt"));         // left by an earlier save
        QVERIFY(QDir().mkdir(QStringLiteral("list1.txt"))); // the file's place is taken
        f->clickTarget(playList(), 0, CyclesAddTarget);
        QSignalSpy starts(MainController::getInstance(), &MainController::startSendFiles);
        f->click("btn_save");
        QDir().rmdir(QStringLiteral("list1.txt"));
        QCOMPARE(starts.count(), 0);
        QVERIFY(!button("btn_save")->isEnabled());
        QVERIFY(button("btn_refresh")->isEnabled());
        QCOMPARE(f->transfer.connectionCount(), 0);
    }

    // Every move between the sub-pages: the steps that lead to the start,
    // the action, where it ends and what was read from the device on the way.
    void subPageMoves_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("to");
        QTest::addColumn<Frames>("frames");
        const QByteArray names = frame(0x0B, bytes({2, 0}));
        const QByteArray videos = frame(0x0B, bytes({3, 0}));
        const QStringList atLists{"btn_multiLists"};
        const QStringList atNew{"btn_multiLists", "btn_add_2"};
        QTest::newRow("0 multi-lists") << QStringList{} << "btn_multiLists" << 1 << Frames{names};
        QTest::newRow("1 back") << atLists << "btn_back" << 0 << Fixture::refreshFrames();
        QTest::newRow("1 add") << atLists << "btn_add_2" << 3 << Frames{};
        QTest::newRow("1 detail") << atLists << "detail:2" << 3
                                  << Frames{frame(0x0B, bytes({1, 2}))};
        QTest::newRow("1 video list") << atLists << "btn_videoList" << 2 << Frames{videos};
        QTest::newRow("2 back") << QStringList{"btn_multiLists", "btn_videoList"} << "btn_back_2"
                                << 1 << Frames{names};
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
        auto act = [this](const QString &step) {
            if (step.startsWith(QLatin1String("detail:")))
                f->clickTarget(multiList(), step.mid(7).toInt(), DetailTarget);
            else
                f->click(qPrintable(step));
        };
        for (const QString &step : path)
            act(step);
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
        QVERIFY(button("btn_ok_videoList")->isHidden());
        QCOMPARE(videoList()->items().size(), 5);
        f->click("btn_back_2");
        f->click("btn_add_2");
        f->click("btn_add_editList");
        QVERIFY(button("btn_ok_videoList")->isVisible());
    }

    void editSubPageStates()
    {
        QVERIFY(f->start());
        f->openPlaylist(2);
        QCOMPARE(child<QLabel>(f->page, "label_editList")->text(), QStringLiteral("Edit list"));
        QVERIFY(child<QLineEdit>(f->page, "lineEdit_playListName")->isHidden());
        QCOMPARE(child<QLabel>(f->page, "label_playListName")->text(), QStringLiteral("list3.txt"));
        QCOMPARE(editList()->items(),
                 (QList<PlayListItem>{item("logo.mp4", "300K", 5), item("clip.mp4", "12.5M", 1)}));
        QCOMPARE(int(editList()->playingIndex()), -1);

        f->click("btn_back_editList");
        f->click("btn_add_2");
        QCOMPARE(child<QLabel>(f->page, "label_editList")->text(), QStringLiteral("Add new list"));
        QCOMPARE(child<QLineEdit>(f->page, "lineEdit_playListName")->text(),
                 QStringLiteral("demo"));
        QVERIFY(child<QLineEdit>(f->page, "lineEdit_playListName")->isVisible());
        QVERIFY(child<QLabel>(f->page, "label_playListName")->isHidden());
        QVERIFY(editList()->items().isEmpty());
    }

    // Use and Delete on a row of the named playlists act on the view only
    // after the device answered.
    void multiListRowCommands_data()
    {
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

    // The name rules of a new playlist, checked by the file the device
    // receives on the transfer port.
    void newPlaylistName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("fileName");
        QTest::addColumn<QString>("refusal");
        const QString tooLong = QStringLiteral("Playlist name cannot be longer than 25.");
        const QString empty = QStringLiteral("Name cannot be empty!");
        const QString duplicate = QStringLiteral("Duplicate plalist name!");
        QTest::newRow("as offered") << "demo" << QByteArray("demo.txt") << "";
        QTest::newRow("blanks around") << "  my list \t" << QByteArray("my_list.txt") << "";
        QTest::newRow("inner spaces") << "a b  c" << QByteArray("a_b__c.txt") << "";
        QTest::newRow("upper-case ending") << "abc.TXT" << QByteArray("abc.txt") << "";
        QTest::newRow("25 characters")
            << QString(25, QLatin1Char('n')) << QByteArray(25, 'n') + ".txt"
            << "";
        QTest::newRow("26 characters") << QString(26, QLatin1Char('n')) << QByteArray() << tooLong;
        QTest::newRow("25 with the ending")
            << QString(21, QLatin1Char('n')) + ".txt" << QByteArray(21, 'n') + ".txt"
            << "";
        QTest::newRow("26 with the ending")
            << QString(22, QLatin1Char('n')) + ".txt" << QByteArray() << tooLong;
        QTest::newRow("26 after replacing")
            << QString(13, QLatin1Char('n')) + " " + QString(12, QLatin1Char('n')) << QByteArray()
            << tooLong;
        QTest::newRow("empty") << "" << QByteArray() << empty;
        QTest::newRow("all blank") << "   " << QByteArray() << empty;
        QTest::newRow("only the ending") << ".txt" << QByteArray() << empty;
        QTest::newRow("duplicate") << "list2" << QByteArray() << duplicate;
        QTest::newRow("duplicate with ending") << "list2.TXT" << QByteArray() << duplicate;
        QTest::newRow("other case is new") << "LIST2" << QByteArray("LIST2.txt") << "";
    }

    void newPlaylistName()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, fileName);
        QFETCH(QString, refusal);
        QVERIFY(f->start());
        newPlaylistWith({3, 0});
        auto *line = child<QLineEdit>(f->page, "lineEdit_playListName");
        line->clear();
        QTest::keyClicks(line, typed);
        QSignalSpy starts(MainController::getInstance(), &MainController::startSendFiles);

        bool enabledAtStart = true;
        connect(MainController::getInstance(), &MainController::startSendFiles, f->page,
                [&] { enabledAtStart = button("btn_save_editList")->isEnabled(); });

        QString shown;
        ModalAnswerer answerer(answerMyDialog(true, &shown));
        f->click("btn_save_editList");

        if (!refusal.isEmpty()) {
            QCOMPARE(answerer.count(), 1);
            QCOMPARE(shown, refusal);
            QCOMPARE(starts.count(), 0);
            QCOMPARE(f->subPage(), 3);
            QCOMPARE(line->text(), typed);
            QVERIFY(button("btn_save_editList")->isEnabled());
            QVERIFY(button("btn_back_editList")->isEnabled());
            QCOMPARE(f->transfer.connectionCount(), 0);
            return;
        }
        QCOMPARE(answerer.count(), 0);
        QCOMPARE(f->subPage(), 1);
        // Disabled while the upload starts, enabled by its end report.
        QCOMPARE(starts.count(), 1);
        QCOMPARE(enabledAtStart, false);
        QTRY_COMPARE_WITH_TIMEOUT(f->transferred().size(), 1, 5000);
        const TransferPeer::Transfer file = f->transferred().first();
        QCOMPARE(file.name, fileName);
        // Picked in row order, whatever order they were ticked in.
        QCOMPARE(file.content, QByteArray("intro.mp4,1000,1,\r\nnight.mp4,1003,1,\r\n"));
        QTRY_VERIFY(button("btn_save_editList")->isEnabled());
    }

    // Saving an opened playlist keeps its name; cycles and order as edited.
    void saveEditedPlaylist()
    {
        QVERIFY(f->start());
        f->openPlaylist(2);
        f->clickTarget(editList(), 0, CyclesAddTarget);
        f->clickTarget(editList(), 1, UpTarget);
        f->click("btn_add_editList");
        f->clickTarget(videoList(), 2, CheckBoxTarget);
        f->click("btn_ok_videoList");
        f->click("btn_save_editList");
        QCOMPARE(f->subPage(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(f->transferred().size(), 1, 5000);
        const TransferPeer::Transfer file = f->transferred().first();
        QCOMPARE(file.name, QByteArray("list3.txt"));
        QCOMPARE(file.content,
                 QByteArray("clip.mp4,12.5M,1,\r\nlogo.mp4,300K,6,\r\noutro.mp4,1002,1,\r\n"));
    }

    void okWithNothingTicked()
    {
        QVERIFY(f->start());
        f->openPlaylist(0);
        const QList<PlayListItem> before = editList()->items();
        QCOMPARE(before.size(), 3);
        f->click("btn_add_editList");
        f->mark();
        f->click("btn_ok_videoList");
        QCOMPARE(f->subPage(), 3);
        QCOMPARE(editList()->items(), before);
        QVERIFY(f->newFrames().isEmpty());
    }

    // On the edit sub-page the rows' delete and play targets do nothing.
    void editRowTargetsDoNothing()
    {
        QVERIFY(f->start());
        f->openPlaylist(0);
        const QList<PlayListItem> before = editList()->items();
        f->mark();
        QString asked;
        ModalAnswerer answerer(answerBox(QMessageBox::Yes, &asked));
        f->clickTarget(editList(), 1, DeleteTarget);
        f->clickTarget(editList(), 1, PlayTarget);
        QTest::qWait(300); // a queued reaction would have come by now
        QCOMPARE(answerer.count(), 0);
        QVERIFY(f->newFrames().isEmpty());
        QCOMPARE(editList()->items(), before);
        QVERIFY(!button("btn_save")->isEnabled());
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
        ModalAnswerer answerer([&](QWidget *w) {
            placed = w->geometry();
            answer(w);
        });
        f->click("btn_clear_videolist");
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(asked, QStringLiteral("Confirm to delete all the videos?"));
        // 350 x 120, centred on the window as the page's notices are.
        const QRect g = f->window->geometry();
        QCOMPARE(placed, QRect((g.left() + g.right()) / 2 - 200, (g.top() + g.bottom()) / 2 - 50,
                               350, 120));
        QCOMPARE(f->newFrames(), frames);
        QCOMPARE(videoList()->items().size(), rows);
    }
};

ORVANE_NETWORK_TEST_MAIN(TestPagePlayList)
#include "tst_page_playlist.moc"
