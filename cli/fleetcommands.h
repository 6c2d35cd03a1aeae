#pragma once

#include "clirequest.h"

#include <QList>

struct DeviceItem;

// The commands served in this process from the fleet database alone:
// inventory, journal, password; and search --add. Each returns the exit
// status: 0 done, 1 failed (the reason on standard error).
class FleetCommands final
{
public:
    FleetCommands() = delete;

    static int run(CliRequest &request);
    // Adds the devices a search found to the inventory, by address, with the
    // names they answered with.
    static int addFound(const QList<DeviceItem> &found);

private:
    static int inventory(const CliRequest &request);
    static int journal(CliRequest &request);
    static int password(const CliRequest &request);
};
