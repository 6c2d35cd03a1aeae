#include "connectresult.h"
#include "linktimings.h"
#include "maincontroller.h"
#include "multilist.h"
#include "mydialog.h"
#include "page_playlist.h"
#include "playlist.h"
#include "videolist.h"

#include "netnsguard.h"
#include "pagetest.h"
#include "playlistpagefixture.h"
#include "simprocess.h"
#include "widgettest.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// What device B may be asked once it is connected: the reads of the playlist
// in use and of its state, and its own brightness sent back as the settings
// page shows it.
const QStringList kAllowedOnB{"GetUsingPlayList", "ReadFile", "GetDeviceState",
                              "AdjustLight level=8"};

bool writeDeviceB(const QString &dir)
{
    QFile video(QDir(dir).filePath(QStringLiteral("b-clip.mp4")));
    if (!video.open(QIODevice::WriteOnly) || video.write(QByteArray(1024, 'v')) != 1024)
        return false;
    for (const char *name : {"b1.txt", "b2.txt", "b3.txt"}) {
        QFile list(QDir(dir).filePath(QString::fromLatin1(name)));
        if (!list.open(QIODevice::WriteOnly) ||
            list.write("b-clip.mp4,1024,1,\r\nb-clip.mp4,1024,2,\r\n") < 0)
            return false;
    }
    return true;
}

} // namespace

// Device A (a scripted device at 192.168.2.1) is connected and on screen;
// the user starts connecting to device B (the simulator at 192.168.0.1,
// slow to take the connection) and, while B is not there yet, acts on what
// the window still shows or asked about A. Nothing of it may reach B (nor
// A): B receives only what a fresh connection reads.
class TestPageSwitchDevice : public QObject
{
    Q_OBJECT

public:
    enum Action
    {
        DeletePlayListRow,
        PlayPlayListRow,
        ClearPlayList,
        OutputSwitch,
        PlayPause,
        NextItem,
        PreviousItem,
        UseNamedList,
        DeleteNamedList,
        DeleteVideo,
        ClearVideos,
        AutoStartSwitch,
        Brightness,
        Angle,
    };
    Q_ENUM(Action)
    enum When
    {
        ClickedWhileConnecting,   // the click comes after the attempt started
        ConfirmedWhileConnecting, // the question was up when the attempt started
    };
    Q_ENUM(When)

private slots:
    void initTestCase()
    {
        // A request waits as long as the device may take to answer: long
        // enough to outlast B's slow accept, as it does for a user.
        LinkTimings::setForTests(LinkTimings::kFirstAnswerMs, 50);
    }
    void init() { f = std::make_unique<PlaylistPageFixture>(); }
    void cleanup()
    {
        f.reset();
        sim.reset();
        hideNotices();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<MyDialog *>(w))
                w->close();
    }

    void actionDuringSwitch_data();
    void actionDuringSwitch();

private:
    // What the user sees before the switch: the sub-page or page the action
    // is on.
    void goTo(Action action);
    // The place of the row the action clicks, as it was on screen.
    QPoint rowPoint(Action action);
    QWidget *actionWidget(Action action);
    void startB();
    void startConnectingToB();
    // Lines B logged about instructions after its connection came up.
    QStringList instructionsOnB() const;

    QWidget *settings() { return child<QWidget>(f->window.get(), "page_configuration"); }

    std::unique_ptr<PlaylistPageFixture> f;
    std::unique_ptr<SimProcess> sim;
    QTemporaryDir dirB;
};

void TestPageSwitchDevice::actionDuringSwitch_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<When>("when");
    QTest::addColumn<QString>("gone"); // the notice a confirmed action leaves

    const QMetaEnum actions = QMetaEnum::fromType<Action>();
    for (int i = 0; i < actions.keyCount(); ++i) {
        const auto action = Action(actions.value(i));
        QTest::addRow("%s clicked", actions.key(i))
            << action << ClickedWhileConnecting << QString();
    }
    const QString suffix = QStringLiteral(" is no longer there; nothing was done.");
    QTest::newRow("DeletePlayListRow confirmed")
        << DeletePlayListRow << ConfirmedWhileConnecting << QStringLiteral("clip.mp4") + suffix;
    QTest::newRow("ClearPlayList confirmed")
        << ClearPlayList << ConfirmedWhileConnecting << QStringLiteral("list1.txt") + suffix;
    QTest::newRow("DeleteVideo confirmed")
        << DeleteVideo << ConfirmedWhileConnecting << QStringLiteral("clip.mp4") + suffix;
    QTest::newRow("ClearVideos confirmed")
        << ClearVideos << ConfirmedWhileConnecting << QStringLiteral("The video list") + suffix;
}

