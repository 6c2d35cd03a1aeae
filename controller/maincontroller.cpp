#include "maincontroller.h"

#include "configuration.h"
#include "connectresult.h"
#include "controllerresult.h"
#include "deviceconnection.h"
#include "filesendworker.h"
#include "hotspotmode.h"
#include "linkresult.h"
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
constexpr int kReadAttempts = 3;
constexpr int kThreadQuitWaitMs = 500;
// After the first wait an upload may still be finishing its current chunk or
// transcode; it has been asked to stop, so give it a short grace period.
constexpr int kThreadStopGraceMs = 3000;
} // namespace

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
    connect(SocketManager::getInstance(), &SocketManager::exchangeFinished, this,
            &MainController::exchangeFinished);
    connect(SocketManager::getInstance(), &SocketManager::exchangeFinished, this,
            &MainController::runIdleJobs);

    mFileSendWorker = new FileSendWorker;
    mWorkerThread = new QThread;
    mFileSendWorker->moveToThread(mWorkerThread);
    connect(mWorkerThread, &QThread::finished, mFileSendWorker, &QObject::deleteLater);
    connect(mWorkerThread, &QThread::finished, mWorkerThread, &QObject::deleteLater);
    connect(this, &MainController::startSendFiles, mFileSendWorker, &FileSendWorker::sendFiles);
    connect(mFileSendWorker, &FileSendWorker::fileSendProgress, this,
            &MainController::onFileSendProgressChanged);
    mWorkerThread->start(QThread::InheritPriority);
}

MainController::~MainController()
{
    // The thread's finished signal deletes the worker (in the thread, as it
    // ends) and schedules the thread's own deletion; the guards tell which of
    // the two is still left to delete here.
    QPointer<QThread> thread(mWorkerThread);
    QPointer<FileSendWorker> worker(mFileSendWorker);
    thread->requestInterruption();
    thread->quit();
    bool stopped = thread->wait(kThreadQuitWaitMs);
    if (!stopped)
        stopped = thread->wait(kThreadStopGraceMs);

    delete mDeviceConnection;
    delete mPlayListManager;
    delete mConfiguration;

    if (stopped) {
        delete worker.data();
        delete thread.data();
    } else {
        // Still inside an upload: destroying either would pull them from
        // under the running code. They end on their own when it returns.
        qDebug() << "upload thread still busy at exit, left to finish";
    }
    mFileSendWorker = nullptr;
    mWorkerThread = nullptr;
}

// --- Connection -------------------------------------------------------------

int MainController::searchDevice()
{
    return mDeviceConnection->searchDevice();
}

void MainController::connectToDeviceInNormalMode(const QString &model)
{
    mDeviceConnection->connectToDeviceInNormalMode(model);
}

void MainController::connectToDeviceInNetMode(const QString &ip, const QString &model)
{
    mDeviceConnection->connectToDeviceInNetMode(ip, model);
}

int MainController::connectToDeviceBySeachedResult(QString deviceName)
{
    const int ret = mDeviceConnection->connectToDeviceBySearchedResult(deviceName);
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
    return mDeviceConnection->sendPassword(password);
}

bool MainController::isDeviceConnected()
{
    return mDeviceConnection->isDeviceConnected();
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
        dropIdleJobs();
        int attempt = 0;
        while (attempt < kReadAttempts && refreshPlayList() != ControllerResult::Ok)
            ++attempt;
        if (attempt == kReadAttempts)
            ret = ConnectResult::ListsUnreadable;
        dropIdleJobs();
    }
    emit connectToDeviceEnd(ret);
}

