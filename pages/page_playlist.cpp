/*
 * Lets the user drive the connected device's player and playlists: play, pause, previous and next,
 * the output switch, the playlist in use, the named playlists, the device's videos, and editing
 * and uploading lists and media files. Every device call goes through the MainController
 * singleton, and device-touching clicks go through mHeld.request, which gets a label and the work
 * to run. A stacked widget with four sub-pages holds the views. A playlist save waits in
 * mPendingSaves, keyed by the name it is sent under, until a finished upload report leads
 * confirmSaved to read it back from the device. A connection serial, taken before any wait, keeps
 * later steps from acting on a different device.
 */
#include "page_playlist.h"
#include "ui_page_playlist.h"

#include "controllerresult.h"
#include "devicetext.h"
#include "dialog.h"
#include "dialogposition.h"
#include "filedialogfolder.h"
#include "maincontroller.h"
#include "mydialog.h"
#include "pagenotice.h"
#include "playerstate.h"
#include "playlistfilename.h"
#include "uploadresult.h"
#include "windowjournal.h"

#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QTimer>

namespace {

// Indices into ui->stackedWidget. They are passed to setCurrentIndex and compared with
// currentIndex(), so they must follow the order of the sub-pages in the form.
enum PlaylistSubPage
{
    PlayListPage = 0,
    MultiListsPage = 1,
    VideoListPage = 2,
    EditListPage = 3
};

// Sheet for the play button while the player plays; setPlayingStyle(true) applies it, and the next
// one for false.
const char kPlayingStyle[] =
    "QPushButton {border-image: url(:/icon/resources/continue.png);width: 120;height: 35;}"
    "QPushButton:hover {border-image: url(:/icon/resources/continue-h.png);width: 120;height: "
    "35;}";
const char kPausedStyle[] =
    "QPushButton {border-image: url(:/icon/resources/pause.png);width: 120;height: 35;}"
    "QPushButton:hover {border-image: url(:/icon/resources/pause-h.png);width: 120;height: 35;}";

// Checked against the trimmed name, with spaces already turned to underscores, before any ".txt"
// ending is cut off.
const int kMaxPlayListNameLength = 25;
// A progress report at this value ends an upload in onFileSendProgressChanged; lower values only
// move the bar.
const int kUploadDone = 100;
// Pause between a finished upload and the read-back and refreshes that follow it.
const int kRefreshAfterUploadWaitMs = 500;

// Every device request on this page goes through this one shared controller.
MainController *controller()
{
    return MainController::getInstance();
}

// Takes the name field of each record, in list order. It works for any record type with a name
// member and builds the name lists given to ClickedItem.
template <typename Record> QStringList namesOf(const QList<Record> &records)
{
    QStringList names;
    for (const Record &record : records)
        names << record.name;
    return names;
}

} // namespace

// mHeld is built with this page. mDialog is created without a Qt parent, so the destructor must
// delete it.
Page_PlayList::Page_PlayList(QWidget *parent)
    : QWidget(parent), ui(new Ui::Page_PlayList), mHeld(this)
{
    mDialog = new Dialog;
    ui->setupUi(this);
    // A plain QWidget subclass paints no style-sheet background by itself.
    setAttribute(Qt::WA_StyledBackground);

    // Save stays off until the play list reports a change. The named-playlist button stays hidden
    // until refresh() reads a playlist index in range.
    ui->btn_save->setEnabled(false);
    ui->btn_multiLists->hide();

    // Mouse tracking lets the delegates see moves and switch the cursor.
    const QList<QListView *> views{ui->listView_playList, ui->listView_multiLists,
                                   ui->listView_editList, ui->listView_videoList};
    for (QListView *view : views) {
        view->setAttribute(Qt::WA_MouseTracking);
        view->setFrameStyle(QFrame::NoFrame);
    }

    // Clicks from the play list, named-playlist and video views are routed to the handlers below,
    // which hand the device work to mHeld.
    ui->stackedWidget->setCurrentIndex(PlayListPage);

    MainController *c = controller();
    connect(ui->listView_playList, &PlayList::itemPlayed, this,
            &Page_PlayList::onItemPlayButtonPressed);
    connect(ui->listView_playList, &PlayList::itemDeleted, this,
            &Page_PlayList::onItemDeleteButtonPressed);
    connect(ui->listView_playList, &PlayList::changed, this, &Page_PlayList::onPlayListChanged);
    connect(ui->listView_multiLists, &MultiList::itemButtonPressed, this,
            &Page_PlayList::onMultiListItemButtonPressed);
    connect(ui->listView_videoList, &VideoList::itemDeleted, this,
            &Page_PlayList::onVideoListItemDeleted);
    // Upload progress drives the end of every upload, playlist saves included. connectFailed and
    // uploadStopped only show notices.
    connect(c, &MainController::fileSendProgress, this, &Page_PlayList::onFileSendProgressChanged);
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this,
            &Page_PlayList::onCurrentIndexChanged);
    connect(c, &MainController::connectFailed, this, &Page_PlayList::onConnectFailed);
    connect(c, &MainController::uploadStopped, this, &Page_PlayList::onUploadStopped);
    // The edit view's signals stay unconnected: there, play and delete do
    // nothing and changes are saved with the edit sub-page's own Save.

    ui->btn_test->hide();
}

