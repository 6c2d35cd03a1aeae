/*
 * Drives the MainController singleton against two fake device ports at 192.168.2.1. Control frames
 * on 8000 are answered by deviceAnswers, and uploads on 8002 go to TransferPeer::acking. The test
 * functions share one controller and the devices' frame logs, so their order matters. The first
 * test connects, later tests rely on that connection and its cached state, and most of them count
 * frames from a size taken at their start. Tests that change the responder, mMultiLists or the
 * link timings set them back when they end.
 */
#include "configuration.h"
#include "connectresult.h"
#include "controllerresult.h"
#include "debuglines.h"
#include "devicebytes.h"
#include "fakedevice.h"
#include "instructionnum.h"
#include "linktimings.h"
#include "maincontroller.h"
#include "netnsguard.h"
#include "playlistresult.h"
#include "transferpeer.h"
#include "uploadresult.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

namespace {

QByteArray head(quint8 code)
{
    return DeviceBytes::answerHead(code);
}

// A frame carries its command code at index 3. Anything of 3 bytes or fewer counts as code 0.
quint8 codeOf(const QByteArray &frame)
{
    return frame.size() > 3 ? quint8(frame.at(3)) : 0;
}

// Everything after the code is the payload, such as the two bytes that pick which list a read asks
// for.
QByteArray payloadOf(const QByteArray &frame)
{
    return frame.mid(4);
}

// A 61-byte state record with recognisable values.
QByteArray stateRecord(quint8 light)
{
    // The state test expects light 9, angle 300 and core version "C2.7" to be read back from this
    // record.
    return DeviceBytes::StateRecord()
        .set(3, 1)
        .set(5, light)
        .set(18, 8)
        .set(19, 8)
        .put(20, "08:00:0020:00:00")
        .setBigEndian(36, 2, 300)
        .set(44, 2)
        .set(45, 7)
        .set(50, 0)
        .set(54, 3)
        .bytes();
}

// Answers like a device with one playlist "one.txt" holding a.mp4 and b.mp4.
QList<Chunk> deviceAnswers(const QByteArray &frame, const QByteArray &multiLists)
{
    // Only the request shapes the controller sends in these tests get a body. Any other code gets
    // the bare answer head, so it succeeds with no data. A state request is answered by the whole
    // record in place of the head.
    const quint8 code = codeOf(frame);
    const QByteArray payload = payloadOf(frame);
    QByteArray answer = head(code);
    // Each item line is name, size, cycles. That is why the second playlist item comes back with 3
    // cycles.
    if (code == GetUsingPlayList && payload == QByteArray("\x03\x00", 2))
        answer += QByteArray(2, '\0') + "one.txt";
    else if (code == ReadFile && payload == QByteArray("\x00\x00", 2))
        answer += QByteArray(4, '\0') + "a.mp4,1M,1,\r\nb.mp4,2M,3,\r\n";
    else if (code == ReadFile && payload == QByteArray("\x02\x00", 2))
        answer += QByteArray(4, '\0') + multiLists;
    else if (code == GetDeviceState)
        answer = stateRecord(9);
    // The whole answer goes out as one chunk.
    return {{0, answer, false}};
}

} // namespace

class TestMainController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void connectsAndReadsPlaylistInUse();
    void deviceStateFromCacheUntilRefreshAsked();
    void requestDuringExchange_data();
    void requestDuringExchange();
    void emptyPlaylistListFailsAfterThreeReads();
    void stationModeFailureSendsHotspotOnly();
    void ignoredFailuresAreLogged_data();
    void ignoredFailuresAreLogged();
    void savePlayListFileSendsLastPathComponent();
    void savePlayListFileWithEmptyNameSendsNothing();
    void progressReachesGuiThreadUnchanged();
    void searchedConnectionSetsDeviceName();
    void playerCommandFailureOnlySignals();

private:
    // Counts over the whole log, so callers compare against a count taken beforehand.
    int framesWithCode(quint8 code) const;

    // Control port. Every frame the controller sends is logged here and answered through the
    // responder.
    FakeDevice mDevice{QStringLiteral("192.168.2.1"), 8000};
    // File-transfer port. Its received bytes are what TransferPeer::parse splits.
    FakeDevice mFilePort{QStringLiteral("192.168.2.1"), 8002};
    // The playlist names that a list read returns. The responder reads this member on every frame,
    // so a test can change it mid-run.
    QByteArray mMultiLists = "one.txt\ntwo.txt\n";
    // The shared singleton, not owned by the test.
    MainController *mController = nullptr;
};

