#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// A worker's line to the orvane-cli that started it: one JSON object a line
// on standard output (progress, password requests, the result), and a
// password, when asked for, as one line on standard input.
class WorkerChannel final
{
public:
    WorkerChannel() = delete;

    // Takes standard output for the channel alone; standard output is
    // /dev/null from then on.
    static void open();
    static void send(const QJsonObject &event);
    // bytes: how much of the file has gone out, when known.
    static void progress(const QString &file, const QString &stage, int percent = -1,
                         qint64 bytes = -1);
    // Empty when no password can be had.
    static QString askPassword();
    // After a result: the worker arguments of the next device the parent
    // gives this worker, or empty once it gives none (its end of input).
    static QStringList nextDevice();
};
