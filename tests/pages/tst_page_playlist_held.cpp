#include "connectresult.h"
#include "heldactions.h"
#include "maincontroller.h"
#include "multilist.h"
#include "mydialog.h"
#include "netnsguard.h"
#include "page_playlist.h"
#include "pagetest.h"
#include "playlist.h"
#include "playlistpagefixture.h"
#include "widgettest.h"

#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWindow>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

// Clicks that arrive while the device is slow to answer, the way a hurried
// user makes them: through the window system's queue, in the middle of an
// exchange or of the page's pause after an upload. Each lands on the item
// the user clicked, after the exchange, or not at all with a notice; a busy
// link is never reported as a network failure, and no control shows a
// state the device was not asked for.
class TestPagePlayListHeld : public QObject
{
    Q_OBJECT

public:
    enum Action
    {
        DeleteMultiListRow,     // row 2 of the named playlists, during their re-read
        DeletePlayListRow,      // row 1 of the playlist in use, during Refresh
        SwitchOutputOff,        // during the pause after an upload, inside a Refresh
        ClearConfirmed,         // the same, answered Yes
        PauseDuringRefresh,     // the player's pause, during Refresh
        SwitchOffDuringRefresh, // the output switch, during Refresh
    };
    Q_ENUM(Action)

private slots:
    void init() { f = std::make_unique<PlaylistPageFixture>(); }
    void cleanup()
    {
        f.reset();
        hideNotices();
        closeNotices();
    }

    void clickDuringExchange_data();
    void clickDuringExchange();
    void settingsSwitchDuringRefresh();
    void heldActionDroppedByNewConnection();
    void repeatedClicksHeldOnce();
    void atMostSixteenHeld();

private:
    using Frames = QList<QByteArray>;

    // A click queued as the window system queues one, at `at` in `widget`.
    static void postClick(QWidget *widget, QPoint at)
    {
        QWindow *window = widget->window()->windowHandle();
        const QPointF local = widget->mapTo(widget->window(), at);
        const QPointF global = widget->mapToGlobal(at);
        for (const auto type :
             {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons state =
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            const Qt::MouseButton button =
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, local, global, state, button, type);
        }
    }

    static void postClick(QWidget *widget) { postClick(widget, widget->rect().center()); }

    // The text of the held action's "gone" notice; empty when none is up.
    static QString goneNotice()
    {
        auto *d = visibleTopLevel<MyDialog>();
        return d ? child<QLabel>(d, "label")->text() : QString();
    }

    static void closeNotices()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<MyDialog *>(w))
                w->close();
    }

    std::unique_ptr<PlaylistPageFixture> f;
};

void TestPagePlayListHeld::clickDuringExchange_data()
{
    using F = PlaylistDevice;
    QTest::addColumn<Action>("action");
    QTest::addColumn<Frames>("frames");
    QTest::addColumn<QStringList>("rowsAfter"); // of the view the action is on
    QTest::addColumn<QStringList>("asked");     // message boxes, in order
    QTest::addColumn<QString>("gone");          // the notice of a vanished item
    QTest::addColumn<int>("switchShownDuring"); // -1: not looked at

    const Frames refresh = PlaylistPageFixture::refreshFrames();
    QTest::newRow("delete of a named playlist whose row moved during the re-read")
        << DeleteMultiListRow
        << Frames{F::frame(0x0B, QByteArray("\x02\x00", 2)),
                  F::frame(0x34, QByteArray("\x00\x01", 2))}
        << QStringList{"list1.txt", "C.txt"} << QStringList() << QString() << -1;
    QTest::newRow("delete of a play-list row that is gone after Refresh")
        << DeletePlayListRow << refresh << QStringList{"intro.mp4", "outro.mp4"} << QStringList()
        << QStringLiteral("clip.mp4 is no longer there; nothing was done.") << -1;
    QTest::newRow("output switch clicked in the pause after an upload")
        << SwitchOutputOff << refresh + Frames{F::frame(0x02)} + refresh
        << QStringList{"intro.mp4", "clip.mp4", "outro.mp4"} << QStringList() << QString() << 1;
    // Clear's own re-read and the one after the upload wait together: one
    // request, held once.
    QTest::newRow("Clear confirmed in the pause after an upload")
        << ClearConfirmed << refresh + Frames{F::frame(0x05)} + refresh << QStringList()
        << QStringList{"Are you sure to clear all of items?"} << QString() << -1;
    const QStringList rows{"intro.mp4", "clip.mp4", "outro.mp4"};
    QTest::newRow("pause clicked during Refresh")
        << PauseDuringRefresh << refresh + Frames{F::frame(0x06)} << rows << QStringList()
        << QString() << -1;
    QTest::newRow("output switch clicked during Refresh")
        << SwitchOffDuringRefresh << refresh + Frames{F::frame(0x02)} << rows << QStringList()
        << QString() << 1;
}

