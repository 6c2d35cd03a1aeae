/*
 * Carries out one control instruction, given as a one-byte code and a byte payload, on the shared
 * SimState and builds the answer for the client, logging each step to the shared DeviceLog. handle
 * looks the code up in the static table in find, starts the answer with the three-byte head,
 * checks the payload against the entry's minimum length and then calls the entry's function. Most
 * entries read one or two bytes and call a SimState setter, logging when the state refuses the
 * value. ReadFile, GetUsingPlayList and the variable-length setters go through member helpers that
 * parse length-prefixed fields or build a longer answer.
 */
#include "instructionhandler.h"

#include "devicelog.h"
#include "simstate.h"

namespace {

// Every answer starts with these three bytes, the last one echoing the instruction code. handle
// writes it before any instruction runs, and the query helpers build it again with their own code.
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
    // The length goes most significant byte first: a 300-byte text is preceded by 00 00 01 2C.
    QByteArray out = head(0x0B);
    const quint32 size = quint32(text.size());
    out.append(char(size >> 24))
        .append(char(size >> 16))
        .append(char(size >> 8))
        .append(char(size));
    return out + text;
}

// Reads the byte as unsigned, so 0xFF gives 255 rather than -1. Callers rely on minPayload or on
// their own size checks to keep i inside the payload.
int byteAt(const QByteArray &payload, int i)
{
    return int(quint8(payload.at(i)));
}

// The first two payload bytes as one big-endian number.
int wordAt(const QByteArray &payload)
{
    // For example, the bytes 0x01 0x2C give 1 * 256 + 44 = 300.
    return byteAt(payload, 0) * 256 + byteAt(payload, 1);
}

// Any nonzero second byte counts as on, matching the != 0 tests of the setters logged next to it.
// Every entry that calls this has a minPayload of 2, so index 1 exists.
QString onText(const QByteArray &payload)
{
    return QStringLiteral("on=%1").arg(payload.at(1) ? 1 : 0);
}

} // namespace

// Only references are kept, so the state and the log must outlive the handler.
InstructionHandler::InstructionHandler(SimState &state, DeviceLog &log) : mState(state), mLog(log)
{
}

bool InstructionHandler::handle(quint8 code, const QByteArray &payload, QByteArray *answer)
{
    const Instruction *instruction = find(code);
    if (!instruction) {
        log(QStringLiteral("unknown instruction 0x%1, not answered")
                .arg(code, 2, 16, QLatin1Char('0')));
        // A cleared answer together with false tells the caller to send nothing back.
        answer->clear();
        return false;
    }
    *answer = head(code);
    // minPayload guards only the fixed-size entries. Entries with 0 here either read no payload or
    // check their own variable lengths.
    if (payload.size() < instruction->minPayload)
        malformed(instruction->name, payload);
    else
        instruction->run(*this, payload, answer);
    return true;
}

