#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The simulated device: its settings, player, playlists and stored video
// files. Playlists ("*.txt") and videos are real files in the data
// directory, so what a client uploads can be inspected on disk.
class SimState final
{
public:
    static constexpr int RecordSize = 61;
    static constexpr qint64 SdCapacity = 16000000000LL;

    explicit SimState(const QString &dataDir);
    Q_DISABLE_COPY(SimState)

    // Reads the playlists and videos already in the data directory.
    bool load(QString *error);
    // Fills an empty directory with a small demo device.
    static bool writeDemoContent(const QString &dir, QString *error);

    QString dataDir() const { return mDataDir; }
    QByteArray stateRecord() const;

    // List answers, as the device's text.
    QByteArray playListText(int index) const;
    QByteArray usingPlayListText() const { return playListText(usingPlayListIndex()); }
    QByteArray multiListsText() const;
    QByteArray videoListText() const;
    QString usingPlayListName() const { return mUsingPlayList; }
    int usingPlayListIndex() const { return mPlayLists.indexOf(mUsingPlayList); }
    int playingIndex() const { return mPlayingIndex; }
    qint64 freeSpace() const;

    // Player.
    void setOutputOn(bool on) { mOutputOn = on; }
    void setPaused(bool paused) { mPlayerState = paused ? 4 : 3; }
    bool playItem(int index);

    // Settings; each returns false (and changes nothing) for a value the
    // device does not accept.
    bool setBrightness(int level);
    bool setAngle(int angle);
    void setClockOn(const QString &now, const QString &start, const QString &stop);
    void setClockOff() { mClockOn = false; }
    void setBreathLight(bool on) { mBreathLight = on; }
    void setAutoStart(bool on) { mAutoStart = on; }
    bool setHotspot(int mode);
    void setMobileData(bool on) { mMobileData = on; }
    void setHotspotKey(const QString &key) { mHotspotKey = key; }
    bool setServer(int server);
    void setStationMode(const QString &ssid, const QString &key);
    void setApMode();

    // Lists.
    bool setUsingPlayList(int index);
    bool deletePlayList(int index);
    bool deletePlayListItem(int index);
    bool deleteVideo(int index);
    void clearUsingPlayList();
    void clearVideos();

    // Stores a received file (already written to tempPath inside the data
    // directory) under its sanitised name.
    bool storeFile(const QString &name, const QString &tempPath, QString *error);
    // A device serving many at once may keep only each received medium's
    // name, size and hash (in HashFileName), its file left empty and sparse.
    void setKeepHashesOnly(bool on) { mKeepHashesOnly = on; }
    bool keepsHashesOnly() const { return mKeepHashesOnly; }
    void recordHash(const QString &name, qint64 size, const QByteArray &sha256Hex);
    static constexpr const char *HashFileName = ".received-sha256";
    void bumpCoreVersion();
    QString coreVersionText() const;

    static bool isPlayListName(const QString &name) { return name.endsWith(QLatin1String(".txt")); }

private:
    struct Video
    {
        QString name;
        qint64 size = 0;
    };

    QString path(const QString &name) const;
    QList<QByteArray> playListLines(const QString &name) const;
    bool writePlayListLines(const QString &name, const QList<QByteArray> &lines);
    int videoIndex(const QString &name) const;

    QString mDataDir;
    bool mKeepHashesOnly = false;
    QStringList mPlayLists;
    QList<Video> mVideos;
    QString mUsingPlayList;

    bool mOutputOn = true;
    int mBrightness = 8;
    int mPlayingIndex = 0;
    bool mClockOn = false;
    QString mClockStart = QStringLiteral("08:00:00");
    QString mClockStop = QStringLiteral("22:00:00");
    QString mDeviceClock;
    int mAngle = 0;
    bool mBreathLight = false;
    bool mAutoStart = true;
    quint8 mBaseBoard[2] = {2, 1};
    quint8 mCore[2] = {3, 7};
    quint8 mFpga[2] = {1, 4};
    quint8 mPlayerState = 3;
    quint8 mHotspotState = 1;
    bool mMobileData = false;
    QString mHotspotKey;
    int mServer = 0;
    bool mStationMode = false;
    QString mStationSsid;
};
