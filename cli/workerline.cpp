#include "workerline.h"

#include <QJsonDocument>

WorkerLine WorkerLine::read(const QByteArray &line)
{
    WorkerLine read;
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject())
        return read;
    read.object = document.object();
    const QString event = read.object.value(QStringLiteral("event")).toString();
    if (event == QLatin1String("result")) {
        read.kind = Kind::Result;
        read.object.remove(QStringLiteral("event"));
    } else if (event == QLatin1String("password")) {
        read.kind = Kind::Password;
    } else if (event == QLatin1String("password_accepted")) {
        read.kind = Kind::PasswordAccepted;
    } else if (event == QLatin1String("progress") || event == QLatin1String("file")) {
        read.kind = Kind::Progress;
    }
    return read;
}
