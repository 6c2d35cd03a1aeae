// Decoding of the device state record into the settings snapshot. No sockets.
#include "cloudaddr.h"
#include "configuration.h"
#include "debuglines.h"
#include "servertype.h"
#include "settingsresult.h"

#include <QtTest>

namespace {

// A record of `size` bytes; fields beyond the size are simply cut off.
struct Record
{
    // A real record is 61 bytes. Smaller sizes drop the fields at the highest offsets first:
    // listIndex at 50, hotspot at 59, mobile at 60.
    int size = 61;
    quint8 light = 0;
    quint8 clockSwitch = 0;
    // Eight bytes at offsets 10 to 17, read as a big-endian signed 64-bit count.
    QByteArray sd = QByteArray(8, '\0');
    // The byte at offset 18 gives the length of the start text. The stop text's length, at offset
    // 19, counts from where the start text ends.
    quint8 startLength = 8;
    quint8 stopLength = 8;
    // Sixteen bytes with no separator. With both lengths at 8, the first eight bytes become the
    // start text and the next eight the stop text.
    QByteArray times = "00:00:0000:00:00"; // placed at offset 20
    quint8 angleHi = 0, angleLo = 0;
    quint8 breath = 0, autoStart = 0;
    // Three pairs of bytes read as major.minor for base board, core and FPGA. For example, 01 02
    // 03 04 05 06 gives "B1.2 C3.4 F5.6".
    QByteArray versions = QByteArray(6, '\0'); // offsets 42 to 47
    quint8 listIndex = 0, hotspot = 0, mobile = 0;

    QByteArray bytes() const
    {
        // Built to at least 64 bytes so every fixed offset up to 60 can be written before the
        // record is cut back to size.
        QByteArray d(qMax(size, 64), '\0');
        d[0] = '\x35';
        d[1] = '\xA4';
        d[2] = '\x0A';
        d[5] = char(light);
        d[9] = char(clockSwitch);
        d.replace(10, 8, sd);
        d[18] = char(startLength);
        d[19] = char(stopLength);
        // At most 16 bytes are copied, so a longer times value cannot shift the angle at offset
        // 36.
        d.replace(20, qMin(times.size(), 16), times.left(16));
        d[36] = char(angleHi);
        d[37] = char(angleLo);
        d[39] = char(breath);
        d[41] = char(autoStart);
        d.replace(42, 6, versions);
        d[50] = char(listIndex);
        d[59] = char(hotspot);
        d[60] = char(mobile);
        return d.left(size);
    }
};

// Left in the snapshot by the record parsed before each row.
Record baseline()
{
    // Each decode row starts from this record, so a row whose record is too short to reach a field
    // expects these values back unchanged.
    Record r;
    r.size = 61;
    r.light = 7;
    r.clockSwitch = 1;
    // Big-endian 0x3E8 = 1000, the sd value the rejected rows keep.
    r.sd = QByteArray::fromHex("00000000000003E8"); // 1000
    r.times = "06:30:0022:15:00";
    r.angleHi = 0;
    // Angle 0 * 256 + 90 = 90.
    r.angleLo = 90;
    r.breath = 1;
    r.autoStart = 1;
    // Gives "B9.8 C7.6 F5.4", the base versions string in decode_data.
    r.versions = QByteArray::fromHex("090807060504");
    r.listIndex = 3;
    r.hotspot = 1;
    r.mobile = 1;
    return r;
}

Record plain(int size)
{
    Record r;
    r.size = size;
    r.light = 0x0F;
    // Big-endian 0x3B9ACA000 = 16000000000, the sd value the decode rows expect.
    r.sd = QByteArray::fromHex("00000003B9ACA000");
    r.times = "08:00:0020:00:00";
    r.angleHi = 0x01;
    // 0x01 * 256 + 0x2C = 300.
    r.angleLo = 0x2C;
    r.versions = QByteArray::fromHex("010203040506");
    // Differs from baseline's 3, so the rows can tell whether offset 50 was read.
    r.listIndex = 0xFF;
    r.hotspot = 2;
    r.mobile = 0;
    return r;
}

} // namespace

class TestDeviceStateRecord : public QObject
{
    Q_OBJECT

private slots:
    void freshSnapshotIsEmpty();
    void decode_data();
    void decode();
    void truncatedRecordsStayInside();
    void cloudServerList();
};

