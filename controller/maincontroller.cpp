/*
 * A process-wide singleton that sends each page action to the DeviceConnection, PlayListManager or
 * Configuration it owns, and hands uploads to a FileSendWorker in its own thread through the
 * queued startSendFiles signal. A connection attempt starts in beginAttempt, which bumps the
 * serial, raises mChangingDevice, stops handed upload batches and drops held requests; until
 * onDeviceConnectEnd lowers the flag, commands that call refusedWhileChanging send nothing.
 * Command results pass through reportFailure, reportFailureOnly or reportStepFailure, which raise
 * connectFailed() for results other than Ok and Busy (and EmptyList for steps). Held requests run
 * each time SocketManager reports a finished exchange.
 */
#include "maincontroller.h"

#include "configuration.h"
#include "connectresult.h"
#include "controllerresult.h"
#include "deviceconnection.h"
#include "filesendworker.h"
#include "hotspotmode.h"
#include "linkresult.h"
#include "linktimings.h"
#include "linkwaits.h"
#include "playlistfilename.h"
#include "playlistmanager.h"
#include "playlistreadback.h"
#include "playlistresult.h"
#include "settingsresult.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <limits>
#include <memory>

namespace {
// A read is tried at most this many times before it counts as failed.
constexpr int kReadAttempts = 3;
// An idle worker thread leaves its event loop as soon as quit() is seen, so the first wait is
// short.
constexpr int kThreadQuitWaitMs = 500;
// After the first wait an upload may still be finishing its current chunk or
// transcode; it has been asked to stop, so give it a short grace period.
constexpr int kThreadStopGraceMs = 3000;
} // namespace

// A function-local static is built on the first call and destroyed at program exit, and that is
// when the destructor's thread shutdown runs.
MainController *MainController::getInstance()
{
    static MainController instance;
    return &instance;
}

MainController::MainController()
{
    mDeviceConnection = new DeviceConnection;
    mPlayListManager = new PlayListManager;
    mConfiguration = new Configuration;

    connect(mDeviceConnection, &DeviceConnection::searchDeviceResult, this,
            [this](QString deviceName) { emit deviceSearchResult(deviceName); });
    connect(mDeviceConnection, &DeviceConnection::connectToDeviceResult, this,
            &MainController::onDeviceConnectEnd);
    connect(mDeviceConnection, &DeviceConnection::passwordFileProblem, this,
            &MainController::passwordFileProblem);
    // Both connections are to the same signal, and slots run in the order they were connected:
    // exchangeFinished() is emitted again before runHeld() starts the next held request.
    connect(SocketManager::getInstance(), &SocketManager::exchangeFinished, this,
            &MainController::exchangeFinished);
    connect(SocketManager::getInstance(), &SocketManager::exchangeFinished, this,
            [this] { mRequests.runHeld(); });

    mFileSendWorker = new FileSendWorker;
    mWorkerThread = new QThread;
    // From here on the worker belongs to mWorkerThread. startSendFiles reaches sendFiles there as
    // a queued call, and progress and batchStopped come back queued to this object's thread.
    mFileSendWorker->moveToThread(mWorkerThread);
    // These two deleteLater connections are why the destructor tracks both objects with QPointer
    // and not with the raw members.
    connect(mWorkerThread, &QThread::finished, mFileSendWorker, &QObject::deleteLater);
    connect(mWorkerThread, &QThread::finished, mWorkerThread, &QObject::deleteLater);
    connect(this, &MainController::startSendFiles, mFileSendWorker, &FileSendWorker::sendFiles);
    connect(mFileSendWorker, &FileSendWorker::fileSendProgress, this,
            &MainController::onFileSendProgressChanged);
    connect(mFileSendWorker, &FileSendWorker::batchStopped, this, &MainController::uploadStopped);
    mWorkerThread->start(QThread::InheritPriority);
}

