#include "playlistmanager.h"

#include "playerstate.h"
#include "playlistfilename.h"
#include "playlistresult.h"
#include "readfileselector.h"
#include "socketmanager.h"

#include <QDebug>
#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Offsets at which the text of the list answers begins.
constexpr int kReadFileTextOffset = 7;
constexpr int kNameTextOffset = 5;
// Answer head: 0x35, 0xA4, instruction code.
constexpr int kAnswerHeadSize = 3;

// Text of an answer from `offset` on, cut at the first zero byte. Invalid
// UTF-8 becomes replacement characters rather than anything unsafe.
QString textFrom(const QByteArray &data, int offset)
{
    if (offset >= data.size())
        return QString();
    QByteArray bytes = data.mid(offset);
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

// Puts `bytes` under `fileName` in the working directory as a new file of
// its own, readable by the owner only. The name may already be taken by a
// program or a link placed there, so nothing is ever opened in place: the
// bytes go to a fresh file beside it, which is renamed over the name (a
// rename replaces a link itself, never its target). Anything there that is
// not a plain file is left alone and the write fails.
int replaceFile(const QString &fileName, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(fileName);
    struct stat existing = {};
    if (::lstat(target.constData(), &existing) == 0 ? !S_ISREG(existing.st_mode)
                                                    : errno != ENOENT) {
        qDebug() << "playlist open failed!!!!!";
        return PlayListResult::NotWritten;
    }
    // A short fixed name: the playlist's own may already be as long as a
    // name can be.
    QTemporaryFile file(QStringLiteral(".playlist.XXXXXX"));
    if (!file.open() || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qDebug() << "playlist open failed!!!!!";
        return PlayListResult::NotWritten;
    }
    // The rename must not put a cut file (a full disk) in the old one's place.
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0 ||
        ::rename(QFile::encodeName(file.fileName()).constData(), target.constData()) != 0) {
        qDebug() << "playList file write failed!!!!";
        return PlayListResult::NotWritten;
    }
    file.setAutoRemove(false);
    return PlayListResult::Ok;
}

// The lines of a list answer's text, without empty ones. Lines may end in
// LF or CR LF: a device that writes CR LF must not get a CR into every name
// or count it reports.
QStringList linesOf(const QByteArray &data)
{
    QStringList lines;
    const QStringList parts =
        textFrom(data, kReadFileTextOffset).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString line : parts) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

// The records of a list answer: one a line, fields split at `separator`;
// empty lines and empty fields do not count.
QList<QStringList> recordsOf(const QByteArray &data, QChar separator)
{
    QList<QStringList> records;
    for (const QString &line : linesOf(data))
        records.append(line.split(separator, Qt::SkipEmptyParts));
    return records;
}

int send(InstructionNum code, QByteArray &answer, const QByteArray &payload = QByteArray())
{
    return SocketManager::getInstance()->sendInstruction(code, answer, payload);
}

QByteArray twoBytes(int first, int second)
{
    QByteArray payload;
    payload.append(char(first & 0xFF));
    payload.append(char(second & 0xFF));
    return payload;
}

} // namespace

PlayListManager::PlayListManager(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<PlayListItem>("PlayListItem");
    qRegisterMetaType<VideoItem>("VideoItem");
}

QStringList PlayListManager::parseMultiListsData(const QByteArray &data)
{
    qDebug().noquote().nospace() << "multi lists: " << textFrom(data, kReadFileTextOffset);
    return linesOf(data);
}

void PlayListManager::parsePlayListName(const QByteArray &nameData, QString &name)
{
    if (nameData.size() <= 4) {
        qDebug() << "Wrong parameter, nameData's size not valid";
        return;
    }
    name = textFrom(nameData, kNameTextOffset);
}

int PlayListManager::parsePlayListData(const QByteArray &playListData, QList<PlayListItem> &items)
{
    if (playListData.size() <= 6) {
        qDebug() << "Wrong parameter, playListData's size not valid";
        return PlayListResult::ShortPlayList;
    }
    for (const QStringList &fields : recordsOf(playListData, QLatin1Char(','))) {
        if (fields.size() < 3)
            continue;
        PlayListItem item;
        item.name = fields.at(0);
        item.size = fields.at(1);
        bool ok = false;
        item.cycles = fields.at(2).toInt(&ok, 10);
        if (!ok)
            item.cycles = 0;
        items.append(item);
    }
    return PlayListResult::Ok;
}

