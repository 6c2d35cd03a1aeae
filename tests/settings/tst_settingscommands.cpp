// Settings commands against a scripted device on 192.168.2.1:8000: argument
// checks, exact frames, and the snapshot field each command writes.
#include "configuration.h"
#include "devicebytes.h"
#include "fakedevice.h"
#include "netnsguard.h"
#include "settingsresult.h"
#include "sharedcontrollink.h"
#include "socketmanager.h"

#include <QtTest>

#include <functional>

using Call = std::function<int(Configuration &)>;
using Change = std::function<void(DeviceStateInfo &)>;
// Registering both function types lets each row of commands_data carry the call to make and the
// expected snapshot edit as QTest data columns.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Change)

using DeviceBytes::hex;

namespace {

// Every field, so that a command writing the wrong one is caught.
void compareSnapshots(const DeviceStateInfo &a, const DeviceStateInfo &e)
{
    // On a mismatch QCOMPARE returns from this helper only, so the caller still runs its later
    // lines, as snapshotWrittenOnFailure does after its comparison.
    QCOMPARE(a.coreVersion, e.coreVersion);
    QCOMPARE(a.baseBoardVersion, e.baseBoardVersion);
    QCOMPARE(a.fpgaVersion, e.fpgaVersion);
    QCOMPARE(a.sdRemainCapacity, e.sdRemainCapacity);
    QCOMPARE(a.lightValue, e.lightValue);
    QCOMPARE(a.autoStartSwitch, e.autoStartSwitch);
    QCOMPARE(a.breathLightSwitch, e.breathLightSwitch);
    QCOMPARE(a.clockStartTime, e.clockStartTime);
    QCOMPARE(a.clockStopTime, e.clockStopTime);
    QCOMPARE(a.clockSwitch, e.clockSwitch);
    QCOMPARE(a.angle, e.angle);
    QCOMPARE(a.usingPlayListIndex, e.usingPlayListIndex);
    QCOMPARE(a.hotspotState, e.hotspotState);
    QCOMPARE(a.mobileDataSwitch, e.mobileDataSwitch);
    QCOMPARE(a.hotspotKey, e.hotspotKey);
}

} // namespace

class TestSettingsCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void commands_data();
    void commands();
    void clockOn();
    void snapshotWrittenOnFailure();

private:
    // One control link serves every test function: it is opened once, put back after each function
    // and closed at the end. The frames it receives accumulate, so each test reads only those
    // after a frameCount() taken before its call.
    SharedControlLink mLink;
};

void TestSettingsCommands::initTestCase()
{
    // If opening fails here, no test function runs, since every one of them needs the link.
    QVERIFY(mLink.open(FakeDevice::echoHead()));
}

void TestSettingsCommands::cleanup()
{
    // Runs after every test function, passed or failed, so a link dropped by
    // snapshotWrittenOnFailure does not carry over into the next function, even when that test
    // stops before its own restore.
    QVERIFY(mLink.restore());
}

void TestSettingsCommands::cleanupTestCase()
{
    mLink.close();
}

