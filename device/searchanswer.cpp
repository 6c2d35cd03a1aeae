/*
 * Turns the raw bytes of one search answer into a device name and address, and tells whether that
 * pair may go into the password file.
 */
#include "searchanswer.h"

#include "passwordfile.h"

#include <QStringList>

bool SearchAnswer::parse(const QByteArray &answer, DeviceItem &item)
{
    static const QString kServer = QStringLiteral("SERVER:");
    static const QString kLocation = QStringLiteral("LOCATION:");

    item = DeviceItem();
    const int zero = answer.indexOf('\0');
    const QString text = QString::fromUtf8(zero >= 0 ? answer.left(zero) : answer);
    // Only CR LF splits lines, so a lone LF stays inside a value.
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (line.startsWith(kServer))
            item.name = line.mid(kServer.size());
        else if (line.startsWith(kLocation))
            item.address = line.mid(kLocation.size());
    }
    if (!item.name.isEmpty() && !item.address.isEmpty())
        return true;
    // On failure a half-filled item is cleared, so the caller never sees a name without an
    // address.
    item = DeviceItem();
    return false;
}

bool SearchAnswer::isRememberable(const DeviceItem &item)
{
    return PasswordFile::isStorableField(item.name) && PasswordFile::isStorableField(item.address);
}
