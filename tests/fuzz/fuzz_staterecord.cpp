// The device state record, through both of its readers.
#include "configuration.h"
#include "fuzzcheck.h"
#include "playlistmanager.h"
#include "settingsresult.h"

namespace {

// Records shorter than this are refused by the Configuration reader, which then keeps its snapshot
// empty.
constexpr int kMinRecord = 48;
// PlayListManager takes the list index (byte 50) and player state (byte 54) only from records at
// least this long.
constexpr int kPlayerFields = 55;

quint8 byteAt(const QByteArray &d, int at)
{
    return quint8(d.at(at));
}

// Builds a text like "B3.14" from the prefix and the two bytes at `at` and `at + 1`, each as an
// unsigned decimal.
QString versionText(char prefix, const QByteArray &d, int at)
{
    return QStringLiteral("%1%2.%3")
        .arg(QLatin1Char(prefix))
        .arg(byteAt(d, at))
        .arg(byteAt(d, at + 1));
}

// True only when every field listed holds zero, false or empty, as in a fresh Configuration that
// has refused a record.
bool isEmptySnapshot(const DeviceStateInfo &info)
{
    return info.coreVersion.isEmpty() && info.baseBoardVersion.isEmpty() &&
           info.fpgaVersion.isEmpty() && info.sdRemainCapacity == 0 && info.lightValue == 0 &&
           info.autoStartSwitch == 0 && info.breathLightSwitch == 0 &&
           info.clockStartTime.isEmpty() && info.clockStopTime.isEmpty() && info.clockSwitch == 0 &&
           info.angle == 0 && info.usingPlayListIndex == 0 && info.hotspotState == 0 &&
           !info.mobileDataSwitch && info.hotspotKey.isEmpty();
}

// The fields every record of at least 48 bytes sets.
void checkHead(const DeviceStateInfo &info, const QByteArray &d)
{
    // Read as a signed byte, so 0xFF gives -1.
    FUZZ_CHECK(info.lightValue == qint8(d.at(5)));
    FUZZ_CHECK(info.clockSwitch == byteAt(d, 9));

    quint64 sd = 0;
    // Bytes 10 to 17 form a big-endian count. For example, a last two bytes of 01 00 with the rest
    // zero give 256.
    for (int i = 10; i < 18; ++i)
        sd = (sd << 8) | byteAt(d, i);
    // A value with the top bit set does not fit the signed field and counts as none.
    FUZZ_CHECK(info.sdRemainCapacity == (sd >> 63 ? 0 : qint64(sd)));

    // Bytes 18 and 19 give the byte lengths of the two clock texts, and the start text begins at
    // byte 20.
    const int startLength = byteAt(d, 18);
    const int stopLength = byteAt(d, 19);
    FUZZ_CHECK(!info.clockStartTime.contains(QChar(0)));
    FUZZ_CHECK(!info.clockStopTime.contains(QChar(0)));
    // UTF-8 never decodes to more UTF-16 units than it has bytes.
    FUZZ_CHECK(info.clockStartTime.size() <= startLength);
    FUZZ_CHECK(info.clockStopTime.size() <= stopLength);
    // The start text takes startLength bytes from byte 20, cut at the first zero. For example, a
    // length of 5 takes bytes 20 to 24.
    FUZZ_CHECK(info.clockStartTime ==
               QString::fromUtf8(FuzzCheck::textBytes(d.left(20 + startLength), 20)));

    // An unsigned big-endian 16-bit value from bytes 36 and 37.
    FUZZ_CHECK(info.angle == ((byteAt(d, 36) << 8) | byteAt(d, 37)));
    FUZZ_CHECK(info.breathLightSwitch == byteAt(d, 39));
    FUZZ_CHECK(info.autoStartSwitch == byteAt(d, 41));
    FUZZ_CHECK(info.baseBoardVersion == versionText('B', d, 42));
    FUZZ_CHECK(info.coreVersion == versionText('C', d, 44));
    FUZZ_CHECK(info.fpgaVersion == versionText('F', d, 46));
}

void checkConfiguration(const QByteArray &record)
{
    Configuration configuration;
    // A reference to the configuration's own snapshot, so it shows the result of every later
    // parse.
    const DeviceStateInfo &info = *configuration.getDeviceStateInfo();
    const int ret = configuration.parseDeviceStateData(record);
    if (record.size() < kMinRecord) {
        FUZZ_CHECK(ret == SettingsResult::ShortRecord);
        FUZZ_CHECK(isEmptySnapshot(info));
        return;
    }
    FUZZ_CHECK(ret == SettingsResult::Ok);
    checkHead(info, record);
    const int size = record.size();
    // Tail fields are present only when the record reaches them: byte 50 needs 51 bytes, byte 59
    // needs 60, and byte 60 needs 61. Otherwise they stay zero.
    FUZZ_CHECK(info.usingPlayListIndex == (size > 50 ? byteAt(record, 50) : 0));
    FUZZ_CHECK(info.hotspotState == (size > 59 ? byteAt(record, 59) : 0));
    FUZZ_CHECK(info.mobileDataSwitch == (size > 60 && record.at(60) != 0));

    // A shorter record that follows keeps the fields only the longer one had.
    const DeviceStateInfo before = info;
    // Cut to exactly 48 bytes, the record yields a head that must match the same bytes, while the
    // tail fields must keep the longer record's values.
    const QByteArray shorter = record.left(kMinRecord);
    FUZZ_CHECK(configuration.parseDeviceStateData(shorter) == 0);
    checkHead(info, shorter);
    FUZZ_CHECK(info.usingPlayListIndex == before.usingPlayListIndex);
    FUZZ_CHECK(info.hotspotState == before.hotspotState);
    FUZZ_CHECK(info.mobileDataSwitch == before.mobileDataSwitch);
}

void checkPlayer(const QByteArray &record)
{
    PlayListManager manager;
    // Taken before parsing, so a record too short to set them can be shown to leave them
    // unchanged.
    const int stateBefore = manager.getPlayerState();
    const bool switchBefore = manager.isDeviceSwitchOn();
    manager.parseDeviceStateData(record);

    // Markers that the getters must overwrite: even a record under 8 bytes yields a list index of
    // -1 and a playing value of 0.
    signed char listIndex = 0;
    manager.getPlayListIndex(listIndex);
    QString name;
    QList<PlayListItem> items;
    int playing = -2;
    manager.getUsingPlayList(name, items, playing);

    const int size = record.size();
    if (size < 8) {
        FUZZ_CHECK(listIndex == -1);
        FUZZ_CHECK(playing == 0);
        FUZZ_CHECK(manager.isDeviceSwitchOn() == switchBefore);
        FUZZ_CHECK(manager.getPlayerState() == stateBefore);
        return;
    }
    // From 8 bytes on, byte 3 sets the switch, and bytes 6 and 7 give a signed big-endian playing
    // index. For example, FF FF gives -1.
    FUZZ_CHECK(manager.isDeviceSwitchOn() == (record.at(3) != 0));
    FUZZ_CHECK(playing == qint16((byteAt(record, 6) << 8) | byteAt(record, 7)));
    if (size < kPlayerFields) {
        FUZZ_CHECK(listIndex == -1);
        FUZZ_CHECK(manager.getPlayerState() == stateBefore);
    } else {
        // Both are read as signed bytes, so 0x80 gives -128.
        FUZZ_CHECK(listIndex == qint8(record.at(50)));
        FUZZ_CHECK(manager.getPlayerState() == qint8(record.at(54)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray record = FuzzCheck::bytes(data, size);
    // Each reader builds its own fresh object from the same bytes, so one check cannot affect the
    // other.
    checkConfiguration(record);
    checkPlayer(record);
    return 0;
}