void TestSettingsCommands::commands_data()
{
    // The columns hold the command to run, the SettingsResult it must return as an int, the exact
    // frame it must send, and the edit to a default snapshot.
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("frame"); // empty: nothing may be sent
    QTest::addColumn<Change>("change");    // expected effect on a fresh snapshot

    // For rows whose snapshot must still equal a fresh one, either because nothing is written or
    // because the result matches a fresh snapshot, as with light 0 and angle 0.
    const Change none = [](DeviceStateInfo &) {};
    auto row = [](const char *name, Call call, int result, const QByteArray &frame, Change change) {
        QTest::newRow(name) << call << result << frame << change;
    };

    // Each frame starts with a byte that counts the bytes after it. Here 35A4, the command byte
    // and two value bytes make 5, so the frame opens with 05, and 15 is sent as 00 0F.
    row(
        "light 15", [](Configuration &c) { return c.adjustLightValue(15); },
        int(SettingsResult::Ok), hex("05 35A4 03 00 0F"),
        [](DeviceStateInfo &s) { s.lightValue = 15; });
    row(
        "light 0", [](Configuration &c) { return c.adjustLightValue(0); }, int(SettingsResult::Ok),
        hex("05 35A4 03 00 00"), none);
    // Light values from 0 to 15 are accepted. 16 and -1 are refused with OutOfRange before
    // anything is sent, so the frame column is empty.
    row(
        "light 16 refused", [](Configuration &c) { return c.adjustLightValue(16); },
        int(SettingsResult::OutOfRange), QByteArray(), none);
    row(
        "light -1 refused", [](Configuration &c) { return c.adjustLightValue(char(-1)); },
        int(SettingsResult::OutOfRange), QByteArray(), none);
    row(
        "auto start on", [](Configuration &c) { return c.setAutoStartSwitch(true); },
        int(SettingsResult::Ok), hex("05 35A4 17 00 01"),
        [](DeviceStateInfo &s) { s.autoStartSwitch = 1; });
    row(
        "auto start off", [](Configuration &c) { return c.setAutoStartSwitch(false); },
        int(SettingsResult::Ok), hex("05 35A4 17 00 00"), none);
    row(
        "breathing light on", [](Configuration &c) { return c.setBreathLightSwitch(true); },
        int(SettingsResult::Ok), hex("05 35A4 15 00 01"),
        [](DeviceStateInfo &s) { s.breathLightSwitch = 1; });
    row(
        "clock off",
        [](Configuration &c) {
            return c.setClockTime(false, QStringLiteral("08:00:00"), QStringLiteral("20:00:00"));
        },
        int(SettingsResult::Ok), hex("05 35A4 0E 00 00"), none);
    // Angles take two value bytes, high byte first: 300 is 0x012C, sent as 01 2C, and 359 is
    // 0x0167, sent as 01 67.
    row(
        "angle 300", [](Configuration &c) { return c.adjustAngleValue(300); },
        int(SettingsResult::Ok), hex("05 35A4 11 01 2C"),
        [](DeviceStateInfo &s) { s.angle = 300; });
    row(
        "angle 359", [](Configuration &c) { return c.adjustAngleValue(359); },
        int(SettingsResult::Ok), hex("05 35A4 11 01 67"),
        [](DeviceStateInfo &s) { s.angle = 359; });
    row(
        "angle 0", [](Configuration &c) { return c.adjustAngleValue(0); }, int(SettingsResult::Ok),
        hex("05 35A4 11 00 00"), none);
    // 360 and -1 fall outside 0 to 359, so they are refused and nothing is sent.
    row(
        "angle 360 refused", [](Configuration &c) { return c.adjustAngleValue(360); },
        int(SettingsResult::OutOfRange), QByteArray(), none);
    row(
        "angle -1 refused", [](Configuration &c) { return c.adjustAngleValue(-1); },
        int(SettingsResult::OutOfRange), QByteArray(), none);
    // The station frame holds a one-byte name length and a one-byte password length, then both
    // strings. The count is 5 header bytes + 4 + 8 = 17, which is 0x11.
    row(
        "station mode",
        [](Configuration &c) {
            return c.setDeviceOnSTAMode(QStringLiteral("home"), QStringLiteral("secret12"));
        },
        int(SettingsResult::Ok), hex("11 35A4 12 04 08") + "home" + "secret12", none);
    // An empty password is sent as length 00 with no bytes after it, so the count is 5 + 4 = 9,
    // written 09.
    row(
        "station mode, empty password",
        [](Configuration &c) { return c.setDeviceOnSTAMode(QStringLiteral("home"), QString()); },
        int(SettingsResult::Ok), hex("09 35A4 12 04 00") + "home", none);
    // The lengths count the bytes that follow, so the device can split them.
    row(
        "station mode, non-ASCII name",
        [](Configuration &c) {
            // The name "café" has four characters but five UTF-8 bytes, so the name length is 05
            // and the count is 5 + 5 + 1 = 11, which is 0x0B.
            return c.setDeviceOnSTAMode(QString::fromUtf8("caf\xC3\xA9"), QStringLiteral("k"));
        },
        int(SettingsResult::Ok), hex("0B 35A4 12 05 01") + "caf\xC3\xA9" + "k", none);
    // A length of 256 does not fit its one-byte field, so a string of that size in either position
    // is refused with OutOfRange.
    row(
        "station mode, name of 256 refused",
        [](Configuration &c) { return c.setDeviceOnSTAMode(QString(256, 'n'), QString()); },
        int(SettingsResult::OutOfRange), QByteArray(), none);
    row(
        "station mode, password of 256 refused",
        [](Configuration &c) { return c.setDeviceOnSTAMode(QString(), QString(256, 'p')); },
        int(SettingsResult::OutOfRange), QByteArray(), none);
    // Each length fits on its own, but 5 + 200 + 51 = 256 would overflow the count byte, so the
    // call returns PayloadTooLong. One byte less gives 255, the FF in the next row.
    row(
        "station mode, 251 bytes too long for a frame",
        [](Configuration &c) { return c.setDeviceOnSTAMode(QString(200, 'n'), QString(51, 'p')); },
        int(SettingsResult::PayloadTooLong), QByteArray(), none);
    row(
        "station mode, 250 bytes fit",
        [](Configuration &c) { return c.setDeviceOnSTAMode(QString(200, 'n'), QString(50, 'p')); },
        int(SettingsResult::Ok),
        hex("FF 35A4 12 C8 32") + QByteArray(200, 'n') + QByteArray(50, 'p'), none);
    row(
        "hotspot mode", [](Configuration &c) { return c.setDeviceOnAPMode(); },
        int(SettingsResult::Ok), hex("05 35A4 18 00 00"), none);
    // The three servers are sent as value bytes 00, 01 and 02, and none of them changes the
    // snapshot.
    row(
        "server default", [](Configuration &c) { return c.setServer(DefaultServer); },
        int(SettingsResult::Ok), hex("05 35A4 31 00 00"), none);
    row(
        "server Singapore", [](Configuration &c) { return c.setServer(SingaporeServer); },
        int(SettingsResult::Ok), hex("05 35A4 31 00 01"), none);
    row(
        "server EU", [](Configuration &c) { return c.setServer(EuropeServer); },
        int(SettingsResult::Ok), hex("05 35A4 31 00 02"), none);
    // Hotspot values 1 and 2 are sent and stored, while 3 and -1 are refused and nothing is sent.
    row(
        "hotspot on", [](Configuration &c) { return c.setHotspot(1); }, int(SettingsResult::Ok),
        hex("05 35A4 43 00 01"), [](DeviceStateInfo &s) { s.hotspotState = 1; });
    row(
        "hotspot 2 accepted", [](Configuration &c) { return c.setHotspot(2); },
        int(SettingsResult::Ok), hex("05 35A4 43 00 02"),
        [](DeviceStateInfo &s) { s.hotspotState = 2; });
    row(
        "hotspot 3 refused", [](Configuration &c) { return c.setHotspot(3); },
        int(SettingsResult::OutOfRange), QByteArray(), none);
    row(
        "hotspot -1 refused", [](Configuration &c) { return c.setHotspot(-1); },
        int(SettingsResult::OutOfRange), QByteArray(), none);
    row(
        "mobile data on", [](Configuration &c) { return c.setMobileData(true); },
        int(SettingsResult::Ok), hex("05 35A4 44 00 01"),
        [](DeviceStateInfo &s) { s.mobileDataSwitch = true; });
    // The key frame has a single length byte after the command byte, so the count is 4 + 8 = 12,
    // which is 0x0C.
    row(
        "hotspot key", [](Configuration &c) { return c.setHotspotKey(QStringLiteral("12345678")); },
        int(SettingsResult::Ok), hex("0C 35A4 41 08") + "12345678",
        [](DeviceStateInfo &s) { s.hotspotKey = QStringLiteral("12345678"); });
}