MainController::~MainController()
{
    // The thread's finished signal deletes the worker (in the thread, as it
    // ends) and schedules the thread's own deletion; the guards tell which of
    // the two is still left to delete here.
    QPointer<QThread> thread(mWorkerThread);
    QPointer<FileSendWorker> worker(mFileSendWorker);
    // requestInterruption sets the flag that running code in the thread can poll. quit() acts only
    // once control is back in the thread's event loop.
    thread->requestInterruption();
    thread->quit();
    // Waits at most 500 ms, then 3000 ms more: 3.5 s in all before the destructor stops waiting.
    bool stopped = thread->wait(kThreadQuitWaitMs);
    if (!stopped)
        stopped = thread->wait(kThreadStopGraceMs);

    delete mDeviceConnection;
    delete mPlayListManager;
    delete mConfiguration;

    if (stopped) {
        // Deleting a null pointer does nothing, so only an object that deleteLater has not yet
        // destroyed is deleted here.
        delete worker.data();
        delete thread.data();
    } else {
        // Still inside an upload: destroying either would pull them from
        // under the running code. They end on their own when it returns.
        qDebug() << "upload thread still busy at exit, left to finish";
    }
    // Both members are cleared, so nothing later reaches objects that may still be running in the
    // thread.
    mFileSendWorker = nullptr;
    mWorkerThread = nullptr;
}

// --- Connection -------------------------------------------------------------

int MainController::searchDevice()
{
    // Unlike the commands below, a search is not refused during a connection attempt.
    return mDeviceConnection->searchDevice();
}

// The previous device's rows and switches are no longer what a click
// acts on: the pages let go of them before the old connection is closed.
void MainController::beginAttempt()
{
    // The serial is bumped before the signal, so handlers of connectionAttemptStarted already read
    // the new value.
    ++mConnectionSerial;
    mChangingDevice = true;
    // Thread-safe: the batches running or waiting end at their next file.
    mFileSendWorker->stopHandedBatches();
    // No request held for the old device may run against the one being connected.
    mRequests.dropAll();
    emit connectionAttemptStarted();
}

bool MainController::refusedWhileChanging(const char *request) const
{
    if (!mChangingDevice)
        return false;
    qDebug().nospace() << request << ": a connection attempt is under way, refused";
    return true;
}

void MainController::connectToDeviceInNormalMode(const QString &model)
{
    beginAttempt();
    // This returns at once. The result arrives later through connectToDeviceResult in
    // onDeviceConnectEnd, and the changing flag stays up until then.
    mDeviceConnection->connectToDeviceInNormalMode(model);
}

void MainController::connectToDeviceInNetMode(const QString &ip, const QString &model)
{
    beginAttempt();
    mDeviceConnection->connectToDeviceInNetMode(ip, model);
}

int MainController::connectToDeviceBySeachedResult(QString deviceName)
{
    beginAttempt();
    const int ret = mDeviceConnection->connectToDeviceBySearchedResult(deviceName);
    // The name is recorded only when the attempt started. Normal-mode and net-mode connects leave
    // the previous name in place.
    if (ret == ConnectResult::Started)
        mConnectedDeviceName = deviceName;
    return ret;
}

int MainController::deviceWorkingMode()
{
    return mDeviceConnection->deviceWorkingMode();
}

int MainController::sendPassword(QString password)
{
    // A password starts a new attempt too: held requests are dropped and the flag is raised as for
    // a connect.
    beginAttempt();
    return mDeviceConnection->sendPassword(password);
}

bool MainController::isDeviceConnected()
{
    return mDeviceConnection->isDeviceConnected();
}

QString MainController::connectFailureReason() const
{
    return mDeviceConnection->lastFailureReason();
}

const QString &MainController::getDeviceVersionList()
{
    return mDeviceConnection->getDeviceVersionList();
}

QString MainController::getConnectedDeviceName()
{
    return mConnectedDeviceName;
}

bool MainController::is4gDevice()
{
    return mDeviceConnection->getDeviceInfo().is4gDevice();
}

