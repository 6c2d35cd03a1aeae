/*
 * Checks the data requests a DeviceConnection sends once it has connected in normal mode to a
 * FakeDevice, and the copy of the device log it writes to log.txt. Each test first calls
 * connectTo, which keeps the fake device and the connection in members that cleanup releases. The
 * fake device answers through the responder it was given, and frames() lists what it received. The
 * tests compare those frames with fixed six-byte requests, then check what reaches the caller or
 * the file.
 */
#include "connectresult.h"
#include "deviceconnection.h"
#include "devicetestsupport.h"
#include "fakedevice.h"
#include "netnsguard.h"
#include "workingdir.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace DeviceTestSupport;

// The data requests made right after connecting, and the device log copy.
class TestDeviceData : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dataRequests_data();
    void dataRequests();
    void logFile_data();
    void logFile();
    void logFileCannotBeOpened();

private:
    // Connects in normal mode to a device that answers with `responder`.
    bool connectTo(FakeDevice::FrameResponder responder);

    std::unique_ptr<WorkingDir> mDir;
    std::unique_ptr<FakeDevice> mDevice;
    std::unique_ptr<DeviceConnection> mConnection;
};

void TestDeviceData::init()
{
    mDir = std::make_unique<WorkingDir>();
    QVERIFY(mDir->isValid());
}

void TestDeviceData::cleanup()
{
    mConnection.reset();
    mDevice.reset();
    mDir.reset();
}

// Returns false at the first step that fails: the fake device does not listen, the connect call
// returns nonzero, or there is not exactly one connectToDeviceResult with argument 0 within 4000
// ms. The spy exists before the call, so a result signalled while the call runs is still counted.
bool TestDeviceData::connectTo(FakeDevice::FrameResponder responder)
{
    mDevice = std::make_unique<FakeDevice>("192.168.2.1", 8000);
    mDevice->setControlResponder(std::move(responder));
    if (!mDevice->listen())
        return false;
    mConnection = std::make_unique<DeviceConnection>();
    QSignalSpy spy(mConnection.get(), &DeviceConnection::connectToDeviceResult);
    if (mConnection->connectToDeviceInNormalMode("63M") != 0)
        return false;
    return spy.wait(4000) && spy.count() == 1 && spy.at(0).at(0).toInt() == 0;
}

using Request = int (DeviceConnection::*)(QByteArray &);

void TestDeviceData::dataRequests_data()
{
    // The which column indexes the requests table in dataRequests, so the two orders must agree: 0
    // device state, 1 playlist data, 2 playlist name in use, 3 multiple lists.
    QTest::addColumn<int>("which");
    QTest::addColumn<QByteArray>("frame");

    QTest::newRow("device state") << 0 << QByteArray("\x05\x35\xA4\x0A\x00\x00", 6);
    QTest::newRow("playlist in use") << 1 << QByteArray("\x05\x35\xA4\x0B\x00\x00", 6);
    QTest::newRow("playlist name") << 2 << QByteArray("\x05\x35\xA4\x0C\x03\x00", 6);
    QTest::newRow("list of playlists") << 3 << QByteArray("\x05\x35\xA4\x0B\x02\x00", 6);
}

// Each request is one frame; the caller gets the raw answer, header included.
void TestDeviceData::dataRequests()
{
    QFETCH(int, which);
    QFETCH(QByteArray, frame);
    static const Request requests[] = {
        &DeviceConnection::getDeviceStateData, &DeviceConnection::getPlaylistData,
        &DeviceConnection::getUsingPlayListName, &DeviceConnection::getMultiListsData};

    // Holds a zero byte and a 0xFF byte, so the length 9 is given explicitly and the answer must
    // come through as raw bytes.
    const QByteArray tail("\x00\x07list-1\xFF", 9);
    QVERIFY(connectTo(FakeDevice::echoHead(tail)));

    // Preset with other bytes, so the comparison below shows that the request replaced out and did
    // not append to it.
    QByteArray out("stale");
    QCOMPARE((mConnection.get()->*requests[which])(out), int(ExchangeResult::Ok));
    QCOMPARE(mDevice->frames(), QList<QByteArray>{frame});
    // For the device state row the expected value is 0x35 0xA4 0x0A followed by the nine tail
    // bytes: the two header bytes, the frame's fourth byte, then the tail.
    QCOMPARE(out, QByteArray("\x35\xA4", 2) + frame.at(3) + tail);
}

void TestDeviceData::logFile_data()
{
    QTest::addColumn<QByteArray>("answer"); // empty: the device does not answer
    QTest::addColumn<QByteArray>("expected");

    // 0xA4 of the header is no valid UTF-8 on its own.
    QTest::newRow("header and text") << QByteArray("\x35\xA4\x0Bline 1\nline 2\n")
                                     << QByteArray("5\xEF\xBF\xBD\x0Bline 1\nline 2\n");
    // Each invalid byte gets its own U+FFFD, so 0xFF 0xFE give two of them, while the valid
    // two-byte sequence 0xC3 0xA4 is kept as it is.
    QTest::newRow("invalid bytes become U+FFFD")
        << QByteArray("\x35\xA4\x0B"
                      "bad\xFF\xFE ok \xC3\xA4")
        << QByteArray("5\xEF\xBF\xBD\x0B"
                      "bad\xEF\xBF\xBD\xEF\xBF\xBD ok \xC3\xA4");
    QTest::newRow("cut at the first zero byte")
        << QByteArray("\x35\xA4\x0Bkept\0dropped\n", 17) << QByteArray("5\xEF\xBF\xBD\x0Bkept");
    QTest::newRow("no answer: empty file") << QByteArray() << QByteArray("");
}

void TestDeviceData::logFile()
{
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, expected);

    // 200 bytes is longer than any expected content, so a leftover of the old file would show in
    // the comparison.
    QVERIFY(writeFile("log.txt", QByteArray(200, 'o'))); // replaced, not appended to
    QVERIFY(connectTo([answer](const QByteArray &) {
        QList<Chunk> out;
        if (!answer.isEmpty())
            out.append({0, answer, false});
        return out;
    }));

    mConnection->test_getLogFile();
    QCOMPARE(mDevice->frames(), QList<QByteArray>{QByteArray("\x05\x35\xA4\x0B\x04\x00", 6)});
    QCOMPARE(readFile("log.txt"), expected);
}

void TestDeviceData::logFileCannotBeOpened()
{
    // A directory named log.txt makes opening the log file for writing fail.
    QVERIFY(QDir().mkdir("log.txt"));
    QVERIFY(connectTo(FakeDevice::echoHead("log")));

    QTest::ignoreMessage(QtDebugMsg, "logFile open failed!!!!!");
    mConnection->test_getLogFile();
    QCOMPARE(mDevice->frames(), QList<QByteArray>{QByteArray("\x05\x35\xA4\x0B\x04\x00", 6)});
    QVERIFY(QFileInfo("log.txt").isDir());
}

ORVANE_NETWORK_TEST_MAIN(TestDeviceData)
#include "tst_devicedata.moc"