int PlayListManager::parseVideoListData(const QByteArray &data, QList<VideoItem> &videos)
{
    if (data.size() <= 6)
        return PlayListResult::BadAnswer;
    for (const QStringList &fields : recordsOf(data, QLatin1Char(';'))) {
        if (fields.size() < 2)
            continue;
        VideoItem video;
        video.name = fields.at(0);
        video.size = fields.at(1);
        videos.append(video);
    }
    return PlayListResult::Ok;
}

void PlayListManager::parseDeviceStateData(const QByteArray &deviceStateData)
{
    qDebug().nospace() << "PlaylistManager::parseDeviceState deviceStateData size: "
                       << deviceStateData.size();
    mUsingPlayListIndex = -1;
    if (deviceStateData.size() < 8)
        return;
    mDeviceSwitchOn = deviceStateData.at(3) != 0;
    mPlayingItemIndex =
        qint16((quint8(deviceStateData.at(6)) << 8) | quint8(deviceStateData.at(7)));
    if (deviceStateData.size() < 55)
        return;
    mUsingPlayListIndex = static_cast<signed char>(deviceStateData.at(50));
    mPlayerState = static_cast<signed char>(deviceStateData.at(54));
}

int PlayListManager::setUsingPlayList(const signed char &index)
{
    QByteArray answer;
    const int ret = send(SetUsingPlayList, answer, twoBytes(0x00, index));
    if (ret == ExchangeResult::Ok)
        mUsingPlayListIndex = index;
    return ret;
}

int PlayListManager::deletePlayList(signed char index)
{
    QByteArray answer;
    return send(DeletePlayList, answer, twoBytes(0x00, index));
}

int PlayListManager::setDeviceSwitch(bool on)
{
    QByteArray answer;
    const int ret = send(on ? SwitchOnPlayer : SwitchOffPlayer, answer);
    if (ret == ExchangeResult::Ok)
        mDeviceSwitchOn = on;
    return ret;
}

int PlayListManager::switchOnPlayer()
{
    QByteArray answer;
    return send(SwitchOnPlayer, answer);
}

int PlayListManager::switchOffPlayer()
{
    QByteArray answer;
    return send(SwitchOffPlayer, answer);
}

int PlayListManager::pausePlayer()
{
    QByteArray answer;
    const int ret = send(PausePlayer, answer);
    // The play button follows the request even when the device stays silent;
    // the controller reports the failure separately.
    mPlayerState = PlayerState::Paused;
    return ret;
}

int PlayListManager::continuePlayer()
{
    QByteArray answer;
    const int ret = send(ContinuePlayer, answer);
    mPlayerState = PlayerState::Playing;
    return ret;
}

int PlayListManager::getPlayingItemIndex(int &index)
{
    QByteArray answer;
    const int ret = send(GetUsingPlayList, answer);
    // Refused while another exchange ran: nothing was asked, nothing failed.
    if (ret == ExchangeResult::Busy)
        return ret;
    if (ret != ExchangeResult::Ok || answer.size() <= kAnswerHeadSize) {
        qDebug() << "socket response error, return";
        return PlayListResult::BadAnswer;
    }
    const QByteArray value = answer.mid(kAnswerHeadSize);
    if (value.size() == 1) {
        index = static_cast<signed char>(value.at(0));
    } else if (value.size() == 2) {
        index = qint16((quint8(value.at(0)) << 8) | quint8(value.at(1)));
    } else {
        return PlayListResult::BadAnswer;
    }
    return PlayListResult::Ok;
}

int PlayListManager::playSpecificItem(int index)
{
    QByteArray answer;
    const int ret = send(PlaySpecificItem, answer, twoBytes(index / 256, index));
    if (ret == ExchangeResult::Ok)
        mPlayingItemIndex = index;
    return ret;
}

int PlayListManager::playPrevPlayItem(int &index)
{
    // With no known items there is no "last item" to wrap to; asking the
    // device to play index -1 would be meaningless.
    if (mPlayListItems.isEmpty()) {
        qDebug() << "playPrevPlayItem: playlist is empty, nothing to play";
        return PlayListResult::EmptyList;
    }
    int current = 0;
    const int ret = getPlayingItemIndex(current);
    if (ret != PlayListResult::Ok)
        return ret;
    int prev = current - 1;
    if (prev < 0)
        prev = mPlayListItems.size() - 1;
    index = prev;
    playSpecificItem(index);
    return PlayListResult::Ok;
}