int TestMainController::framesWithCode(quint8 code) const
{
    int n = 0;
    for (const QByteArray &f : mDevice.frames())
        n += codeOf(f) == code;
    return n;
}

void TestMainController::initTestCase()
{
    // The lambda captures this rather than a copy of mMultiLists, so later edits to the member
    // take effect at once.
    mDevice.setControlResponder(
        [this](const QByteArray &frame) { return deviceAnswers(frame, mMultiLists); });
    QVERIFY(mDevice.listen());
    // Acknowledges every upload with 0x01 except .txt files, which get no answer.
    mFilePort.setHandler(TransferPeer::acking('\x01'));
    QVERIFY(mFilePort.listen());
    mController = MainController::getInstance();
    // No connection has been made yet, so no device name is set.
    QCOMPARE(mController->getConnectedDeviceName(), QString());
}

void TestMainController::connectsAndReadsPlaylistInUse()
{
    QSignalSpy end(mController, &MainController::connectToDeviceEnd);
    mController->connectToDeviceInNormalMode(QStringLiteral("63M"));
    QVERIFY(end.wait(10000));
    QCOMPARE(end.count(), 1);
    QCOMPARE(end.at(0).at(0).toInt(), int(ConnectResult::Connected));
    QVERIFY(mController->isDeviceConnected());
    // Normal mode sends no password: the first bytes on the wire are a frame.
    QCOMPARE(mDevice.received(0).left(6), QByteArray("\x05\x35\xA4\x0C\x03\x00", 6));

    QString name;
    QList<PlayListItem> items;
    int playing = -5;
    mController->getUsingPlayList(name, items, playing);
    QCOMPARE(name, QStringLiteral("one.txt"));
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(1).name, QStringLiteral("b.mp4"));
    // Comes from the "3" in "b.mp4,2M,3," of the list read's answer.
    QCOMPARE(items.at(1).cycles, 3);
    // A normal-mode connection does not set the device name; only a searched connection does.
    QCOMPARE(mController->getConnectedDeviceName(), QString());
}

void TestMainController::deviceStateFromCacheUntilRefreshAsked()
{
    const int before = framesWithCode(GetDeviceState);
    // With false, the call uses the record cached from the connection and sends no frame.
    DeviceStateInfo *info = mController->getDeviceStateInfo(false);
    QCOMPARE(framesWithCode(GetDeviceState), before);
    QCOMPARE(int(info->lightValue), 9);
    QCOMPARE(info->coreVersion, QStringLiteral("C2.7"));
    QCOMPARE(info->angle, 300);

    // With true, exactly one fresh state request goes out.
    mController->getDeviceStateInfo(true);
    QVERIFY(mDevice.waitForFrames(mDevice.frames().size(), 100));
    QCOMPARE(framesWithCode(GetDeviceState), before + 1);
}

void TestMainController::requestDuringExchange_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("setting (brightness timer)") << int(AdjustLight);
    QTest::newRow("list read with retries") << int(ReadFile);
    QTest::newRow("player command") << int(PausePlayer);
}

