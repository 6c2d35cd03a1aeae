#include "deviceconnection.h"

#include "connectresult.h"
#include "readfileselector.h"
#include "searchanswer.h"
#include "socketmanager.h"
#include "workingfiles.h"

#include <QDebug>
#include <QFile>
#include <QTimer>

namespace {

constexpr int kControlPort = 8000;
constexpr int kConnectTimeoutMs = 5000;
// GetUsingPlayList with this first byte asks for the playlist in use by name.
constexpr char kPlayListNameQuery = 0x03;

// A two-byte request payload: the selector, then zero.
QByteArray selectorPayload(char selector)
{
    QByteArray payload(2, '\0');
    payload[0] = selector;
    return payload;
}

} // namespace

const char *const DeviceConnection::kModelList =
    "27R,44K,44R,57M,57M_4G,63K,63M,63V,86M,120K,120R,120M";

DeviceConnection::DeviceConnection(QObject *parent)
    : QObject(parent), mDeviceVersionList(QString::fromLatin1(kModelList))
{
    mConnectTimer = new QTimer;
    mConnectTimer->setInterval(kConnectTimeoutMs);
    // A coarse timer may fire up to 5 % early; the time-out is a promise.
    mConnectTimer->setTimerType(Qt::PreciseTimer);

    DeviceInfo::registerMetaTypes();

    connect(SocketManager::getInstance(), &SocketManager::ssdpSearchResult, this,
            &DeviceConnection::onDeviceSearchResult);
    connect(mConnectTimer, &QTimer::timeout, this, &DeviceConnection::onConnectionTimeout);
    connect(SocketManager::getInstance(), &SocketManager::connectHostFailed, this,
            &DeviceConnection::onDeviceConnectFailed);

    readPasswordFile();
}

DeviceConnection::~DeviceConnection()
{
    delete mConnectTimer;
}

int DeviceConnection::startAttempt()
{
    mLastFailure.clear();
    mConnectTimer->start(kConnectTimeoutMs);
    // A late connection after a time-out still finishes the attempt, so an
    // earlier attachment may remain; onDeviceConnected drops them all.
    connect(SocketManager::getInstance(), &SocketManager::connectHostEnd, this,
            &DeviceConnection::onDeviceConnected);
    // connectToHost runs the event loop before it starts the new connection;
    // a connection still pending from an earlier attempt may come up in that
    // pause and must not be taken for this one.
    mStartingConnection = true;
    const int ret = SocketManager::getInstance()->connectToHost(mDeviceIp, kControlPort);
    mStartingConnection = false;
    return ret;
}

int DeviceConnection::connectToDeviceInNormalMode(const QString &model)
{
    mWorkingMode = WorkingMode::Normal;
    mDeviceInfo.setDeviceInfo(model);
    mDeviceIp = mDeviceInfo.ipAddress();
    const int ret = startAttempt();
    if (ret != ConnectResult::Started) {
        emit connectToDeviceResult(ret);
        return ret;
    }
    return ConnectResult::Started;
}

void DeviceConnection::connectToDeviceInNetMode(const QString &ip, const QString &model)
{
    qDebug().noquote().nospace() << "Tesk: ip: " << ip << " device version: " << model;
    mWorkingMode = WorkingMode::Net;
    mDeviceIp = ip;
    mDeviceInfo.setDeviceInfo(model);
    const int ret = startAttempt();
    if (ret != ConnectResult::Started)
        emit connectToDeviceResult(ret);
}

int DeviceConnection::connectToDeviceBySearchedResult(QString &name)
{
    mWorkingMode = WorkingMode::Net;
    mDeviceIp.clear();
    for (const DeviceItem &item : qAsConst(mSearchedDeviceList)) {
        if (item.name == name) {
            mDeviceIp = item.address;
            break;
        }
    }
    const int ret = startAttempt();
    if (ret != ConnectResult::Started)
        emit connectToDeviceResult(ret);
    else
        mDeviceInfo.setDeviceInfoBySsid(name);
    return ret;
}

void DeviceConnection::onDeviceConnected()
{
    if (mStartingConnection)
        return;
    qDebug() << "DeviceConnection::onDeviceConnected";
    disconnect(SocketManager::getInstance(), &SocketManager::connectHostEnd, this,
               &DeviceConnection::onDeviceConnected);
    mConnectTimer->stop();

    int ret = ConnectResult::Connected;
    if (mWorkingMode == WorkingMode::Normal) {
        mIsConnected = true;
    } else {
        const int index = findIndexFromSearchedDeviceList(mDeviceIp);
        if (index < 0 || mSearchedDeviceList.at(index).password.isEmpty()) {
            ret = ConnectResult::PasswordNeeded;
        } else {
            qDebug() << "send password";
            const int auth =
                SocketManager::getInstance()->sendPassword(mSearchedDeviceList.at(index).password);
            if (auth == ExchangeResult::Ok) {
                mIsConnected = true;
                ret = ConnectResult::Connected;
            } else if (auth == ExchangeResult::NoAnswer) {
                ret = ConnectResult::NoAnswer;
                mLastFailure = QStringLiteral("no answer to the password from %1").arg(mDeviceIp);
            } else {
                // A refused remembered password means: ask the user.
                ret = ConnectResult::PasswordNeeded;
            }
        }
    }
    emit connectToDeviceResult(ret);
}