int PlayListManager::playNextPlayItem(int &index)
{
    int current = 0;
    const int ret = getPlayingItemIndex(current);
    if (ret != PlayListResult::Ok)
        return ret;
    int next = current + 1;
    if (next >= mPlayListItems.size())
        next = 0;
    index = next;
    playSpecificItem(index);
    return PlayListResult::Ok;
}

int PlayListManager::deletePlayItem(int index, bool videoFile)
{
    // Only one byte travels: anything else would delete a different item.
    if (index < 0 || index > 255) {
        qDebug() << "deletePlayItem: index out of range" << index;
        return PlayListResult::IndexOutOfRange;
    }
    QByteArray answer;
    return send(DeletePlayItem, answer, twoBytes(videoFile ? 0x01 : 0x00, index));
}

int PlayListManager::clearPlayList()
{
    QByteArray answer;
    return send(ClearList, answer);
}

int PlayListManager::clearVideoList()
{
    QByteArray answer;
    return send(ClearList, answer, twoBytes(0x01, 0x00));
}

int PlayListManager::getPlayList(const signed char &index, QList<PlayListItem> &items)
{
    QByteArray answer;
    const int ret = send(ReadFile, answer, twoBytes(ReadFileSelector::PlayList, index));
    if (ret != ExchangeResult::Ok) {
        qDebug() << "read file list failed!";
        return ret;
    }
    return parsePlayListData(answer, items);
}

int PlayListManager::getVideoList(QList<VideoItem> &videos)
{
    QByteArray answer;
    const int ret = send(ReadFile, answer, twoBytes(ReadFileSelector::VideoFiles, 0x00));
    if (ret != ExchangeResult::Ok)
        return ret;
    return parseVideoListData(answer, videos);
}

void PlayListManager::getUsingPlayList(QString &name, QList<PlayListItem> &items, int &playingIndex)
{
    name = mUsingPlayListName;
    items = mPlayListItems;
    playingIndex = mPlayingItemIndex;
}

int PlayListManager::getPlayListIndex(signed char &index)
{
    index = mUsingPlayListIndex;
    return PlayListResult::Ok;
}

QByteArray PlayListManager::playListFileText(const QList<PlayListItem> &items)
{
    QString text;
    for (const PlayListItem &item : items) {
        text += item.name + QLatin1Char(',') + item.size + QLatin1Char(',') +
                QString::number(item.cycles) + QLatin1String(",\r\n");
    }
    return text.toUtf8();
}

QList<PlayListItem> PlayListManager::asReadBack(const QList<PlayListItem> &items)
{
    QList<PlayListItem> readBack;
    parsePlayListData(QByteArray(kReadFileTextOffset, '\0') + playListFileText(items), readBack);
    return readBack;
}

int PlayListManager::writePlayListToFile(const QList<PlayListItem> &items, const QString &fileName)
{
    return writePlayListToFile(playListFileText(items), fileName);
}

int PlayListManager::writePlayListToFile(const QByteArray &data, const QString &fileName)
{
    if (fileName.isEmpty())
        return PlayListResult::NoFileName;
    if (!PlayListFileName::isAllowed(fileName)) {
        qDebug() << "playlist file name refused";
        return PlayListResult::NotWritten;
    }

    // Up to the first zero byte, as UTF-8 (valid UTF-8 passes unchanged).
    return replaceFile(fileName, textFrom(data, 0).toUtf8());
}

int PlayListManager::savePlayListFile(const QString &fileName, const QList<PlayListItem> &items)
{
    return writePlayListToFile(items, fileName);
}

int PlayListManager::updatePlayList(const QByteArray &nameData, const QByteArray &playListData,
                                    const QByteArray &deviceStateData)
{
    mPlayListItems.clear();
    parsePlayListName(nameData, mUsingPlayListName);
    if (parsePlayListData(playListData, mPlayListItems) != PlayListResult::Ok)
        return PlayListResult::ListUnreadable;

    // The device names its playlists by path; the copy goes beside us under
    // the last part, if that is an allowed name at all.
    writePlayListToFile(mPlayListItems, PlayListFileName::sentName(mUsingPlayListName));

    parseDeviceStateData(deviceStateData);
    return PlayListResult::Ok;
}
