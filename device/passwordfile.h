#pragma once

#include "rememberedpassword.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// The format of "password.txt", as pure functions on bytes.
//
// One line per device: name, ",", password, and then, when known, ",",
// the addresses at which the device accepted the password, separated by
// ",". Accepted passwords are always 8 characters long, so a comma right
// after them starts the addresses; in any other line the whole text after
// the first comma is the password, as in files without addresses. Older
// readers take "password,addresses" as one password of the wrong length
// and ask the user instead of sending it.
class PasswordFile final
{
public:
    using Entries = QMap<QString, RememberedPassword>;

    PasswordFile() = delete;

    static constexpr int kPasswordLength = 8;
    // Addresses kept per device; the oldest go first.
    static constexpr int kMaxAddresses = 8;

    // Lines end in LF or CR LF; a zero byte ends its line; a line without a
    // comma is skipped; the last line for a name wins.
    static Entries parse(const QByteArray &content);

    // A device name or address a line can hold: not empty, no comma, no
    // control character (line breaks included).
    static bool isStorableField(const QString &text);

    // The line for one entry, LF included, or empty when that line would not
    // read back as exactly this entry.
    static QByteArray line(const QString &name, const RememberedPassword &entry);

    // Every entry that can be stored, in name order; the names of the others
    // go to `skipped`.
    static QByteArray serialize(const Entries &entries, QStringList *skipped = nullptr);
};