// Both objects are owned here: ui by the constructor's new, and mDialog because it has no parent.
Page_PlayList::~Page_PlayList()
{
    delete ui;
    delete mDialog;
}

void Page_PlayList::setParentWindow(QWidget *window)
{
    mParentWindow = window;
}

// --- Frame --------------------------------------------------------------------

void Page_PlayList::popupDialog(const DialogMode &mode)
{
    // With no parent window set, the dialog keeps whatever position it had.
    if (mParentWindow)
        mDialog->move(dialogPosition(*mParentWindow));
    mDialog->showInMode(mode);
}

// Runs a modal box and returns true only when it is accepted. In info mode the callers ignore the
// result.
bool Page_PlayList::runMyDialog(bool confirm, const QString &text)
{
    MyDialog dialog;
    if (confirm)
        dialog.setAsConfirmMode(text);
    else
        dialog.setAsInfoMode(text);
    dialog.setGeometry(0, 0, 350, 120);
    if (mParentWindow)
        dialog.move(dialogPosition(*mParentWindow));
    return dialog.exec() == QDialog::Accepted;
}

QStringList Page_PlayList::playListNames() const
{
    return namesOf(ui->listView_playList->items());
}

QStringList Page_PlayList::videoNames() const
{
    return namesOf(ui->listView_videoList->items());
}

QStringList Page_PlayList::multiListNames() const
{
    return ui->listView_multiLists->names();
}

// Disables or enables the list-in-use and edit sub-page buttons around an upload or a save check.
// It is called with true before sending and with false when a report reaches 100 or a check
// refuses the name. Enabling never turns Save back on.
void Page_PlayList::disablePlayListButton(bool disable)
{
    ui->btn_refresh->setEnabled(!disable);
    ui->btn_add->setEnabled(!disable);
    // Only a change to the play list enables Save.
    if (disable)
        ui->btn_save->setEnabled(false);
    ui->btn_clear->setEnabled(!disable);
    ui->btn_back_editList->setEnabled(!disable);
    ui->btn_save_editList->setEnabled(!disable);
    ui->btn_clear_editList->setEnabled(!disable);
    ui->btn_add_editList->setEnabled(!disable);
}

// The style follows the state asked for; it is not read back from the device.
void Page_PlayList::setPlayingStyle(bool playing)
{
    ui->btn_play->setStyleSheet(QLatin1String(playing ? kPlayingStyle : kPausedStyle));
}

// A control mentioned here is switched together with the others; disabling also turns Save off.
void Page_PlayList::setDeviceControlsEnabled(bool enabled)
{
    for (QWidget *control : std::initializer_list<QWidget *>{
             ui->btn_last, ui->btn_play, ui->btn_next, ui->btn_deviceSwitch, ui->btn_refresh,
             ui->btn_add, ui->btn_clear, ui->btn_multiLists, ui->listView_playList})
        control->setEnabled(enabled);
    if (!enabled)
        ui->btn_save->setEnabled(false);
}

// Callers take the serial before a modal question and check it after. If another connection
// started meanwhile, the user is told that the item shown is gone, and false stops the caller
// before a row index is sent to a different device.
bool Page_PlayList::stillSameDevice(quint64 serial, const QString &shown)
{
    if (controller()->connectionSerial() == serial)
        return true;
    qDebug() << "another connection was started meanwhile, nothing done";
    ClickedItem::reportGone(shown, mParentWindow);
    return false;
}

// Rebuilds the list-in-use sub-page from the controller's state. It also turns upload reports back
// on after forgetDevice turned them off.
void Page_PlayList::refresh()
{
    MainController *c = controller();
    setDeviceControlsEnabled(true);
    mUploadReportsWanted = true;
    DeviceText::show(ui->label_deviceName, c->getConnectedDeviceName());
    ui->btn_deviceSwitch->setChecked(c->isDeviceSwitchOn());
    setPlayingStyle(c->getPlayerState() == PlayerState::Playing);

    // Example: an index of 3 shows the button, while 100 (100 > 99) or -1 (read as 255) hide it.
    // The button keeps its old visibility if the request does not return Ok.
    signed char index = -1;
    if (c->getPlayListIndex(index) == ControllerResult::Ok) {
        qDebug() << "get playlist index success, index = " << index;
        // -1 (no playlist reported) reads as 255 and hides the button too.
        ui->btn_multiLists->setVisible(static_cast<unsigned char>(index) <= 99);
    }

    // The call's result is not read; the view shows whatever name, items and playing row it left
    // in these variables.
    QString name;
    QList<PlayListItem> items;
    int playingIndex = 0;
    c->getUsingPlayList(name, items, playingIndex);
    ui->listView_playList->refresh(name, items, playingIndex);

    // Save is left as it is: this call only enables, and never enables Save.
    disablePlayListButton(false);
}

