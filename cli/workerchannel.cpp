#include "workerchannel.h"

#include "workerline.h"

#include <QJsonDocument>

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

FILE *gChannel = nullptr;

} // namespace

void WorkerChannel::open()
{
    // The converter is started with the worker's own output channels; what
    // it prints must not reach the orvane-cli that reads this one. Standard
    // error stays: the parent keeps its last lines for a failure.
    const int channel = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    const int null = ::open("/dev/null", O_WRONLY);
    if (channel < 0 || null < 0)
        return;
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
    gChannel = ::fdopen(channel, "w");
}

void WorkerChannel::send(const QJsonObject &event)
{
    FILE *out = gChannel ? gChannel : stdout;
    const QByteArray line = QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), out);
    std::fflush(out);
}

void WorkerChannel::progress(const QString &file, const QString &stage, int percent, qint64 bytes)
{
    QJsonObject event{{QStringLiteral("event"), QStringLiteral("progress")},
                      {QStringLiteral("file"), file},
                      {QStringLiteral("stage"), stage}};
    if (percent >= 0)
        event.insert(QStringLiteral("percent"), percent);
    if (bytes >= 0)
        event.insert(QStringLiteral("bytes"), double(bytes));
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

QStringList WorkerChannel::nextDevice()
{
    std::string line;
    if (!std::getline(std::cin, line))
        return {};
    return WorkerLine::readNextDevice(QByteArray::fromStdString(line));
}
