#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

// One line a worker wrote on its channel, as the parent reads it.
struct WorkerLine
{
    enum class Kind
    {
        Result,           // the device's result; `object` without "event"
        Password,         // the worker asks for a password
        PasswordAccepted, // the device took the password it was given
        Progress,         // "progress" and "file" events, for the printer
        Unknown,          // not a JSON object or no event the parent knows
    };

    Kind kind = Kind::Unknown;
    QJsonObject object;

    static WorkerLine read(const QByteArray &line);

    // The parent's line on a worker's standard input that gives it its next
    // device: the worker arguments, as a fresh worker gets them. A line that
    // is not one gives an empty list.
    static QByteArray nextDevice(const QStringList &arguments);
    static QStringList readNextDevice(const QByteArray &line);
};