// The snapshot exists before any record is parsed, and all its fields start empty or zero.
void TestDeviceStateRecord::freshSnapshotIsEmpty()
{
    Configuration c;
    const DeviceStateInfo *info = c.getDeviceStateInfo();
    QVERIFY(info);
    // Both calls must return the same pointer, so later parses update the same snapshot the caller
    // already holds.
    QCOMPARE(info, c.getDeviceStateInfo()); // one snapshot, not a copy
    QVERIFY(info->coreVersion.isEmpty());
    QVERIFY(info->clockStartTime.isEmpty());
    QCOMPARE(info->sdRemainCapacity, qint64(0));
    QCOMPARE(int(info->lightValue), 0);
    QCOMPARE(info->angle, 0);
    QCOMPARE(int(info->hotspotState), 0);
    QVERIFY(!info->mobileDataSwitch);
    QVERIFY(info->hotspotKey.isEmpty());
}

void TestDeviceStateRecord::decode_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("light");
    QTest::addColumn<int>("clockSwitch");
    QTest::addColumn<qint64>("sd");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("stop");
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("breath");
    QTest::addColumn<int>("autoStart");
    QTest::addColumn<QString>("versions"); // base board, core, FPGA
    QTest::addColumn<int>("listIndex");
    QTest::addColumn<int>("hotspot");
    QTest::addColumn<bool>("mobile");

    // The baseline's versions, expected whenever a row leaves the snapshot untouched.
    const QString base = "B9.8 C7.6 F5.4";
    // Any record shorter than 48 bytes gives ShortRecord and changes no field, not even those it
    // contains.
    QTest::newRow("47 bytes rejected, snapshot kept")
        << plain(47).bytes() << int(SettingsResult::ShortRecord) << 7 << 1 << qint64(1000)
        << "06:30:00"
        << "22:15:00" << 90 << 1 << 1 << base << 3 << 1 << true;
    QTest::newRow("empty rejected")
        << QByteArray() << int(SettingsResult::ShortRecord) << 7 << 1 << qint64(1000) << "06:30:00"
        << "22:15:00" << 90 << 1 << 1 << base << 3 << 1 << true;
    // 48 bytes reach the end of the versions. listIndex, hotspot and mobile keep the baseline's 3,
    // 1 and true.
    QTest::newRow("48 bytes: body decoded, tail kept")
        << plain(48).bytes() << int(SettingsResult::Ok) << 15 << 0 << qint64(16000000000)
        << "08:00:00"
        << "20:00:00" << 300 << 0 << 0 << "B1.2 C3.4 F5.6" << 3 << 1 << true;
    QTest::newRow("50 bytes: tail kept")
        << plain(50).bytes() << int(SettingsResult::Ok) << 15 << 0 << qint64(16000000000)
        << "08:00:00"
        << "20:00:00" << 300 << 0 << 0 << "B1.2 C3.4 F5.6" << 3 << 1 << true;
    // Offset 50 is now inside the record, so listIndex becomes 0xFF; hotspot and mobile are still
    // out of reach.
    QTest::newRow("51 bytes: playlist index")
        << plain(51).bytes() << int(SettingsResult::Ok) << 15 << 0 << qint64(16000000000)
        << "08:00:00"
        << "20:00:00" << 300 << 0 << 0 << "B1.2 C3.4 F5.6" << 0xFF << 1 << true;
    QTest::newRow("59 bytes: hotspot kept")
        << plain(59).bytes() << int(SettingsResult::Ok) << 15 << 0 << qint64(16000000000)
        << "08:00:00"
        << "20:00:00" << 300 << 0 << 0 << "B1.2 C3.4 F5.6" << 0xFF << 1 << true;
    // Offset 59 gives hotspot 2; mobile at 60 still keeps the baseline's true.
    QTest::newRow("60 bytes: hotspot, mobile kept")
        << plain(60).bytes() << int(SettingsResult::Ok) << 15 << 0 << qint64(16000000000)
        << "08:00:00"
        << "20:00:00" << 300 << 0 << 0 << "B1.2 C3.4 F5.6" << 0xFF << 2 << true;
    QTest::newRow("61 bytes: everything")
        << plain(61).bytes() << int(SettingsResult::Ok) << 15 << 0 << qint64(16000000000)
        << "08:00:00"
        << "20:00:00" << 300 << 0 << 0 << "B1.2 C3.4 F5.6" << 0xFF << 2 << false;

    Record r = plain(61);
    r.light = 0xFF;
    r.clockSwitch = 0x80;
    r.breath = 0x02;
    r.autoStart = 0xFF;
    r.mobile = 0x40;
    r.versions = QByteArray::fromHex("FF00800A6463");
    // Light 0xFF reads as signed -1. The two switches come through as raw bytes 0x80 and 2,
    // autoStart reads 255, and any nonzero mobile byte such as 0x40 means true. The version bytes
    // are unsigned: FF 00 80 0A 64 63 gives 255.0, 128.10 and 100.99.
    QTest::newRow("signed light, raw switches, unsigned versions")
        << r.bytes() << int(SettingsResult::Ok) << -1 << 0x80 << qint64(16000000000) << "08:00:00"
        << "20:00:00" << 300 << 2 << 255 << "B255.0 C128.10 F100.99" << 0xFF << 2 << true;

    r = plain(48);
    r.sd = QByteArray::fromHex("8000000000000000");
    // A count with the top bit set would be negative as a signed 64-bit value; it is reported as
    // 0.
    QTest::newRow("free space with top bit set gives 0")
        << r.bytes() << int(SettingsResult::Ok) << 15 << 0 << qint64(0) << "08:00:00"
        << "20:00:00" << 300 << 0 << 0 << "B1.2 C3.4 F5.6" << 3 << 1 << true;
    r.sd = QByteArray::fromHex("FFFFFFFFFFFFFFFF");
    QTest::newRow("free space all ones gives 0")
        << r.bytes() << int(SettingsResult::Ok) << 15 << 0 << qint64(0) << "08:00:00"
        << "20:00:00" << 300 << 0 << 0 << "B1.2 C3.4 F5.6" << 3 << 1 << true;
    r.sd = QByteArray::fromHex("7FFFFFFFFFFFFFFF");
    // The largest positive signed 64-bit count comes through unchanged.
    QTest::newRow("largest free space")
        << r.bytes() << int(SettingsResult::Ok) << 15 << 0 << qint64(Q_INT64_C(0x7FFFFFFFFFFFFFFF))
        << "08:00:00"
        << "20:00:00" << 300 << 0 << 0 << "B1.2 C3.4 F5.6" << 3 << 1 << true;

    r = plain(48);
    r.angleHi = 0xFF;
    r.angleLo = 0xFF;
    // Hi and lo bytes of 0xFF give 255 * 256 + 255 = 65535, not -1.
    QTest::newRow("angle is unsigned")
        << r.bytes() << int(SettingsResult::Ok) << 15 << 0 << qint64(16000000000) << "08:00:00"
        << "20:00:00" << 65535 << 0 << 0 << "B1.2 C3.4 F5.6" << 3 << 1 << true;

    // S = 10: eight characters and a zero byte, then P = 6 bytes of stop text;
    // the angle still sits at its fixed offset.
    r = plain(48);
    r.startLength = 10;
    r.stopLength = 6;
    r.times = QByteArray("08:00:00\0\0"
                         "20:00:",
                         16);
    // The start text is the ten bytes at 20 to 29, cut at the first zero to "08:00:00". The stop
    // text is the six bytes at 30 to 35.
    QTest::newRow("start text cut at zero byte (S = 10)")
        << r.bytes() << int(SettingsResult::Ok) << 15 << 0 << qint64(16000000000) << "08:00:00"
        << "20:00:" << 300 << 0 << 0 << "B1.2 C3.4 F5.6" << 3 << 1 << true;

    r = plain(48);
    r.startLength = 0;
    r.stopLength = 0;
    // Lengths of zero give empty texts; the bytes at offset 20 are ignored.
    QTest::newRow("empty time texts")
        << r.bytes() << int(SettingsResult::Ok) << 15 << 0 << qint64(16000000000) << ""
        << "" << 300 << 0 << 0 << "B1.2 C3.4 F5.6" << 3 << 1 << true;

    r = plain(48);
    r.startLength = 200;
    r.stopLength = 8;
    r.times = QByteArray("08:00:00\0"
                         "0000000",
                         16);
    // A start length of 200 runs past the 48-byte record and is cut by the zero at offset 28. The
    // stop text would begin after 200 bytes, beyond the end, so it is empty.
    QTest::newRow("S past the end")
        << r.bytes() << int(SettingsResult::Ok) << 15 << 0 << qint64(16000000000) << "08:00:00"
        << "" << 300 << 0 << 0 << "B1.2 C3.4 F5.6" << 3 << 1 << true;

    r = plain(48);
    r.stopLength = 255;
    r.angleHi = 0;
    r.angleLo = 0;
    // A stop length of 255 from offset 28 runs to the record's end. The angle bytes are set to 0
    // so the text ends at offset 36 as "20:00:00"; the expected angle becomes 0 to match.
    QTest::newRow("P past the end")
        << r.bytes() << int(SettingsResult::Ok) << 15 << 0 << qint64(16000000000) << "08:00:00"
        << "20:00:00" << 0 << 0 << 0 << "B1.2 C3.4 F5.6" << 3 << 1 << true;

    r = plain(48);
    r.startLength = 255;
    r.stopLength = 255;
    r.times = "08:00:0020:00:00";
    r.angleHi = 0;
    r.angleLo = 0;
    // A start length of 255 reads all 16 time bytes up to the zeroed angle at offset 36, so both
    // times join into the start text, and no stop text is left.
    QTest::newRow("S and P past the end")
        << r.bytes() << int(SettingsResult::Ok) << 15 << 0 << qint64(16000000000)
        << "08:00:0020:00:00"
        << "" << 0 << 0 << 0 << "B1.2 C3.4 F5.6" << 3 << 1 << true;

    r = plain(48);
    r.times = QByteArray("8h\xFF\xFE"
                         "abcd20:00:00",
                         16);
    // Invalid bytes are not rejected: each of 0xFF and 0xFE becomes U+FFFD within the 8-byte start
    // text.
    QTest::newRow("invalid time text kept as text")
        << r.bytes() << int(SettingsResult::Ok) << 15 << 0 << qint64(16000000000)
        << QString(QStringLiteral("8h") + QChar(0xFFFD) + QChar(0xFFFD) + QStringLiteral("abcd"))
        << "20:00:00" << 300 << 0 << 0 << "B1.2 C3.4 F5.6" << 3 << 1 << true;
}

