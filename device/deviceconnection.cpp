#include "deviceconnection.h"

#include "passwordfile.h"
#include "searchanswer.h"
#include "socketmanager.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTimer>

#include <sys/stat.h>

namespace {

const char kPasswordFileName[] = "password.txt";
const char kLogFileName[] = "log.txt";
constexpr int kControlPort = 8000;
constexpr int kConnectTimeoutMs = 5000;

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

    readPasswordFile();
}

DeviceConnection::~DeviceConnection()
{
    delete mConnectTimer;
}

int DeviceConnection::startAttempt()
{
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
    mWorkingMode = 1;
    mDeviceInfo.setDeviceInfo(model);
    mDeviceIp = mDeviceInfo.ipAddress();
    const int ret = startAttempt();
    if (ret != 0) {
        emit connectToDeviceResult(ret);
        return ret;
    }
    return 0;
}

void DeviceConnection::connectToDeviceInNetMode(const QString &ip, const QString &model)
{
    qDebug().noquote().nospace() << "Tesk: ip: " << ip << " device version: " << model;
    mWorkingMode = 2;
    mDeviceIp = ip;
    mDeviceInfo.setDeviceInfo(model);
    const int ret = startAttempt();
    if (ret != 0)
        emit connectToDeviceResult(ret);
}

int DeviceConnection::connectToDeviceBySearchedResult(QString &name)
{
    mWorkingMode = 2;
    mDeviceIp.clear();
    for (const DeviceItem &item : qAsConst(mSearchedDeviceList)) {
        if (item.name == name) {
            mDeviceIp = item.address;
            break;
        }
    }
    const int ret = startAttempt();
    if (ret != 0)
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

    int ret = 0;
    if (mWorkingMode == 1) {
        mIsConnected = true;
    } else {
        const int index = findIndexFromSearchedDeviceList(mDeviceIp);
        if (index < 0 || mSearchedDeviceList.at(index).password.isEmpty()) {
            ret = 7;
        } else {
            qDebug() << "send password";
            const int auth =
                SocketManager::getInstance()->sendPassword(mSearchedDeviceList.at(index).password);
            if (auth == 0) {
                mIsConnected = true;
                ret = 0;
            } else if (auth == 3) {
                ret = 3;
            } else {
                // A refused remembered password means: ask the user.
                ret = 7;
            }
        }
    }
    emit connectToDeviceResult(ret);
}

void DeviceConnection::onConnectionTimeout()
{
    qDebug() << "connect to device timeout";
    mConnectTimer->stop();
    emit connectToDeviceResult(3);
}

int DeviceConnection::sendPassword(QString password)
{
    disconnect(SocketManager::getInstance(), &SocketManager::connectHostEnd, this,
               &DeviceConnection::onDeviceConnected);
    // The handshake's own wait covers the time the new connection needs.
    SocketManager::getInstance()->connectToHost(mDeviceIp, kControlPort);
    const int ret = SocketManager::getInstance()->sendPassword(password);
    if (ret == 0) {
        const int index = findIndexFromSearchedDeviceList(mDeviceIp);
        if (index >= 0) {
            mSearchedDeviceList[index].password = password;
            savePasswordToFile(mSearchedDeviceList.at(index).name, password, mDeviceIp);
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
        // Also a name that would break or forge a line of "password.txt".
        qDebug() << "search answer ignored: no usable device name and address";
        return;
    }

    for (const DeviceItem &known : qAsConst(mSearchedDeviceList)) {
        if (known.name == item.name)
            return;
    }

    const auto remembered = mPasswordMap.constFind(item.name);
    if (remembered != mPasswordMap.constEnd()) {
        // Anyone can announce a known name; the password only goes where
        // the device took it before.
        if (remembered.value().addresses.contains(item.address)) {
            qDebug() << "mPasswordMap.contains(deviceItem.name)";
            item.password = remembered.value().password;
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
                                                         QByteArray("\x03\x00", 2));
}

int DeviceConnection::getMultiListsData(QByteArray &out)
{
    return SocketManager::getInstance()->sendInstruction(ReadFile, out, QByteArray("\x02\x00", 2));
}

void DeviceConnection::readPasswordFile()
{
    QFile file(QString::fromLatin1(kPasswordFileName));
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "password open failed for reading";
        return;
    }
    mPasswordMap = PasswordFile::parse(file.readAll());
    qDebug().noquote() << "mPasswordMap: " + mPasswordMap.keys().join(QLatin1Char(' '));
}

void DeviceConnection::savePasswordToFile(QString name, QString password, QString address)
{
    RememberedPassword entry = mPasswordMap.value(name);
    if (entry.password != password)
        entry = RememberedPassword{password, {}}; // old addresses took the old password
    if (!address.isEmpty()) {
        entry.addresses.removeAll(address);
        entry.addresses.append(address);
        while (entry.addresses.size() > PasswordFile::kMaxAddresses)
            entry.addresses.removeFirst();
    }
    // A line that would not read back could break or forge other entries.
    if (PasswordFile::line(name, entry).isEmpty()) {
        qDebug() << "password not remembered: the entry cannot be stored";
        return;
    }
    mPasswordMap.insert(name, entry);

    QStringList skipped;
    const QByteArray content = PasswordFile::serialize(mPasswordMap, &skipped);
    if (!skipped.isEmpty())
        qDebug() << "password.txt: entries that cannot be stored left out:" << skipped.size();

    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The new file is created with the permissions of the old one, so tighten
    // those first; a temporary file opened by others while still readable
    // could be read once the passwords are in it.
    if (QFile::exists(QString::fromLatin1(kPasswordFileName)))
        QFile::setPermissions(QString::fromLatin1(kPasswordFileName), ownerOnly);
    QSaveFile file(QString::fromLatin1(kPasswordFileName));
    // Without an old file the new one would be created as 0666 minus umask.
    const mode_t oldMask = ::umask(077);
    const bool opened = file.open(QIODevice::WriteOnly);
    ::umask(oldMask);
    if (!opened || !file.setPermissions(ownerOnly)) {
        qDebug() << "password.txt open failed!";
        file.cancelWriting();
        return;
    }
    // commit() alone does not notice a failed final flush (a full disk) and
    // would rename a cut file over the old one, so flush first.
    if (file.write(content) != content.size() || !file.flush() || !file.commit()) {
        qDebug() << "password.txt write failed!";
        file.cancelWriting();
    }
}

int DeviceConnection::test_getLogFile()
{
    QByteArray answer;
    const int ret =
        SocketManager::getInstance()->sendInstruction(ReadFile, answer, QByteArray("\x04\x00", 2));

    QFile file(QString::fromLatin1(kLogFileName));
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
