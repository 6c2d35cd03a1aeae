// The simulated device's control connection, byte by byte against the built
// binary: frames, command answers and the state record.
#include "devicebytes.h"
#include "devicesimtest.h"
#include "netnsguard.h"
#include "testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

using namespace DeviceSimTestData;

// Each slot calls startConnected first and compares raw bytes as hex, so a failure shows exactly
// which bytes differ.
class TestDeviceSim : public DeviceSimTest
{
    Q_OBJECT

private slots:
    void frameParsing_data();
    void frameParsing();
    void commandAnswers_data();
    void commandAnswers();
    void initialRecord();
    void settingsInRecord_data();
    void settingsInRecord();
};

void TestDeviceSim::frameParsing_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QByteArray>("answer");

    // light is the AdjustLight frame (code 0x03, as commandAnswers_data names it). Commands answer
    // with a bare head, so every expected answer here is built from heads alone.
    const QByteArray light = frame(0x03, hex("0005"));
    // The split falls after three bytes, the size of a head as initialRecord compares it, so the
    // device must hold a partial frame until the rest arrives.
    QTest::newRow("frame in two writes")
        << QList<QByteArray>{light.left(3), light.mid(3)} << head(0x03);
    // Both answers must come back from a single write, in the order the frames were sent.
    QTest::newRow("two frames in one write")
        << QList<QByteArray>{light + frame(0x06, hex("0000"))} << head(0x03) + head(0x06);
    // Leading bytes that do not begin a frame are skipped without ending the connection.
    QTest::newRow("junk before a frame")
        << QList<QByteArray>{hex("00ff3512") + light} << head(0x03);
    // Code 0x09 gets no answer at all, yet the frame after it is still parsed, so only the 0x03
    // head is expected.
    QTest::newRow("unknown code is not answered")
        << QList<QByteArray>{frame(0x09, hex("0000")) + light} << head(0x03);
}

void TestDeviceSim::frameParsing()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QByteArray, answer);
    QTcpSocket socket;
    QVERIFY(startConnected(socket));
    // waitForBytesWritten makes each piece leave the client before the next is queued, and collect
    // then gathers whatever the device sends back.
    for (const QByteArray &bytes : writes) {
        socket.write(bytes);
        QVERIFY(socket.waitForBytesWritten(1000));
    }
    QCOMPARE(collect(socket).toHex(), answer.toHex());
}

void TestDeviceSim::commandAnswers_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("payload");

    // One row per command code, with a payload shaped as that command takes it; the last two rows
    // show that the answer does not depend on the value being accepted.
    QTest::newRow("SwitchOnPlayer") << 0x01 << hex("0000");
    QTest::newRow("SwitchOffPlayer") << 0x02 << hex("0000");
    QTest::newRow("AdjustLight") << 0x03 << hex("000f");
    QTest::newRow("DeletePlayItem") << 0x04 << hex("0000");
    QTest::newRow("ClearList") << 0x05 << hex("0000");
    QTest::newRow("PausePlayer") << 0x06 << hex("0000");
    QTest::newRow("ContinuePlayer") << 0x07 << hex("0000");
    QTest::newRow("PlaySpecificItem") << 0x08 << hex("0001");
    // The three leading bytes 0x13, 0x08 and 0x08 are the lengths of the 19-character date-time
    // text and of the two 8-character times that follow.
    QTest::newRow("SetClockOn") << 0x0D << hex("130808") + "2026-12-17 10:00:0008:00:0020:00:00";
    QTest::newRow("SetClockOff") << 0x0E << hex("0000");
    QTest::newRow("AdjustAngle") << 0x11 << hex("012c");
    // Likewise 0x04 and 0x08 are the lengths of "home" and "12345678".
    QTest::newRow("SetStaMode") << 0x12 << hex("0408") + "home" + "12345678";
    QTest::newRow("SetBreathLight") << 0x15 << hex("0001");
    QTest::newRow("SetAutoStart") << 0x17 << hex("0001");
    QTest::newRow("SetApMode") << 0x18 << hex("0000");
    QTest::newRow("SetServer") << 0x31 << hex("0002");
    QTest::newRow("DeletePlayList") << 0x34 << hex("0001");
    QTest::newRow("SetUsingPlayList") << 0x35 << hex("0001");
    QTest::newRow("SetHotspotKey") << 0x41 << hex("08") + "87654321";
    QTest::newRow("SetHotspot") << 0x43 << hex("0002");
    QTest::newRow("SetMobileData") << 0x44 << hex("0001");
    // 0x0010 is 16, one past the highest brightness settingsInRecord sees accepted, yet the head
    // still comes back.
    QTest::newRow("out-of-range value is still answered") << 0x03 << hex("0010");
    // Both length bytes promise nine bytes of text but none follows; the device must still answer.
    QTest::newRow("short payload is still answered") << 0x12 << hex("0909");
}

