#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// One change Orvane applied to a device, or tried to.
struct JournalEntry
{
    // What became of the command on the device.
    static const char *const kChanged;   // applied, and the device changed
    static const char *const kUnchanged; // applied; the device already was so
    static const char *const kFailed;    // failed; `reason` says why
    // Which program applied it.
    static const char *const kWindow;
    static const char *const kCli;

    qint64 id = 0;
    QDateTime time;
    QString user;
    QString program;
    QString device;
    QString name;
    QString command;
    QJsonObject before;
    QJsonObject after;
    QString result;
    QString reason;

    // time (ISO 8601, local, with its offset), user, program, device, name,
    // command, before, after, result, reason.
    QJsonObject toJson() const;

    // The row for a device's result object as orvane-cli prints it with
    // --json (device, name, command, ok, changed, error, diff.before,
    // diff.after). A result without "changed" counts as a change when ok.
    static JournalEntry fromResult(const QJsonObject &result, const QString &program);

    // The user this process runs as.
    static QString osUser();
};