// A page timer that fires while the state is being read: a request made
// right then is refused without touching the exchange and without a
// connect-failed notice; made a request, it goes out right after.
void TestMainController::requestDuringExchange()
{
    QFETCH(int, code);
    // Turns each code's call into 0 on success and -2 otherwise. Only the brightness setting
    // reports Busy itself; the list read is judged by whether names came back.
    auto request = [this, code] {
        if (code == AdjustLight)
            return mController->adjustLightValue(4);
        if (code == PausePlayer)
            return mController->pausePlayer() == 0 ? 0 : -2;
        QStringList names;
        mController->getMultiList(names);
        return names.isEmpty() ? -2 : 0;
    };
    // Wraps an action as a queue entry. Its argument is ignored.
    const auto requestOf = [this](std::function<void()> act) {
        DeviceRequest r;
        r.what = QStringLiteral("test request");
        r.run = [act](int) { act(); };
        r.owner = this;
        return r;
    };
    int runNow = -1;
    // With no exchange running, a request runs at once, before request() returns.
    QCOMPARE(mController->request(requestOf([&] { runNow = 1; })), RequestQueue::Admission::Ran);
    QCOMPARE(runNow, 1);

    QSignalSpy failed(mController, &MainController::connectFailed);
    const int framesBefore = mDevice.frames().size();
    bool seenInProgress = false;
    int framesDuring = -1;
    int deferred = -1;
    // Fires from the event loop that getDeviceStateInfo(true) runs while it waits for its answer,
    // so it runs in the middle of that exchange.
    QTimer::singleShot(0, this, [&] {
        seenInProgress = mController->isExchangeInProgress();
        // The running exchange's own request is out before this one is made.
        QVERIFY(mDevice.waitForFrames(framesBefore + 1, 5000));
        const int immediate = request();
        if (code == AdjustLight)
            QCOMPARE(immediate, int(ControllerResult::Busy));
        // Must still be framesBefore + 1 later on: the refused request sent nothing.
        framesDuring = mDevice.frames().size();
        // During the exchange, a queued request is held instead of run.
        QCOMPARE(mController->request(requestOf([&] { deferred = request(); })),
                 RequestQueue::Admission::Held);
    });

    mController->getDeviceStateInfo(true);
    QVERIFY(seenInProgress);
    // A held request does not run inside the call that was exchanging. It runs later from the
    // event loop, which QTRY_COMPARE spins.
    QCOMPARE(deferred, -1);
    QTRY_COMPARE(deferred, 0);

    QCOMPARE(failed.count(), 0);
    QCOMPARE(framesDuring, framesBefore + 1);
    QVERIFY(mDevice.waitForFrames(framesBefore + 2, 5000));
    // Exactly two frames, in order: the state read, then the deferred request's single frame. A
    // list read answered at the first try needs no retry.
    const QList<QByteArray> frames = mDevice.frames().mid(framesBefore);
    QCOMPARE(frames.size(), 2);
    QCOMPARE(codeOf(frames.at(0)), quint8(GetDeviceState));
    QCOMPARE(codeOf(frames.at(1)), quint8(code));
}

void TestMainController::emptyPlaylistListFailsAfterThreeReads()
{
    // "kept" shows that a successful read replaces the list instead of appending to it.
    QStringList names{QStringLiteral("kept")};
    mController->getMultiList(names);
    QCOMPARE(names, QStringList({QStringLiteral("one.txt"), QStringLiteral("two.txt")}));

    // From here the list read answers with only the head and four zero bytes, which is an empty
    // list.
    mMultiLists.clear();
    const int before = mDevice.frames().size();
    QSignalSpy failed(mController, &MainController::connectFailed);
    mController->getMultiList(names);
    QCOMPARE(failed.count(), 1);
    const auto frames = mDevice.frames().mid(before);
    // Three identical reads, then one connectFailed.
    QCOMPARE(frames.size(), 3);
    for (const QByteArray &f : frames)
        QCOMPARE(f, QByteArray("\x05\x35\xA4\x0B\x02\x00", 6));
    // Restored here because later tests read the same member through the responder.
    mMultiLists = "one.txt\ntwo.txt\n";
}

void TestMainController::stationModeFailureSendsHotspotOnly()
{
    const int before = mDevice.frames().size();
    QSignalSpy failed(mController, &MainController::connectFailed);
    // A network name too long for the frame makes station mode fail.
    QCOMPARE(mController->setDeviceSTAMode(QString(300, QLatin1Char('n')), QStringLiteral("pw"),
                                           EuropeServer),
             int(ControllerResult::StationModeFailed));
    // The failure is signalled once, and only the single frame shown below goes out. Neither
    // station mode nor the server setting is sent.
    QCOMPARE(failed.count(), 1);
    const auto frames = mDevice.frames().mid(before);
    QCOMPARE(frames, QList<QByteArray>({QByteArray("\x05\x35\xA4\x43\x00\x02", 6)}));

    // On success the server follows station mode.
    QCOMPARE(mController->setDeviceSTAMode(QStringLiteral("home"), QStringLiteral("secret12"),
                                           EuropeServer),
             int(ControllerResult::Ok));
    // Starts one past before, which assumes that the failed attempt added exactly one frame.
    const auto next = mDevice.frames().mid(before + 1);
    QCOMPARE(next.size(), 3);
    QCOMPARE(codeOf(next.at(0)), quint8(SetHotspot));
    QCOMPARE(codeOf(next.at(1)), quint8(SetStaMode));
    QCOMPARE(next.at(2), QByteArray("\x05\x35\xA4\x31\x00\x02", 6));
}

void TestMainController::ignoredFailuresAreLogged_data()
{
    QTest::addColumn<int>("silentCode");
    QTest::addColumn<QString>("line");

    QTest::newRow("state record read for the settings page")
        << int(GetDeviceState) << QStringLiteral("device state not read, result 3");
    QTest::newRow("hotspot before station mode")
        << int(SetHotspot) << QStringLiteral("hotspot not prepared for station mode, result 3");
    QTest::newRow("server after station mode")
        << int(SetServer) << QStringLiteral("server not set after station mode, result 3");
}