// Clears the page for a device change.
void Page_PlayList::forgetDevice()
{
    // Rows, names and ticks of the previous device must neither stay on
    // screen nor be sent, by index, to the next one.
    ui->stackedWidget->setCurrentIndex(PlayListPage);
    ui->listView_playList->clear();
    ui->listView_multiLists->clear();
    ui->listView_multiLists->setUsingItem(-1);
    ui->listView_videoList->clear();
    ui->listView_editList->clear();
    ui->lineEdit_playListName->clear();
    ui->label_playListName->clear();
    ui->btn_save->setEnabled(false);
    ui->btn_multiLists->hide();
    // Emptied so that a later report naming the same file is not taken as a save made on this
    // device. Reports are then ignored until refresh() or a new upload sets mUploadReportsWanted
    // again.
    mPendingSaves.clear();
    mUploadReportsWanted = false;
    ui->progressBar->setValue(0);
    ui->progressBar->setFormat(QString());
    setDeviceControlsEnabled(false);
}

// --- Player -------------------------------------------------------------------

void Page_PlayList::on_btn_play_clicked()
{
    // The current player state decides between pause and continue when the request runs, not the
    // button's look.
    mHeld.request(QStringLiteral("play or pause"), [this] { playOrPause(); });
}

void Page_PlayList::playOrPause()
{
    MainController *c = controller();
    if (c->getPlayerState() == PlayerState::Playing) {
        c->pausePlayer();
        setPlayingStyle(false);
    } else {
        c->continuePlayer();
        setPlayingStyle(true);
    }
}

void Page_PlayList::on_btn_last_clicked()
{
    mHeld.request(QStringLiteral("previous item"),
                  [this] { playNeighbour(&MainController::playPrevPlayItem); });
}

void Page_PlayList::on_btn_next_clicked()
{
    mHeld.request(QStringLiteral("next item"),
                  [this] { playNeighbour(&MainController::playNextPlayItem); });
}

// step is a controller member that writes the new row into index; both buttons share this path
// with different members.
void Page_PlayList::playNeighbour(int (MainController::*step)(int &))
{
    // -1 marks no row when the device did not answer.
    int index = -1;
    MainController *c = controller();
    // Only on Ok does the player continue, the row written back get marked and the button show
    // playing.
    if ((c->*step)(index) == ControllerResult::Ok) {
        c->continuePlayer();
        ui->listView_playList->setPlayingItem(static_cast<signed char>(index));
        setPlayingStyle(true);
    }
}

// ClickedItem keeps the names as they were at the click and the row clicked. The next lambda reads
// the names at run time, and playRow gets the row to act on.
void Page_PlayList::onItemPlayButtonPressed(int index)
{
    mHeld.request(
        QStringLiteral("play row"), ClickedItem(playListNames(), index),
        [this] { return playListNames(); }, mParentWindow, [this](int row) { playRow(row); });
}

// setPlayingItem takes the row as a signed char, so the row is narrowed here.
void Page_PlayList::playRow(int index)
{
    // Marked already when run at once; a held click's row may have moved.
    ui->listView_playList->setPlayingItem(static_cast<signed char>(index));
    qDebug("Item %d was pressed!", index);
    MainController *c = controller();
    if (c->playSpecificItem(index) == ControllerResult::Ok) {
        c->continuePlayer();
        setPlayingStyle(true);
    }
}

// The button and its checked state go with the request, together with the work that sends the new
// state.
void Page_PlayList::on_btn_deviceSwitch_clicked(bool checked)
{
    mHeld.request(QStringLiteral("output switch"), ui->btn_deviceSwitch, checked,
                  [this, checked] { switchOutput(checked); });
}

// A request is sent only when the device's switch state differs from the one clicked. Turning the
// output on also resumes the player.
void Page_PlayList::switchOutput(bool checked)
{
    // A refused request leaves the box as the click set it; the controller's
    // connectFailed() has shown the notice.
    MainController *c = controller();
    if (checked) {
        if (!c->isDeviceSwitchOn() && journalOutput(c->setDeviceSwitch(true), true)) {
            ui->btn_deviceSwitch->setChecked(true);
            c->continuePlayer();
            setPlayingStyle(true);
        }
    } else if (c->isDeviceSwitchOn() && journalOutput(c->setDeviceSwitch(false), false)) {
        ui->btn_deviceSwitch->setChecked(false);
    }
}

// Example: on = true journals output_on false before and true after, with the controller's result
// code. Only Ok returns true.
bool Page_PlayList::journalOutput(int result, bool on)
{
    WindowJournal::record(QStringLiteral("output"), {{QStringLiteral("output_on"), !on}},
                          {{QStringLiteral("output_on"), on}}, result);
    return result == ControllerResult::Ok;
}

void Page_PlayList::on_btn_test_clicked()
{
    controller()->sendTestInstruction();
}

// --- Playlist in use ----------------------------------------------------------

void Page_PlayList::on_btn_refresh_clicked()
{
    mHeld.request(QStringLiteral("refresh"), [this] { readPlayListInUse(); });
}

