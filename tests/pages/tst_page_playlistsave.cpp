#include "linktimings.h"
#include "maincontroller.h"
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
#include "refusedplaylistnames.h"
#include "widgettest.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The window says what happened: a playlist the device did not take is not
// reported as saved, a name the file rule refuses is refused out loud, and
// the connect-failed notice comes only when a request failed.

using Fixture = PlaylistPageFixture;
using Frames = QList<QByteArray>;

namespace {

const QString kConnectFailed = QStringLiteral("Connect failed, please check the network!");
const QString kNotTaken = QStringLiteral("The device did not take the playlist!");
const QString kUnusable = QStringLiteral("This name cannot be used!");
const QString kDuplicate = QStringLiteral("Duplicate plalist name!");
const QString kAdded = QStringLiteral("Added file successfully");

// The list buttons a save disables; Save on sub-page 0 is apart.
const char *const kListButtons[] = {"btn_refresh",       "btn_add",           "btn_clear",
                                    "btn_back_editList", "btn_save_editList", "btn_clear_editList",
                                    "btn_add_editList"};

// Answers a MyDialog with OK, noting its text.
std::function<void(QWidget *)> okMyDialog(QStringList *texts)
{
    return [texts](QWidget *w) {
        auto *d = qobject_cast<MyDialog *>(w);
        if (!d) {
            qWarning("expected MyDialog, got %s", w->metaObject()->className());
            return;
        }
        *texts << child<QLabel>(d, "label")->text();
        child<QPushButton>(d, "btn_ok")->click();
    };
}

} // namespace