void TestPagePlayListHeld::clickDuringExchange()
{
    QFETCH(Action, action);
    QFETCH(Frames, frames);
    QFETCH(QStringList, rowsAfter);
    QFETCH(QStringList, asked);
    QFETCH(QString, gone);
    QFETCH(int, switchShownDuring);

    if (action == DeleteMultiListRow) {
        f->device.change([](PlaylistDevice::State &s) {
            s.playlists = QStringList{"list1.txt", "A.txt", "B.txt", "C.txt"};
            s.contents.append(QList<PlayListItem>());
        });
    }
    QVERIFY(f->start());
    auto *multi = child<MultiList>(f->page, "listView_multiLists");
    auto *play = child<PlayList>(f->page, "listView_playList");
    auto *outputSwitch = child<QCheckBox>(f->page, "btn_deviceSwitch");
    if (action == DeleteMultiListRow) {
        f->click("btn_multiLists");
        QCOMPARE(multi->names(), (QStringList{"list1.txt", "A.txt", "B.txt", "C.txt"}));
    }

    // Meanwhile the device changed, and it now answers slowly.
    f->device.change([action](PlaylistDevice::State &s) {
        if (action == DeleteMultiListRow) {
            s.playlists.removeAt(1);
            s.contents.removeAt(1);
        } else if (action == DeletePlayListRow) {
            s.contents[0].removeAt(1);
        }
        s.answerDelayMs = 300;
    });
    QStringList boxes;
    ModalAnswerer answerer([&boxes](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            boxes << box->text();
            box->button(QMessageBox::Yes)->click();
        }
    });
    f->mark();

    // The upload's end report comes in the middle of the exchange.
    if (action == SwitchOutputOff || action == ClearConfirmed) {
        QTimer::singleShot(50, f->page, [] {
            emit MainController::getInstance()->fileSendProgress(QStringLiteral("/x/clip.mp4"), 100,
                                                                 0);
        });
    }
    QTimer::singleShot(150, f->page, [&] {
        switch (action) {
        case DeleteMultiListRow:
            postClick(multi->viewport(), PlaylistPageFixture::targetOf(multi, 2, DeleteTarget));
            break;
        case DeletePlayListRow:
            postClick(play->viewport(), PlaylistPageFixture::targetOf(play, 1, DeleteTarget));
            break;
        case SwitchOutputOff:
        case SwitchOffDuringRefresh:
            postClick(outputSwitch);
            break;
        case PauseDuringRefresh:
            postClick(child<QPushButton>(f->page, "btn_play"));
            break;
        case ClearConfirmed:
            postClick(child<QPushButton>(f->page, "btn_clear"));
            break;
        }
    });
    int switchDuring = -1;
    QTimer::singleShot(400, f->page, [&] { switchDuring = outputSwitch->isChecked() ? 1 : 0; });

    f->click(action == DeleteMultiListRow ? "btn_refresh_multi" : "btn_refresh");
    QTRY_VERIFY_WITH_TIMEOUT(f->newFrames().size() >= frames.size(), 10000);
    QTest::qWait(1500); // nothing more goes out
    f->device.change([](PlaylistDevice::State &s) { s.answerDelayMs = 0; });

    QCOMPARE(f->newFrames(), frames);
    QCOMPARE(boxes, asked);
    QCOMPARE(noticeText(), QString()); // never "Connect failed" for a busy link
    QCOMPARE(goneNotice(), gone);
    if (switchShownDuring >= 0) {
        QCOMPARE(switchDuring, switchShownDuring);
        QVERIFY(!outputSwitch->isChecked());
        QVERIFY(!f->device.state().switchOn);
    }
    if (action == DeleteMultiListRow) {
        QCOMPARE(multi->names(), rowsAfter);
        QCOMPARE(f->device.state().playlists, rowsAfter);
    } else {
        QCOMPARE(PlaylistPageFixture::namesOf(play->items()), rowsAfter);
        QCOMPARE(PlaylistPageFixture::namesOf(f->device.state().contents.at(0)), rowsAfter);
    }
}

// On the settings page: a switch clicked while its Refresh waits for the
// device keeps showing the device's state until the click is sent, right
// after the Refresh.
void TestPagePlayListHeld::settingsSwitchDuringRefresh()
{
    QVERIFY(f->start());
    QTest::mouseClick(child<QPushButton>(f->window.get(), "menuBtn_configuration"), Qt::LeftButton);
    auto *settings = child<QWidget>(f->window.get(), "page_configuration");
    auto *box = child<QCheckBox>(settings, "checkBox_autoStart");
    QVERIFY(box->isVisible());
    const bool before = box->isChecked();
    QStyleOptionButton option;
    option.initFrom(box);
    const QPoint indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();

    // The state record ends as soon as it is whole: the answer comes late
    // enough that the look at 400 ms falls inside the exchange.
    f->device.change([](PlaylistDevice::State &s) { s.answerDelayMs = 700; });
    f->mark();
    QTimer::singleShot(150, f->page, [&] { postClick(box, indicator); });
    int during = -1;
    QTimer::singleShot(400, f->page, [&] { during = box->isChecked() ? 1 : 0; });
    QTest::mouseClick(child<QPushButton>(settings, "btn_refresh"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f->newFrames().size() >= 2, 5000);
    QTest::qWait(800);

    const Frames frames = f->newFrames();
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames.at(0), PlaylistDevice::frame(0x0A));
    QCOMPARE(quint8(frames.at(1).at(3)), quint8(0x17));
    QCOMPARE(during, before ? 1 : 0);
    QCOMPARE(box->isChecked(), !before);
    QCOMPARE(noticeText(), QString());
}

