// The playlist page's player: its buttons, a row's play target, the output
// switch, and the commands the page asks about first.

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

// Each test sets the device state through startWith, clicks one control and compares the frames
// the device received with the expected list. It then checks the play button's style, the playing
// row and the notice text.
class TestPagePlayListPlayer : public PlaylistPageTest
{
    Q_OBJECT

private slots:
    // The player buttons, each by the frames the device receives.
    void playerButtons_data()
    {
        // playerState and playing seed the device; frames lists what one click must send;
        // playingStyle picks which of the two button styles must show afterwards; playingRow is
        // the row marked as playing.
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<int>("playerState");
        QTest::addColumn<int>("playing");
        QTest::addColumn<Frames>("frames");
        QTest::addColumn<bool>("playingStyle");
        QTest::addColumn<int>("playingRow");
        const QByteArray ask = frame(0x0C);
        const QByteArray resume = frame(0x07);
        // State 3 is the state playTogglesBackAndForth starts from and pauses, and rowPlayTarget
        // checks that state 4 shows the paused style.
        QTest::newRow("pause while playing")
            << "btn_play" << 3 << 1 << Frames{frame(0x06)} << false << 1;
        QTest::newRow("continue while paused")
            << "btn_play" << 4 << 1 << Frames{resume} << true << 1;
        // Next and Previous send three frames: the one named ask, then the row select whose second
        // payload byte is the new row, then resume.
        QTest::newRow("next") << "btn_next" << 4 << 1
                              << Frames{ask, frame(0x08, bytes({0, 2})), resume} << true << 2;
        // With the three rows, Next from row 2 wraps to row 0 (payload {0, 0}), and Previous from
        // row 0 wraps to row 2.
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
        // Waits until the expected number of frames has arrived before comparing, so a later frame
        // of a sequence is not missed.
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
        // The style swaps on each click, and each click sends exactly one frame: first pause, then
        // resume.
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
        // The row index travels as the second payload byte, so row 0 gives {0, 0} and row 2 gives
        // {0, 2}.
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
        // Playing a row sends the select and then resume, and moves the button from the paused
        // style to the playing style.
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
        // on is the device's switch state at the start and checked is the box's state afterwards.
        // Turning the switch on sends its frame and then resume; turning it off sends only its
        // frame.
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

    // Clear and row delete ask first; Yes sends and re-reads, Cancel sends nothing.
    void confirmedCommands_data()
    {
        // rowDelete picks row 1's delete target instead of Clear. rows is the play list
        // afterwards, which after a Yes comes from reading the device again.
        QTest::addColumn<bool>("rowDelete");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("question");
        QTest::addColumn<Frames>("frames");
        QTest::addColumn<QStringList>("rows");
        const QStringList all{"intro.mp4", "clip.mp4", "outro.mp4"};
        // Yes sends the command and then the same frames as Refresh, so the view ends up showing
        // what the device holds.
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
        // Each case expects exactly one box, answered as the row says, with its text captured to
        // compare against question.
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
        // The device does not answer Clear, yet the page still re-reads afterwards, so the three
        // rows come back unchanged alongside the connect-failure notice.
        f->device.change([](PlaylistDevice::State &s) { s.silentCodes = {0x05}; });
        QString asked;
        ModalAnswerer answerer(answerBox(QMessageBox::Yes, &asked));
        f->click("btn_clear");
        QCOMPARE(f->newFrames(), Frames{frame(0x05)} + Fixture::refreshFrames());
        QCOMPARE(noticeText(), kConnectFailed);
        QCOMPARE(playList()->items().size(), 3);
    }
};

ORVANE_NETWORK_TEST_MAIN(TestPagePlayListPlayer)
#include "tst_page_playlist_player.moc"
