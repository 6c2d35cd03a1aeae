#include "workerchannel.h"

#include <QJsonDocument>

#include <cstdio>
#include <iostream>
#include <string>

void WorkerChannel::send(const QJsonObject &event)
{
    const QByteArray line = QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

void WorkerChannel::progress(const QString &file, const QString &stage, int percent)
{
    QJsonObject event{{QStringLiteral("event"), QStringLiteral("progress")},
                      {QStringLiteral("file"), file},
                      {QStringLiteral("stage"), stage}};
    if (percent >= 0)
        event.insert(QStringLiteral("percent"), percent);
    send(event);
}

QString WorkerChannel::askPassword()
{
    send({{QStringLiteral("event"), QStringLiteral("password")}});
    std::string line;
    if (!std::getline(std::cin, line))
        return QString();
    return QString::fromStdString(line);
}
