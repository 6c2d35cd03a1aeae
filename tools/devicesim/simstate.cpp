/*
 * Keeps the simulated device's settings in memory and its playlists and videos as files in the
 * data directory. load rebuilds both lists from the directory, storeFile adds a received file, and
 * the delete and clear calls remove the entry together with its file, so the lists and the disk
 * stay in step. The using playlist is held by name, and the playing index counts the non-empty
 * lines of that file, re-read on each check. stateRecord packs the current settings into a fixed
 * 61-byte record.
 */
#include "simstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A setting the device takes only within its range; false leaves it as it was.
template <typename T> bool setWithin(T &setting, int value, int lowest, int highest)
{
    // Bounds are inclusive: setBrightness accepts 0 through 15, so 16 returns false and leaves the
    // brightness unchanged.
    if (value < lowest || value > highest)
        return false;
    setting = T(value);
    return true;
}

// Writes the low width bytes of value, most significant first; value 0x1234 with width 2 puts 0x12
// at offset and 0x34 at offset + 1.
void putBigEndian(QByteArray &record, int offset, quint64 value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        record[offset + i] = char(value & 0xFF);
        value >>= 8;
    }
}

// The record carries both time texts with a fixed width of 8 bytes.
QByteArray timeField(const QString &text)
{
    // Longer texts are cut to 8 bytes and shorter ones are padded with zero bytes; the default
    // "08:00:00" fills exactly 8.
    QByteArray field = text.toUtf8().left(8);
    field.append(8 - field.size(), '\0');
    return field;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(data) == data.size();
}

} // namespace

SimState::SimState(const QString &dataDir) : mDataDir(QDir(dataDir).absolutePath()) {}

bool SimState::load(QString *error)
{
    QDir dir(mDataDir);
    if (!dir.exists()) {
        *error = QStringLiteral("data directory %1 does not exist").arg(mDataDir);
        return false;
    }
    // The lists are rebuilt from scratch, so a repeated load drops entries whose files are gone.
    mPlayLists.clear();
    mVideos.clear();
    // Files only, sorted by name; every file that is not a playlist is listed as a video with its
    // size on disk.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &info : entries) {
        if (isPlayListName(info.fileName()))
            mPlayLists.append(info.fileName());
        else
            mVideos.append({info.fileName(), info.size()});
    }
    // The first playlist by name becomes the using one, or none when there are no playlists; with
    // the demo content that is evening.txt.
    mUsingPlayList = mPlayLists.value(0);
    mPlayingIndex = 0;
    return true;
}

bool SimState::writeDemoContent(const QString &dir, QString *error)
{
    struct DemoVideo
    {
        const char *name;
        int size;
    };
    const DemoVideo videos[] = {{"sunrise.mp4", 2048}, {"ocean.mp4", 3072}, {"city.mp4", 4096}};
    for (const DemoVideo &video : videos) {
        QByteArray content(video.size, '\0');
        for (int i = 0; i < video.size; ++i)
            content[i] = char(i * 7 + 3);
        if (!writeAll(QDir(dir).filePath(QLatin1String(video.name)), content)) {
            *error = QStringLiteral("cannot write %1 in %2").arg(QLatin1String(video.name), dir);
            return false;
        }
    }
    // Each line names one of the demo videos with the size it was written with; lines end in CRLF.
    const QByteArray morning = "sunrise.mp4,2048,2,\r\nocean.mp4,3072,1,\r\n";
    const QByteArray evening = "city.mp4,4096,3,\r\nocean.mp4,3072,1,\r\nsunrise.mp4,2048,1,\r\n";
    if (!writeAll(QDir(dir).filePath(QStringLiteral("evening.txt")), evening) ||
        !writeAll(QDir(dir).filePath(QStringLiteral("morning.txt")), morning)) {
        *error = QStringLiteral("cannot write the demo playlists in %1").arg(dir);
        return false;
    }
    return true;
}