// Ok rebuilds the page, a failure code shows the unconnected dialog, and any other result code
// leaves the page as it is.
void Page_PlayList::readPlayListInUse()
{
    qDebug() << "Refresh button clicked";
    const int ret = controller()->refreshPlayList();
    if (ret == ControllerResult::Ok)
        refresh();
    else if (ControllerResult::isFailure(ret))
        popupDialog(UnconnectMode);
}

// Save is re-enabled here and in keepEdits, and turned off by uploads, by disabling the device
// controls and by forgetDevice.
void Page_PlayList::onPlayListChanged()
{
    ui->btn_save->setEnabled(true);
}

void Page_PlayList::onItemDeleteButtonPressed(int index)
{
    mHeld.request(
        QStringLiteral("delete play-list row"), ClickedItem(playListNames(), index),
        [this] { return playListNames(); }, mParentWindow,
        [this](int row) { deletePlayListRow(row); });
}

// The row's name is read before the question, with an empty name when the row is out of range. The
// serial is taken before the modal box so that a device change during it is caught.
void Page_PlayList::deletePlayListRow(int index)
{
    const QList<PlayListItem> &items = ui->listView_playList->items();
    const QString name = index >= 0 && index < items.size() ? items.at(index).name : QString();
    const quint64 serial = controller()->connectionSerial();
    if (!DeviceText::askYesCancel(tr("Are you sure to delete ") + DeviceText::isolated(name) +
                                  QLatin1Char('?'))) {
        qDebug() << "cancel delete";
        return;
    }
    if (!stillSameDevice(serial, DeviceText::isolated(name)))
        return;
    // The journal row has the playlist and item before, and only the playlist after. The same
    // controller call with true deletes a video in onVideoListItemDeleted.
    const QString list = ui->listView_playList->name();
    WindowJournal::record(QStringLiteral("delete-item"),
                          {{QStringLiteral("playlist"), list}, {QStringLiteral("item"), name}},
                          {{QStringLiteral("playlist"), list}},
                          controller()->deletePlayItem(index, false));
    on_btn_refresh_clicked();
}

void Page_PlayList::on_btn_clear_clicked()
{
    mHeld.request(QStringLiteral("clear play list"), [this] { clearPlayListInUse(); });
}

// The list name and the row count are read before the clear, since the journal needs the state
// before it.
void Page_PlayList::clearPlayListInUse()
{
    qDebug() << "Page_PlayList::on_btn_clear_clicked";
    const quint64 serial = controller()->connectionSerial();
    const QString listName = ui->listView_playList->name();
    if (!DeviceText::askYesCancel(tr("Are you sure to clear all of items?"))) {
        qDebug() << "cancel delete";
        return;
    }
    if (!stillSameDevice(serial, listName.isEmpty() ? tr("The playlist in use")
                                                    : DeviceText::isolated(listName)))
        return;
    qDebug() << "confirm to delete all of files";
    // The page is re-read after the clear, even after a failure.
    const int count = ui->listView_playList->items().size();
    const int ret = controller()->clearPlayList();
    WindowJournal::record(
        QStringLiteral("clear-playlist"),
        {{QStringLiteral("playlist"), listName}, {QStringLiteral("items"), count}},
        {{QStringLiteral("playlist"), listName}, {QStringLiteral("items"), 0}}, ret);
    if (ControllerResult::isFailure(ret))
        popupDialog(UnconnectMode);
    on_btn_refresh_clicked();
}

void Page_PlayList::onConnectFailed()
{
    popupDialog(UnconnectMode);
}

// --- Named playlists ----------------------------------------------------------

void Page_PlayList::on_btn_multiLists_clicked()
{
    // Moving to MultiListsPage emits currentChanged, and onCurrentIndexChanged reads the named
    // playlists again. A call made while that sub-page is already shown changes nothing.
    ui->stackedWidget->setCurrentIndex(MultiListsPage);
}

void Page_PlayList::on_btn_back_2_clicked()
{
    ui->stackedWidget->setCurrentIndex(MultiListsPage);
}

void Page_PlayList::on_btn_back_editList_clicked()
{
    ui->stackedWidget->setCurrentIndex(MultiListsPage);
}

void Page_PlayList::onCurrentIndexChanged(int index)
{
    // Every arrival at the named playlists reads them again.
    if (index == MultiListsPage)
        mHeld.request(QStringLiteral("read named playlists"), [this] { readMultiLists(); });
}

// An empty name list leaves the old rows on screen. usingIndex starts at -1, the same value
// forgetDevice uses to mark no list in use.
void Page_PlayList::readMultiLists()
{
    MainController *c = controller();
    QStringList names;
    c->getMultiList(names);
    if (!names.isEmpty())
        ui->listView_multiLists->refresh(names);
    signed char usingIndex = -1;
    c->getPlayListIndex(usingIndex);
    ui->listView_multiLists->setUsingItem(usingIndex);
}

void Page_PlayList::on_btn_refresh_multi_clicked()
{
    mHeld.request(QStringLiteral("refresh named playlists"), [this] { refreshMultiLists(); });
}