void TestSettingsCommands::commands()
{
    // Every row runs against a new Configuration over the shared link.
    QFETCH(Call, call);
    QFETCH(int, result);
    QFETCH(QByteArray, frame);
    QFETCH(Change, change);

    Configuration c;
    // Frames are counted from this point, so only the frames this call sends are compared and none
    // from earlier rows.
    const int before = mLink.frameCount();
    QCOMPARE(call(c), result);
    // An empty frame column means the call must send nothing, so the expected list is empty rather
    // than a list holding one empty frame.
    const QList<QByteArray> expected =
        frame.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{frame};
    QCOMPARE(mLink.framesSince(before), expected);

    // The row's edit is applied to a default snapshot, so a field written by mistake differs from
    // its default and fails compareSnapshots.
    DeviceStateInfo snapshot;
    change(snapshot);
    compareSnapshots(*c.getDeviceStateInfo(), snapshot);
}

void TestSettingsCommands::clockOn()
{
    Configuration c;
    const int before = mLink.frameCount();
    // The sent stamp has whole seconds only, so the accepted window runs from one second before
    // the call to one second after it.
    const QDateTime from = QDateTime::currentDateTime().addSecs(-1);
    QCOMPARE(c.setClockTime(true, QStringLiteral("08:00:00"), QStringLiteral("20:00:00")),
             int(SettingsResult::Ok));
    const QDateTime to = QDateTime::currentDateTime().addSecs(1);

    const QList<QByteArray> sent = mLink.framesSince(before);
    QCOMPARE(sent.size(), 1);
    const QByteArray frame = sent.first();
    // The frame is 42 bytes. Its count byte 0x29 (41) covers 35A4, the command byte and the three
    // lengths 13, 08 and 08, then a 19-byte date and time and two 8-byte times: 6 + 19 + 16 = 41.
    QCOMPARE(frame.size(), 4 + 38);
    QCOMPARE(frame.left(7), hex("29 35A4 0D 13 08 08"));
    // Bytes 7 to 25 hold the time of the call in the form "yyyy-MM-dd hh:mm:ss", which is 19
    // characters. A stamp that will not parse fails and shows the raw bytes.
    const QDateTime stamp = QDateTime::fromString(QString::fromLatin1(frame.mid(7, 19)),
                                                  QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QVERIFY2(stamp.isValid(), frame.mid(7, 19).constData());
    // The lower bound drops its milliseconds to match the stamp. A call at 10:00:00.700 gives a
    // lower bound of 09:59:59.700, truncated to 09:59:59.000.
    QVERIFY(stamp >= from.addMSecs(-from.time().msec()));
    QVERIFY(stamp <= to);
    // The start and stop times follow from byte 26 on (7 + 19), exactly as they were passed in.
    QCOMPARE(frame.mid(26), QByteArray("08:00:0020:00:00"));

    // The clock command leaves the snapshot alone.
    compareSnapshots(*c.getDeviceStateInfo(), DeviceStateInfo());
}

// The value asked for stays in the snapshot even when the command failed, so
// the page shows it until the next refresh.
void TestSettingsCommands::snapshotWrittenOnFailure()
{
    Configuration c;
    // The count is taken before any call, because nothing below may reach the device.
    const int before = mLink.frameCount();

    // Refused by the link before anything is sent.
    const QString longKey(252, 'k');
    // The frame would be 4 bytes + 252 = 256, more than the 255 a count byte can hold. So the key
    // is refused unsent, yet it is still stored in the snapshot.
    QCOMPARE(c.setHotspotKey(longKey), int(SettingsResult::PayloadTooLong));
    QCOMPARE(c.getDeviceStateInfo()->hotspotKey, longKey);

    // No connection: every exchange fails unanswered.
    mLink.drop();
    // Each command writes its value into the snapshot before its exchange fails, as the comparison
    // below requires. setServer and setDeviceOnAPMode leave the snapshot unchanged.
    QCOMPARE(c.adjustLightValue(9), int(SettingsResult::NoAnswer));
    QCOMPARE(c.setAutoStartSwitch(true), int(SettingsResult::NoAnswer));
    QCOMPARE(c.setBreathLightSwitch(true), int(SettingsResult::NoAnswer));
    QCOMPARE(c.adjustAngleValue(120), int(SettingsResult::NoAnswer));
    QCOMPARE(c.setHotspot(1), int(SettingsResult::NoAnswer));
    QCOMPARE(c.setMobileData(true), int(SettingsResult::NoAnswer));
    QCOMPARE(c.setHotspotKey(QStringLiteral("87654321")), int(SettingsResult::NoAnswer));
    QCOMPARE(c.setServer(EuropeServer), int(SettingsResult::NoAnswer));
    QCOMPARE(c.setDeviceOnAPMode(), int(SettingsResult::NoAnswer));
    // The unchanged count shows that neither the refused key nor any command made while the link
    // was dropped put a frame on the link.
    QCOMPARE(mLink.frameCount(), before);

    // Only the fields written above differ from a fresh snapshot. The key is the last one asked
    // for, which replaced the 252-character key.
    DeviceStateInfo expected;
    expected.lightValue = 9;
    expected.autoStartSwitch = 1;
    expected.breathLightSwitch = 1;
    expected.angle = 120;
    expected.hotspotState = 1;
    expected.mobileDataSwitch = true;
    expected.hotspotKey = QStringLiteral("87654321");
    compareSnapshots(*c.getDeviceStateInfo(), expected);

    // The link is restored here, before cleanup would do it, to check that a Configuration used
    // through a drop works again once the link is back.
    QVERIFY(mLink.restore());
    QCOMPARE(c.setDeviceOnAPMode(), int(SettingsResult::Ok)); // the link works again
}

ORVANE_NETWORK_TEST_MAIN(TestSettingsCommands)
#include "tst_settingscommands.moc"
