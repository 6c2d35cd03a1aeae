/*
 * Drives the playlist page of a real MainWindow against a fake device: a control server answers
 * through PlaylistDevice's responder, and a transfer server through its transfer handler. start()
 * must run first; it listens, shows the window, connects in normal mode and keeps the result.
 * mark() notes how many control frames have arrived, so newFrames() and waitForNewFrames() count
 * only frames sent after it. The other helpers click buttons and row targets where a user would,
 * locating targets through each list's row geometry.
 */
#include "playlistpagefixture.h"
#include "connectresult.h"

#include "maincontroller.h"
#include "mainwindow.h"
#include "multilist.h"
#include "multilistrowgeometry.h"
#include "page_playlist.h"
#include "pagetest.h"
#include "playlist.h"
#include "playlistrowgeometry.h"
#include "transferpeer.h"
#include "videolist.h"
#include "videolistrowgeometry.h"
#include "widgettest.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

QStringList PlaylistPageFixture::namesOf(const QList<PlayListItem> &items)
{
    QStringList names;
    for (const PlayListItem &it : items)
        names << it.name;
    return names;
}

// The transfer handler receives the ack byte and its delay, so each test chooses how and when the
// device acknowledges transfers.
PlaylistPageFixture::PlaylistPageFixture(char transferAck, int ackDelayMs)
    : control(QStringLiteral("192.168.2.1"), 8000), transfer(QStringLiteral("192.168.2.1"), 8002)
{
    control.setControlResponder(device.responder());
    transfer.setHandler(device.transferHandler(transferAck, ackDelayMs));
}

PlaylistPageFixture::~PlaylistPageFixture()
{
    // Destroys the window explicitly here, before the member destructors run.
    window.reset();
}

bool PlaylistPageFixture::start()
{
    // Fails early if either server cannot listen.
    if (!control.listen() || !transfer.listen())
        return false;
    window = std::make_unique<MainWindow>();
    window->move(0, 0);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return false;
    page = child<Page_PlayList>(window.get(), "page_playList");
    auto *stack = child<QStackedWidget>(window.get(), "stackedWidget_content");

    // Records the playlist rows at the moment the stack switches to page 1, the page start() waits
    // for, so a test can see what was shown before any later update.
    QObject::connect(stack, &QStackedWidget::currentChanged, window.get(), [this](int index) {
        if (index != 1)
            return;
        rowsWhenShown = namesOf(child<PlayList>(page, "listView_playList")->items());
    });
    // The spy exists before connecting, and the isEmpty check skips waiting when the result has
    // already arrived.
    QSignalSpy end(MainController::getInstance(), &MainController::connectToDeviceEnd);
    QWidget *connection = child<QWidget>(window.get(), "page_deviceConnection");
    connectInNormalMode(connection, QStringLiteral("63K"));
    if (end.isEmpty() && !end.wait(10000))
        return false;
    connectionResult = end.first().first().toInt();
    // Marks after connecting so the connection's own frames are left out of newFrames().
    mark();
    return connectionResult == ConnectResult::Connected && stack->currentIndex() == 1;
}

void PlaylistPageFixture::mark()
{
    mMark = control.frames().size();
}

QList<QByteArray> PlaylistPageFixture::newFrames() const
{
    return control.frames().mid(mMark);
}

bool PlaylistPageFixture::waitForNewFrames(int count, int timeoutMs) const
{
    return control.waitForFrames(mMark + count, timeoutMs);
}

QList<QByteArray> PlaylistPageFixture::refreshFrames()
{
    return {PlaylistDevice::frame(0x0C, QByteArray("\x03\x00", 2)), PlaylistDevice::frame(0x0B),
            PlaylistDevice::frame(0x0A)};
}

QList<TransferPeer::Transfer> PlaylistPageFixture::transferred() const
{
    bool wellFormed = false;
    // A malformed stream counts as nothing transferred, so a test comparing files fails instead of
    // reading partial data.
    const auto files = TransferPeer::parse(transfer.received(), &wellFormed);
    return wellFormed ? files : QList<TransferPeer::Transfer>();
}

void PlaylistPageFixture::click(const char *buttonName)
{
    auto *button = child<QPushButton>(page, buttonName);
    // Only warns, so the click still happens, but the log shows that a user could not have made
    // it.
    if (!button->isVisible() || !button->isEnabled())
        qWarning("clicking %s, which the user cannot click", buttonName);
    QTest::mouseClick(button, Qt::LeftButton);
}

int PlaylistPageFixture::subPage() const
{
    return child<QStackedWidget>(page, "stackedWidget")->currentIndex();
}

void PlaylistPageFixture::openVideoList()
{
    click("btn_multiLists");
    click("btn_videoList");
}

void PlaylistPageFixture::openPlaylist(int row)
{
    click("btn_multiLists");
    clickTarget(child<MultiList>(page, "listView_multiLists"), row, DetailTarget);
}

void PlaylistPageFixture::newPlaylistWith(const QList<int> &ticked)
{
    click("btn_multiLists");
    click("btn_add_2");
    // Checking the subpage after each step stops the helper from clicking buttons on the wrong
    // subpage.
    QCOMPARE(subPage(), 3);
    click("btn_add_editList");
    QCOMPARE(subPage(), 2);
    for (int row : ticked)
        clickTarget(child<VideoList>(page, "listView_videoList"), row, CheckBoxTarget);
    click("btn_ok_videoList");
    QCOMPARE(subPage(), 3);
}

QPoint PlaylistPageFixture::targetOf(QListView *view, int row, RowTarget target)
{
    const QRect rect = rowRectOf(*view, row);
    // Each list kind has its own geometry; value() yields a default for a row past the end, so the
    // lookup does not fail on a bad row.
    if (auto *list = qobject_cast<PlayList *>(view))
        return targetIn(
            PlayListRowGeometry::compute(rect, list->items().value(row).name, view->font()),
            target);
    if (auto *videos = qobject_cast<VideoList *>(view))
        return targetIn(
            VideoListRowGeometry::compute(rect, videos->items().value(row).name, view->font()),
            target);
    if (auto *lists = qobject_cast<MultiList *>(view))
        return targetIn(MultiListRowGeometry::compute(rect, row, lists->usingItem(),
                                                      lists->names().value(row), view->font()),
                        target);
    // Any other kind of view has no targets.
    return noSuchTarget();
}

void PlaylistPageFixture::clickTarget(QListView *view, int row, RowTarget target)
{
    const QPoint at = targetOf(view, row, target);
    // Moves the pointer to the target before clicking, as a user's pointer arrives before the
    // click.
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}