// Unlike readMultiLists, this leaves the in-use mark as it was.
void Page_PlayList::refreshMultiLists()
{
    QStringList names;
    controller()->getMultiList(names);
    if (!names.isEmpty())
        ui->listView_multiLists->refresh(names);
}

// Back to the playlist in use, which is read again through a held request.
void Page_PlayList::on_btn_back_clicked()
{
    ui->stackedWidget->setCurrentIndex(PlayListPage);
    on_btn_refresh_clicked();
}

// The label names the button pressed. The row given back at run time is narrowed again to the
// signed char the controller's list calls take.
void Page_PlayList::onMultiListItemButtonPressed(signed char index, Ml::MultiListsButton button)
{
    const QString what = button == Ml::UseButton      ? QStringLiteral("use named playlist")
                         : button == Ml::DetailButton ? QStringLiteral("open named playlist")
                                                      : QStringLiteral("delete named playlist");
    mHeld.request(
        what, ClickedItem(multiListNames(), index), [this] { return multiListNames(); },
        mParentWindow,
        [this, button](int row) { actOnMultiList(static_cast<signed char>(row), button); });
}

// Acts on the row given back by ClickedItem, so the index names the list the user clicked.
void Page_PlayList::actOnMultiList(signed char index, Ml::MultiListsButton button)
{
    MainController *c = controller();
    switch (button) {
    // The name in use is read first so the journal can show the change from that name to the
    // chosen one. The row is marked only on Ok.
    case Ml::UseButton: {
        QString before;
        QList<PlayListItem> items;
        int playing = 0;
        c->getUsingPlayList(before, items, playing);
        const int ret = c->setUsingPlayList(index);
        WindowJournal::record(
            QStringLiteral("use"), {{QStringLiteral("in_use"), before}},
            {{QStringLiteral("in_use"), ui->listView_multiLists->playListName(index)}}, ret);
        if (ret == ControllerResult::Ok)
            ui->listView_multiLists->setUsingItem(index);
        break;
    }
    // Opens the edit sub-page with the name as a label and the line edit hidden.
    // on_btn_save_editList_clicked tells an existing list from a new one by that hidden line edit.
    case Ml::DetailButton: {
        QList<PlayListItem> items;
        c->getPlayList(index, items);
        const QString name = ui->listView_multiLists->playListName(index);
        ui->label_editList->setText(tr("Edit list"));
        ui->lineEdit_playListName->hide();
        DeviceText::show(ui->label_playListName, name);
        ui->label_playListName->show();
        ui->btn_ok_videoList->show();
        ui->stackedWidget->setCurrentIndex(EditListPage);
        ui->listView_editList->setMode(EditListMode);
        // -1 marks no row as playing.
        ui->listView_editList->refresh(name, items, -1);
        break;
    }
    // The journal has no state after a deletion, and the row leaves the view only on Ok.
    case Ml::DeleteButton: {
        const QString name = ui->listView_multiLists->playListName(index);
        const int ret = c->deletePlayList(index);
        WindowJournal::record(QStringLiteral("delete-playlist"),
                              {{QStringLiteral("playlist"), name}}, QJsonObject(), ret);
        if (ret == ControllerResult::Ok)
            ui->listView_multiLists->deleteItem(index);
        break;
    }
    }
}

// The visible line edit makes the next Save of the edit sub-page a new-list save; "demo" is only
// the text it starts with.
void Page_PlayList::on_btn_add_2_clicked()
{
    ui->label_editList->setText(tr("Add new list"));
    ui->lineEdit_playListName->setText(QStringLiteral("demo"));
    ui->lineEdit_playListName->show();
    ui->label_playListName->hide();
    ui->listView_editList->clear();
    ui->btn_ok_videoList->show();
    ui->stackedWidget->setCurrentIndex(EditListPage);
}

// --- Video files --------------------------------------------------------------

void Page_PlayList::showVideoList(bool picking)
{
    // picking shows the OK button, which adds the videos selected to the edit list.
    mHeld.request(picking ? QStringLiteral("pick videos") : QStringLiteral("show videos"),
                  [this, picking] { readVideoListFor(picking); });
}

// Always ends on the video sub-page, whether it is viewing or picking.
void Page_PlayList::readVideoListFor(bool picking)
{
    QList<VideoItem> videos;
    controller()->getVideoList(videos);
    ui->listView_videoList->clear();
    ui->listView_videoList->addItems(videos);
    ui->btn_ok_videoList->setVisible(picking);
    ui->stackedWidget->setCurrentIndex(VideoListPage);
}

void Page_PlayList::on_btn_videoList_clicked()
{
    showVideoList(false);
}

void Page_PlayList::on_btn_add_editList_clicked()
{
    showVideoList(true);
}

void Page_PlayList::on_btn_refresh_videoList_clicked()
{
    mHeld.request(QStringLiteral("refresh videos"), [this] { refreshVideoList(); });
}