// Results the callers go on without still leave a line in the log, and the
// caller's own outcome stays as it was.
void TestMainController::ignoredFailuresAreLogged()
{
    QFETCH(int, silentCode);
    QFETCH(QString, line);

    // Shortens the wait for an answer, so that each silent code times out quickly.
    LinkTimings::setForTests(300, 50);
    // Stays silent only for the one code under test and answers everything else as usual.
    mDevice.setControlResponder([this, silentCode](const QByteArray &frame) {
        return codeOf(frame) == silentCode ? QList<Chunk>{} : deviceAnswers(frame, mMultiLists);
    });
    DebugLines log;
    if (silentCode == GetDeviceState) {
        const DeviceStateInfo *info = mController->getDeviceStateInfo(true);
        // The cached record survives a read that got no answer.
        QCOMPARE(int(info->lightValue), 9); // the last record is shown
    } else {
        QCOMPARE(mController->setDeviceSTAMode(QStringLiteral("home"), QStringLiteral("secret12"),
                                               EuropeServer),
                 int(ControllerResult::Ok));
    }
    const QStringList logged = log.taken();
    // The responder and the timings are put back before the check below. A failed check therefore
    // still leaves later tests with normal answers.
    mDevice.setControlResponder(
        [this](const QByteArray &frame) { return deviceAnswers(frame, mMultiLists); });
    LinkTimings::setForTests(LinkTimings::kFirstAnswerMs, LinkTimings::kCollectWindowMs);
    // Exactly one matching line is required. On failure the whole captured log is printed.
    QVERIFY2(logged.filter(line).size() == 1, qPrintable(logged.join(QLatin1Char('\n'))));
}

void TestMainController::savePlayListFileSendsLastPathComponent()
{
    // The 2 in this item ends up as the third field of the line sent below.
    QList<PlayListItem> items{{2, QStringLiteral("a.mp4"), QStringLiteral("1M")}};
    QSignalSpy progress(mController, &MainController::fileSendProgress);
    mController->savePlayListFile(QStringLiteral("sub/list.txt"), items);
    bool wellFormed = false;
    QList<TransferPeer::Transfer> files;
    // Re-parses everything received on each poll until one whole file is there.
    QTRY_VERIFY_WITH_TIMEOUT(
        (files = TransferPeer::parse(mFilePort.received(), &wellFormed), files.size() == 1), 10000);
    // The batch's end report comes after the device has the bytes; it must
    // arrive here, not in the next test's upload.
    const QList<QVariant> end{QStringLiteral("list.txt"), 100, int(UploadResult::Sent)};
    // The file port never answers .txt files, yet the batch still ends with Sent. The same check
    // also drains the report here, so it does not arrive in the next test's upload.
    QTRY_VERIFY_WITH_TIMEOUT(progress.contains(end), 10000);
    QCOMPARE(progress.last(), end);
    QVERIFY(wellFormed);
    QCOMPARE(files.at(0).name, QByteArray("list.txt"));
    QCOMPARE(files.at(0).content, QByteArray("a.mp4,1M,2,\r\n"));
    // The list is also written under its last path component in the current directory. The "sub"
    // directory is not created.
    QVERIFY(QFile::exists(QStringLiteral("list.txt")));
    QVERIFY(!QDir(QStringLiteral("sub")).exists());
}

void TestMainController::savePlayListFileWithEmptyNameSendsNothing()
{
    QSignalSpy started(mController, &MainController::startSendFiles);
    mController->savePlayListFile(QString(), {});
    // A path ending in "/" has an empty last component, so it is treated like an empty name.
    mController->savePlayListFile(QStringLiteral("dir/"), {});
    QCOMPARE(started.count(), 0);
}

void TestMainController::progressReachesGuiThreadUnchanged()
{
    // Written into the current directory and uploaded through addPlayFile. The name does not end
    // in .txt, so the file port acknowledges it.
    QFile firmware(QStringLiteral("HV_orb_2.bin"));
    QVERIFY(firmware.open(QIODevice::WriteOnly));
    firmware.write(QByteArray(20000, 'f'));
    firmware.close();
    const QString path = QFileInfo(firmware).absoluteFilePath();

    QList<QThread *> threads;
    QList<QList<QVariant>> reports;
    // The receiver is this test object, so a report sent from another thread is delivered on this
    // one; the thread list checks that.
    auto c = connect(mController, &MainController::fileSendProgress, this,
                     [&](QString fileName, int progress, int ret) {
                         threads << QThread::currentThread();
                         reports << QList<QVariant>{fileName, progress, ret};
                     });
    QStringList files{path};
    mController->addPlayFile(files);
    // The report uses the full path as it was given, not just the file name.
    QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty() && reports.last().at(0) == path &&
                                 reports.last().at(1).toInt() == 100,
                             10000);
    // Disconnected before the checks because the slot writes into local lists that end with this
    // function.
    disconnect(c);
    QCOMPARE(reports.last(), (QList<QVariant>{path, 100, int(UploadResult::Sent)}));
    for (QThread *t : threads)
        QCOMPARE(t, QThread::currentThread());
    // Every report before the last one is below 100, so 100 appears only once, at the end.
    for (const auto &r : reports.mid(0, reports.size() - 1))
        QVERIFY(r.at(1).toInt() < 100);
}

