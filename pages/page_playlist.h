#pragma once

#include "dialogmode.h"
#include "heldactions.h"
#include "multilistsbutton.h"

#include "playlistitem.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

class Dialog;
class MainController;

namespace Ui {
class Page_PlayList;
}

// Second page: what the connected device plays. Four sub-pages: the playlist
// in use with the player, the device's named playlists, its video files and a
// playlist being created or edited.
class Page_PlayList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(Page_PlayList)

public:
    explicit Page_PlayList(QWidget *parent = nullptr);
    ~Page_PlayList() override;

    void setParentWindow(QWidget *window);
    // Reloads the playlist sub-page from the controller's cached state.
    void refresh();
    // Leaves the first sub-page with nothing of the device shown before: a
    // new connection may reach another device.
    void forgetDevice();
    void popupDialog(const DialogMode &mode);
    // The list-changing buttons, off while an upload is under way.
    void disablePlayListButton(bool disable);

public slots:
    void addVideoToHost();

private slots:
    // Playlist in use and player.
    void on_btn_play_clicked();
    void on_btn_last_clicked();
    void on_btn_next_clicked();
    void on_btn_deviceSwitch_clicked(bool checked);
    void on_btn_refresh_clicked();
    void on_btn_clear_clicked();
    void on_btn_test_clicked();
    void onItemPlayButtonPressed(int index);
    void onItemDeleteButtonPressed(int index);
    void onPlayListChanged();
    void onConnectFailed();

    // Named playlists, video files, editing.
    void on_btn_multiLists_clicked();
    void on_btn_back_clicked();
    void on_btn_add_2_clicked();
    void on_btn_videoList_clicked();
    void on_btn_refresh_multi_clicked();
    void on_btn_back_2_clicked();
    void on_btn_ok_videoList_clicked();
    void on_btn_refresh_videoList_clicked();
    void on_btn_clear_videolist_clicked();
    void on_btn_back_editList_clicked();
    void on_btn_save_editList_clicked();
    void on_btn_clear_editList_clicked();
    void on_btn_add_editList_clicked();
    void onMultiListItemButtonPressed(signed char index, Ml::MultiListsButton button);
    void onVideoListItemDeleted(int index);
    void onCurrentIndexChanged(int index);

    // Saving and uploading.
    void on_btn_save_clicked();
    void on_btn_add_clicked();
    void on_btn_add_video_clicked();
    void onFileSendProgressChanged(QString fileName, int progress, int ret);
    void onUploadStopped(QString address, int filesLeft);

private:
    // A playlist file handed to the upload, kept until the device has read
    // it back, so that edits it did not take are not lost.
    enum SaveOrigin
    {
        ListInUseSave,
        NewListSave,
        ExistingListSave
    };
    struct PlayListSave
    {
        SaveOrigin origin = ListInUseSave;
        QString typed; // the name field's text, for a new playlist
        QString name;
        QList<PlayListItem> items;
    };

    // What the page's requests do once the device is free.
    void playOrPause();
    void playRow(int row);
    void switchOutput(bool checked);
    void readPlayListInUse();
    void deletePlayListRow(int row);
    void clearPlayListInUse();
    void readMultiLists();
    void refreshMultiLists();
    void actOnMultiList(signed char row, Ml::MultiListsButton button);
    void readVideoListFor(bool picking);
    void refreshVideoList();
    void clearVideos();
    void pickAndUpload();

    void setPlayingStyle(bool playing);
    // What acts on the device: off from the start of a connection attempt
    // until the next device's lists are shown.
    void setDeviceControlsEnabled(bool enabled);
    // False, after telling the user that `shown` is gone, when a connection
    // attempt started since `serial` was read: a confirmation the user gave
    // for the device before acts on nothing.
    bool stillSameDevice(quint64 serial, const QString &shown);
    // Plays the item the controller's step picks next to the current one and
    // marks its row.
    void playNeighbour(int (MainController::*step)(int &));
    void showVideoList(bool picking);
    // Runs a fresh MyDialog centred on the window; true when OK was pressed.
    bool runMyDialog(bool confirm, const QString &text);
    // An info dialog and the buttons back when the playlist file rule
    // refuses `fileName`; true when refused.
    bool refuseUnusableName(const QString &fileName);
    void uploadPlayList(const PlayListSave &save);
    // After the upload of a saved playlist: true when the device took it;
    // otherwise says so and brings the edits back.
    bool confirmSaved(const QString &fileName);
    void keepEdits(const PlayListSave &save);
    // The rows' names, by which a held row action finds its row again.
    QStringList playListNames() const;
    QStringList videoNames() const;
    QStringList multiListNames() const;

    Ui::Page_PlayList *ui = nullptr;
    Dialog *mDialog = nullptr;
    QWidget *mParentWindow = nullptr;
    QHash<QString, PlayListSave> mPendingSaves; // by the name the upload reports
    // Off from the start of a connection attempt until the next device is
    // shown or an upload is started: a report still on its way from the
    // device before must not count for the one shown.
    bool mUploadReportsWanted = true;
    HeldActions mHeld;
};