void TestDeviceStateRecord::decode()
{
    QFETCH(QByteArray, record);
    QFETCH(int, result);

    Configuration c;
    // Parsing the baseline first means the tail a short record cannot reach holds known values.
    QCOMPARE(c.parseDeviceStateData(baseline().bytes()), int(SettingsResult::Ok));
    QCOMPARE(c.parseDeviceStateData(record), result);

    const DeviceStateInfo *info = c.getDeviceStateInfo();
    QTEST(int(info->lightValue), "light");
    QTEST(int(info->clockSwitch), "clockSwitch");
    QTEST(info->sdRemainCapacity, "sd");
    QTEST(info->clockStartTime, "start");
    QTEST(info->clockStopTime, "stop");
    QTEST(info->angle, "angle");
    QTEST(int(info->breathLightSwitch), "breath");
    QTEST(int(info->autoStartSwitch), "autoStart");
    QTEST(QStringList({info->baseBoardVersion, info->coreVersion, info->fpgaVersion})
              .join(QLatin1Char(' ')),
          "versions");
    QTEST(int(info->usingPlayListIndex), "listIndex");
    QTEST(int(info->hotspotState), "hotspot");
    QTEST(info->mobileDataSwitch, "mobile");
}

// Records can stop at any byte and carry any lengths: nothing may be read
// past the end (a Debug or sanitizer build traps
// such a read; any build checks the decoded sizes).
void TestDeviceStateRecord::truncatedRecordsStayInside()
{
    // Thousands of decoder debug lines would only bury a failure.
    DebugLines quiet(DebugLines::Keep::Silent);
    // Sixty-four bytes, so the prefixes below also cover lengths past the 61 a real record has.
    Record r = plain(64);
    // Lengths chosen around the time field's edges: 28 ends the start text exactly at offset 48,
    // and 255 runs past every record.
    for (int s : {0, 8, 16, 27, 28, 40, 255}) {
        for (int p : {0, 8, 20, 255}) {
            r.startLength = quint8(s);
            r.stopLength = quint8(p);
            const QByteArray full = r.bytes();
            Configuration c;
            // One Configuration serves all prefixes of a record, so each parse runs on a snapshot
            // filled by the previous one.
            for (int n = 0; n <= full.size(); ++n) {
                QCOMPARE(c.parseDeviceStateData(full.left(n)),
                         n < 48 ? int(SettingsResult::ShortRecord) : int(SettingsResult::Ok));
                const DeviceStateInfo *info = c.getDeviceStateInfo();
                // The start text can hold neither more than S characters nor more than the n - 20
                // bytes after offset 20. For example, n = 30 with S = 255 allows at most 10.
                QVERIFY(info->clockStartTime.size() <= qMin(s, qMax(0, n - 20)));
                // The stop text is bounded only by P here, since its start moves with S.
                QVERIFY(info->clockStopTime.size() <= p);
            }
        }
    }
}

void TestDeviceStateRecord::cloudServerList()
{
    // One distinct endpoint per server choice; the settings page's row is the
    // ServerType.
    QStringList endpoints = cloudAddr;
    // There must be one entry for each ServerType value from 0 to EuropeServer, so every server
    // choice indexes an entry.
    QCOMPARE(endpoints.size(), int(EuropeServer) + 1);
    // removeDuplicates() returns how many entries it dropped, so 0 means all entries are distinct.
    QCOMPARE(endpoints.removeDuplicates(), 0);
    for (const QString &endpoint : endpoints)
        QVERIFY2(!endpoint.trimmed().isEmpty(), qPrintable(endpoint));
}

QTEST_GUILESS_MAIN(TestDeviceStateRecord)
#include "tst_devicestaterecord.moc"