void MainController::onDeviceConnectEnd(int ret)
{
    if (ret == ConnectResult::Connected) {
        // Requests are dropped both before and after the reads. The reads run exchanges during
        // which the event loop takes user input, so anything queued meanwhile was aimed at lists
        // not yet read.
        mRequests.dropAll();
        int attempt = 0;
        // For example, fail, fail, Ok leaves attempt at 2 and the result stays Connected. Three
        // failures, Busy included, leave 3 and give ListsUnreadable. The && stops a fourth read.
        while (attempt < kReadAttempts && readPlayListInUse() != ControllerResult::Ok)
            ++attempt;
        if (attempt == kReadAttempts)
            ret = ConnectResult::ListsUnreadable;
        mRequests.dropAll();
    }
    // The flag is lowered for every result, failed or not, and before the signal, so handlers of
    // connectToDeviceEnd may send commands at once.
    mChangingDevice = false;
    emit connectToDeviceEnd(ret);
}

int MainController::refreshPlayList()
{
    if (refusedWhileChanging("refreshPlayList"))
        return ControllerResult::DeviceChanging;
    return readPlayListInUse();
}

// A step refused as busy says nothing about the device: Busy, not Failed.
int MainController::readPlayListInUse()
{
    // Busy keeps its own code, and any other failed step becomes RefreshFailed. The reads go name,
    // data, state, and the first failure stops the rest.
    const auto failed = [](int ret, const char *line) {
        qDebug() << line;
        return ret == ExchangeResult::Busy ? int(ControllerResult::Busy)
                                           : int(ControllerResult::RefreshFailed);
    };
    QByteArray nameData;
    int ret = mDeviceConnection->getUsingPlayListName(nameData);
    if (ret != ExchangeResult::Ok)
        return failed(ret, "get using playlist name failed!");
    QByteArray playListData;
    ret = mDeviceConnection->getPlaylistData(playListData);
    if (ret != ExchangeResult::Ok)
        return failed(ret, "get playlist data failed!");
    // This read also refreshes the cached record that getDeviceStateInfo parses later.
    ret = mDeviceConnection->getDeviceStateData(mDeviceStateData);
    if (ret != ExchangeResult::Ok)
        return failed(ret, "get device data failed!");
    // Even when the update fails, the state record just read stays cached.
    if (mPlayListManager->updatePlayList(nameData, playListData, mDeviceStateData) !=
        PlayListResult::Ok) {
        qDebug() << "update playlist failed!";
        return ControllerResult::RefreshFailed;
    }
    return ControllerResult::Ok;
}

QString MainController::passwordFileProblemText() const
{
    return mDeviceConnection->passwordFileProblemText();
}

int MainController::test_getlogFile()
{
    return mDeviceConnection->test_getLogFile();
}

void MainController::sendTestInstruction()
{
    mPlayListManager->sendTestInstruction();
}

// --- Playlists and player ---------------------------------------------------

// A request refused because another exchange was running says nothing
// about the device.
int MainController::reportFailure(int ret)
{
    // Ok and Busy pass through silently. Any other result raises connectFailed() and is still
    // returned to the caller unchanged.
    if (ret != ExchangeResult::Ok && ret != ExchangeResult::Busy)
        emit connectFailed();
    return ret;
}

// The player commands report failure only through connectFailed(); their
// callers always get Ok.
int MainController::reportFailureOnly(int ret)
{
    reportFailure(ret);
    return ControllerResult::Ok;
}

bool MainController::isExchangeInProgress() const
{
    return SocketManager::getInstance()->isExchangeInProgress();
}

RequestQueue::Admission MainController::request(DeviceRequest request)
{
    return mRequests.submit(std::move(request));
}

int MainController::getPlayListIndex(signed char &index)
{
    return mPlayListManager->getPlayListIndex(index);
}