void TestPageSwitchDevice::goTo(Action action)
{
    switch (action) {
    case UseNamedList:
    case DeleteNamedList:
        f->click("btn_multiLists");
        break;
    case DeleteVideo:
    case ClearVideos:
        f->openVideoList();
        break;
    case AutoStartSwitch:
    case Brightness:
    case Angle:
        QTest::mouseClick(child<QPushButton>(f->window.get(), "menuBtn_configuration"),
                          Qt::LeftButton);
        break;
    default:
        break;
    }
}

QPoint TestPageSwitchDevice::rowPoint(Action action)
{
    switch (action) {
    case DeletePlayListRow:
        return PlaylistPageFixture::targetOf(child<PlayList>(f->page, "listView_playList"), 1,
                                             DeleteTarget);
    case PlayPlayListRow:
        return PlaylistPageFixture::targetOf(child<PlayList>(f->page, "listView_playList"), 1,
                                             PlayTarget);
    case UseNamedList:
        return PlaylistPageFixture::targetOf(child<MultiList>(f->page, "listView_multiLists"), 1,
                                             UseTarget);
    case DeleteNamedList:
        return PlaylistPageFixture::targetOf(child<MultiList>(f->page, "listView_multiLists"), 1,
                                             DeleteTarget);
    case DeleteVideo:
        return PlaylistPageFixture::targetOf(child<VideoList>(f->page, "listView_videoList"), 1,
                                             DeleteTarget);
    default:
        return QPoint();
    }
}

QWidget *TestPageSwitchDevice::actionWidget(Action action)
{
    switch (action) {
    case DeletePlayListRow:
    case PlayPlayListRow:
        return child<PlayList>(f->page, "listView_playList")->viewport();
    case UseNamedList:
    case DeleteNamedList:
        return child<MultiList>(f->page, "listView_multiLists")->viewport();
    case DeleteVideo:
        return child<VideoList>(f->page, "listView_videoList")->viewport();
    case ClearPlayList:
        return child<QPushButton>(f->page, "btn_clear");
    case ClearVideos:
        return child<QPushButton>(f->page, "btn_clear_videolist");
    case OutputSwitch:
        return child<QCheckBox>(f->page, "btn_deviceSwitch");
    case PlayPause:
        return child<QPushButton>(f->page, "btn_play");
    case NextItem:
        return child<QPushButton>(f->page, "btn_next");
    case PreviousItem:
        return child<QPushButton>(f->page, "btn_last");
    case AutoStartSwitch:
        return child<QCheckBox>(settings(), "checkBox_autoStart");
    case Brightness:
        return child<QSlider>(settings(), "slider_lightAdjust");
    case Angle:
        return child<QSpinBox>(settings(), "spinBox_angle");
    }
    return nullptr;
}

void TestPageSwitchDevice::startB()
{
    sim = std::make_unique<SimProcess>();
    QVERIFY(sim->start({"--address", "192.168.0.1", "--mode", "normal", "--name", "ORV_120K",
                        "--data-dir", dirB.path(), "--fault", "slow-accept"}));
}

void TestPageSwitchDevice::startConnectingToB()
{
    startB();
    QWidget *connection = child<QWidget>(f->window.get(), "page_deviceConnection");
    QTest::mouseClick(child<QPushButton>(f->window.get(), "menuBtn_connect"), Qt::LeftButton);
    child<QComboBox>(connection, "comboBox_deviceType_ap")->setCurrentText(QStringLiteral("120K"));
    QTest::mouseClick(child<QPushButton>(connection, "normalBtn_connect"), Qt::LeftButton);
}

