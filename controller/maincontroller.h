#pragma once

#include "controllerresult.h"
#include "deviceinfo.h"
#include "devicestateinfo.h"
#include "linkresult.h"
#include "playlistitem.h"
#include "servertype.h"
#include "socketmanager.h"
#include "videoitem.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class Configuration;
class DeviceConnection;
class FileSendWorker;
class PlayListManager;
class QThread;

// The one facade the pages call for every device operation.
class MainController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(MainController)

public:
    static MainController *getInstance();
    ~MainController() override;

    // Connection.
    int searchDevice();
    void connectToDeviceInNormalMode(const QString &model);
    void connectToDeviceInNetMode(const QString &ip, const QString &model);
    int connectToDeviceBySeachedResult(QString deviceName);
    int deviceWorkingMode();
    int sendPassword(QString password);
    bool isDeviceConnected();
    const QString &getDeviceVersionList();
    QString getConnectedDeviceName();
    bool is4gDevice();

    // Playlists and player.
    int getPlayListIndex(signed char &index);
    void getUsingPlayList(QString &name, QList<PlayListItem> &items, int &playingIndex);
    int getPlayerState();
    bool isDeviceSwitchOn();
    int setUsingPlayList(const signed char &index);
    int deletePlayList(const signed char &index);
    int setDeviceSwitch(bool on);
    int clearPlayList();
    int clearVideoList();
    int pausePlayer();
    int continuePlayer();
    int switchOnPlayer();
    int switchOffPlayer();
    int playSpecificItem(int index);
    int playPrevPlayItem(int &index);
    int playNextPlayItem(int &index);
    int deletePlayItem(int index, bool videoFile);
    void getPlayList(const signed char &index, QList<PlayListItem> &items);
    void getVideoList(QList<VideoItem> &videos);
    void getMultiList(QStringList &names);
    int refreshPlayList();
    int test_getlogFile();
    // Why "password.txt" was last left unused (a link, locked, not
    // written), as a sentence for the user; empty when it never was. Later
    // ones come through passwordFileProblem().
    QString passwordFileProblemText() const;
    void sendTestInstruction();

    // Uploads.
    void addPlayFile(QStringList &fileNames);
    // ControllerResult::Ok when written and handed to the upload; otherwise
    // the writer's PlayListResult (NotWritten: name refused or write failed;
    // NoFileName: no name) and nothing is sent.
    int savePlayListFile(const QString &fileName, const QList<PlayListItem> &items);
    // After a playlist file's upload has ended: Ok when the device lists it
    // and reads it back with the names and cycles of `items` (the size texts
    // are the device's own); ControllerResult::NotTaken when it still does
    // not after PlayListReadBack::kRetryForMs of reading again; ReadBackFailed
    // when a read failed (connectFailed() raised); Busy when another exchange
    // ran. `names` gets the device's playlists as last read. The window and
    // orvane-cli both judge a saved playlist by this.
    int checkPlayListTaken(const QString &fileName, const QList<PlayListItem> &items,
                           QStringList &names);

    // Settings.
    DeviceStateInfo *getDeviceStateInfo(bool refresh);
    int adjustLightValue(char value);
    int setAutoStartSwitch(bool on);
    int setBreathLightSwitch(bool on);
    int setClockTime(bool on, const QString &startTime, const QString &endTime);
    int adjustAngleValue(int angle);
    int setDeviceSTAMode(QString ssid, QString password, const ServerType &server);
    int setDeviceAPMode();
    int setServer(const ServerType &server);
    int setHotspot(int mode);
    int setHotspotKey(const QString &key);
    int setMobileData(bool on);

    // Control exchanges. Only one runs at a time; while it waits for its
    // answer the event loop runs, user input included. A device request made
    // by an event handled during that time returns ControllerResult::Busy
    // at once, sends nothing and raises no connectFailed().
    bool isExchangeInProgress() const;
    // Runs job now when no exchange and no other job is under way, otherwise
    // once, on this thread, after them and after the jobs queued before it:
    // one job at a time, in order. Dropped if context is destroyed first, and
    // when a new connection is made before it ran.
    void callWhenIdle(QObject *context, std::function<void()> job);

signals:
    void deviceSearchResult(QString deviceName);
    void connectToDeviceEnd(int ret);
    void startSendFiles(QStringList fileNames, QString ipAddr, DeviceInfo info);
    void fileSendProgress(QString fileName, int progress, int ret);
    void connectFailed();
    // The control connection is free again after an exchange.
    void exchangeFinished();
    void passwordFileProblem(QString problem);

private slots:
    void onDeviceConnectEnd(int ret);
    void onFileSendProgressChanged(QString fileName, int progress, int ret);

private:
    MainController();
    // One read-back of checkPlayListTaken; `items` as decoded from an answer.
    int readBackOnce(const QString &sent, const QList<PlayListItem> &items, QStringList &names);
    // Emits connectFailed() for a non-zero result; returns it.
    int reportFailure(int ret);
    // The same, and returns Ok whatever the result.
    int reportFailureOnly(int ret);
    // Previous or next: the same, but an empty list or a busy link is
    // passed on as it is.
    int reportStepFailure(int ret);
    // Reads playlist `index`, with retries; the last result.
    int readPlayList(const signed char &index, QList<PlayListItem> &items);
    void runIdleJobs();
    void dropIdleJobs();

    struct IdleJob
    {
        QPointer<QObject> context;
        std::function<void()> job;
    };
    QList<IdleJob> mIdleJobs;
    bool mRunningIdleJobs = false;

    DeviceConnection *mDeviceConnection = nullptr;
    PlayListManager *mPlayListManager = nullptr;
    Configuration *mConfiguration = nullptr;
    QThread *mWorkerThread = nullptr;
    FileSendWorker *mFileSendWorker = nullptr;
    QString mConnectedDeviceName;
    QByteArray mDeviceStateData;
};