void TestMainController::searchedConnectionSetsDeviceName()
{
    // A name no search found does not start a connection: the name stays unset.
    QCOMPARE(mController->connectToDeviceBySeachedResult(QStringLiteral("ORV_63M_X")),
             int(ConnectResult::NoAddress));
    QCOMPARE(mController->getConnectedDeviceName(), QString());

    QUdpSocket responder;
    // Listens on the multicast group and port that the search sends to. Each probe is answered
    // with a SERVER line naming the device and a LOCATION line pointing at the fake control port.
    QVERIFY(responder.bind(QHostAddress::AnyIPv4, 1900, QUdpSocket::ShareAddress));
    QVERIFY(responder.joinMulticastGroup(QHostAddress(QStringLiteral("239.255.255.250"))));
    connect(&responder, &QUdpSocket::readyRead, &responder, [&responder] {
        while (responder.hasPendingDatagrams()) {
            QHostAddress from;
            quint16 port = 0;
            QByteArray buf(int(responder.pendingDatagramSize()), '\0');
            responder.readDatagram(buf.data(), buf.size(), &from, &port);
            responder.writeDatagram("SERVER:ORV_63M_X\r\nLOCATION:192.168.2.1\r\n", from, port);
        }
    });
    QSignalSpy found(mController, &MainController::deviceSearchResult);
    mController->searchDevice();
    // The count is checked right after searchDevice returns, so the result is signalled before the
    // call ends.
    QCOMPARE(found.count(), 1);

    QSignalSpy end(mController, &MainController::connectToDeviceEnd);
    QCOMPARE(mController->connectToDeviceBySeachedResult(QStringLiteral("ORV_63M_X")),
             int(ConnectResult::Started));
    // The name is set as soon as the connection starts, before its end is signalled.
    QCOMPARE(mController->getConnectedDeviceName(), QStringLiteral("ORV_63M_X"));
    // No remembered password: the device asks for one.
    QVERIFY(end.wait(10000));
    QCOMPARE(end.last().at(0).toInt(), int(ConnectResult::PasswordNeeded));

    // Later connections of other kinds keep the name.
    mController->connectToDeviceInNormalMode(QStringLiteral("63M"));
    QVERIFY(end.wait(10000));
    QCOMPARE(end.last().at(0).toInt(), int(ConnectResult::Connected));
    QCOMPARE(mController->getConnectedDeviceName(), QStringLiteral("ORV_63M_X"));
}

void TestMainController::playerCommandFailureOnlySignals()
{
    // A device that has gone away: every command fails at once.
    mDevice.closeConnections();
    // Waits until every connection the fake device held has closed, so each command below meets a
    // dead link.
    QTRY_COMPARE(mDevice.closedCount(), mDevice.connectionCount());
    QSignalSpy failed(mController, &MainController::connectFailed);
    // Player commands still return Ok and update the player state even though they fail. Each
    // failure only emits connectFailed, giving three after these three commands.
    QCOMPARE(mController->continuePlayer(), int(ControllerResult::Ok));
    QCOMPARE(mController->getPlayerState(), 3);
    QCOMPARE(mController->pausePlayer(), int(ControllerResult::Ok));
    QCOMPARE(mController->getPlayerState(), 4);
    int index = 0;
    QCOMPARE(mController->playNextPlayItem(index), int(ControllerResult::Ok));
    QCOMPARE(failed.count(), 3);
    // Unlike the player commands, the switch reports the missing answer in its result, and it also
    // emits connectFailed.
    QCOMPARE(mController->setDeviceSwitch(false), int(PlayListResult::NoAnswer));
    QCOMPARE(failed.count(), 4);
}

ORVANE_NETWORK_TEST_MAIN(TestMainController)
#include "tst_maincontroller.moc"