// A refusal is final at once; waiting out the time-out would only report it
// late and as silence.
void DeviceConnection::onDeviceConnectFailed(const QString &reason)
{
    if (!mConnectTimer->isActive() || mStartingConnection)
        return;
    qDebug().noquote() << "connect to device failed:" << reason;
    disconnect(SocketManager::getInstance(), &SocketManager::connectHostEnd, this,
               &DeviceConnection::onDeviceConnected);
    mConnectTimer->stop();
    mLastFailure = reason;
    emit connectToDeviceResult(ConnectResult::NoAnswer);
}

void DeviceConnection::onConnectionTimeout()
{
    qDebug() << "connect to device timeout";
    mConnectTimer->stop();
    mLastFailure = QStringLiteral("no answer within %1 s from %2:%3")
                       .arg(kConnectTimeoutMs / 1000)
                       .arg(mDeviceIp)
                       .arg(kControlPort);
    emit connectToDeviceResult(ConnectResult::NoAnswer);
}

int DeviceConnection::sendPassword(QString password)
{
    disconnect(SocketManager::getInstance(), &SocketManager::connectHostEnd, this,
               &DeviceConnection::onDeviceConnected);
    // The handshake's own wait covers the time the new connection needs.
    SocketManager::getInstance()->connectToHost(mDeviceIp, kControlPort);
    const int ret = SocketManager::getInstance()->sendPassword(password);
    if (ret == ExchangeResult::Ok) {
        const int index = findIndexFromSearchedDeviceList(mDeviceIp);
        if (index >= 0) {
            mSearchedDeviceList[index].password = password;
            // A name or address that would break or forge a line of
            // "password.txt" is listed, but its password is not kept.
            if (SearchAnswer::isRememberable(mSearchedDeviceList.at(index)))
                savePasswordToFile(mSearchedDeviceList.at(index).name, password, mDeviceIp);
            else
                qDebug() << "password not remembered: the device's name or address cannot be "
                            "stored";
        }
        mIsConnected = true;
    }
    emit connectToDeviceResult(ret);
    return ret;
}

int DeviceConnection::searchDevice()
{
    qDebug() << "DeviceConnection::searchDevice";
    mSearchedDeviceList.clear();
    return SocketManager::getInstance()->sendSsdpDiscoverMessage();
}

void DeviceConnection::onDeviceSearchResult(QString reslut)
{
    DeviceItem item;
    if (!SearchAnswer::parse(reslut.toUtf8(), item)) {
        qDebug() << "search answer ignored: no device name and address";
        return;
    }

    for (const DeviceItem &known : qAsConst(mSearchedDeviceList)) {
        if (known.name == item.name)
            return;
    }

    if (const auto remembered = mPasswordStore.entry(item.name)) {
        // Anyone can announce a known name; the password only goes where
        // the device took it before.
        if (remembered->addresses.contains(item.address)) {
            qDebug() << "mPasswordMap.contains(deviceItem.name)";
            item.password = remembered->password;
        } else {
            qDebug() << "remembered password not offered: new address for this device";
        }
    }
    mSearchedDeviceList.append(item);
    emit searchDeviceResult(item.name);
}

int DeviceConnection::findIndexFromSearchedDeviceList(QString address)
{
    for (int i = 0; i < mSearchedDeviceList.size(); ++i) {
        if (mSearchedDeviceList.at(i).address == address)
            return i;
    }
    return -1;
}

int DeviceConnection::getDeviceStateData(QByteArray &out)
{
    return SocketManager::getInstance()->sendInstruction(GetDeviceState, out, QByteArray());
}

int DeviceConnection::getPlaylistData(QByteArray &out)
{
    return SocketManager::getInstance()->sendInstruction(ReadFile, out, QByteArray());
}

int DeviceConnection::getUsingPlayListName(QByteArray &out)
{
    return SocketManager::getInstance()->sendInstruction(GetUsingPlayList, out,
                                                         selectorPayload(kPlayListNameQuery));
}

int DeviceConnection::getMultiListsData(QByteArray &out)
{
    return SocketManager::getInstance()->sendInstruction(
        ReadFile, out, selectorPayload(ReadFileSelector::PlayLists));
}

void DeviceConnection::readPasswordFile()
{
    mPasswordStore.load();
    warnOfPasswordFile();
}

void DeviceConnection::savePasswordToFile(QString name, QString password, QString address)
{
    // The file is rewritten even when nothing changed.
    if (mPasswordStore.remember(name, password, address)) {
        mPasswordStore.save();
        warnOfPasswordFile();
    }
}

void DeviceConnection::warnOfPasswordFile()
{
    const QString problem = mPasswordStore.problemText();
    if (problem.isEmpty())
        return;
    mPasswordFileProblem = problem;
    // Not a debug line: the user has to act on it.
    qWarning().noquote() << "orvane:" << problem;
    emit passwordFileProblem(problem);
}

int DeviceConnection::test_getLogFile()
{
    QByteArray answer;
    const int ret = SocketManager::getInstance()->sendInstruction(
        ReadFile, answer, selectorPayload(ReadFileSelector::DeviceLog));

    QFile file(QString::fromLatin1(WorkingFiles::kLogFile));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate)) {
        qDebug() << "logFile open failed!!!!!";
        return ret;
    }
    const QByteArray text = logFileContent(answer);
    if (file.write(text) != text.size())
        qDebug() << "logFile file write failed!!!!";
    file.close();
    return ret;
}

QByteArray DeviceConnection::logFileContent(QByteArray answer)
{
    const int zero = answer.indexOf('\0');
    if (zero >= 0)
        answer.truncate(zero);
    // Bytes that are not UTF-8 (the answer head among them) are replaced.
    return QString::fromUtf8(answer).toUtf8();
}
