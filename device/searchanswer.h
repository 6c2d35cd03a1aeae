#pragma once

#include "deviceitem.h"

#include <QByteArray>
#include <QString>

// Decoding one answer to a device search, as a pure function on bytes.
class SearchAnswer final
{
public:
    SearchAnswer() = delete;

    // Reads the "SERVER:" (name) and "LOCATION:" (address) lines of a
    // CR LF separated answer, up to its first zero byte; a later line of a
    // kind wins, nothing is trimmed. True when both are present and not
    // empty; `item` then holds them, with no password. A name or address
    // may hold commas and control characters: the device is listed all the
    // same, its text shown escaped.
    static bool parse(const QByteArray &answer, DeviceItem &item);

    // Whether a password accepted by this device can be remembered: both
    // name and address must fit a field of a "password.txt" line
    // (PasswordFile::isStorableField), or they could break or forge lines.
    static bool isRememberable(const DeviceItem &item);
};
