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
    // kind wins, nothing is trimmed. True when both are present and usable;
    // `item` then holds them, with no password.
    static bool parse(const QByteArray &answer, DeviceItem &item);

    // Both are remembered in "password.txt", so both must fit a field of its
    // lines (PasswordFile::isStorableField); the address is also used as is
    // as the host to connect to.
    static bool isUsableName(const QString &name);
    static bool isUsableAddress(const QString &address);
};