// Keeps the OK button's visibility and the sub-page, so a refresh while picking keeps picking.
void Page_PlayList::refreshVideoList()
{
    QList<VideoItem> videos;
    controller()->getVideoList(videos);
    ui->listView_videoList->clear();
    if (!videos.isEmpty())
        ui->listView_videoList->addItems(videos);
}

// Each selected video becomes a playlist item with one cycle and the video's name and size. Items
// are appended after the edit list's current rows.
void Page_PlayList::on_btn_ok_videoList_clicked()
{
    QList<PlayListItem> picked;
    const QList<VideoItem> videos = ui->listView_videoList->selectedItems();
    for (const VideoItem &video : videos) {
        PlayListItem item;
        item.cycles = 1;
        item.name = video.name;
        item.size = video.size;
        picked.append(item);
    }
    ui->listView_editList->addItems(picked);
    ui->stackedWidget->setCurrentIndex(EditListPage);
}

// No confirmation is asked here. The name is looked up by the row given at run time, and is empty
// if that row is gone.
void Page_PlayList::onVideoListItemDeleted(int index)
{
    mHeld.request(
        QStringLiteral("delete video"), ClickedItem(videoNames(), index),
        [this] { return videoNames(); }, mParentWindow,
        [this](int row) {
            const QString name = videoNames().value(row);
            WindowJournal::record(QStringLiteral("delete-video"), {{QStringLiteral("video"), name}},
                                  QJsonObject(), controller()->deletePlayItem(row, true));
            on_btn_refresh_videoList_clicked();
        });
}

void Page_PlayList::on_btn_clear_videolist_clicked()
{
    mHeld.request(QStringLiteral("clear videos"), [this] { clearVideos(); });
}

// Cancelling still re-reads the video list. The serial is taken before the question for
// stillSameDevice.
void Page_PlayList::clearVideos()
{
    const quint64 serial = controller()->connectionSerial();
    if (!runMyDialog(true, tr("Confirm to delete all the videos?"))) {
        on_btn_refresh_videoList_clicked();
        return;
    }
    if (!stillSameDevice(serial, tr("The video list")))
        return;
    const int count = ui->listView_videoList->items().size();
    WindowJournal::record(QStringLiteral("clear-videos"), {{QStringLiteral("videos"), count}},
                          {{QStringLiteral("videos"), 0}}, controller()->clearVideoList());
    on_btn_refresh_videoList_clicked();
}

// --- Editing ------------------------------------------------------------------

void Page_PlayList::on_btn_clear_editList_clicked()
{
    ui->listView_editList->clear();
}

// The buttons are disabled first, and each refusal below turns them back on.
void Page_PlayList::on_btn_save_editList_clicked()
{
    disablePlayListButton(true);
    // A hidden line edit means an existing list opened from the named playlists. Its name, as
    // shown in the label, is checked unchanged and then saved.
    if (ui->lineEdit_playListName->isHidden()) {
        const QString name = ui->label_playListName->text();
        if (refuseUnusableName(name))
            return;
        uploadPlayList({ExistingListSave, QString(), name, ui->listView_editList->items()});
        ui->stackedWidget->setCurrentIndex(MultiListsPage);
        return;
    }

    // Example: "  My List.txt " becomes "My_List.txt", 11 characters, within the limit of 25. The
    // ".txt" is then cut to "My_List" before PlayListFileName::sentName.
    QString name = ui->lineEdit_playListName->text().trimmed();
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    if (name.isEmpty()) {
        qDebug() << "Name is empty.";
        disablePlayListButton(false);
        runMyDialog(false, tr("Name cannot be empty!"));
        return;
    }
    qDebug() << "new playlist name: " << name;
    // The limit counts a typed ".txt" ending too.
    if (name.length() > kMaxPlayListNameLength) {
        qDebug() << "playlist name is too long!";
        runMyDialog(false, tr("Playlist name cannot be longer than 25."));
        disablePlayListButton(false);
        return;
    }
    // Case-insensitive, so ".TXT" is cut too; ".txt" is added back in lower case for the duplicate
    // check and the upload.
    const QLatin1String txt(".txt");
    if (name.endsWith(txt, Qt::CaseInsensitive))
        name.chop(txt.size());
    // The rules judge the name the file is sent under, not the typed path.
    name = PlayListFileName::sentName(name);
    // A name that was only ".txt" would become a nameless file.
    if (name.isEmpty()) {
        qDebug() << "Name is empty.";
        disablePlayListButton(false);
        runMyDialog(false, tr("Name cannot be empty!"));
        return;
    }
    // Named playlists are compared with their ".txt" ending, as the device lists them.
    if (ui->listView_multiLists->contains(name + txt)) {
        qDebug() << "Duplicate file name";
        disablePlayListButton(false);
        runMyDialog(false, tr("Duplicate plalist name!"));
        return;
    }
    if (refuseUnusableName(name + txt))
        return;
    // The raw typed text goes with the save so that keepEdits can put it back in the line edit if
    // the save fails.
    uploadPlayList({NewListSave, ui->lineEdit_playListName->text(), name + txt,
                    ui->listView_editList->items()});
    ui->stackedWidget->setCurrentIndex(MultiListsPage);
}