QByteArray SimState::stateRecord() const
{
    QByteArray record(RecordSize, '\0');
    record[0] = char(0x35);
    record[1] = char(0xA4);
    record[2] = char(0x0A);
    record[3] = char(mOutputOn ? 1 : 0);
    record[5] = char(mBrightness);
    putBigEndian(record, 6, quint16(qint16(mPlayingIndex)), 2);
    record[9] = char(mClockOn ? 1 : 0);
    putBigEndian(record, 10, quint64(freeSpace()), 8);
    record[18] = 8;
    record[19] = 8;
    record.replace(20, 8, timeField(mClockStart));
    record.replace(28, 8, timeField(mClockStop));
    putBigEndian(record, 36, quint16(mAngle), 2);
    record[39] = char(mBreathLight ? 1 : 0);
    record[41] = char(mAutoStart ? 1 : 0);
    record[42] = char(mBaseBoard[0]);
    record[43] = char(mBaseBoard[1]);
    record[44] = char(mCore[0]);
    record[45] = char(mCore[1]);
    record[46] = char(mFpga[0]);
    record[47] = char(mFpga[1]);
    const int using_ = usingPlayListIndex();
    // With no using playlist the index is -1, and it is sent as 0xFF.
    record[50] = char(using_ < 0 ? 0xFF : using_);
    record[54] = char(mPlayerState);
    record[59] = char(mHotspotState);
    record[60] = char(mMobileData ? 1 : 0);
    return record;
}

QByteArray SimState::playListText(int index) const
{
    // Any index out of range gives an empty answer, including the -1 that usingPlayListText passes
    // when no playlist is in use.
    if (index < 0 || index >= mPlayLists.size())
        return {};
    return readAll(path(mPlayLists.at(index)));
}

QByteArray SimState::multiListsText() const
{
    QByteArray out;
    for (const QString &name : mPlayLists)
        out += name.toUtf8() + '\n';
    return out;
}

QByteArray SimState::videoListText() const
{
    QByteArray out;
    for (const Video &video : mVideos)
        out += video.name.toUtf8() + ';' + QByteArray::number(video.size) + '\n';
    return out;
}

qint64 SimState::freeSpace() const
{
    // The listed video sizes and the current playlist file sizes are subtracted from the fixed
    // capacity, clamped at 0 so an overfull card reports none.
    qint64 used = 0;
    for (const Video &video : mVideos)
        used += video.size;
    for (const QString &name : mPlayLists)
        used += QFileInfo(path(name)).size();
    return qMax<qint64>(0, SdCapacity - used);
}

bool SimState::playItem(int index)
{
    // The index counts the non-empty lines of the using playlist; with no using playlist every
    // index fails.
    if (index < 0 || index >= playListLines(mUsingPlayList).size())
        return false;
    mPlayingIndex = index;
    // 3 is the state setPaused(false) sets, so choosing an item also resumes play.
    mPlayerState = 3;
    return true;
}

bool SimState::setBrightness(int level)
{
    return setWithin(mBrightness, level, 0, 15);
}

bool SimState::setAngle(int angle)
{
    return setWithin(mAngle, angle, 0, 359);
}

void SimState::setClockOn(const QString &now, const QString &start, const QString &stop)
{
    mClockOn = true;
    mDeviceClock = now;
    mClockStart = start;
    mClockStop = stop;
}

bool SimState::setHotspot(int mode)
{
    return setWithin(mHotspotState, mode, 0, 2);
}

bool SimState::setServer(int server)
{
    return setWithin(mServer, server, 0, 2);
}

void SimState::setStationMode(const QString &ssid, const QString &key)
{
    mStationMode = true;
    mStationSsid = ssid;
    Q_UNUSED(key) // a simulated device joins nothing
}

void SimState::setApMode()
{
    mStationMode = false;
    mHotspotState = 1;
}

bool SimState::setUsingPlayList(int index)
{
    if (index < 0 || index >= mPlayLists.size())
        return false;
    mUsingPlayList = mPlayLists.at(index);
    // Switching playlists restarts play at the first item.
    mPlayingIndex = 0;
    return true;
}

bool SimState::deletePlayList(int index)
{
    if (index < 0 || index >= mPlayLists.size())
        return false;
    const QString name = mPlayLists.takeAt(index);
    QFile::remove(path(name));
    // Deleting the using playlist leaves none in use, so the record reports 0xFF until one is
    // chosen or stored.
    if (name == mUsingPlayList) {
        mUsingPlayList.clear();
        mPlayingIndex = 0;
    }
    return true;
}

