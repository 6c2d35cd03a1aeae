#pragma once

#include "clirequest.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>

class QCommandLineParser;

// The options that draw on the fleet: selection by the inventory's tags
// (--tag, --not-tag, --all), journal --since, search --add; and the checks
// of the commands that only use the fleet database (inventory, journal,
// password), which reach no device through a worker.
class FleetOptions final
{
public:
    FleetOptions() = delete;

    static QList<QCommandLineOption> options();
    // Reads the options into `request`; empty, or why they are not usable.
    static QString read(const QCommandLineParser &parser, CliRequest &request);

    // True for the commands served here in this process, without workers.
    static bool isLocal(const QString &command);
    // Checks a local command's arguments; empty, or why not.
    static QString checkLocal(CliRequest &request);

    // --since YYYY-MM-DD[THH:MM] in local time; invalid when not that.
    static QDateTime readSince(const QString &text);
};