// Commands carry no answer payload: the head alone tells the client that
// the device took the request.
void TestDeviceSim::commandAnswers()
{
    QFETCH(int, code);
    QFETCH(QByteArray, payload);
    QTcpSocket socket;
    QVERIFY(startConnected(socket));
    QCOMPARE(exchange(socket, quint8(code), payload).toHex(), head(quint8(code)).toHex());
}

void TestDeviceSim::initialRecord()
{
    QTcpSocket socket;
    QVERIFY(startConnected(socket));
    // The record includes its head, which is why fields start at offset 3 and the total is 61
    // bytes.
    const QByteArray record = stateRecord(socket);
    QCOMPARE(record.size(), 61);
    QCOMPARE(record.left(3).toHex(), head(0x0A).toHex());
    QCOMPARE(int(record.at(3)), 1);                                  // output on
    QCOMPARE(int(record.at(5)), 8);                                  // brightness
    // Offsets 10 to 17 are compared with Capacity - FixtureUsed from the test data;
    // deletesRemoveFiles checks how this number grows as files go.
    QCOMPARE(bigEndian(record, 10, 8), Capacity - FixtureUsed);      // free SD space
    QCOMPARE(record.mid(18, 2).toHex(), QByteArray("0808"));         // S, P
    QCOMPARE(record.mid(20, 16), QByteArray("08:00:0022:00:00"));    // clock texts
    QCOMPARE(record.mid(42, 6).toHex(), QByteArray("020103070104")); // B2.1 C3.7 F1.4
    QCOMPARE(int(record.at(50)), 0);                                 // first playlist in use
    QCOMPARE(int(record.at(54)), 3);                                 // playing
    QCOMPARE(int(record.at(59)), 1);                                 // hotspot on
}

