#include "connectresult.h"
#include "mainwindow.h"
#include "multilist.h"
#include "mydialog.h"
#include "page_configuration.h"
#include "page_playlist.h"
#include "playlist.h"
#include "videolist.h"

#include "fakedevice.h"
#include "netnsguard.h"
#include "pagetest.h"
#include "playlistdevice.h"
#include "playlistpagefixture.h"
#include "widgettest.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>

using Fixture = PlaylistPageFixture;

namespace {

// B's four playlist names; row 2, "b3.txt", is the one the delete in
// playlistPageAfterNewConnection removes.
const QStringList kListsOfB{"b1.txt", "b2.txt", "b3.txt", "b4.txt"};

// Only name and cycles vary between B's rows; every row gets the same size text "2M".
PlayListItem item(const QString &name, int cycles)
{
    PlayListItem it;
    it.name = name;
    it.size = QStringLiteral("2M");
    it.cycles = cycles;
    return it;
}

} // namespace

// Device A (the fixture's, model 63K at 192.168.2.1) is connected first,
// then device B (model 120K at 192.168.0.1) from the connection page: what
// the pages show of A, and where their actions go.
class TestPageNewDevice : public QObject
{
    Q_OBJECT

private:
    // Rebuilt in init and reset in cleanup, so no window or connection carries over between tests;
    // uploadToAStopsForB replaces it with a fixture built with its own arguments.
    std::unique_ptr<Fixture> f;
    // B's simulated state; tests read it back to see what the frames sent to B changed.
    PlaylistDevice deviceB;
    // Snapshot taken once after initTestCase fills deviceB, restored in init so that a delete on B
    // in one test does not show in the next.
    PlaylistDevice::State initialB;
    // The control endpoint the app reaches for B; it records every frame it receives (frames,
    // waitForFrames) and answers through deviceB's responder for the whole test case.
    FakeDevice controlB{QStringLiteral("192.168.0.1"), 8000};

    // These look the view up by object name on each call, so they follow f when a test replaces
    // the fixture.
    PlayList *playList() { return child<PlayList>(f->page, "listView_playList"); }
    PlayList *editList() { return child<PlayList>(f->page, "listView_editList"); }
    MultiList *multiList() { return child<MultiList>(f->page, "listView_multiLists"); }
    VideoList *videoList() { return child<VideoList>(f->page, "listView_videoList"); }

    // Back to the connection page and on to B, as a user does it.
    void connectToB()
    {
        QTest::mouseClick(child<QPushButton>(f->window.get(), "menuBtn_connect"), Qt::LeftButton);
        QWidget *connection = child<QWidget>(f->window.get(), "page_deviceConnection");
        QTest::mouseClick(child<QPushButton>(connection, "btn_conBack"), Qt::LeftButton);
        // The spy exists before the connect starts, so an emission during connectInNormalMode is
        // not missed; the check below therefore looks at what is already recorded before it waits.
        QSignalSpy end(MainController::getInstance(), &MainController::connectToDeviceEnd);
        connectInNormalMode(connection, QStringLiteral("120K"));
        QVERIFY(!end.isEmpty() || end.wait(10000));
        // The first argument of the first emission is the result code, which must be Connected.
        QCOMPARE(end.first().first().toInt(), int(ConnectResult::Connected));
        // After a successful connect the window's content stack must be on index 1.
        QCOMPARE(child<QStackedWidget>(f->window.get(), "stackedWidget_content")->currentIndex(),
                 1);
    }

private slots:
    void initTestCase()
    {
        deviceB.change([](PlaylistDevice::State &s) {
            s.playlists = kListsOfB;
            s.contents = {{item("b-intro.mp4", 2), item("b-main.mp4", 1)},
                          {item("b-night.mp4", 1)},
                          {item("b-logo.mp4", 4)},
                          {item("b-end.mp4", 1)}};
            // B's video list is emptied and then given a single video, "b-intro.mp4".
            s.videos.clear();
            VideoItem v;
            v.name = QStringLiteral("b-intro.mp4");
            v.size = QStringLiteral("2000");
            s.videos.append(v);
        });
        initialB = deviceB.state();
        controlB.setControlResponder(deviceB.responder());
        // If B cannot listen, every connectToB would fail, so the whole case stops here.
        QVERIFY(controlB.listen());
    }

    void init()
    {
        f = std::make_unique<Fixture>();
        deviceB.setState(initialB);
    }
    void cleanup()
    {
        f.reset();
        // Closes notices left open so that noticeText and visibleTopLevel in the next test do not
        // see them.
        hideNotices();
    }

    // Wherever the user was on A's playlist page, B's connection shows B's
    // playlist in use on the first sub-page and nothing of A; a delete on
    // the row the user then sees on B's list removes that row of B's only.
    void playlistPageAfterNewConnection_data()
    {
        // Four places on A's playlist page, each leaving a different sub-page, selection or
        // unsaved input behind before B is chosen.
        QTest::addColumn<QString>("where");
        QTest::newRow("multi-lists") << "multi-lists";
        QTest::newRow("video list") << "video list";
        QTest::newRow("edited list") << "edited list";
        QTest::newRow("new list") << "new list";
    }