void MainController::getUsingPlayList(QString &name, QList<PlayListItem> &items, int &playingIndex)
{
    mPlayListManager->getUsingPlayList(name, items, playingIndex);
}

int MainController::getPlayerState()
{
    return mPlayListManager->getPlayerState();
}

bool MainController::isDeviceSwitchOn()
{
    return mPlayListManager->isDeviceSwitchOn();
}

int MainController::setUsingPlayList(const signed char &index)
{
    if (refusedWhileChanging("setUsingPlayList"))
        return ControllerResult::DeviceChanging;
    // The playlist and switch commands return the manager's own result, so a page can tell Busy
    // and failures apart. The player commands below use reportFailureOnly and always see Ok.
    return reportFailure(mPlayListManager->setUsingPlayList(index));
}

int MainController::deletePlayList(const signed char &index)
{
    if (refusedWhileChanging("deletePlayList"))
        return ControllerResult::DeviceChanging;
    return reportFailure(mPlayListManager->deletePlayList(index));
}

int MainController::setDeviceSwitch(bool on)
{
    if (refusedWhileChanging("setDeviceSwitch"))
        return ControllerResult::DeviceChanging;
    return reportFailure(mPlayListManager->setDeviceSwitch(on));
}

int MainController::clearPlayList()
{
    if (refusedWhileChanging("clearPlayList"))
        return ControllerResult::DeviceChanging;
    return reportFailure(mPlayListManager->clearPlayList());
}

int MainController::clearVideoList()
{
    if (refusedWhileChanging("clearVideoList"))
        return ControllerResult::DeviceChanging;
    return reportFailure(mPlayListManager->clearVideoList());
}

int MainController::pausePlayer()
{
    if (refusedWhileChanging("pausePlayer"))
        return ControllerResult::DeviceChanging;
    return reportFailureOnly(mPlayListManager->pausePlayer());
}

int MainController::continuePlayer()
{
    if (refusedWhileChanging("continuePlayer"))
        return ControllerResult::DeviceChanging;
    return reportFailureOnly(mPlayListManager->continuePlayer());
}

int MainController::switchOnPlayer()
{
    if (refusedWhileChanging("switchOnPlayer"))
        return ControllerResult::DeviceChanging;
    return reportFailureOnly(mPlayListManager->switchOnPlayer());
}

int MainController::switchOffPlayer()
{
    if (refusedWhileChanging("switchOffPlayer"))
        return ControllerResult::DeviceChanging;
    return reportFailureOnly(mPlayListManager->switchOffPlayer());
}

int MainController::playSpecificItem(int index)
{
    if (refusedWhileChanging("playSpecificItem"))
        return ControllerResult::DeviceChanging;
    return reportFailureOnly(mPlayListManager->playSpecificItem(index));
}

// Nothing to step to (an empty playlist in use) or refused as busy: nothing
// was sent and nothing failed, so no notice, and the page must not resume
// the player either.
int MainController::reportStepFailure(int ret)
{
    // For example, EmptyList or Busy are returned as they are. Any other value, failure or
    // success, goes through reportFailureOnly and comes back as Ok.
    return ret == PlayListResult::EmptyList || ret == ExchangeResult::Busy ? ret
                                                                           : reportFailureOnly(ret);
}

int MainController::playPrevPlayItem(int &index)
{
    if (refusedWhileChanging("playPrevPlayItem"))
        return ControllerResult::DeviceChanging;
    return reportStepFailure(mPlayListManager->playPrevPlayItem(index));
}

int MainController::playNextPlayItem(int &index)
{
    if (refusedWhileChanging("playNextPlayItem"))
        return ControllerResult::DeviceChanging;
    return reportStepFailure(mPlayListManager->playNextPlayItem(index));
}

int MainController::deletePlayItem(int index, bool videoFile)
{
    if (refusedWhileChanging("deletePlayItem"))
        return ControllerResult::DeviceChanging;
    return reportFailureOnly(mPlayListManager->deletePlayItem(index, videoFile));
}