// An action held for one connection does not run on the next: found by its
// name, a row there could be another item.
void TestPagePlayListHeld::heldActionDroppedByNewConnection()
{
    QVERIFY(f->start());
    f->device.change([](PlaylistDevice::State &s) { s.answerDelayMs = 300; });
    MainController *c = MainController::getInstance();
    bool ran = false;
    bool held = false;
    bool gone = false;
    QTimer::singleShot(400, f->page, [&] {
        held = c->isExchangeInProgress();
        DeviceRequest r;
        r.what = QStringLiteral("test request");
        r.item = QStringLiteral("clip.mp4");
        r.find = [] { return 1; };
        r.run = [&](int) { ran = true; };
        r.gone = [&] { gone = true; };
        r.owner = f->page;
        held = held && c->request(r) == RequestQueue::Admission::Held;
    });
    QSignalSpy end(c, &MainController::connectToDeviceEnd);
    c->connectToDeviceInNormalMode(QStringLiteral("63K"));
    QVERIFY(end.wait(10000));
    QCOMPARE(end.first().first().toInt(), int(ConnectResult::Connected));
    QTest::qWait(300);
    QVERIFY(held);
    QVERIFY(!ran);
    QVERIFY(gone);
}

namespace {
int countOf(const QList<QByteArray> &frames, quint8 code)
{
    int n = 0;
    for (const QByteArray &frame : frames)
        n += frame.size() > 3 && quint8(frame.at(3)) == code ? 1 : 0;
    return n;
}
} // namespace

// Many clicks on Next during a slow Refresh: held once, so the player steps
// once after the Refresh, not once per click.
void TestPagePlayListHeld::repeatedClicksHeldOnce()
{
    QVERIFY(f->start());
    f->device.change([](PlaylistDevice::State &s) { s.answerDelayMs = 300; });
    f->mark();
    auto *next = child<QPushButton>(f->page, "btn_next");
    QTimer::singleShot(150, f->page, [next] {
        for (int i = 0; i < 25; ++i)
            postClick(next);
    });
    f->click("btn_refresh");
    QTRY_VERIFY_WITH_TIMEOUT(countOf(f->newFrames(), 0x07) >= 1, 10000);
    QTest::qWait(1500); // nothing more goes out
    const Frames frames = f->newFrames();
    QCOMPARE(frames.mid(0, 3), PlaylistPageFixture::refreshFrames());
    QCOMPARE(countOf(frames, 0x08), 1);
    QCOMPARE(countOf(frames, 0x07), 1);
    QCOMPARE(noticeText(), QString());
}

// Clicks on twenty rows' play targets during a slow Refresh: sixteen are
// held and played in order, the rest refused with a line in the status bar.
void TestPagePlayListHeld::atMostSixteenHeld()
{
    f->device.change([](PlaylistDevice::State &s) {
        s.contents[0].clear();
        for (int i = 0; i < 20; ++i) {
            PlayListItem item;
            item.name = QStringLiteral("v%1.mp4").arg(i);
            item.size = QStringLiteral("1M");
            s.contents[0].append(item);
        }
    });
    QVERIFY(f->start());
    f->window->resize(1070, 1600); // every row on screen
    auto *play = child<PlayList>(f->page, "listView_playList");
    QTRY_VERIFY(play->viewport()->height() > 20 * 58);
    QList<QPoint> targets;
    for (int row = 0; row < 20; ++row)
        targets << PlaylistPageFixture::targetOf(play, row, PlayTarget);
    f->device.change([](PlaylistDevice::State &s) { s.answerDelayMs = 300; });
    auto *main = qobject_cast<QMainWindow *>(f->window.get());
    QVERIFY(main);
    QSignalSpy status(main->statusBar(), &QStatusBar::messageChanged);
    f->mark();
    QTimer::singleShot(150, f->page, [play, targets] {
        for (const QPoint &at : targets)
            postClick(play->viewport(), at);
    });
    f->click("btn_refresh");
    QTRY_VERIFY_WITH_TIMEOUT(countOf(f->newFrames(), 0x08) >= 16, 30000);
    QTest::qWait(1500);
    const Frames frames = f->newFrames();
    QList<int> played;
    for (const QByteArray &frame : frames)
        if (quint8(frame.at(3)) == 0x08)
            played << quint8(frame.at(5));
    QList<int> expected;
    for (int row = 0; row < 16; ++row)
        expected << row;
    QCOMPARE(played, expected);
    QVERIFY(!status.isEmpty());
    QCOMPARE(status.first().first().toString(), HeldActions::refusedText());
    QCOMPARE(noticeText(), QString());
}

ORVANE_NETWORK_TEST_MAIN(TestPagePlayListHeld)
#include "tst_page_playlist_held.moc"
