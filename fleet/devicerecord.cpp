/*
 * Checks and formats the fields of one device record; each check returns a reason, empty when the
 * value is accepted.
 */
#include "devicerecord.h"

#include "deviceconnection.h"

#include <QHostAddress>
#include <QRegularExpression>

QJsonObject DeviceRecord::toJson() const
{
    QJsonObject tagObject;
    for (auto it = tags.constBegin(); it != tags.constEnd(); ++it)
        tagObject.insert(it.key(), it.value());
    return QJsonObject{{QStringLiteral("address"), address},
                       {QStringLiteral("mode"), mode.isEmpty() ? QStringLiteral("net") : mode},
                       {QStringLiteral("model"), model},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("tags"), tagObject},
                       {QStringLiteral("note"), note}};
}

QString DeviceRecord::checkAddress(const QString &address)
{
    // IPv4 and IPv6 literals are taken by QHostAddress first; only what it cannot parse is tried
    // as a host name.
    if (!QHostAddress(address).isNull())
        return QString();
    // Host names by the usual rules: dot-separated labels of letters,
    // digits and inner hyphens, at most 253 characters.
    static const QRegularExpression hostName(QStringLiteral(
        "^(?=.{1,253}$)([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)(\\.[A-Za-z0-9]([A-Za-z0-9-]"
        "{0,61}[A-Za-z0-9])?)*\\.?$"));
    // The lookahead bounds the whole string to 1 to 253 characters, and each label is 1 to 63
    // characters with no hyphen at either end, so "panel-1.local." passes and "-panel" fails.
    if (hostName.match(address).hasMatch())
        return QString();
    return QStringLiteral("not an address or host name: %1").arg(address);
}

QString DeviceRecord::checkMode(const QString &mode)
{
    if (mode.isEmpty() || mode == QLatin1String("net") || mode == QLatin1String("normal"))
        return QString();
    return QStringLiteral("the mode is net or normal, not %1").arg(mode);
}

QString DeviceRecord::knownModel(const QString &text)
{
    const QStringList models = QString::fromLatin1(DeviceConnection::kModelList).split(',');
    for (const QString &model : models) {
        // Matches without regard to case but returns the list's own spelling.
        if (model.compare(text, Qt::CaseInsensitive) == 0)
            return model;
    }
    return QString();
}
