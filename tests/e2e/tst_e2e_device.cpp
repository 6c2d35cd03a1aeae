/*
 * Checks that playlist, player and settings commands sent through MainController really take
 * effect on a simulated "ORV_63M" device, by reading state back from the device after each change.
 * initTestCase starts the simulator and connects once. All cases then share mSim, the singleton
 * controller and the device's state, and Qt Test runs them in declaration order. Later cases
 * therefore see earlier edits: savedPlaylistReadsBack rewrites morning.txt, and deletesAndClears
 * removes a video and evening.txt. A spy on connectFailed is checked after every case, so a
 * request that failed quietly fails the case that made it.
 */
#include "connectresult.h"
#include "controllerresult.h"
#include "e2e.h"
#include "maincontroller.h"
#include "netnsguard.h"
#include "playlistresult.h"
#include "settingsresult.h"
#include "simprocess.h"
#include "uploadresult.h"

#include <QSignalSpy>
#include <QtTest>

// Playlists, player and settings of the simulated device, read back from the
// device after every change.
class TestE2eDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        mController = MainController::getInstance();
        QCOMPARE(E2e::startAndConnect(mSim, mController, "192.168.2.1", "63M"),
                 int(ConnectResult::Connected));
        // The spy is created only after connecting, so nothing from the connection is counted.
        // cleanup never clears it, so one failure also fails every case after it.
        mFailed = new QSignalSpy(mController, &MainController::connectFailed);
    }

    void cleanupTestCase() { delete mFailed; }

    void cleanup() { QCOMPARE(mFailed->count(), 0); }

    void readsLists()
    {
        QStringList names;
        mController->getMultiList(names);
        // The simulator's initial data holds exactly two playlists.
        QCOMPARE(names.size(), 2);
        QVERIFY(names.contains(QStringLiteral("morning.txt")));
        QVERIFY(names.contains(QStringLiteral("evening.txt")));

        QString usingName;
        QList<PlayListItem> usingItems;
        int playing = -1;
        mController->getUsingPlayList(usingName, usingItems, playing);
        // getPlayListIndex fills a signed char. names.value returns an empty string for -1 or any
        // index out of range, so a bad index fails the comparison unless usingName is also empty.
        signed char usingIndex = -1;
        mController->getPlayListIndex(usingIndex);
        QCOMPARE(names.value(usingIndex), usingName);

        QList<PlayListItem> items;
        mController->getPlayList(usingIndex, items);
        QCOMPARE(items, usingItems);

        QList<VideoItem> videos;
        mController->getVideoList(videos);
        QCOMPARE(videos.size(), 3);
        QStringList videoNames;
        for (const VideoItem &v : videos)
            videoNames << v.name + QLatin1Char('=') + v.size;
        videoNames.sort();
        // The entries are sorted "name=size" strings, so the comparison does not depend on the
        // order the device lists them in.
        QCOMPARE(videoNames, QStringList({"city.mp4=4096", "ocean.mp4=3072", "sunrise.mp4=2048"}));
    }

    void playerCommands()
    {
        // Starting at item 0 lets next land on 1, and lets previous from 0 wrap to the last item,
        // as the two checks below expect.
        QVERIFY(mController->playSpecificItem(0) == PlayListResult::Ok);
        int index = -1;
        mController->playNextPlayItem(index);
        QCOMPARE(index, 1);
        QCOMPARE(playingIndexOnDevice(), 1);

        mController->playSpecificItem(0);
        mController->playPrevPlayItem(index);
        QCOMPARE(index, usingItemCount() - 1);
        QCOMPARE(playingIndexOnDevice(), usingItemCount() - 1);

        mController->pausePlayer();
        QCOMPARE(mController->refreshPlayList(), int(ControllerResult::Ok));
        // The player state is read only after refreshPlayList has fetched it again from the
        // device: 4 after pause and 3 after continue.
        QCOMPARE(mController->getPlayerState(), 4);
        mController->continuePlayer();
        QCOMPARE(mController->refreshPlayList(), int(ControllerResult::Ok));
        QCOMPARE(mController->getPlayerState(), 3);

        QCOMPARE(mController->setDeviceSwitch(false), int(PlayListResult::Ok));
        QCOMPARE(mController->refreshPlayList(), int(ControllerResult::Ok));
        QVERIFY(!mController->isDeviceSwitchOn());
        QCOMPARE(mController->setDeviceSwitch(true), int(PlayListResult::Ok));
        QCOMPARE(mController->refreshPlayList(), int(ControllerResult::Ok));
        QVERIFY(mController->isDeviceSwitchOn());
    }

    void settingsReadBack()
    {
        QCOMPARE(mController->adjustLightValue(7), int(SettingsResult::Ok));
        QCOMPARE(mController->adjustAngleValue(123), int(SettingsResult::Ok));
        QCOMPARE(mController->setAutoStartSwitch(true), int(SettingsResult::Ok));
        QCOMPARE(mController->setBreathLightSwitch(true), int(SettingsResult::Ok));
        QCOMPARE(
            mController->setClockTime(true, QStringLiteral("07:30:00"), QStringLiteral("22:15:00")),
            int(SettingsResult::Ok));
        QCOMPARE(mController->setHotspot(0), int(SettingsResult::Ok));
        QCOMPARE(mController->setMobileData(true), int(SettingsResult::Ok));

        // The setters write what they sent into the snapshot; clear it so
        // that only the device's record can fill it again.
        DeviceStateInfo *info = mController->getDeviceStateInfo(false);
        *info = DeviceStateInfo();
        // 9 is a value no setter sent. A default snapshot might already hold 0, so reading back 0
        // proves that the field was filled from the device.
        info->hotspotState = 9;
        info = mController->getDeviceStateInfo(true);
        QCOMPARE(int(info->lightValue), 7);
        QCOMPARE(info->angle, 123);
        QCOMPARE(int(info->autoStartSwitch), 1);
        QCOMPARE(int(info->breathLightSwitch), 1);
        QCOMPARE(int(info->clockSwitch), 1);
        QCOMPARE(info->clockStartTime, QStringLiteral("07:30:00"));
        QCOMPARE(info->clockStopTime, QStringLiteral("22:15:00"));
        QCOMPARE(int(info->hotspotState), 0);
        QVERIFY(info->mobileDataSwitch);
        QVERIFY(info->coreVersion.startsWith(QLatin1Char('C')));
        QVERIFY(info->sdRemainCapacity > 0);

        QCOMPARE(mController->setClockTime(false, QString(), QString()), int(SettingsResult::Ok));
        QCOMPARE(mController->adjustLightValue(15), int(SettingsResult::Ok));
        QCOMPARE(mController->setHotspot(1), int(SettingsResult::Ok));
        QCOMPARE(mController->setMobileData(false), int(SettingsResult::Ok));
        *info = DeviceStateInfo();
        info = mController->getDeviceStateInfo(true);
        QCOMPARE(int(info->clockSwitch), 0);
        QCOMPARE(int(info->lightValue), 15);
        QCOMPARE(int(info->hotspotState), 1);
        QVERIFY(!info->mobileDataSwitch);

        // What the record does not carry shows in the device's log.
        QCOMPARE(mController->setServer(SingaporeServer), int(SettingsResult::Ok));
        QCOMPARE(mController->setHotspotKey(QStringLiteral("12345678")), int(SettingsResult::Ok));
        QCOMPARE(mController->setDeviceSTAMode(QStringLiteral("home-net"),
                                               QStringLiteral("wifipass"), EuropeServer),
                 int(ControllerResult::Ok));
        QCOMPARE(mController->setDeviceAPMode(), int(SettingsResult::Ok));
        const QString log = mSim.output();
        QVERIFY(log.contains(QLatin1String("SetServer server=1")));
        QVERIFY(log.contains(QLatin1String("SetHotspotKey length=8")));
        QVERIFY(log.contains(QLatin1String("SetStaMode ssid=home-net keyLength=8")));
        QVERIFY(log.contains(QLatin1String("SetServer server=2")));
        QVERIFY(log.contains(QLatin1String("SetApMode")));
        QVERIFY(!log.contains(QLatin1String("12345678")));
        QVERIFY(!log.contains(QLatin1String("wifipass")));
    }

    void savedPlaylistReadsBack()
    {
        QStringList names;
        mController->getMultiList(names);
        // indexOf returns -1 when the list is missing, and the cast keeps it -1, so the next check
        // catches that case.
        const signed char morning =
            static_cast<signed char>(names.indexOf(QStringLiteral("morning.txt")));
        QVERIFY(morning >= 0);
        QList<PlayListItem> items;
        mController->getPlayList(morning, items);
        QVERIFY(items.size() >= 2);

        QList<PlayListItem> edited = items;
        std::reverse(edited.begin(), edited.end());
        // Reversed, with 5 cycles on the new first item and city.mp4 appended, the list differs
        // from the stored one in order, values and length, so only an exact save can read back
        // equal.
        edited[0].cycles = 5;
        edited.append({2, QStringLiteral("city.mp4"), QStringLiteral("4096")});

        QSignalSpy progress(mController, &MainController::fileSendProgress);
        mController->savePlayListFile(QStringLiteral("morning.txt"), edited);
        // savePlayListFile reports through fileSendProgress. The wait lasts up to 10 s for a
        // report of 100, and that last report must say Sent.
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(1).toInt() == 100,
                                 10000);
        QCOMPARE(progress.last(), (QList<QVariant>{"morning.txt", 100, int(UploadResult::Sent)}));

        QList<PlayListItem> readBack;
        // The comma expression clears and re-reads the list on every retry, because the device may
        // list the new content a little after the upload has reported done.
        QTRY_VERIFY_WITH_TIMEOUT(
            (readBack.clear(), mController->getPlayList(morning, readBack), readBack == edited),
            5000);

        QCOMPARE(mController->setUsingPlayList(morning), int(PlayListResult::Ok));
        QCOMPARE(mController->refreshPlayList(), int(ControllerResult::Ok));
        QString usingName;
        QList<PlayListItem> usingItems;
        int playing = -1;
        mController->getUsingPlayList(usingName, usingItems, playing);
        QCOMPARE(usingName, QStringLiteral("morning.txt"));
        QCOMPARE(usingItems, edited);
    }

    void deletesAndClears()
    {
        QList<VideoItem> videos;
        mController->getVideoList(videos);
        const int before = videos.size();
        // deletePlayItem(0, true) must remove exactly one video from the device's list.
        QCOMPARE(mController->deletePlayItem(0, true), int(PlayListResult::Ok));
        videos.clear();
        mController->getVideoList(videos);
        QCOMPARE(videos.size(), before - 1);

        QStringList names;
        mController->getMultiList(names);
        const int lists = names.size();
        // The index of evening.txt is looked up, since the device's list order is not fixed.
        QCOMPARE(
            mController->deletePlayList(static_cast<signed char>(names.indexOf("evening.txt"))),
            int(PlayListResult::Ok));
        names.clear();
        mController->getMultiList(names);
        QCOMPARE(names.size(), lists - 1);
        QVERIFY(!names.contains(QStringLiteral("evening.txt")));
    }

private:
    // Reads the item count from the controller's current copy, without asking the device first.
    int usingItemCount()
    {
        QString name;
        QList<PlayListItem> items;
        int playing = 0;
        mController->getUsingPlayList(name, items, playing);
        return items.size();
    }
    // Fetches the playlist from the device first. It returns -100, a value no row can have, when
    // the refresh fails or when getUsingPlayList leaves the playing index unset.
    int playingIndexOnDevice()
    {
        if (mController->refreshPlayList() != 0)
            return -100;
        QString name;
        QList<PlayListItem> items;
        int playing = -100;
        mController->getUsingPlayList(name, items, playing);
        return playing;
    }

    SimProcess mSim;
    MainController *mController = nullptr;
    QSignalSpy *mFailed = nullptr;
};

ORVANE_NETWORK_TEST_MAIN(TestE2eDevice)
#include "tst_e2e_device.moc"