QStringList TestPageSwitchDevice::instructionsOnB() const
{
    const QStringList lines = sim->outputLines();
    QStringList out;
    bool connected = false;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("control connection"))) {
            connected = true;
            continue;
        }
        if (connected && !line.startsWith(QLatin1String("fault ")))
            out << line;
    }
    return out;
}

void TestPageSwitchDevice::actionDuringSwitch()
{
    QFETCH(Action, action);
    QFETCH(When, when);
    QFETCH(QString, gone);

    QVERIFY(dirB.isValid());
    QVERIFY(writeDeviceB(dirB.path()));
    QVERIFY(f->start());
    goTo(action);
    const QPoint row = rowPoint(action);
    QWidget *target = actionWidget(action);
    QVERIFY(target && target->isVisible());
    const int page =
        child<QStackedWidget>(f->window.get(), "stackedWidget_content")->currentIndex();
    const char *menu = page == 2 ? "menuBtn_configuration" : "menuBtn_playList";
    f->mark();

    MainController *c = MainController::getInstance();
    QSignalSpy end(c, &MainController::connectToDeviceEnd);
    bool changingWhenActed = false;
    bool started = false;
    // Yes to every question; when the attempt is to start while the question
    // is up, it starts right before the answer. The notice of what is gone
    // is left for the checks below.
    ModalAnswerer answerer([&](QWidget *w) {
        auto *label = w->findChild<QLabel *>(QStringLiteral("label"));
        if (label && label->text().contains(QLatin1String("no longer there")))
            return;
        if (when == ConfirmedWhileConnecting && !started) {
            started = true;
            // The window under the question takes no clicks: the attempt
            // starts as another event would start it.
            startB();
            c->connectToDeviceInNormalMode(QStringLiteral("120K"));
            changingWhenActed = c->isChangingDevice();
        }
        if (auto *box = qobject_cast<QMessageBox *>(w))
            box->button(QMessageBox::Yes)->click();
        else if (auto *dialog = qobject_cast<MyDialog *>(w))
            child<QPushButton>(dialog, "btn_ok")->click();
    });

    if (when == ClickedWhileConnecting) {
        startConnectingToB();
        // Back to what the user was looking at, while B is still connecting.
        QTest::mouseClick(child<QPushButton>(f->window.get(), menu), Qt::LeftButton);
        changingWhenActed = c->isChangingDevice();
    }
    switch (action) {
    case Brightness:
        target->setFocus();
        QTest::keyClick(target, Qt::Key_End);
        break;
    case Angle:
        target->setFocus();
        QTest::keyClicks(target, QStringLiteral("90"));
        QTest::keyClick(target, Qt::Key_Enter);
        break;
    default:
        // What the user no longer sees cannot be clicked.
        if (!target->isVisible())
            break;
        if (row.isNull()) {
            QTest::mouseClick(target, Qt::LeftButton);
        } else {
            QTest::mouseMove(target, row);
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, row);
        }
        break;
    }
    QVERIFY2(changingWhenActed, "B took the connection before the action: no switch to test");

    QVERIFY(!end.isEmpty() || end.wait(15000));
    QCOMPARE(end.first().first().toInt(), int(ConnectResult::Connected));
    // Long enough for a held action, and for a brightness at rest, to go out.
    QTest::qWait(1500);

    const QStringList onB = instructionsOnB();
    QVERIFY2(!onB.isEmpty(), qPrintable(sim->output()));
    for (const QString &line : onB) {
        bool allowed = false;
        for (const QString &prefix : kAllowedOnB)
            allowed = allowed || line.startsWith(prefix);
        QVERIFY2(allowed, qPrintable(QStringLiteral("B received: ") + line));
    }
    QCOMPARE(f->newFrames(), QList<QByteArray>());
    if (!gone.isEmpty()) {
        auto *notice = visibleTopLevel<MyDialog>();
        QVERIFY(notice);
        QCOMPARE(child<QLabel>(notice, "label")->text().remove(QChar(0x2068)).remove(QChar(0x2069)),
                 gone);
    }
}

ORVANE_NETWORK_TEST_MAIN(TestPageSwitchDevice)
#include "tst_page_switchdevice.moc"