    void playlistPageAfterNewConnection()
    {
        QFETCH(QString, where);
        QVERIFY(f->start());
        if (where == QLatin1String("multi-lists")) {
            f->click("btn_multiLists");
            // A's names are shown first, so the empty check after the switch shows they were
            // cleared rather than never loaded.
            QCOMPARE(multiList()->names(), f->device.state().playlists);
        } else if (where == QLatin1String("video list")) {
            f->openVideoList();
            // Ticks row 0 of A's video list so that a selection exists to be dropped.
            Fixture::clickTarget(videoList(), 0, CheckBoxTarget);
            QCOMPARE(videoList()->selectedItems().size(), 1);
        } else if (where == QLatin1String("edited list")) {
            // Opens A's third list on edit sub-page 3 with its two rows.
            f->openPlaylist(2);
            QCOMPARE(f->subPage(), 3);
            QCOMPARE(Fixture::namesOf(editList()->items()), (QStringList{"logo.mp4", "clip.mp4"}));
        } else {
            // Starts a new list and types the unsaved name "mine", which must be gone on B.
            f->click("btn_multiLists");
            f->click("btn_add_2");
            auto *name = child<QLineEdit>(f->page, "lineEdit_playListName");
            name->clear();
            QTest::keyClicks(name, QStringLiteral("mine"));
        }
        // Marks A's frame log; the final newFrames check covers only what A received after this
        // point.
        f->mark();

        connectToB();
        // A failed check inside connectToB returns only from that helper, so the test stops here
        // itself.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f->subPage(), 0);
        // The rows of B's first content entry, whichever sub-page the user had been on.
        QCOMPARE(Fixture::namesOf(playList()->items()), (QStringList{"b-intro.mp4", "b-main.mp4"}));
        // Each leftover of A is checked: multi-list names, video rows, edit rows, the typed name,
        // the name label and Save.
        QVERIFY(multiList()->names().isEmpty());
        QVERIFY(videoList()->items().isEmpty());
        QVERIFY(editList()->items().isEmpty());
        QCOMPARE(child<QLineEdit>(f->page, "lineEdit_playListName")->text(), QString());
        QCOMPARE(child<QLabel>(f->page, "label_playListName")->text(), QString());
        QVERIFY(!child<QPushButton>(f->page, "btn_save")->isEnabled());

        f->click("btn_multiLists");
        // Clicking Multi-lists now loads B's four names.
        QCOMPARE(multiList()->names(), kListsOfB);
        // Counts the frames B already has, so mid(before) keeps only those caused by the delete.
        const int before = controlB.frames().size();
        Fixture::clickTarget(multiList(), 2, DeleteTarget);
        QVERIFY(controlB.waitForFrames(before + 1, 5000));
        // Exactly one new frame reaches B, and it must equal the frame built here.
        QCOMPARE(controlB.frames().mid(before),
                 QList<QByteArray>{PlaylistDevice::frame(0x34, QByteArray("\x00\x02", 2))});
        // B's state lost "b3.txt" once it handled the frame, and the view shows the same three
        // names.
        QCOMPARE(deviceB.state().playlists, (QStringList{"b1.txt", "b2.txt", "b4.txt"}));
        QCOMPARE(multiList()->names(), (QStringList{"b1.txt", "b2.txt", "b4.txt"}));
        // Nothing more went to A after B was chosen.
        QCOMPARE(f->newFrames(), QList<QByteArray>());
    }