// A step refused as busy says nothing about the device: Busy, not Failed.
int MainController::refreshPlayList()
{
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
    ret = mDeviceConnection->getDeviceStateData(mDeviceStateData);
    if (ret != ExchangeResult::Ok)
        return failed(ret, "get device data failed!");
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

void MainController::callWhenIdle(QObject *context, std::function<void()> job)
{
    mIdleJobs.append({QPointer<QObject>(context), std::move(job)});
    // Otherwise exchangeFinished() runs it, or the job now running does.
    if (!isExchangeInProgress())
        runIdleJobs();
}

// What was held for the device connected before is not for this one: a
// row found by its name there could be another item here.
void MainController::dropIdleJobs()
{
    if (!mIdleJobs.isEmpty())
        qDebug() << "new connection: dropped" << mIdleJobs.size() << "held actions";
    mIdleJobs.clear();
}

// In order, one at a time: a job that waits in a dialog holds the next ones
// back, and a job's own exchanges end before the next job starts.
void MainController::runIdleJobs()
{
    if (mRunningIdleJobs)
        return;
    mRunningIdleJobs = true;
    while (!mIdleJobs.isEmpty() && !isExchangeInProgress()) {
        const IdleJob next = mIdleJobs.takeFirst();
        if (next.context)
            next.job();
    }
    mRunningIdleJobs = false;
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
    return reportFailure(mPlayListManager->setUsingPlayList(index));
}

int MainController::deletePlayList(const signed char &index)
{
    return reportFailure(mPlayListManager->deletePlayList(index));
}

int MainController::setDeviceSwitch(bool on)
{
    return reportFailure(mPlayListManager->setDeviceSwitch(on));
}

int MainController::clearPlayList()
{
    return reportFailure(mPlayListManager->clearPlayList());
}

int MainController::clearVideoList()
{
    return reportFailure(mPlayListManager->clearVideoList());
}

int MainController::pausePlayer()
{
    return reportFailureOnly(mPlayListManager->pausePlayer());
}

int MainController::continuePlayer()
{
    return reportFailureOnly(mPlayListManager->continuePlayer());
}

int MainController::switchOnPlayer()
{
    return reportFailureOnly(mPlayListManager->switchOnPlayer());
}

int MainController::switchOffPlayer()
{
    return reportFailureOnly(mPlayListManager->switchOffPlayer());
}

int MainController::playSpecificItem(int index)
{
    return reportFailureOnly(mPlayListManager->playSpecificItem(index));
}

// Nothing to step to (an empty playlist in use) or refused as busy: nothing
// was sent and nothing failed, so no notice, and the page must not resume
// the player either.
int MainController::reportStepFailure(int ret)
{
    return ret == PlayListResult::EmptyList || ret == ExchangeResult::Busy ? ret
                                                                           : reportFailureOnly(ret);
}

int MainController::playPrevPlayItem(int &index)
{
    return reportStepFailure(mPlayListManager->playPrevPlayItem(index));
}

int MainController::playNextPlayItem(int &index)
{
    return reportStepFailure(mPlayListManager->playNextPlayItem(index));
}

int MainController::deletePlayItem(int index, bool videoFile)
{
    return reportFailureOnly(mPlayListManager->deletePlayItem(index, videoFile));
}

int MainController::readPlayList(const signed char &index, QList<PlayListItem> &items)
{
    int ret = PlayListResult::NoAnswer;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        ret = mPlayListManager->getPlayList(index, items);
        if (ret == PlayListResult::Ok || ret == ExchangeResult::Busy)
            return ret;
    }
    return ret;
}

void MainController::getPlayList(const signed char &index, QList<PlayListItem> &items)
{
    const int ret = readPlayList(index, items);
    if (ret == PlayListResult::Ok || ret == ExchangeResult::Busy)
        return;
    qDebug() << "get playlist emit connect failed!";
    emit connectFailed();
}

void MainController::getVideoList(QList<VideoItem> &videos)
{
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        const int ret = mPlayListManager->getVideoList(videos);
        if (ret == PlayListResult::Ok || ret == ExchangeResult::Busy)
            return;
    }
    emit connectFailed();
}

