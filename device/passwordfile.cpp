/*
 * Reads and writes the password file: each line is split at its first comma into a name and the
 * rest, and the rest is an 8-character password followed by addresses only when a comma stands
 * right after those 8 characters. line builds one entry's text and refuses it unless parsing it
 * back gives the same name and entry; serialize joins the accepted lines in map order.
 */
#include "passwordfile.h"

PasswordFile::Entries PasswordFile::parse(const QByteArray &content)
{
    Entries entries;
    int start = 0;
    while (start < content.size()) {
        int end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        QByteArray raw = content.mid(start, end - start);
        // For a last line without LF, end is the size, so start passes it and the loop ends.
        start = end + 1;

        if (raw.endsWith('\r'))
            raw.chop(1);
        const int zero = raw.indexOf('\0');
        if (zero >= 0)
            raw.truncate(zero);
        const QString text = QString::fromUtf8(raw);
        const int comma = text.indexOf(QLatin1Char(','));
        if (comma < 0)
            continue;

        RememberedPassword entry;
        const QString rest = text.mid(comma + 1);
        // Example: rest "abcdefgh,A,B" gives password "abcdefgh" and addresses A and B; rest
        // "abcdefgh" is not longer than 8, so all of it is the password.
        if (rest.size() > kPasswordLength && rest.at(kPasswordLength) == QLatin1Char(',')) {
            entry.password = rest.left(kPasswordLength);
            const QStringList addresses = rest.mid(kPasswordLength + 1).split(QLatin1Char(','));
            // No search answer carries an address with control characters,
            // and keeping one would make the whole line unwritable.
            for (const QString &address : addresses) {
                if (isStorableField(address))
                    entry.addresses << address;
            }
        } else {
            entry.password = rest;
        }
        entries.insert(text.left(comma), entry);
    }
    return entries;
}

bool PasswordFile::isStorableField(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c == QLatin1Char(',') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QByteArray PasswordFile::line(const QString &name, const RememberedPassword &entry)
{
    if (!isStorableField(name))
        return QByteArray();
    // The name is checked first, since a comma in it would move the split point.
    QByteArray out = name.toUtf8() + ',' + entry.password.toUtf8();
    if (!entry.addresses.isEmpty())
        out += ',' + entry.addresses.join(QLatin1Char(',')).toUtf8();
    out += '\n';

    // Whatever slipped past the name check (a line break or comma in the
    // password or an address, text that is not valid UTF-16) shows here.
    const Entries back = parse(out);
    // A password holding a line break, for instance, parses back as two lines or another entry,
    // and the line is refused.
    if (back.size() != 1 || back.firstKey() != name || back.first() != entry)
        return QByteArray();
    return out;
}

QByteArray PasswordFile::serialize(const Entries &entries, QStringList *skipped)
{
    QByteArray out;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        const QByteArray one = line(it.key(), it.value());
        if (one.isEmpty()) {
            if (skipped)
                skipped->append(it.key());
            continue;
        }
        out += one;
    }
    return out;
}
