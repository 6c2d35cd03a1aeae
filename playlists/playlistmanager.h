#pragma once

#include "playerstate.h"
#include "playlistitem.h"
#include "videoitem.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// Player and playlist commands, the decoders of the device's list answers,
// and what the client knows of the player.
class PlayListManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(PlayListManager)

public:
    explicit PlayListManager(QObject *parent = nullptr);

    // Decoders.
    QStringList parseMultiListsData(const QByteArray &data);
    void parsePlayListName(const QByteArray &nameData, QString &name);
    int parsePlayListData(const QByteArray &playListData, QList<PlayListItem> &items);
    int parseVideoListData(const QByteArray &data, QList<VideoItem> &videos);
    void parseDeviceStateData(const QByteArray &deviceStateData);

    // Commands.
    int setUsingPlayList(const signed char &index);
    int deletePlayList(signed char index);
    int setDeviceSwitch(bool on);
    int switchOnPlayer();
    int switchOffPlayer();
    int pausePlayer();
    int continuePlayer();
    int getPlayingItemIndex(int &index);
    // The index in a GetUsingPlayList answer (one signed byte, or two bytes
    // big-endian); PlayListResult::BadAnswer for any other length.
    static int playingIndexFromAnswer(const QByteArray &answer, int &index);
    int playSpecificItem(int index);
    int playPrevPlayItem(int &index);
    int playNextPlayItem(int &index);
    int deletePlayItem(int index, bool videoFile);
    int clearPlayList();
    int clearVideoList();
    int getPlayList(const signed char &index, QList<PlayListItem> &items);
    int getVideoList(QList<VideoItem> &videos);
    void getUsingPlayList(QString &name, QList<PlayListItem> &items, int &playingIndex);
    int getPlayListIndex(signed char &index);
    int getPlayerState() const { return mPlayerState; }
    bool isDeviceSwitchOn() const { return mDeviceSwitchOn; }
    void sendTestInstruction() {}

    // Playlist files.
    int writePlayListToFile(const QList<PlayListItem> &items, const QString &fileName);
    int writePlayListToFile(const QByteArray &data, const QString &fileName);
    int savePlayListFile(const QString &fileName, const QList<PlayListItem> &items);
    // What the device answers for a playlist file written from `items`, once
    // decoded: a name or size with a comma reads back otherwise.
    QList<PlayListItem> asReadBack(const QList<PlayListItem> &items);
    int updatePlayList(const QByteArray &nameData, const QByteArray &playListData,
                       const QByteArray &deviceStateData);

private:
    static QByteArray playListFileText(const QList<PlayListItem> &items);

    int mPlayingItemIndex = 0;
    signed char mUsingPlayListIndex = -1;
    QString mUsingPlayListName;
    QList<PlayListItem> mPlayListItems;
    int mPlayerState = PlayerState::Playing;
    bool mDeviceSwitchOn = true;
};