int MainController::readPlayList(const signed char &index, QList<PlayListItem> &items)
{
    // Returned only if no attempt were made.
    int ret = PlayListResult::NoAnswer;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        ret = mPlayListManager->getPlayList(index, items);
        // Ok and Busy end the retries at once. Otherwise the third failure's result is returned.
        if (ret == PlayListResult::Ok || ret == ExchangeResult::Busy)
            return ret;
    }
    return ret;
}

void MainController::getPlayList(const signed char &index, QList<PlayListItem> &items)
{
    // A refusal returns with items untouched and no notice.
    if (refusedWhileChanging("getPlayList"))
        return;
    const int ret = readPlayList(index, items);
    // A failed read reaches the page only as connectFailed(). A busy link is not reported at all.
    if (ret == PlayListResult::Ok || ret == ExchangeResult::Busy)
        return;
    qDebug() << "get playlist emit connect failed!";
    emit connectFailed();
}

void MainController::getVideoList(QList<VideoItem> &videos)
{
    if (refusedWhileChanging("getVideoList"))
        return;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        const int ret = mPlayListManager->getVideoList(videos);
        // Same rule as getPlayList: three results other than Ok and Busy raise connectFailed().
        if (ret == PlayListResult::Ok || ret == ExchangeResult::Busy)
            return;
    }
    emit connectFailed();
}

void MainController::getMultiList(QStringList &names)
{
    if (refusedWhileChanging("getMultiList"))
        return;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        QByteArray data;
        const int ret = mDeviceConnection->getMultiListsData(data);
        if (ret == ExchangeResult::Busy)
            return;
        // An Ok answer that parses to no names counts as a failed attempt here, so three such
        // answers raise connectFailed(). readBackOnce instead treats an empty list as "not stored
        // yet".
        if (ret == ExchangeResult::Ok) {
            names = mPlayListManager->parseMultiListsData(data);
            if (!names.isEmpty())
                return;
        }
    }
    emit connectFailed();
}

// --- Uploads ----------------------------------------------------------------

void MainController::addPlayFile(QStringList &fileNames)
{
    if (refusedWhileChanging("addPlayFile"))
        return;
    // The device info and address are taken now and copied into the queued call, so the batch
    // targets the device connected when it was handed.
    const DeviceInfo info = mDeviceConnection->getDeviceInfo();
    // This is noted in this thread, before the queued sendFiles call can reach the worker thread.
    mFileSendWorker->noteBatchHanded();
    emit startSendFiles(fileNames, mDeviceConnection->getDeviceIpAddress(), info);
}

int MainController::savePlayListFile(const QString &fileName, const QList<PlayListItem> &items)
{
    if (refusedWhileChanging("savePlayListFile"))
        return ControllerResult::DeviceChanging;
    // Playlist files are always written in the working directory.
    const QString localName = PlayListFileName::sentName(fileName);
    const int ret = mPlayListManager->savePlayListFile(localName, items);
    if (ret != PlayListResult::Ok)
        return ret;
    const DeviceInfo info = mDeviceConnection->getDeviceInfo();
    mFileSendWorker->noteBatchHanded();
    // The local name is what goes out. checkPlayListTaken later matches it through the same
    // sentName mapping.
    emit startSendFiles(QStringList{localName}, mDeviceConnection->getDeviceIpAddress(), info);
    return ControllerResult::Ok;
}

