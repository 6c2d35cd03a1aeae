#include "instructionhandler.h"

#include "devicelog.h"
#include "simstate.h"

namespace {

QByteArray head(quint8 code)
{
    QByteArray out;
    out.append(char(0x35)).append(char(0xA4)).append(char(code));
    return out;
}

// Read-file answers carry four bytes between the head and the text, which
// the client skips; the device puts the text length there.
QByteArray fileAnswer(const QByteArray &text)
{
    QByteArray out = head(0x0B);
    const quint32 size = quint32(text.size());
    out.append(char(size >> 24))
        .append(char(size >> 16))
        .append(char(size >> 8))
        .append(char(size));
    return out + text;
}

QString onText(const QByteArray &payload)
{
    return QStringLiteral("on=%1").arg(payload.at(1) ? 1 : 0);
}

} // namespace

InstructionHandler::InstructionHandler(SimState &state, DeviceLog &log) : mState(state), mLog(log)
{
}

bool InstructionHandler::handle(quint8 code, const QByteArray &payload, QByteArray *answer)
{
    *answer = head(code);
    const auto byte = [&payload](int i) { return int(quint8(payload.at(i))); };
    const bool two = payload.size() >= 2;

    switch (code) {
    case 0x01:
        log(QStringLiteral("SwitchOnPlayer"));
        mState.setOutputOn(true);
        break;
    case 0x02:
        log(QStringLiteral("SwitchOffPlayer"));
        mState.setOutputOn(false);
        break;
    case 0x03:
        if (!two) {
            malformed("AdjustLight", payload);
        } else {
            log(QStringLiteral("AdjustLight level=%1").arg(byte(1)));
            if (!mState.setBrightness(byte(1)))
                log(QStringLiteral("AdjustLight ignored: level out of range"));
        }
        break;
    case 0x04:
        if (!two) {
            malformed("DeletePlayItem", payload);
        } else {
            log(QStringLiteral("DeletePlayItem selector=%1 index=%2").arg(byte(0)).arg(byte(1)));
            const bool done = byte(0) == 1   ? mState.deleteVideo(byte(1))
                              : byte(0) == 0 ? mState.deletePlayListItem(byte(1))
                                             : false;
            if (!done)
                log(QStringLiteral("DeletePlayItem ignored: no such item"));
        }
        break;
    case 0x05:
        if (!two) {
            malformed("ClearList", payload);
        } else {
            log(QStringLiteral("ClearList selector=%1").arg(byte(0)));
            if (byte(0) == 0)
                mState.clearUsingPlayList();
            else if (byte(0) == 1)
                mState.clearVideos();
        }
        break;
    case 0x06:
        log(QStringLiteral("PausePlayer"));
        mState.setPaused(true);
        break;
    case 0x07:
        log(QStringLiteral("ContinuePlayer"));
        mState.setPaused(false);
        break;
    case 0x08:
        if (!two) {
            malformed("PlaySpecificItem", payload);
        } else {
            const int index = byte(0) * 256 + byte(1);
            log(QStringLiteral("PlaySpecificItem index=%1").arg(index));
            if (!mState.playItem(index))
                log(QStringLiteral("PlaySpecificItem ignored: no such item"));
        }
        break;
    case 0x0A:
        log(QStringLiteral("GetDeviceState"));
        *answer = mState.stateRecord();
        break;
    case 0x0B:
        *answer = readFile(payload);
        break;
    case 0x0C:
        *answer = usingPlayList(payload);
        break;
    case 0x0D:
        clockOn(payload);
        break;
    case 0x0E:
        log(QStringLiteral("SetClockOff"));
        mState.setClockOff();
        break;
    case 0x11:
        if (!two) {
            malformed("AdjustAngle", payload);
        } else {
            const int angle = byte(0) * 256 + byte(1);
            log(QStringLiteral("AdjustAngle angle=%1").arg(angle));
            if (!mState.setAngle(angle))
                log(QStringLiteral("AdjustAngle ignored: angle out of range"));
        }
        break;
    case 0x12:
        staMode(payload);
        break;
    case 0x15:
        if (!two) {
            malformed("SetBreathLight", payload);
        } else {
            log(QStringLiteral("SetBreathLight ") + onText(payload));
            mState.setBreathLight(byte(1) != 0);
        }
        break;
    case 0x17:
        if (!two) {
            malformed("SetAutoStart", payload);
        } else {
            log(QStringLiteral("SetAutoStart ") + onText(payload));
            mState.setAutoStart(byte(1) != 0);
        }
        break;
    case 0x18:
        log(QStringLiteral("SetApMode"));
        mState.setApMode();
        break;
    case 0x31:
        if (!two) {
            malformed("SetServer", payload);
        } else {
            log(QStringLiteral("SetServer server=%1").arg(byte(1)));
            if (!mState.setServer(byte(1)))
                log(QStringLiteral("SetServer ignored: unknown server"));
        }
        break;
    case 0x34:
        if (!two) {
            malformed("DeletePlayList", payload);
        } else {
            log(QStringLiteral("DeletePlayList index=%1").arg(qint8(byte(1))));
            if (!mState.deletePlayList(qint8(byte(1))))
                log(QStringLiteral("DeletePlayList ignored: no such playlist"));
        }
        break;
    case 0x35:
        if (!two) {
            malformed("SetUsingPlayList", payload);
        } else {
            log(QStringLiteral("SetUsingPlayList index=%1").arg(qint8(byte(1))));
            if (!mState.setUsingPlayList(qint8(byte(1))))
                log(QStringLiteral("SetUsingPlayList ignored: no such playlist"));
        }
        break;
    case 0x41:
        hotspotKey(payload);
        break;
    case 0x43:
        if (!two) {
            malformed("SetHotspot", payload);
        } else {
            log(QStringLiteral("SetHotspot mode=%1").arg(byte(1)));
            if (!mState.setHotspot(byte(1)))
                log(QStringLiteral("SetHotspot ignored: mode out of range"));
        }
        break;
    case 0x44:
        if (!two) {
            malformed("SetMobileData", payload);
        } else {
            log(QStringLiteral("SetMobileData ") + onText(payload));
            mState.setMobileData(byte(1) != 0);
        }
        break;
    default:
        log(QStringLiteral("unknown instruction 0x%1, not answered")
                .arg(code, 2, 16, QLatin1Char('0')));
        answer->clear();
        return false;
    }
    return true;
}

