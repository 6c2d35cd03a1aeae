#pragma once

#include <QStringList>

// The fleet database's tables, as a list of steps: step N takes a file at
// schema version N - 1 to version N. A released step is never changed; a
// new table or column is a new step.
class FleetSchema final
{
public:
    FleetSchema() = delete;

    static int currentVersion();
    // The statements of the step that leads to `version` (1 .. current).
    static QStringList step(int version);
};