int MainController::checkPlayListTaken(const QString &fileName, const QList<PlayListItem> &items,
                                       QStringList &names)
{
    // The device does not acknowledge playlist files: only reading the list
    // back tells whether it stored what was sent, and it may store it a
    // moment after the transfer has ended.
    const QList<PlayListItem> sent = mPlayListManager->asReadBack(items);
    const QDeadlineTimer deadline(LinkTimings::storeWaitMs());
    for (;;) {
        const int ret = readBackOnce(PlayListFileName::sentName(fileName), sent, names);
        // Only NotTaken is read again. Ok, Busy and ReadBackFailed return at once, and so does
        // NotTaken once the deadline has passed.
        if (ret != ControllerResult::NotTaken || deadline.hasExpired())
            return ret;
        // The events keep flowing; what the user does meanwhile is held
        // until this check is over.
        if (!LinkWaits::runEventsFor(
                std::min({PlayListReadBack::kPauseMs, LinkTimings::storeWaitMs() / 10 + 1,
                          LinkWaits::remainingMs(deadline)})))
            return ret;
    }
}

int MainController::readBackOnce(const QString &sent, const QList<PlayListItem> &items,
                                 QStringList &names)
{
    // names is cleared first, so a busy or failed read leaves it empty and not holding an earlier
    // round's list.
    names.clear();
    int ret = ExchangeResult::NoAnswer;
    QByteArray data;
    // The loop stops at the first Ok. Busy leaves at once and is not counted as a failure.
    for (int attempt = 0; attempt < kReadAttempts && ret != ExchangeResult::Ok; ++attempt) {
        ret = mDeviceConnection->getMultiListsData(data);
        if (ret == ExchangeResult::Busy)
            return ControllerResult::Busy;
    }
    if (ret != ExchangeResult::Ok) {
        emit connectFailed();
        return ControllerResult::ReadBackFailed;
    }
    // A device that answers with no playlist at all has not stored it (yet).
    names = mPlayListManager->parseMultiListsData(data);
    int index = -1;
    // Both sides go through sentName, so they are compared in the same form, and the first match
    // wins.
    for (int i = 0; i < names.size() && index < 0; ++i) {
        if (PlayListFileName::sentName(names.at(i)) == sent)
            index = i;
    }
    // readPlayList takes a signed char, so a playlist found past position 127 cannot be read back
    // and counts as not taken.
    if (index < 0 || index > std::numeric_limits<signed char>::max()) {
        qDebug() << "saved playlist not among the device's playlists";
        return ControllerResult::NotTaken;
    }
    QList<PlayListItem> onDevice;
    ret = readPlayList(static_cast<signed char>(index), onDevice);
    if (ret == ExchangeResult::Busy)
        return ControllerResult::Busy;
    // Three failed reads of the matched playlist mean the link is treated as lost, not the file as
    // untaken.
    if (ret != PlayListResult::Ok) {
        emit connectFailed();
        return ControllerResult::ReadBackFailed;
    }
    if (!PlayListReadBack::matches(onDevice, items)) {
        qDebug() << "saved playlist differs on the device";
        return ControllerResult::NotTaken;
    }
    return ControllerResult::Ok;
}

void MainController::onFileSendProgressChanged(QString fileName, int progress, int ret)
{
    qDebug() << "onFileSendProgressChanged progress: " << progress << "ret: " << ret;
    // This runs in this object's thread, delivered by the queued connection from the worker.
    emit fileSendProgress(fileName, progress, ret);
}

// --- Settings ---------------------------------------------------------------

DeviceStateInfo *MainController::getDeviceStateInfo(bool refresh)
{
    // The cached record is used again unless refresh is asked or nothing has been read yet. During
    // a connection attempt no read is sent, and the cached record, possibly empty, is parsed.
    if ((refresh || mDeviceStateData.isEmpty()) && !refusedWhileChanging("getDeviceStateInfo")) {
        const int ret = mDeviceConnection->getDeviceStateData(mDeviceStateData);
        // The page is filled from the last record read; a failed read keeps
        // it, and the next command or refresh tells the user of a lost device.
        if (ret != ExchangeResult::Ok)
            qDebug() << "device state not read, result" << ret << "- showing the last record";
    }
    // The record is parsed on every call, whether or not it was just read.
    mConfiguration->parseDeviceStateData(mDeviceStateData);
    return mConfiguration->getDeviceStateInfo();
}