class TestPagePlayListSave : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Fixture> f;

    PlayList *playList() { return child<PlayList>(f->page, "listView_playList"); }
    PlayList *editList() { return child<PlayList>(f->page, "listView_editList"); }
    MultiList *multiList() { return child<MultiList>(f->page, "listView_multiLists"); }
    QPushButton *button(const char *name) { return child<QPushButton>(f->page, name); }
    QLineEdit *nameField() { return child<QLineEdit>(f->page, "lineEdit_playListName"); }
    QString barText() { return child<QProgressBar>(f->page, "progressBar")->format(); }

    // From sub-page 0 to a new playlist of video rows 3 and 0, named `typed`.
    void newPlaylistNamed(const QString &typed)
    {
        f->newPlaylistWith({3, 0});
        nameField()->clear();
        QTest::keyClicks(nameField(), typed);
    }

    void expectListButtonsEnabled()
    {
        for (const char *name : kListButtons)
            QVERIFY2(button(name)->isEnabled(), name);
    }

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

    // A playlist file is not acknowledged: only the device's own list, read
    // back after the upload, says whether it was saved. Stored, refused and
    // dropped, from each of the three places that save a playlist.
    void saveIsReadBack_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("uploads");
        QTest::addColumn<int>("storeDelayMs");
        QTest::addColumn<bool>("rewriteSizes");
        const int stores = PlaylistDevice::State::StoreUploads;
        for (const char *from : {"new", "edited", "in use"}) {
            // Still storing when the upload ends: judged only after the pause.
            QTest::addRow("%s, stored", from) << from << stores << 300 << false;
            // Regression: a playlist the device stored after the first
            // read-back, or wrote with sizes of its own, was "not taken".
            QTest::addRow("%s, stored late", from) << from << stores << 2000 << false;
            QTest::addRow("%s, sizes rewritten", from) << from << stores << 300 << true;
            QTest::addRow("%s, refused", from)
                << from << int(PlaylistDevice::State::RefuseUploads) << 0 << false;
            QTest::addRow("%s, dropped", from)
                << from << int(PlaylistDevice::State::DropUploads) << 0 << false;
        }
    }

    void saveIsReadBack()
    {
        QFETCH(QString, from);
        QFETCH(int, uploads);
        QFETCH(int, storeDelayMs);
        // A device that stores late is waited out with the link's real store
        // wait, which the short test waits would shrink below its delay.
        if (storeDelayMs > 0)
            LinkTimings::setForTests(LinkTimings::kFirstAnswerMs, LinkTimings::kCollectWindowMs);
        QFETCH(bool, rewriteSizes);
        const bool stored = uploads == PlaylistDevice::State::StoreUploads;
        f->device.change([&](PlaylistDevice::State &s) {
            s.playlistUploads = PlaylistDevice::State::Uploads(uploads);
            s.storeDelayMs = storeDelayMs;
            s.rewriteSizes = rewriteSizes;
        });
        QVERIFY(f->start());

        QList<PlayListItem> edited;
        if (from == QLatin1String("new")) {
            newPlaylistNamed(QStringLiteral("fresh"));
            edited = {item("intro.mp4", "1000", 1), item("night.mp4", "1003", 1)};
        } else if (from == QLatin1String("edited")) {
            f->openPlaylist(2);
            f->clickTarget(editList(), 0, CyclesAddTarget);
            edited = {item("logo.mp4", "300K", 6), item("clip.mp4", "12.5M", 1)};
        } else {
            f->clickTarget(playList(), 0, CyclesAddTarget);
            edited = {item("intro.mp4", "1.2M", 2), item("clip.mp4", "12.5M", 3),
                      item("outro.mp4", "800K", 2)};
        }
        QStringList dialogs;
        ModalAnswerer answerer(okMyDialog(&dialogs));
        f->click(from == QLatin1String("in use") ? "btn_save" : "btn_save_editList");
        QTRY_COMPARE_WITH_TIMEOUT(f->transferred().size(), 1, 5000);

        if (stored) {
            QTRY_COMPARE_WITH_TIMEOUT(barText(), kAdded, 8000);
            QCOMPARE(dialogs, QStringList());
            QCOMPARE(noticeText(), QString());
            if (from == QLatin1String("in use")) {
                if (rewriteSizes) {
                    for (PlayListItem &it : edited)
                        it.size += QStringLiteral(" bytes");
                }
                QTRY_COMPARE(playList()->items(), edited);
            } else {
                QCOMPARE(f->subPage(), 1);
                // Listed without a Refresh, once the device has it.
                const QString name = from == QLatin1String("new") ? QStringLiteral("fresh.txt")
                                                                  : QStringLiteral("list3.txt");
                QVERIFY(multiList()->contains(name));
                QCOMPARE(multiList()->names().count(name), 1);
            }
            return;
        }

        QTRY_COMPARE_WITH_TIMEOUT(dialogs, QStringList{kNotTaken}, 8000);
        QVERIFY(barText() != kAdded);
        QCOMPARE(noticeText(), QString());
        if (from == QLatin1String("in use")) {
            // The edits stay on screen, ready to be saved again.
            QCOMPARE(f->subPage(), 0);
            QCOMPARE(playList()->items(), edited);
            QVERIFY(button("btn_save")->isEnabled());
        } else {
            QCOMPARE(f->subPage(), 3);
            QCOMPARE(editList()->items(), edited);
            if (from == QLatin1String("new"))
                QCOMPARE(nameField()->text(), QStringLiteral("fresh"));
            else
                QCOMPARE(child<QLabel>(f->page, "label_playListName")->text(),
                         QStringLiteral("list3.txt"));
        }
        expectListButtonsEnabled();
    }

    // Names the playlist file rule refuses, and paths, judged as the name
    // the file is sent under.
    void newPlaylistNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("remembered passwords") << "password" << kUnusable << QByteArray();
        QTest::newRow("device log") << "log" << kUnusable << QByteArray();
        QTest::newRow("device log, other case") << "LOG.txt" << kUnusable << QByteArray();
        QTest::newRow("hidden file") << ".bashrc" << kUnusable << QByteArray();
        QTest::newRow("backslash") << "a\\b" << kUnusable << QByteArray();
        QTest::newRow("path onto a listed playlist") << "x/list2" << kDuplicate << QByteArray();
        QTest::newRow("path onto its ending") << "x/list2.txt" << kDuplicate << QByteArray();
        QTest::newRow("path onto the passwords") << "x/password" << kUnusable << QByteArray();
        QTest::newRow("path to nothing") << "list2/"
                                         << "Name cannot be empty!" << QByteArray();
        QTest::newRow("path to a new name") << "sub/fresh"
                                            << "" << QByteArray("fresh.txt");
        for (const QString &name : refusedPlayListNames())
            QTest::addRow("firmware mark: %s", qPrintable(name))
                << name << kUnusable << QByteArray();
    }

    void newPlaylistNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(QByteArray, sent);
        QVERIFY(f->start());
        newPlaylistNamed(typed);
        QSignalSpy starts(MainController::getInstance(), &MainController::startSendFiles);
        QStringList dialogs;
        ModalAnswerer answerer(okMyDialog(&dialogs));
        f->click("btn_save_editList");

        if (refusal.isEmpty()) {
            QCOMPARE(dialogs, QStringList());
            QTRY_COMPARE_WITH_TIMEOUT(f->transferred().size(), 1, 5000);
            QCOMPARE(f->transferred().first().name, sent);
            return;
        }
        QCOMPARE(dialogs, QStringList{refusal});
        QCOMPARE(starts.count(), 0);
        QCOMPARE(f->subPage(), 3);
        QCOMPARE(nameField()->text(), typed);
        QCOMPARE(editList()->items().size(), 2);
        expectListButtonsEnabled();
        QCOMPARE(f->transfer.connectionCount(), 0);
    }

    // A listed playlist whose name the rule refuses cannot be saved over.
    void editedPlaylistUnusableName()
    {
        f->device.change([](PlaylistDevice::State &s) { s.playlists[2] = "password.txt"; });
        QVERIFY(f->start());
        f->openPlaylist(2);
        QStringList dialogs;
        ModalAnswerer answerer(okMyDialog(&dialogs));
        f->click("btn_save_editList");
        QCOMPARE(dialogs, QStringList{kUnusable});
        QCOMPARE(f->subPage(), 3);
        QCOMPARE(child<QLabel>(f->page, "label_playListName")->text(),
                 QStringLiteral("password.txt"));
        expectListButtonsEnabled();
        QCOMPARE(f->transfer.connectionCount(), 0);
    }

    // Previous and next on an empty playlist in use: the frames the device
    // gets, and no notice, since nothing failed.
    void stepInEmptyPlaylist_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<Frames>("frames");
        QTest::addColumn<bool>("playingStyle");
        QTest::newRow("previous") << "btn_last" << Frames{} << false;
        // Next wraps to item 0 as the device counts it.
        QTest::newRow("next") << "btn_next"
                              << Frames{PlaylistDevice::frame(0x0C),
                                        PlaylistDevice::frame(0x08, DeviceBytes::bytes({0, 0})),
                                        PlaylistDevice::frame(0x07)}
                              << true;
    }

    void stepInEmptyPlaylist()
    {
        QFETCH(QString, buttonName);
        QFETCH(Frames, frames);
        QFETCH(bool, playingStyle);
        f->device.change([](PlaylistDevice::State &s) {
            s.contents[0].clear();
            s.playerState = 4;
        });
        QVERIFY(f->start());
        QVERIFY(playList()->items().isEmpty());
        f->click(qPrintable(buttonName));
        QTest::qWait(300);
        QCOMPARE(f->newFrames(), frames);
        QCOMPARE(noticeText(), QString());
        QCOMPARE(button("btn_play")->styleSheet().contains(QLatin1String("continue.png")),
                 playingStyle);
    }

    // An action that comes while another exchange collects its answer is
    // refused as busy; that is no failure of the device.
    void busyIsNoFailure_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::newRow("next") << "btn_next";
        QTest::newRow("previous") << "btn_last";
        QTest::newRow("refresh") << "btn_refresh";
    }

    void busyIsNoFailure()
    {
        QFETCH(QString, buttonName);
        // The slow read stays one exchange only while its pieces come within
        // the link's real answer window.
        LinkTimings::setForTests(LinkTimings::kFirstAnswerMs, LinkTimings::kCollectWindowMs);
        QVERIFY(f->start());
        f->device.change([](PlaylistDevice::State &s) { s.readFileSpreadMs = 1500; });
        QPushButton *action = button(qPrintable(buttonName));
        bool clickedDuringExchange = false;
        QTimer::singleShot(400, f->page, [&] {
            clickedDuringExchange = MainController::getInstance()->isExchangeInProgress();
            QTest::mouseClick(action, Qt::LeftButton);
        });
        // A refresh whose playlist read arrives slowly.
        f->click("btn_refresh");
        QTRY_VERIFY(!MainController::getInstance()->isExchangeInProgress());
        QVERIFY(clickedDuringExchange);
        QTest::qWait(200);
        QCOMPARE(noticeText(), QString());
    }
};

ORVANE_NETWORK_TEST_MAIN(TestPagePlayListSave)
#include "tst_page_playlistsave.moc"