    // An attempt that leaves A but ends without a connection (B wants a
    // password the user has not given) leaves nothing of A to act on either.
    void attemptThatLeftA()
    {
        QVERIFY(f->start());
        f->click("btn_multiLists");
        QCOMPARE(multiList()->names(), f->device.state().playlists);
        f->mark();

        QTest::mouseClick(child<QPushButton>(f->window.get(), "menuBtn_connect"), Qt::LeftButton);
        QWidget *connection = child<QWidget>(f->window.get(), "page_deviceConnection");
        QTest::mouseClick(child<QPushButton>(connection, "btn_conBack"), Qt::LeftButton);
        // Manual net-mode connect to B's address as model 120K.
        QTest::mouseClick(child<QPushButton>(connection, "btn_netMode"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(connection, "netBtn_manual"), Qt::LeftButton);
        QTest::keyClicks(child<QLineEdit>(connection, "lineEdit_Ip"), "192.168.0.1");
        child<QComboBox>(connection, "comboBox_deviceType")->setCurrentText("120K");
        QSignalSpy end(MainController::getInstance(), &MainController::connectToDeviceEnd);
        QTest::mouseClick(child<QPushButton>(connection, "netBtn_manConnect"), Qt::LeftButton);
        QVERIFY(!end.isEmpty() || end.wait(10000));
        // The attempt ends with PasswordNeeded, so no device is connected afterwards.
        QCOMPARE(end.first().first().toInt(), int(ConnectResult::PasswordNeeded));
        QCOMPARE(noticeText(), QStringLiteral("Please input the password:"));
        // Closes the password notice so that it does not cover the playlist page.
        hideNotices();

        QTest::mouseClick(child<QPushButton>(f->window.get(), "menuBtn_playList"), Qt::LeftButton);
        QCOMPARE(f->subPage(), 0);
        QVERIFY(playList()->items().isEmpty());
        QVERIFY(multiList()->names().isEmpty());
        // The Multi-lists button is hidden again, as on a newly built page.
        QVERIFY(child<QPushButton>(f->page, "btn_multiLists")->isHidden());
        // Leaving A for a failed attempt sends nothing more to A.
        QCOMPARE(f->newFrames(), QList<QByteArray>());
    }

    // An upload batch to A that is still under way when B is chosen stops
    // at the next file: the rest never reaches A, the notice names A, and B's
    // page never says that A's file was added.
    void uploadToAStopsForB()
    {
        // Assigning the new fixture destroys the one init built.
        f = std::make_unique<Fixture>('\x01', 600);
        QVERIFY(f->start());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStringList files;
        // Three 4096-byte files in a temporary directory, removed when dir goes out of scope.
        for (const char *name : {"a1.bin", "a2.bin", "a3.bin"}) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(QByteArray(4096, 'a')), qint64(4096));
            files << file.fileName();
        }
        QSignalSpy progress(MainController::getInstance(), &MainController::fileSendProgress);
        MainController::getInstance()->addPlayFile(files);
        // Waits for the first progress report so that the batch is under way when B is chosen.
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), 5000);

        connectToB();
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(visibleTopLevel<MyDialog>(), 5000);
        const QString notice = child<QLabel>(visibleTopLevel<MyDialog>(), "label")->text();
        // Strips the Unicode isolate marks U+2068 and U+2069 around the inserted address before
        // comparing the plain text.
        QCOMPARE(QString(notice).remove(QChar(0x2068)).remove(QChar(0x2069)),
                 QStringLiteral("Upload to 192.168.2.1 stopped: connected to another device"));
        QTest::qWait(2500); // A would have had all three by now
        const int sent = f->transferred().size();
        // At least one file but not all three reached A, so the batch started and then stopped; on
        // failure the count is printed.
        QVERIFY2(sent >= 1 && sent < 3, qPrintable(QString::number(sent)));
        // The progress bar never shows A's success text on B's page.
        QVERIFY(child<QProgressBar>(f->page, "progressBar")->format() !=
                QStringLiteral("Added file successfully"));
        QCOMPARE(Fixture::namesOf(playList()->items()), (QStringList{"b-intro.mp4", "b-main.mp4"}));
        // Closes the notice so that cleanup starts without it.
        visibleTopLevel<MyDialog>()->close();
    }

    // What the user typed or chose on the settings page for A is gone once
    // B is connected.
    void settingsInputAfterNewConnection()
    {
        QVERIFY(f->start());
        QTest::mouseClick(child<QPushButton>(f->window.get(), "menuBtn_configuration"),
                          Qt::LeftButton);
        auto *settings = child<Page_Configuration>(f->window.get(), "page_configuration");
        auto *wifi = child<QComboBox>(settings, "comboBox_wifi");
        auto *password = child<QLineEdit>(settings, "lineEdit_wifiPswd");
        auto *cloud = child<QComboBox>(settings, "comboBox_cloud");
        auto *start = child<QTimeEdit>(settings, "timeEdit_startTime");
        // Types into the editable line of the Wi-Fi combo box.
        QTest::keyClicks(wifi->lineEdit(), QStringLiteral("home-net"));
        QTest::keyClicks(password, QStringLiteral("secret-12"));
        // Key_Down moves the cloud choice from index 0 to 1, as the check below confirms.
        QTest::keyClick(cloud, Qt::Key_Down);
        // Key_Up raises the start time to 1:00, as checked below.
        QTest::keyClick(start, Qt::Key_Up);
        QCOMPARE(wifi->currentText(), QStringLiteral("home-net"));
        QCOMPARE(cloud->currentIndex(), 1);
        QCOMPARE(start->time(), QTime(1, 0));

        connectToB();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(wifi->currentText(), QString());
        QCOMPARE(password->text(), QString());
        // The cloud choice returns to index 0, and the typed Wi-Fi name and password are empty.
        QCOMPARE(cloud->currentIndex(), 0);
        // B reports no clock times: the form's own, not A's.
        QCOMPARE(start->time(), QTime(0, 0));
    }
};

// Test entry point from the shared test headers; the .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
ORVANE_NETWORK_TEST_MAIN(TestPageNewDevice)
#include "tst_page_newdevice.moc"
