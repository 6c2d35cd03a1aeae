/*
 * Encodes and decodes the JSON lines between the parent and a worker: read sorts a worker's line
 * by its "event" field, and nextDevice and readNextDevice write and parse the parent's "next"
 * line.
 */
#include "workerline.h"

#include <QJsonArray>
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
        // Only a result loses its "event" key, so its object holds the result fields alone.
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

QByteArray WorkerLine::nextDevice(const QStringList &arguments)
{
    const QJsonObject line{{QStringLiteral("event"), QStringLiteral("next")},
                           {QStringLiteral("arguments"), QJsonArray::fromStringList(arguments)}};
    // Compact output keeps the object on one line, and the newline ends it for the reader.
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

QStringList WorkerLine::readNextDevice(const QByteArray &line)
{
    // A line that is not valid JSON gives an empty object, so it fails the "next" test below.
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    if (object.value(QStringLiteral("event")).toString() != QLatin1String("next"))
        return {};
    QStringList arguments;
    for (const QJsonValue &value : object.value(QStringLiteral("arguments")).toArray()) {
        // One argument that is not a string rejects the whole line.
        if (!value.isString())
            return {};
        arguments.append(value.toString());
    }
    return arguments;
}