// Judges the name it will be sent under. A refusal re-enables the buttons, tells the user, and
// returns true so the caller stops.
bool Page_PlayList::refuseUnusableName(const QString &fileName)
{
    if (PlayListFileName::isAllowed(PlayListFileName::sentName(fileName)))
        return false;
    qDebug() << "playlist name refused by the file name rule";
    disablePlayListButton(false);
    runMyDialog(false, tr("This name cannot be used!"));
    return true;
}

// A save is awaited only when the controller accepts the file. The key is the sent name, which is
// what a finished progress report is matched against.
void Page_PlayList::uploadPlayList(const PlayListSave &save)
{
    mUploadReportsWanted = true;
    if (controller()->savePlayListFile(save.name, save.items) == ControllerResult::Ok)
        mPendingSaves.insert(PlayListFileName::sentName(save.name), save);
}

// Called after a playlist upload reaches 100. It reads the file back from the device and journals
// the outcome with each item's name and cycles.
bool Page_PlayList::confirmSaved(const QString &fileName)
{
    // take() removes the entry, so a second report for the same file finds no save waiting.
    const PlayListSave save = mPendingSaves.take(fileName);
    QStringList names;
    // names receives the device's named playlists, which refresh the list if it is still on
    // screen.
    const int ret = controller()->checkPlayListTaken(fileName, save.items, names);
    QJsonArray items;
    for (const PlayListItem &item : save.items)
        items.append(QJsonObject{{QStringLiteral("name"), item.name},
                                 {QStringLiteral("cycles"), item.cycles}});
    WindowJournal::recordOutcome(
        QStringLiteral("save-playlist"), QJsonObject(),
        {{QStringLiteral("playlist"), fileName}, {QStringLiteral("items"), items}},
        ret == ControllerResult::Ok,
        ret == ControllerResult::NotTaken ? QStringLiteral("the device did not take the playlist")
                                          : QStringLiteral("the playlist was not read back"));
    // Only a read-back of Ok counts as saved; any other result restores the edits through
    // keepEdits and returns false, so the caller skips its refresh.
    if (ret == ControllerResult::Ok) {
        ui->progressBar->setFormat(tr("Added file successfully"));
        // The list shown was read before the upload ended.
        if (ui->stackedWidget->currentIndex() == MultiListsPage)
            ui->listView_multiLists->refresh(names);
        return true;
    }
    // An earlier upload's success text must not stand for this one.
    ui->progressBar->setFormat(QString());
    if (ret == ControllerResult::NotTaken)
        runMyDialog(false, tr("The device did not take the playlist!"));
    keepEdits(save);
    return false;
}

// Puts a failed save's items back where they were edited, so nothing typed is lost.
void Page_PlayList::keepEdits(const PlayListSave &save)
{
    // Failing to save the list in use repaints it with the unsaved items, keeps the playing row,
    // and enables Save for another try.
    if (save.origin == ListInUseSave) {
        ui->listView_playList->refresh(save.name, save.items,
                                       ui->listView_playList->playingIndex());
        ui->btn_save->setEnabled(true);
        return;
    }
    // The origin decides between the new-list layout, with the typed text, and the existing-list
    // layout, with the name label and edit mode.
    const bool isNew = save.origin == NewListSave;
    ui->label_editList->setText(isNew ? tr("Add new list") : tr("Edit list"));
    ui->lineEdit_playListName->setVisible(isNew);
    ui->label_playListName->setVisible(!isNew);
    if (isNew) {
        ui->lineEdit_playListName->setText(save.typed);
    } else {
        DeviceText::show(ui->label_playListName, save.name);
        ui->listView_editList->setMode(EditListMode);
    }
    ui->btn_ok_videoList->show();
    ui->listView_editList->refresh(save.name, save.items, -1);
    ui->stackedWidget->setCurrentIndex(EditListPage);
}

// --- Saving and uploading -----------------------------------------------------

void Page_PlayList::on_btn_save_clicked()
{
    qDebug() << "Save button clicked";
    // Sends the list in use under its current name. Save stays off until the next change, or until
    // keepEdits turns it back on after a failed save.
    uploadPlayList(
        {ListInUseSave, QString(), ui->listView_playList->name(), ui->listView_playList->items()});
    ui->btn_save->setEnabled(false);
}

void Page_PlayList::on_btn_add_clicked()
{
    addVideoToHost();
}

void Page_PlayList::on_btn_add_video_clicked()
{
    addVideoToHost();
}

void Page_PlayList::addVideoToHost()
{
    // The file dialog waits for the user: never inside an exchange.
    mHeld.request(QStringLiteral("add files"), [this] { pickAndUpload(); });
}