void MainController::getMultiList(QStringList &names)
{
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        QByteArray data;
        const int ret = mDeviceConnection->getMultiListsData(data);
        if (ret == ExchangeResult::Busy)
            return;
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
    const DeviceInfo info = mDeviceConnection->getDeviceInfo();
    emit startSendFiles(fileNames, mDeviceConnection->getDeviceIpAddress(), info);
}

int MainController::savePlayListFile(const QString &fileName, const QList<PlayListItem> &items)
{
    // Playlist files are always written in the working directory.
    const QString localName = PlayListFileName::sentName(fileName);
    const int ret = mPlayListManager->savePlayListFile(localName, items);
    if (ret != PlayListResult::Ok)
        return ret;
    const DeviceInfo info = mDeviceConnection->getDeviceInfo();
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
    const QDeadlineTimer deadline(PlayListReadBack::kRetryForMs);
    for (;;) {
        const int ret = readBackOnce(PlayListFileName::sentName(fileName), sent, names);
        if (ret != ControllerResult::NotTaken || deadline.hasExpired())
            return ret;
        // The events keep flowing; what the user does meanwhile is held
        // until this check is over.
        if (!LinkWaits::runEventsFor(
                std::min(PlayListReadBack::kPauseMs, LinkWaits::remainingMs(deadline))))
            return ret;
    }
}

int MainController::readBackOnce(const QString &sent, const QList<PlayListItem> &items,
                                 QStringList &names)
{
    names.clear();
    int ret = ExchangeResult::NoAnswer;
    QByteArray data;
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
    for (int i = 0; i < names.size() && index < 0; ++i) {
        if (PlayListFileName::sentName(names.at(i)) == sent)
            index = i;
    }
    if (index < 0 || index > std::numeric_limits<signed char>::max()) {
        qDebug() << "saved playlist not among the device's playlists";
        return ControllerResult::NotTaken;
    }
    QList<PlayListItem> onDevice;
    ret = readPlayList(static_cast<signed char>(index), onDevice);
    if (ret == ExchangeResult::Busy)
        return ControllerResult::Busy;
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
    emit fileSendProgress(fileName, progress, ret);
}

// --- Settings ---------------------------------------------------------------

DeviceStateInfo *MainController::getDeviceStateInfo(bool refresh)
{
    if (refresh || mDeviceStateData.isEmpty()) {
        const int ret = mDeviceConnection->getDeviceStateData(mDeviceStateData);
        // The page is filled from the last record read; a failed read keeps
        // it, and the next command or refresh tells the user of a lost device.
        if (ret != ExchangeResult::Ok)
            qDebug() << "device state not read, result" << ret << "- showing the last record";
    }
    mConfiguration->parseDeviceStateData(mDeviceStateData);
    return mConfiguration->getDeviceStateInfo();
}

int MainController::adjustLightValue(char value)
{
    return reportFailure(mConfiguration->adjustLightValue(value));
}

int MainController::setAutoStartSwitch(bool on)
{
    return reportFailure(mConfiguration->setAutoStartSwitch(on));
}

int MainController::setBreathLightSwitch(bool on)
{
    return reportFailure(mConfiguration->setBreathLightSwitch(on));
}

int MainController::setClockTime(bool on, const QString &startTime, const QString &endTime)
{
    return reportFailure(mConfiguration->setClockTime(on, startTime, endTime));
}

int MainController::adjustAngleValue(int angle)
{
    return reportFailure(mConfiguration->adjustAngleValue(angle));
}

int MainController::setDeviceSTAMode(QString ssid, QString password, const ServerType &server)
{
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
    return reportFailure(mConfiguration->setDeviceOnAPMode());
}

int MainController::setServer(const ServerType &server)
{
    return reportFailure(mConfiguration->setServer(server));
}

int MainController::setHotspot(int mode)
{
    return reportFailure(mConfiguration->setHotspot(mode));
}

int MainController::setHotspotKey(const QString &key)
{
    return reportFailure(mConfiguration->setHotspotKey(key));
}

int MainController::setMobileData(bool on)
{
    return reportFailure(mConfiguration->setMobileData(on));
}
