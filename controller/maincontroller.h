#pragma once

#include "controllerresult.h"
#include "deviceinfo.h"
#include "devicerequest.h"
#include "devicestateinfo.h"
#include "linkresult.h"
#include "playlistitem.h"
#include "requestqueue.h"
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
    // Why the last connection attempt failed, in a sentence; empty when it
    // did not fail in the connection itself.
    QString connectFailureReason() const;
    const QString &getDeviceVersionList();
    QString getConnectedDeviceName();
    bool is4gDevice();
    // Counts the connection attempts: an action the user began for one
    // device checks it is still the same before it acts.
    quint64 connectionSerial() const { return mConnectionSerial; }
    // From the start of a connection attempt to its result. Meanwhile every
    // command a page sends is refused with ControllerResult::DeviceChanging.
    bool isChangingDevice() const { return mChangingDevice; }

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
    // not after LinkTimings::storeWaitMs() of reading again; ReadBackFailed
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
    // answer the event loop runs, user input included.
    bool isExchangeInProgress() const;
    // The pages' one way to the device: the request runs now when no
    // exchange and no other request is under way, otherwise after them and
    // after the requests held before it, one at a time, in order. A repeat
    // of a held request is held once; past RequestQueue::kMaxHeld it is
    // refused. A new connection attempt drops every held request, telling
    // each that its item is gone.
    RequestQueue::Admission request(DeviceRequest request);
    int heldRequestCount() const { return mRequests.heldCount(); }

signals:
    void deviceSearchResult(QString deviceName);
    void connectToDeviceEnd(int ret);
    void startSendFiles(QStringList fileNames, QString ipAddr, DeviceInfo info);
    void fileSendProgress(QString fileName, int progress, int ret);
    void connectFailed();
    // A connection attempt starts: nothing the pages show of the device
    // before may be acted on from now.
    void connectionAttemptStarted();
    // An upload batch to the device at `address` stopped at a file boundary
    // because another connection was started; `filesLeft` were not sent.
    void uploadStopped(QString address, int filesLeft);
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
    void beginAttempt();
    // True (and logged) while a connection attempt is under way.
    bool refusedWhileChanging(const char *request) const;
    int readPlayListInUse();

    RequestQueue mRequests{[] { return SocketManager::getInstance()->isExchangeInProgress(); }};

    DeviceConnection *mDeviceConnection = nullptr;
    PlayListManager *mPlayListManager = nullptr;
    Configuration *mConfiguration = nullptr;
    QThread *mWorkerThread = nullptr;
    FileSendWorker *mFileSendWorker = nullptr;
    QString mConnectedDeviceName;
    QByteArray mDeviceStateData;
    quint64 mConnectionSerial = 0;
    bool mChangingDevice = false;
};