QByteArray InstructionHandler::readFile(const QByteArray &payload)
{
    const int selector = payload.isEmpty() ? 0 : quint8(payload.at(0));
    const int argument = payload.size() >= 2 ? qint8(payload.at(1)) : 0;
    switch (selector) {
    case 0:
        log(QStringLiteral("ReadFile selector=0"));
        return fileAnswer(mState.usingPlayListText());
    case 1:
        log(QStringLiteral("ReadFile selector=1 index=%1").arg(argument));
        return fileAnswer(mState.playListText(argument));
    case 2:
        log(QStringLiteral("ReadFile selector=2"));
        return fileAnswer(mState.multiListsText());
    case 3:
        log(QStringLiteral("ReadFile selector=3"));
        return fileAnswer(mState.videoListText());
    case 4:
        // The log is copied from the head on up to the first zero byte, so
        // it follows the head directly, without the length bytes.
        log(QStringLiteral("ReadFile selector=4"));
        return head(0x0B) + mLog.text();
    default:
        log(QStringLiteral("ReadFile selector=%1 ignored: unknown selector").arg(selector));
        return fileAnswer({});
    }
}

QByteArray InstructionHandler::usingPlayList(const QByteArray &payload)
{
    const int selector = payload.isEmpty() ? 0 : quint8(payload.at(0));
    log(QStringLiteral("GetUsingPlayList selector=%1").arg(selector));
    QByteArray out = head(0x0C);
    if (selector == 0) {
        const quint16 index = quint16(qint16(mState.playingIndex()));
        out.append(char(index >> 8)).append(char(index & 0xFF));
    } else if (selector == 3) {
        out.append(2, '\0');
        out.append(mState.usingPlayListName().toUtf8());
    }
    return out;
}

// L1 L2 L3, then the device's new date and time, the start and the stop
// time, back to back.
void InstructionHandler::clockOn(const QByteArray &payload)
{
    if (payload.size() < 3) {
        malformed("SetClockOn", payload);
        return;
    }
    const int l1 = quint8(payload.at(0));
    const int l2 = quint8(payload.at(1));
    const int l3 = quint8(payload.at(2));
    if (payload.size() < 3 + l1 + l2 + l3) {
        malformed("SetClockOn", payload);
        return;
    }
    const QString now = QString::fromUtf8(payload.mid(3, l1));
    const QString start = QString::fromUtf8(payload.mid(3 + l1, l2));
    const QString stop = QString::fromUtf8(payload.mid(3 + l1 + l2, l3));
    log(QStringLiteral("SetClockOn now=%1 start=%2 stop=%3")
            .arg(DeviceLog::printable(now), DeviceLog::printable(start),
                 DeviceLog::printable(stop)));
    mState.setClockOn(now, start, stop);
}

void InstructionHandler::staMode(const QByteArray &payload)
{
    if (payload.size() < 2 || payload.size() < 2 + quint8(payload.at(0)) + quint8(payload.at(1))) {
        malformed("SetStaMode", payload);
        return;
    }
    const int ssidLength = quint8(payload.at(0));
    const int keyLength = quint8(payload.at(1));
    const QString ssid = QString::fromUtf8(payload.mid(2, ssidLength));
    const QString key = QString::fromUtf8(payload.mid(2 + ssidLength, keyLength));
    log(QStringLiteral("SetStaMode ssid=%1 keyLength=%2")
            .arg(DeviceLog::printable(ssid))
            .arg(keyLength));
    mState.setStationMode(ssid, key);
}

void InstructionHandler::hotspotKey(const QByteArray &payload)
{
    if (payload.isEmpty() || payload.size() < 1 + quint8(payload.at(0))) {
        malformed("SetHotspotKey", payload);
        return;
    }
    const int length = quint8(payload.at(0));
    log(QStringLiteral("SetHotspotKey length=%1").arg(length));
    mState.setHotspotKey(QString::fromUtf8(payload.mid(1, length)));
}

void InstructionHandler::log(const QString &line)
{
    mLog.add(line);
}

void InstructionHandler::malformed(const char *name, const QByteArray &payload)
{
    log(QStringLiteral("%1 ignored: malformed payload of %2 bytes")
            .arg(QLatin1String(name))
            .arg(payload.size()));
}