bool SimState::deletePlayListItem(int index)
{
    QList<QByteArray> lines = playListLines(mUsingPlayList);
    if (index < 0 || index >= lines.size())
        return false;
    lines.removeAt(index);
    // Keeps the playing index on the same item or within range: with 3 lines and item 2 playing,
    // deleting 0 moves it to 1, and deleting 2 leaves 2 lines, so it also becomes 1.
    if (mPlayingIndex > index || mPlayingIndex >= lines.size())
        mPlayingIndex = qMax(0, mPlayingIndex - 1);
    return writePlayListLines(mUsingPlayList, lines);
}

bool SimState::deleteVideo(int index)
{
    if (index < 0 || index >= mVideos.size())
        return false;
    QFile::remove(path(mVideos.takeAt(index).name));
    return true;
}

void SimState::clearUsingPlayList()
{
    // The playlist stays listed with an empty file; an empty name or a deleted playlist writes
    // nothing.
    if (mPlayLists.contains(mUsingPlayList))
        writePlayListLines(mUsingPlayList, {});
    mPlayingIndex = 0;
}

void SimState::clearVideos()
{
    for (const Video &video : qAsConst(mVideos))
        QFile::remove(path(video.name));
    mVideos.clear();
}

bool SimState::storeFile(const QString &name, const QString &tempPath, QString *error)
{
    const QString target = path(name);
    // QFile::rename does not replace an existing file, so the old one is removed first.
    QFile::remove(target);
    if (!QFile::rename(tempPath, target)) {
        *error = QStringLiteral("cannot store %1").arg(name);
        // On failure the temporary file is removed here, because the caller no longer removes it.
        QFile::remove(tempPath);
        return false;
    }
    // A ".txt" name is added to the list once, becomes the using playlist if none is in use, and
    // resets the playing index when the new content has fewer lines than that index.
    if (isPlayListName(name)) {
        if (!mPlayLists.contains(name))
            mPlayLists.append(name);
        if (mUsingPlayList.isEmpty())
            mUsingPlayList = name;
        if (name == mUsingPlayList && mPlayingIndex >= playListLines(name).size())
            mPlayingIndex = 0;
        return true;
    }
    // The size is read from disk, so a sparse file counts with its full length; a name already
    // listed has its size replaced instead of gaining a second entry.
    const qint64 size = QFileInfo(target).size();
    const int existing = videoIndex(name);
    if (existing >= 0)
        mVideos[existing].size = size;
    else
        mVideos.append({name, size});
    return true;
}

// One line per stored file, "sha256 size name": the name goes last, so that
// one holding spaces still reads back.
void SimState::recordHash(const QString &name, qint64 size, const QByteArray &sha256Hex)
{
    // The file is appended to, never rewritten; if it cannot be opened, the hash goes unrecorded.
    QFile file(QDir(mDataDir).filePath(QLatin1String(HashFileName)));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(sha256Hex + ' ' + QByteArray::number(size) + ' ' + name.toUtf8() + '\n');
}

void SimState::bumpCoreVersion()
{
    // The minor part rolls into the major one: 3.255 becomes 4.0, while the default 3.7 becomes
    // 3.8.
    if (mCore[1] == 255) {
        ++mCore[0];
        mCore[1] = 0;
    } else {
        ++mCore[1];
    }
}

QString SimState::coreVersionText() const
{
    return QStringLiteral("C%1.%2").arg(mCore[0]).arg(mCore[1]);
}

QString SimState::path(const QString &name) const
{
    return QDir(mDataDir).filePath(name);
}

// One item per non-empty line; a line keeps its carriage return so that a
// rewritten file differs from the received one only by the removed lines.
QList<QByteArray> SimState::playListLines(const QString &name) const
{
    QList<QByteArray> lines;
    if (name.isEmpty())
        return lines;
    // For "a\r\n\r\nb\r\n" the split gives "a\r", "\r", "b\r" and "", and only "a\r" and "b\r" are
    // kept.
    const QList<QByteArray> parts = readAll(path(name)).split('\n');
    for (const QByteArray &line : parts) {
        if (!line.isEmpty() && line != "\r")
            lines.append(line);
    }
    return lines;
}

bool SimState::writePlayListLines(const QString &name, const QList<QByteArray> &lines)
{
    QByteArray data;
    for (const QByteArray &line : lines)
        data += line + '\n';
    return writeAll(path(name), data);
}

int SimState::videoIndex(const QString &name) const
{
    for (int i = 0; i < mVideos.size(); ++i) {
        if (mVideos.at(i).name == name)
            return i;
    }
    return -1;
}