// The instructions the device knows. Most take two payload bytes, of which
// the second (or both, as one big-endian number) is the value.
const InstructionHandler::Instruction *InstructionHandler::find(quint8 code)
{
    using Self = InstructionHandler;
    using Payload = const QByteArray &;
    // A function-local static table, built once on first use. The lambdas capture nothing, so they
    // convert to the plain run pointer. Lookup is a linear scan of the 24 entries, and a code
    // listed twice would resolve to its first entry.
    static const Instruction instructions[] = {
        {0x01, "SwitchOnPlayer", 0,
         [](Self &self, Payload, QByteArray *) {
             self.log(QStringLiteral("SwitchOnPlayer"));
             self.mState.setOutputOn(true);
         }},
        {0x02, "SwitchOffPlayer", 0,
         [](Self &self, Payload, QByteArray *) {
             self.log(QStringLiteral("SwitchOffPlayer"));
             self.mState.setOutputOn(false);
         }},
        {0x03, "AdjustLight", 2,
         [](Self &self, Payload payload, QByteArray *) {
             self.log(QStringLiteral("AdjustLight level=%1").arg(byteAt(payload, 1)));
             if (!self.mState.setBrightness(byteAt(payload, 1)))
                 self.log(QStringLiteral("AdjustLight ignored: level out of range"));
         }},
        {0x04, "DeletePlayItem", 2,
         [](Self &self, Payload payload, QByteArray *) {
             const int selector = byteAt(payload, 0);
             const int index = byteAt(payload, 1);
             self.log(
                 QStringLiteral("DeletePlayItem selector=%1 index=%2").arg(selector).arg(index));
             // Selector 1 deletes a video and 0 an item of the playlist. Any other selector
             // changes nothing and is logged as no such item.
             const bool done = selector == 1   ? self.mState.deleteVideo(index)
                               : selector == 0 ? self.mState.deletePlayListItem(index)
                                               : false;
             if (!done)
                 self.log(QStringLiteral("DeletePlayItem ignored: no such item"));
         }},
        {0x05, "ClearList", 2,
         [](Self &self, Payload payload, QByteArray *) {
             const int selector = byteAt(payload, 0);
             self.log(QStringLiteral("ClearList selector=%1").arg(selector));
             // An unknown selector is logged with its value but otherwise ignored, without a
             // separate message.
             if (selector == 0)
                 self.mState.clearUsingPlayList();
             else if (selector == 1)
                 self.mState.clearVideos();
         }},
        {0x06, "PausePlayer", 0,
         [](Self &self, Payload, QByteArray *) {
             self.log(QStringLiteral("PausePlayer"));
             self.mState.setPaused(true);
         }},
        {0x07, "ContinuePlayer", 0,
         [](Self &self, Payload, QByteArray *) {
             self.log(QStringLiteral("ContinuePlayer"));
             self.mState.setPaused(false);
         }},
        {0x08, "PlaySpecificItem", 2,
         [](Self &self, Payload payload, QByteArray *) {
             // Both bytes form the index, so 0x01 0x00 plays item 256.
             const int index = wordAt(payload);
             self.log(QStringLiteral("PlaySpecificItem index=%1").arg(index));
             if (!self.mState.playItem(index))
                 self.log(QStringLiteral("PlaySpecificItem ignored: no such item"));
         }},
        {0x0A, "GetDeviceState", 0,
         [](Self &self, Payload, QByteArray *answer) {
             // The state record replaces the whole answer, including the head that handle wrote.
             self.log(QStringLiteral("GetDeviceState"));
             *answer = self.mState.stateRecord();
         }},
        {0x0B, "ReadFile", 0,
         [](Self &self, Payload payload, QByteArray *answer) { *answer = self.readFile(payload); }},
        {0x0C, "GetUsingPlayList", 0,
         [](Self &self, Payload payload, QByteArray *answer) {
             *answer = self.usingPlayList(payload);
         }},
        {0x0D, "SetClockOn", 0,
         [](Self &self, Payload payload, QByteArray *) { self.clockOn(payload); }},
        {0x0E, "SetClockOff", 0,
         [](Self &self, Payload, QByteArray *) {
             self.log(QStringLiteral("SetClockOff"));
             self.mState.setClockOff();
         }},
        {0x11, "AdjustAngle", 2,
         [](Self &self, Payload payload, QByteArray *) {
             // Both bytes form the angle: 0x01 0x68 gives 360. The range check is left to
             // SimState.
             const int angle = wordAt(payload);
             self.log(QStringLiteral("AdjustAngle angle=%1").arg(angle));
             if (!self.mState.setAngle(angle))
                 self.log(QStringLiteral("AdjustAngle ignored: angle out of range"));
         }},
        {0x12, "SetStaMode", 0,
         [](Self &self, Payload payload, QByteArray *) { self.staMode(payload); }},
        {0x15, "SetBreathLight", 2,
         [](Self &self, Payload payload, QByteArray *) {
             self.log(QStringLiteral("SetBreathLight ") + onText(payload));
             self.mState.setBreathLight(byteAt(payload, 1) != 0);
         }},
        {0x17, "SetAutoStart", 2,
         [](Self &self, Payload payload, QByteArray *) {
             self.log(QStringLiteral("SetAutoStart ") + onText(payload));
             self.mState.setAutoStart(byteAt(payload, 1) != 0);
         }},
        {0x18, "SetApMode", 0,
         [](Self &self, Payload, QByteArray *) {
             self.log(QStringLiteral("SetApMode"));
             self.mState.setApMode();
         }},
        {0x31, "SetServer", 2,
         [](Self &self, Payload payload, QByteArray *) {
             self.log(QStringLiteral("SetServer server=%1").arg(byteAt(payload, 1)));
             if (!self.mState.setServer(byteAt(payload, 1)))
                 self.log(QStringLiteral("SetServer ignored: unknown server"));
         }},
        {0x34, "DeletePlayList", 2,
         [](Self &self, Payload payload, QByteArray *) {
             // qint8 turns the byte into a signed index, so 0xFF arrives as -1 and the range is
             // -128 to 127.
             const int index = qint8(byteAt(payload, 1));
             self.log(QStringLiteral("DeletePlayList index=%1").arg(index));
             if (!self.mState.deletePlayList(index))
                 self.log(QStringLiteral("DeletePlayList ignored: no such playlist"));
         }},
        {0x35, "SetUsingPlayList", 2,
         [](Self &self, Payload payload, QByteArray *) {
             // Signed like DeletePlayList, so 0xFF selects index -1.
             const int index = qint8(byteAt(payload, 1));
             self.log(QStringLiteral("SetUsingPlayList index=%1").arg(index));
             if (!self.mState.setUsingPlayList(index))
                 self.log(QStringLiteral("SetUsingPlayList ignored: no such playlist"));
         }},
        {0x41, "SetHotspotKey", 0,
         [](Self &self, Payload payload, QByteArray *) { self.hotspotKey(payload); }},
        {0x43, "SetHotspot", 2,
         [](Self &self, Payload payload, QByteArray *) {
             self.log(QStringLiteral("SetHotspot mode=%1").arg(byteAt(payload, 1)));
             if (!self.mState.setHotspot(byteAt(payload, 1)))
                 self.log(QStringLiteral("SetHotspot ignored: mode out of range"));
         }},
        {0x44, "SetMobileData", 2,
         [](Self &self, Payload payload, QByteArray *) {
             self.log(QStringLiteral("SetMobileData ") + onText(payload));
             self.mState.setMobileData(byteAt(payload, 1) != 0);
         }},
    };
    // A null result from this search is what makes handle leave the code unanswered.
    for (const Instruction &instruction : instructions) {
        if (instruction.code == code)
            return &instruction;
    }
    return nullptr;
}