// The filter holds four groups: All, Video, Images and the update pattern. Each group's contents
// are joined from the strings above.
void Page_PlayList::pickAndUpload()
{
    qDebug() << "Add button clicked";
    // Each list ends with a space; the update pattern names one exact file.
    const QString video = QStringLiteral("*.MP4 *.mp4 *.avi *.AVI *.mov *.MOV *.wmv *.WMV *.mkv "
                                         "*.MKV *.rmvb *.RMVB *.flv *.FLV ");
    const QString images = QStringLiteral("*.BMP *.bmp *.JPG *.jpg *.GIF *.gif *.PNG *.png ");
    const QString update = QStringLiteral("HV_orb ");
    const QString filter = QStringLiteral("All(") + video + images + update +
                           QStringLiteral(");;Video(") + video + QStringLiteral(");;Images(") +
                           images + QStringLiteral(");;Update File(") + update +
                           QStringLiteral(")");

    // Created without a parent and deleted at the end of the method. The chosen files' folder is
    // remembered for the next dialog.
    auto *dialog = new QFileDialog(nullptr, tr("Add files"), FileDialogFolder::start(), filter);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    if (dialog->exec()) {
        ui->progressBar->setFormat(QString());
        QStringList files = dialog->selectedFiles();
        qDebug() << "filnames.size: " << files.size();
        FileDialogFolder::remember(files);
        // Buttons are disabled only when files were chosen; a report reaching 100 enables them
        // again.
        if (!files.isEmpty()) {
            mUploadReportsWanted = true;
            controller()->addPlayFile(files);
            disablePlayListButton(true);
        }
    }
    delete dialog;
}

// Only tells the user; the page itself is cleared by whatever reset follows the new connection.
void Page_PlayList::onUploadStopped(QString address, int filesLeft)
{
    qDebug() << "upload stopped," << filesLeft << "files not sent";
    PageNotice::show(
        tr("Upload to %1 stopped: connected to another device").arg(DeviceText::isolated(address)),
        mParentWindow);
}

// Runs for every progress report. Example: 40 only moves the bar, while 100 ends the upload and
// re-enables the buttons. The journal, the error dialog, the firmware notice or the delayed
// refresh follow from the result.
void Page_PlayList::onFileSendProgressChanged(QString fileName, int progress, int ret)
{
    // Off after forgetDevice, so an upload to the previous device neither moves the bar nor starts
    // a refresh.
    if (!mUploadReportsWanted) {
        qDebug() << "upload report for the device before, not shown:" << progress;
        return;
    }
    ui->progressBar->setValue(progress);
    // Reports below 100 carry no outcome to act on.
    if (progress < kUploadDone)
        return;
    disablePlayListButton(false);
    ui->progressBar->setValue(0);
    // A name waiting in mPendingSaves marks a playlist save. A name containing "HV_orb", matched
    // case-sensitively, counts as firmware.
    const bool playListSave = mPendingSaves.contains(fileName);
    const bool firmware = fileName.contains(QLatin1String("HV_orb"), Qt::CaseSensitive);
    // A playlist's row is written once the device read it back.
    if (!playListSave)
        WindowJournal::recordOutcome(
            firmware ? QStringLiteral("firmware") : QStringLiteral("upload"), QJsonObject(),
            {{QStringLiteral("file"), QFileInfo(fileName).fileName()}}, ret == UploadResult::Sent,
            ret == UploadResult::NotSent
                ? QStringLiteral("the file did not reach the device")
                : QStringLiteral("the file could not be converted or its transfer failed"));
    // A failed playlist save is taken out of the waiting saves and its edits restored. The error
    // dialog shows for any failed file.
    if (ret != UploadResult::Sent) {
        popupDialog(FileSendErrorMode);
        if (playListSave)
            keepEdits(mPendingSaves.take(fileName));
        return;
    }
    // The window keeps painting and taking input by itself: the pauses are
    // timers, so that no click is handled inside this slot, which may itself
    // run inside an exchange's wait.
    if (firmware) {
        popupDialog(WillRestartMode);
        return;
    }
    // A playlist file is not acknowledged: it counts as added only once
    // the device reads it back as sent.
    if (!playListSave)
        ui->progressBar->setFormat(tr("Added file successfully"));
    qDebug() << "filename: " << fileName;
    // The window keeps taking input meanwhile; the read-back and the
    // refreshes wait for any exchange still running.
    // Not after another connection was started: the lists are then another
    // device's, or none.
    const quint64 serial = controller()->connectionSerial();
    // The serial is taken now and compared when the timer fires, so a device change during the
    // pause skips the read-back and the refreshes.
    QTimer::singleShot(kRefreshAfterUploadWaitMs, this, [this, fileName, playListSave, serial] {
        if (controller()->connectionSerial() != serial)
            return;
        // A failed read-back stops here, so the edits restored by keepEdits stay on screen.
        mHeld.request(QStringLiteral("after the upload of ") + fileName,
                      [this, fileName, playListSave] {
                          if (playListSave && !confirmSaved(fileName))
                              return;
                          // Only the list-in-use and video sub-pages are refreshed; on the others
                          // nothing more is done.
                          const int current = ui->stackedWidget->currentIndex();
                          if (current == PlayListPage)
                              on_btn_refresh_clicked();
                          else if (current == VideoListPage)
                              on_btn_refresh_videoList_clicked();
                      });
    });
}
