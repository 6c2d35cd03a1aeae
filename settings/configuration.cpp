/*
 * Decodes the device's fixed-layout state record into the DeviceStateInfo snapshot and builds the
 * payloads of the settings commands. Every command goes through send(), which hands the code and
 * payload to the SocketManager singleton, drops the answer and returns the exchange's result.
 * Argument checks run first and return OutOfRange with nothing sent. A setter that passes its
 * check writes the requested value into the snapshot after the exchange, whatever result it gave,
 * so the snapshot shows what was asked rather than what the device confirmed.
 */
#include "configuration.h"

#include "hotspotmode.h"
#include "settingsresult.h"
#include "socketmanager.h"

#include <QDateTime>
#include <QDebug>

namespace {

// Covers every fixed field read below; the last is the FPGA version's second byte at offset 47.
constexpr int kMinRecordSize = 48;
// The clock start text begins here, and the stop text follows straight after it.
constexpr int kTimeTextOffset = 20;

// Unsigned, so bytes above 127 read as 128..255, not negative; the caller keeps `offset` inside
// the record.
quint8 byteAt(const QByteArray &data, int offset)
{
    return quint8(data.at(offset));
}

// `length` bytes from `offset`, clipped to the record, cut at the first zero.
QString textAt(const QByteArray &data, int offset, int length)
{
    // A text starting past the end is empty; mid() clips one that runs over the end.
    if (offset >= data.size())
        return QString();
    QByteArray bytes = data.mid(offset, length);
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

// Two bytes read as major.minor after a letter: prefix 'C' with bytes 3 and 12 gives "C3.12".
QString versionText(char prefix, const QByteArray &data, int offset)
{
    return QString::asprintf("%c%d.%d", prefix, byteAt(data, offset), byteAt(data, offset + 1));
}

// The answer is discarded; callers get only the exchange's result code.
int send(InstructionNum code, const QByteArray &payload = QByteArray())
{
    QByteArray answer;
    return SocketManager::getInstance()->sendInstruction(code, answer, payload);
}

// Two bytes, a zero and then the value's low byte: a value of 2 gives 00 02.
QByteArray switchPayload(int value)
{
    QByteArray payload(1, '\0');
    payload.append(char(value & 0xFF));
    return payload;
}

} // namespace

Configuration::Configuration(QObject *parent) : QObject(parent) {}

int Configuration::parseDeviceStateData(const QByteArray &deviceStateData)
{
    const QByteArray &d = deviceStateData;
    // The record is refused before any field is written, so the snapshot keeps its earlier values.
    if (d.size() < kMinRecordSize) {
        qDebug() << "Wrong parameter, device state data size invalid";
        return SettingsResult::ShortRecord;
    }

    // Read as signed, so a byte of 0xFF gives -1.
    mConfigInfo.lightValue = qint8(d.at(5));
    qDebug("Tesk: device data mConfigInfo.lightValue: %d", mConfigInfo.lightValue);

    mConfigInfo.clockSwitch = byteAt(d, 9);
    qDebug("Tesk: device data mConfigInfo.clockSwitch: %d", mConfigInfo.clockSwitch);

    // Read as 16 hexadecimal digits into a signed number: a value with the
    // top bit set does not fit and counts as 0.
    bool ok = false;
    const qlonglong sd = d.mid(10, 8).toHex().toLongLong(&ok, 16);
    mConfigInfo.sdRemainCapacity = ok ? sd : 0;
    qDebug("Tesk: device data mConfigInfo.sdRemainCapacity: %lld   %d",
           static_cast<long long>(mConfigInfo.sdRemainCapacity), ok);

    // Byte counts of the two clock texts, which decide where the stop text starts: start length 5
    // puts it at offset 25.
    const int startLength = byteAt(d, 18);
    const int stopLength = byteAt(d, 19);
    mConfigInfo.clockStartTime = textAt(d, kTimeTextOffset, startLength);
    qDebug().noquote().nospace() << "Tesk: clock start time: " << mConfigInfo.clockStartTime;
    mConfigInfo.clockStopTime = textAt(d, kTimeTextOffset + startLength, stopLength);
    qDebug().noquote().nospace() << "Tesk: clock stop time: " << mConfigInfo.clockStopTime;

    // Big-endian: bytes 0x01 and 0x2C give 300.
    mConfigInfo.angle = (byteAt(d, 36) << 8) | byteAt(d, 37);
    qDebug("Tesk: device data mConfigInfo.angle: %d    ok: %d", mConfigInfo.angle, 1);

    mConfigInfo.breathLightSwitch = byteAt(d, 39);
    qDebug("Tesk: device data mConfigInfo.breathLightSwitch: %d", mConfigInfo.breathLightSwitch);

    mConfigInfo.autoStartSwitch = byteAt(d, 41);
    qDebug("Tesk: device data mConfigInfo.autoStartSwitch: %d", mConfigInfo.autoStartSwitch);

    mConfigInfo.baseBoardVersion = versionText('B', d, 42);
    qDebug().noquote().nospace() << "Tesk: baseBoardVersion: " << mConfigInfo.baseBoardVersion;
    mConfigInfo.coreVersion = versionText('C', d, 44);
    qDebug().noquote().nospace() << "Tesk: coreVersion: " << mConfigInfo.coreVersion;
    mConfigInfo.fpgaVersion = versionText('F', d, 46);
    qDebug().noquote().nospace() << "Tesk: fpgaVersion: " << mConfigInfo.fpgaVersion;

    // Older devices send a shorter record; fields it does not carry keep
    // what an earlier, longer record said.
    if (d.size() > 50) {
        mConfigInfo.usingPlayListIndex = byteAt(d, 50);
        if (d.size() > 59) {
            mConfigInfo.hotspotState = byteAt(d, 59);
            // Any nonzero byte counts as on.
            if (d.size() > 60)
                mConfigInfo.mobileDataSwitch = d.at(60) != 0;
        }
    }
    return SettingsResult::Ok;
}

int Configuration::adjustLightValue(char level)
{
    qDebug() << "Configuration::adjustLightValue";
    // The cast to quint8 makes a negative char such as -1 read as 255, so only 0..15 pass.
    if (quint8(level) > 15) {
        qDebug() << "Wrong parameter: light value out of range";
        return SettingsResult::OutOfRange;
    }
    const int ret = send(AdjustLight, switchPayload(quint8(level)));
    // Stored whatever the exchange returned.
    mConfigInfo.lightValue = qint8(level);
    return ret;
}

int Configuration::setAutoStartSwitch(bool on)
{
    const int ret = send(SetAutoStart, switchPayload(on ? 1 : 0));
    mConfigInfo.autoStartSwitch = on ? 1 : 0;
    qDebug("autostart switch: %d", on);
    return ret;
}

int Configuration::setBreathLightSwitch(bool on)
{
    const int ret = send(SetBreathLight, switchPayload(on ? 1 : 0));
    mConfigInfo.breathLightSwitch = on ? 1 : 0;
    qDebug("breathLightSwitch switch: %d", on);
    return ret;
}

int Configuration::setClockTime(bool on, QString start, QString stop)
{
    // Nineteen bytes, such as "2024-01-31 08:05:00"; taken on both paths but sent only when
    // turning the clock on.
    const QByteArray now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
    // Turning off sends the bare command with no times.
    if (!on)
        return send(SetClockOff);

    const QByteArray startBytes = start.toUtf8();
    const QByteArray stopBytes = stop.toUtf8();
    // Lengths count the bytes that travel, so the device can find where each
    // text ends even when one holds non-ASCII characters.
    QByteArray payload;
    // Three length bytes lead, then the texts in the same order: now, start, stop; "08:00" as
    // start gives a length byte of 5.
    payload.append(char(now.size() & 0xFF));
    payload.append(char(startBytes.size() & 0xFF));
    payload.append(char(stopBytes.size() & 0xFF));
    payload.append(now);
    payload.append(startBytes);
    payload.append(stopBytes);
    return send(SetClockOn, payload);
}

int Configuration::adjustAngleValue(int angle)
{
    // The unsigned cast makes negatives huge, so only 0..359 pass: -1 wraps far above 359.
    if (unsigned(angle) > 359) {
        qDebug() << "Wrong parameter: angle value out of range";
        return SettingsResult::OutOfRange;
    }
    QByteArray payload;
    // Big-endian, as the state record holds it: 300 travels as 01 2C.
    payload.append(char(angle >> 8));
    payload.append(char(angle & 0xFF));
    const int ret = send(AdjustAngle, payload);
    mConfigInfo.angle = angle;
    return ret;
}

int Configuration::setDeviceOnSTAMode(QString ssid, QString password)
{
    const QByteArray ssidBytes = ssid.toUtf8();
    const QByteArray passwordBytes = password.toUtf8();
    // Each length travels in one byte.
    if (ssidBytes.size() > 255 || passwordBytes.size() > 255) {
        qDebug() << "setDeviceOnSTAMode: parameter's size too large";
        return SettingsResult::OutOfRange;
    }
    QByteArray payload;
    payload.append(char(ssidBytes.size()));
    payload.append(char(passwordBytes.size()));
    payload.append(ssidBytes);
    payload.append(passwordBytes);
    return send(SetStaMode, payload);
}

int Configuration::setDeviceOnAPMode()
{
    return send(SetApMode);
}

int Configuration::setServer(const ServerType &server)
{
    // The enum value is the row: EuropeServer travels as 00 02.
    return send(SetServer, switchPayload(int(server)));
}

int Configuration::setHotspot(int mode)
{
    // The unsigned cast refuses negatives too, so only 0, 1 and 2 are sent.
    if (unsigned(mode) > unsigned(HotspotMode::BeforeStation)) {
        qDebug() << "Wrong parameter: setHotspot out of range";
        return SettingsResult::OutOfRange;
    }
    const int ret = send(SetHotspot, switchPayload(mode));
    mConfigInfo.hotspotState = quint8(mode);
    return ret;
}

int Configuration::setMobileData(bool on)
{
    const int ret = send(SetMobileData, switchPayload(on ? 1 : 0));
    mConfigInfo.mobileDataSwitch = on;
    return ret;
}

int Configuration::setHotspotKey(QString key)
{
    const QByteArray keyBytes = key.toUtf8();
    QByteArray payload;
    payload.append(char(keyBytes.size() & 0xFF));
    payload.append(keyBytes);
    const int ret = send(SetHotspotKey, payload);
    // The snapshot keeps the text as given; no state record carries it back.
    mConfigInfo.hotspotKey = key;
    return ret;
}
