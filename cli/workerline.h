#pragma once

#include <QByteArray>
#include <QJsonObject>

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
};