QByteArray InstructionHandler::readFile(const QByteArray &payload)
{
    // A missing selector counts as 0, the using playlist. The optional second byte is signed, as
    // in the playlist entries.
    const int selector = payload.isEmpty() ? 0 : quint8(payload.at(0));
    const int argument = payload.size() >= 2 ? qint8(payload.at(1)) : 0;
    switch (selector) {
    case 0:
        log(QStringLiteral("ReadFile selector=0"));
        // Each text answer carries the four length bytes from fileAnswer between the head and the
        // text.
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
        // An unknown selector still gets the head and a zero length, so the client reads an empty
        // file rather than nothing.
        return fileAnswer({});
    }
}

QByteArray InstructionHandler::usingPlayList(const QByteArray &payload)
{
    // An empty payload counts as selector 0.
    const int selector = payload.isEmpty() ? 0 : quint8(payload.at(0));
    log(QStringLiteral("GetUsingPlayList selector=%1").arg(selector));
    QByteArray out = head(0x0C);
    if (selector == 0) {
        // Going through qint16 keeps a negative index in two's complement, so -1 goes out as 0xFF
        // 0xFF.
        const quint16 index = quint16(qint16(mState.playingIndex()));
        out.append(char(index >> 8)).append(char(index & 0xFF));
    } else if (selector == 3) {
        // Two zero bytes come before the UTF-8 name. Any selector other than 0 and 3 gets the bare
        // head.
        out.append(2, '\0');
        out.append(mState.usingPlayListName().toUtf8());
    }
    return out;
}

// L1 L2 L3, then the device's new date and time, the start and the stop
// time, back to back.
void InstructionHandler::clockOn(const QByteArray &payload)
{
    // The three length bytes are checked first, because the total length can only be computed from
    // them.
    if (payload.size() < 3) {
        malformed("SetClockOn", payload);
        return;
    }
    const int l1 = quint8(payload.at(0));
    const int l2 = quint8(payload.at(1));
    const int l3 = quint8(payload.at(2));
    // With lengths 19, 5 and 5 the payload needs at least 32 bytes: now is bytes 3 to 21, start 22
    // to 26 and stop 27 to 31. Any bytes after these are ignored.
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
    // The size check comes first, so at(0) and at(1) are read only when both bytes exist. The
    // quint8 sum cannot overflow int.
    if (payload.size() < 2 || payload.size() < 2 + quint8(payload.at(0)) + quint8(payload.at(1))) {
        malformed("SetStaMode", payload);
        return;
    }
    const int ssidLength = quint8(payload.at(0));
    const int keyLength = quint8(payload.at(1));
    const QString ssid = QString::fromUtf8(payload.mid(2, ssidLength));
    const QString key = QString::fromUtf8(payload.mid(2 + ssidLength, keyLength));
    // Only the key's length reaches the log, never the key itself.
    log(QStringLiteral("SetStaMode ssid=%1 keyLength=%2")
            .arg(DeviceLog::printable(ssid))
            .arg(keyLength));
    mState.setStationMode(ssid, key);
}

void InstructionHandler::hotspotKey(const QByteArray &payload)
{
    // isEmpty is tested first so that at(0) is read only when present. A length of 0 is accepted
    // and sets an empty key.
    if (payload.isEmpty() || payload.size() < 1 + quint8(payload.at(0))) {
        malformed("SetHotspotKey", payload);
        return;
    }
    const int length = quint8(payload.at(0));
    // As in SetStaMode, the key text is left out of the log.
    log(QStringLiteral("SetHotspotKey length=%1").arg(length));
    mState.setHotspotKey(QString::fromUtf8(payload.mid(1, length)));
}

void InstructionHandler::log(const QString &line)
{
    mLog.add(line);
}

// Only the name and the byte count are logged, so no payload bytes, keys included, reach the log
// from a short instruction.
void InstructionHandler::malformed(const char *name, const QByteArray &payload)
{
    log(QStringLiteral("%1 ignored: malformed payload of %2 bytes")
            .arg(QLatin1String(name))
            .arg(payload.size()));
}