void TestDeviceSim::settingsInRecord_data()
{
    // Each row applies its steps in order, then checks the bytes at offset in the state record. An
    // ignored step shows as the initialRecord value staying in place: for example, "brightness 16
    // ignored" still reads 0x08.
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("output off") << Steps{step(0x02, hex("0000"))} << 3 << hex("00");
    QTest::newRow("output on again")
        << Steps{step(0x02, hex("0000")), step(0x01, hex("0000"))} << 3 << hex("01");
    QTest::newRow("brightness 15") << Steps{step(0x03, hex("000f"))} << 5 << hex("0f");
    QTest::newRow("brightness 16 ignored") << Steps{step(0x03, hex("0010"))} << 5 << hex("08");
    QTest::newRow("play item 1") << Steps{step(0x08, hex("0001"))} << 6 << hex("0001");
    // 0x012c is 300, past the end of the list, so the two-byte index at offset 6 stays 0.
    QTest::newRow("play beyond the list ignored")
        << Steps{step(0x08, hex("012c"))} << 6 << hex("0000");
    QTest::newRow("clock on") << Steps{step(0x0D,
                                            hex("130808") + "2026-12-17 10:00:0007:30:0019:45:00")}
                              << 9 << hex("01");
    // Offset 18 covers the two length bytes that initialRecord reads as 0808, then the start and
    // stop texts, which replace the initial 08:00:00 and 22:00:00.
    QTest::newRow("clock times") << Steps{step(0x0D, hex("130808") +
                                                         "2026-12-17 10:00:0007:30:0019:45:00")}
                                 << 18 << hex("0808") + "07:30:0019:45:00";
    QTest::newRow("clock off") << Steps{step(0x0D,
                                             hex("130808") + "2026-12-17 10:00:0007:30:0019:45:00"),
                                        step(0x0E, hex("0000"))}
                               << 9 << hex("00");
    QTest::newRow("angle 300") << Steps{step(0x11, hex("012c"))} << 36 << hex("012c");
    QTest::newRow("angle 359") << Steps{step(0x11, hex("0167"))} << 36 << hex("0167");
    // The angle is two bytes at offset 36; 359 is kept, but 360 leaves the starting value 0.
    QTest::newRow("angle 360 ignored") << Steps{step(0x11, hex("0168"))} << 36 << hex("0000");
    QTest::newRow("breathing light on") << Steps{step(0x15, hex("0001"))} << 39 << hex("01");
    QTest::newRow("auto start off") << Steps{step(0x17, hex("0000"))} << 41 << hex("00");
    QTest::newRow("playlist in use") << Steps{step(0x35, hex("0001"))} << 50 << hex("01");
    QTest::newRow("unknown playlist ignored") << Steps{step(0x35, hex("0005"))} << 50 << hex("00");
    // 0xff at offset 50 means no playlist is in use once the one in use, index 0, is deleted.
    QTest::newRow("deleting the playlist in use leaves none")
        << Steps{step(0x34, hex("0000"))} << 50 << hex("ff");
    // With playlist 1 in use, deleting playlist 0 shifts it down, so the index becomes 0 instead
    // of staying 1.
    QTest::newRow("the index follows the playlist in use")
        << Steps{step(0x35, hex("0001")), step(0x34, hex("0000"))} << 50 << hex("00");
    QTest::newRow("paused") << Steps{step(0x06, hex("0000"))} << 54 << hex("04");
    QTest::newRow("playing again")
        << Steps{step(0x06, hex("0000")), step(0x07, hex("0000"))} << 54 << hex("03");
    QTest::newRow("hotspot off") << Steps{step(0x43, hex("0000"))} << 59 << hex("00");
    QTest::newRow("hotspot mode 3 ignored") << Steps{step(0x43, hex("0003"))} << 59 << hex("01");
    // Value 2 for 0x43 selects station mode, then 0x12 gives its SSID and key; offset 59 reports
    // 2.
    QTest::newRow("station mode") << Steps{step(0x43, hex("0002")),
                                           step(0x12, hex("0408") + "home12345678")}
                                  << 59 << hex("02");
    // 0x18 brings offset 59 back from 2 to the initial hotspot value 1.
    QTest::newRow("back to hotspot mode")
        << Steps{step(0x43, hex("0002")), step(0x18, hex("0000"))} << 59 << hex("01");
    QTest::newRow("mobile data on") << Steps{step(0x44, hex("0001"))} << 60 << hex("01");
}

void TestDeviceSim::settingsInRecord()
{
    QFETCH(Steps, steps);
    QFETCH(int, offset);
    QFETCH(QByteArray, expected);
    QTcpSocket socket;
    QVERIFY(startConnected(socket));
    // Only the first three bytes of each step's answer are compared. Waiting for each answer means
    // the record is read only after every step has been handled.
    for (const QByteArray &s : steps)
        QCOMPARE(exchange(socket, s).left(3).toHex(), stepHead(s).toHex());
    const QByteArray record = stateRecord(socket);
    QCOMPARE(record.size(), 61);
    // Comparing just expected.size() bytes lets a row check one field or, like "clock times",
    // several adjacent ones.
    QCOMPARE(record.mid(offset, expected.size()).toHex(), expected.toHex());
}

ORVANE_NETWORK_TEST_MAIN(TestDeviceSim)
#include "tst_devicesim.moc"