int MainController::adjustLightValue(char value)
{
    if (refusedWhileChanging("adjustLightValue"))
        return ControllerResult::DeviceChanging;
    // Like the other setters: DeviceChanging during an attempt, otherwise Configuration's result,
    // with connectFailed() raised for anything but Ok and Busy.
    return reportFailure(mConfiguration->adjustLightValue(value));
}

int MainController::setAutoStartSwitch(bool on)
{
    if (refusedWhileChanging("setAutoStartSwitch"))
        return ControllerResult::DeviceChanging;
    return reportFailure(mConfiguration->setAutoStartSwitch(on));
}

int MainController::setBreathLightSwitch(bool on)
{
    if (refusedWhileChanging("setBreathLightSwitch"))
        return ControllerResult::DeviceChanging;
    return reportFailure(mConfiguration->setBreathLightSwitch(on));
}

int MainController::setClockTime(bool on, const QString &startTime, const QString &endTime)
{
    if (refusedWhileChanging("setClockTime"))
        return ControllerResult::DeviceChanging;
    return reportFailure(mConfiguration->setClockTime(on, startTime, endTime));
}

int MainController::adjustAngleValue(int angle)
{
    if (refusedWhileChanging("adjustAngleValue"))
        return ControllerResult::DeviceChanging;
    return reportFailure(mConfiguration->adjustAngleValue(angle));
}

int MainController::setDeviceSTAMode(QString ssid, QString password, const ServerType &server)
{
    if (refusedWhileChanging("setDeviceSTAMode"))
        return ControllerResult::DeviceChanging;
    // Three steps run in order: hotspot, station mode, server. Busy at either of the first two
    // returns Busy. Otherwise only the station mode step decides the result.
    const int hotspotRet = mConfiguration->setHotspot(HotspotMode::BeforeStation);
    if (hotspotRet == SettingsResult::Busy)
        return ControllerResult::Busy;
    // The station mode command that follows tells whether the device is
    // still reachable.
    if (hotspotRet != SettingsResult::Ok)
        qDebug() << "hotspot not prepared for station mode, result" << hotspotRet;
    const int ret = mConfiguration->setDeviceOnSTAMode(ssid, password);
    if (ret == SettingsResult::Busy)
        return ControllerResult::Busy;
    if (ret != SettingsResult::Ok) {
        emit connectFailed();
        return ControllerResult::StationModeFailed;
    }
    // The device is leaving for the other network, so this exchange may go
    // unanswered; the server can be chosen again once it is reached there.
    const int serverRet = mConfiguration->setServer(server);
    if (serverRet != SettingsResult::Ok)
        qDebug() << "server not set after station mode, result" << serverRet;
    return ControllerResult::Ok;
}

int MainController::setDeviceAPMode()
{
    if (refusedWhileChanging("setDeviceAPMode"))
        return ControllerResult::DeviceChanging;
    // Unlike station mode, the AP switch is a single command whose result goes straight back
    // through reportFailure.
    return reportFailure(mConfiguration->setDeviceOnAPMode());
}

int MainController::setServer(const ServerType &server)
{
    if (refusedWhileChanging("setServer"))
        return ControllerResult::DeviceChanging;
    return reportFailure(mConfiguration->setServer(server));
}

int MainController::setHotspot(int mode)
{
    if (refusedWhileChanging("setHotspot"))
        return ControllerResult::DeviceChanging;
    return reportFailure(mConfiguration->setHotspot(mode));
}

int MainController::setHotspotKey(const QString &key)
{
    if (refusedWhileChanging("setHotspotKey"))
        return ControllerResult::DeviceChanging;
    return reportFailure(mConfiguration->setHotspotKey(key));
}

int MainController::setMobileData(bool on)
{
    if (refusedWhileChanging("setMobileData"))
        return ControllerResult::DeviceChanging;
    // Same pattern as the other setters: any result but Ok and Busy also raises connectFailed().
    return reportFailure(mConfiguration->setMobileData(on));
}
