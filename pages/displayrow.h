#pragma once

#include "displaystatus.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// One inventory device as the Displays page holds it.
struct DisplayEntry
{
    QString address;
    QString mode; // "net" or "normal"
    QString model;
    QString name;     // as the device last reported it
    QStringList tags; // "key=value"
    QString note;
};

// An entry with what the page learned about it since it started.
struct DisplayRow
{
    enum class Reach
    {
        Unknown, // not polled yet, or one failed poll since start
        Online,
        Offline, // two polls in a row failed
    };

    DisplayEntry entry;
    Reach reach = Reach::Unknown;
    // Polls that failed in a row.
    int failures = 0;
    // Seen online at least once while the page ran: only then is going
    // offline (and coming back) worth a notification.
    bool seenOnline = false;
    QDateTime lastSeen;
    // When the poll whose result is shown started: a poll that started
    // earlier never overwrites it.
    QDateTime resultOf;
    QString lastError;
    bool hasStatus = false;
    DisplayStatus status;
    QString lastChange;
};
